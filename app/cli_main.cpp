#include "cli.h"

#include <QGuiApplication>
#include <unistd.h>

int main(int argc, char **argv)
{
    // Reports are composed with fonts, which need a Gui application; the tool never
    // shows a window, so it needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Progress goes to a terminal only, unless asked for (scripts that watch a run).
    const bool progress = isatty(STDERR_FILENO) || qEnvironmentVariableIntValue("QUILLO_CLI_PROGRESS") == 1;
    const int code = RunCli(app.arguments().mid(1), QCoreApplication::applicationDirPath(), out, err, progress);
    out.flush();
    err.flush();
    return code;
}
