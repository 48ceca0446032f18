#include "application.h"
#include "frame_cache_style.h"
#include "session_environment.h"
#include "start_messages.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>

#include "zorivek_icon.xpm"

void ConfigureApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("zorivek"));
    QApplication::setApplicationDisplayName(QStringLiteral("Зоривек"));
    QApplication::setApplicationVersion(QStringLiteral(ZORIVEK_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral(ZORIVEK_APP_ID));
    QApplication::setWindowIcon(QIcon(QPixmap(zorivek_icon)));
    QApplication::setStyle(new FrameCacheStyle);

    // Every text is Russian, whatever the session's locale: say so to assistive
    // technology, which asks the default locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // The game speaks Russian whatever the user's locale; without the file the
    // dialog keeps the toolkit's own texts.
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

StartingSession::StartingSession()
{
    SettleSession();
    ExitOnFatalMessages();
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    SessionStarted();
    StartingIsOver();
    ConfigureApplication(*this);
}
