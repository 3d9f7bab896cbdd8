/*
 * Starts the application and its main window, then returns start's nonzero status early or the
 * event loop's result.
 */
#include "app/Form1.h"
#include "app/ProgramMain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ProgramMain::loadDialogTranslation();
    std::unique_ptr<Form1> window;
    if (const int status = ProgramMain::start(window))
        return status;
    return app.exec();
}
