#include "application.h"
#include "form1.h"

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    Form1 form;
    // At its own size even where the platform would open it maximised.
    form.showNormal();
    return Application::exec();
}
