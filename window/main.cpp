#include "application.h"
#include "form1.h"
#include "placement.h"
#include "session.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    SettleSession();
    ExitOnFatalMessages();
    QApplication app(argc, argv);
    SessionStarted();
    StartingIsOver();
    ConfigureApplication(app);
    Form1 form;
    KeepCaptionOnly(form);
    // At its own size even where the platform would open it maximised: in the
    // browser, to the page.
    form.showNormal();
    return QApplication::exec();
}
