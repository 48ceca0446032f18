#include "application.h"
#include "form1.h"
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
    // At its own size even where the platform would open it maximised.
    form.showNormal();
    return QApplication::exec();
}
