/*
 * Runs the program. It creates the globals, shows A and enters the event loop. An exception
 * becomes a message, and destroyGlobals runs on every path.
 */
#include "app/Main.h"
#include "app/Globals.h"
#include "platform/ui/Messages.h"

#include <QApplication>

#include <exception>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zk::setApplicationTitle("Zenkavo ");
    // Stays 0 when an exception escapes, so a failed start still exits with code 0.
    int code = 0;
    try {
        createGlobals();
        A->Show();
        code = app.exec();
    } catch (const std::exception& e) {
        zk::ShowMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        zk::ShowMessage(QString());
    }
    destroyGlobals();
    return code;
}
