#include "shell/OrvaneApp.h"

#include <QApplication>

// The program takes no arguments of its own; QApplication sees argv only for the toolkit's
// standard options.
int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    COrvaneApp app;
    if (!app.InitInstance())
        return app.ExitInstance(1);
    return app.ExitInstance(qapp.exec());
}
