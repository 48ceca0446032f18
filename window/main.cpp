#include "application.h"
#include "form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    ExitOnFatalMessages();
    QApplication app(argc, argv);
    ConfigureApplication(app);
    Form1 form;
    form.show();
    return QApplication::exec();
}
