#include "shell/CommandLine.h"
#include "shell/OrvaneApp.h"

#include <QApplication>

// The command line is read before the GUI exists, so that --help, --version and a wrong option are
// answered without a display. QApplication then takes its own options (-platform, -style, ...)
// from argv.
int main(int argc, char** argv) {
    const CommandLine::Result command = CommandLine::Parse(CommandLine::FromArgv(argc, argv));
    if (command.outcome != CommandLine::Outcome::Start)
        return CommandLine::Report(command);
    QApplication qapp(argc, argv);
    COrvaneApp app(command.options);
    return app.ExitInstance(app.Run());
}
