// The least window of the game's kind, to measure the game's start against: the same
// size and background, one text box with one bold letter, one button, in the faces
// the game shows where "MS Sans Serif" is missing.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Зоривек"));
    window.resize(399, 336);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    window.setPalette(palette);
    window.setAutoFillBackground(true);

    auto* cell = new QLineEdit(QStringLiteral("А"), &window);
    QFont bold(QStringLiteral("Liberation Sans Narrow"));
    bold.setPointSize(18);
    bold.setBold(true);
    cell->setFont(bold);
    cell->setGeometry(136, 8, 33, 33);
    auto* button = new QPushButton(QStringLiteral("1"), &window);
    QFont digits(QStringLiteral("Liberation Sans Narrow"));
    digits.setPointSizeF(13.5);
    button->setFont(digits);
    button->setGeometry(72, 8, 33, 33);

    window.move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                    QGuiApplication::primaryScreen()->availableGeometry())
                    .topLeft());
    window.show();
    return QApplication::exec();
}
