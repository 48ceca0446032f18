/*
 * Checks a configured application from start to exit: its identity and Russian texts, a normal
 * close, and a control that throws. Both window tests run the real event loop, so each step of the
 * user is queued as a timer before exec() starts, and the loop's exit status is then compared. The
 * tests share one application, set up once before them.
 */
#include "application.h"
#include "form1.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <cstdlib>
#include <stdexcept>

namespace {

// A window whose third cell write fails, as a broken control would.
class FailingForm : public Form1 {
public:
    void SetCellText(int cell, std::u16string_view text) override
    {
        // Throwing before the call to Form1 leaves the cell's text as it was, which the test later
        // sees as an empty cell 41.
        if (cell == 41)
            throw std::runtime_error("cell 41 refused its text");
        Form1::SetCellText(cell, text);
    }
};

}  // namespace

class LifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void applicationKnowsItsNameVersionAndIcon();
    void closingTheWindowEndsTheProgram();
    void failingControlIsReportedAndEndsTheProgram();
};

void LifecycleTest::initTestCase()
{
    ConfigureApplication(*qApp);
}

void LifecycleTest::applicationKnowsItsNameVersionAndIcon()
{
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.00"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Зоривек"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.zorivek.Zorivek"));
    QVERIFY(!QGuiApplication::windowIcon().isNull());
    QVERIFY(!QGuiApplication::windowIcon().pixmap(64).isNull());
    // Passes only if the toolkit's Russian translation was found and installed, so the machine
    // running the test needs Qt's translation files.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
}

void LifecycleTest::closingTheWindowEndsTheProgram()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTimer::singleShot(0, &form, &QWidget::close);
    // Bounds a hang: 123 differs from both expected statuses, so a loop that has to be stopped
    // this way fails the comparison.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(123); });
    QCOMPARE(QCoreApplication::exec(), EXIT_SUCCESS);
    QVERIFY(!form.isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

void LifecycleTest::failingControlIsReportedAndEndsTheProgram()
{
    FailingForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Both start at values the report must replace, so a message box that never opens fails the
    // comparisons below.
    QString reported;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const auto closeReport = [&reported, &icon] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            reported = box->text();
            icon = box->icon();
            box->accept();
        }
    };
    const auto answer = [&closeReport] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            dialog->setTextValue(QStringLiteral("снег"));
            // The report opens when the reply is carried out, after this returns.
            QTimer::singleShot(0, closeReport);
            dialog->accept();
        }
    };
    QTimer::singleShot(0, [&form, &answer] {
        // Queued ahead of the click, since the click may not return until the dialog closes; the
        // dialog's own loop then runs the answer.
        QTimer::singleShot(0, answer);
        QTest::mouseClick(form.ClueButton(5), Qt::LeftButton);
    });
    // Runs the program's own event loop, which the failure must end.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(123); });
    const int status = QCoreApplication::exec();

    QCOMPARE(status, EXIT_FAILURE);
    QCOMPARE(reported, QStringLiteral("cell 41 refused its text"));
    QCOMPARE(icon, QMessageBox::Critical);
    // Processing stopped at the failing step.
    QVERIFY(form.ClueButton(5)->isHidden());
    // The reply снег spans cells 39 to 42, and its third letter, for cell 41, is the one refused.
    QCOMPARE(form.Cell(39)->text(), QStringLiteral("С"));
    QCOMPARE(form.Cell(40)->text(), QStringLiteral("Н"));
    QCOMPARE(form.Cell(41)->text(), QString());
    QCOMPARE(form.Cell(42)->text(), QStringLiteral("Г"));
}

QTEST_MAIN(LifecycleTest)
#include "lifecycle_test.moc"
