#include "application.h"
#include "frame_cache.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

#include "zorivek_icon.xpm"

void ConfigureApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("zorivek"));
    QApplication::setApplicationDisplayName(QStringLiteral("Зоривек"));
    QApplication::setApplicationVersion(QStringLiteral(ZORIVEK_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral(ZORIVEK_APP_ID));
    QApplication::setWindowIcon(QIcon(QPixmap(zorivek_icon)));
    QApplication::setStyle(new FrameCacheStyle);

    // The game speaks Russian whatever the user's locale; without the file the
    // dialog keeps the toolkit's own texts.
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

namespace {

QtMessageHandler previousHandler = nullptr;

void HandleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        return;
    }
    // At start, this is the toolkit finding no display to open the window on.
    std::fprintf(stderr, "zorivek: cannot show the window.\n%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

void ExitOnFatalMessages()
{
    previousHandler = qInstallMessageHandler(HandleMessage);
}
