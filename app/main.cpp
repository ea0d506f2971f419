// quillo: the desktop program. `quillo [--app-dir DIR]` opens the year in the data folder
// (DIR; else the program folder of a build tree, the user's own folder when installed),
// asks for sign-in and shows the main window.

#include "dberror.h"
#include "entrycommands.h"
#include "reportcommands.h"
#include "mainfrm.h"
#include "programfolders.h"
#include "prompt.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QStyleFactory>
#include <QTextStream>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Errors that reach the event loop are shown in an error box; the program goes on.
class QuilloApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const DbError &e) {
            Prompts().Error(nullptr, e.message());
        } catch (const std::exception &e) {
            Prompts().Error(nullptr, QString::fromUtf8(e.what()));
        }
        return false;
    }
};

// A Thai font of the system, large enough for the marks above and below the line.
void setThaiFont(QApplication &app)
{
    const QStringList families = QFontDatabase::families();
    for (const char *name : {"Loma", "Garuda", "Sawasdee", "Waree", "Tlwg Typo", "Noto Sans Thai"}) {
        if (families.contains(QLatin1String(name))) {
            QFont f{QString::fromLatin1(name)};
            f.setPointSize(11);
            app.setFont(f);
            return;
        }
    }
}

// A termination request (logging out, shutting down, Ctrl+C) ends the program through the
// event loop, so the year database is closed properly. The signals are blocked in every
// thread from the start (the database engine's threads inherit that) and read from a
// signalfd by the event loop: no handler ever interrupts the engine in the middle of its work.
sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

void quitOnTerminate(QApplication &app)
{
    const sigset_t set = terminationSignals();
    const int fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0)
        return;
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd] {
        signalfd_siginfo info;
        [[maybe_unused]] ssize_t n = ::read(fd, &info, sizeof info);
        QCoreApplication::exit(0);   // every running loop returns, a modal dialog's too
    });
}

int usage(const QString &message)
{
    QTextStream err(stderr);
    if (!message.isEmpty())
        err << message << "\n";
    err << "usage: quillo [--app-dir DIR]\n";
    return 2;
}

}  // namespace

int main(int argc, char *argv[])
{
    const sigset_t blocked = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    QuilloApplication app(argc, argv);
    quitOnTerminate(app);
    QApplication::setApplicationName(QStringLiteral("Quillo"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    setThaiFont(app);

    QString appDir;
    const QStringList args = QApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--app-dir") && i + 1 < args.size())
            appDir = args[++i];
        else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h"))
            return usage(QString()), 0;
        else
            return usage(QStringLiteral("ไม่รู้จักตัวเลือก %1").arg(args[i]));
    }
    const ProgramFolders folders = LocateProgramFolders(QApplication::applicationDirPath());
    const QString dataDir = appDir.isEmpty() ? folders.defaultDataDir : appDir;
    QString folderError;
    if (!MakeDataFolder(dataDir, &folderError))
        return usage(folderError);
    QApplication::setWindowIcon(QIcon(folders.resourceDir + QStringLiteral("quillo.png")));
    QApplication::setDesktopFileName(QStringLiteral("quillo"));

    std::unique_ptr<TMainFrm> window;
    try {
        window = std::make_unique<TMainFrm>(dataDir, folders.resourceDir);
    } catch (const DbError &e) {
        Prompts().Error(nullptr, e.message());
        return 1;
    }
    InstallEntryCommands(*window);
    InstallReportCommands(*window);
    window->show();
    StartOptions options;
    options.appDirArgument = appDir;
    if (!window->Start(options))
        return 0;
    return app.exec();
}
