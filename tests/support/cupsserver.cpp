/*
 * Runs a private CUPS scheduler for the test process and manages its queue with the lpadmin and
 * lpstat commands. The first instance() call makes the one attempt at start(), which checks what
 * is installed, builds a folder named after the process, writes the configuration, forks the
 * scheduler and polls its socket. Later calls return the outcome kept in the globals.
 * UseTestPrintService() has to come before that, because start() gives up when CUPS_SERVER does
 * not name this run's socket. The destructor stops the scheduler before it removes the files the
 * scheduler works with.
 */
#include "cupsserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char *const kScheduler = "/usr/sbin/cupsd";
const char *const kBackend = "/usr/lib/cups/backend/cups-pdf";
const char *const kPdfDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
const char *const kBackendSettings = "/etc/cups";

QString g_skipReason;
std::unique_ptr<CupsServer> g_server;
// Set before the attempt, so a failed start is remembered and not repeated, with its wait, in each
// test.
bool g_tried = false;

QString serverRoot()
{
    // Built from the process ID alone, so UseTestPrintService() and start() arrive at the same
    // path without sharing state, and test programs running side by side keep apart.
    return QDir::tempPath() + QStringLiteral("/quillo-cups-%1").arg(::getpid());
}

QString socketPath()
{
    return serverRoot() + QStringLiteral("/cups.sock");
}

bool accepts(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    // The path must leave room for a terminating zero, which the zeroed addr supplies: with the
    // 108 bytes Linux gives sun_path, 107 is the longest that passes.
    if (size_t(p.size()) >= sizeof addr.sun_path) {
        ::close(fd);
        return false;
    }
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QString tail(const QString &path, int lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QStringList all = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
    // A final newline leaves an empty last element that counts as a line: "a\nb\nc\n" with lines =
    // 2 splits into four and gives "c\n". The max keeps the start at 0 when the file is shorter
    // than asked.
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}

}  // namespace

void UseTestPrintService()
{
    qputenv("CUPS_SERVER", QFile::encodeName(socketPath()));
    // CUPS clients take their default printer from these two variables ahead of the server's
    // default, which would hide the queue addPdfQueue() makes the default.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
}

CupsServer *CupsServer::instance()
{
    if (!g_tried) {
        g_tried = true;
        // The constructor is private, so make_unique cannot be used. When start() fails, the
        // object is destroyed at the end of this block, and its destructor clears away whatever
        // start() had already made.
        std::unique_ptr<CupsServer> server(new CupsServer);
        QString why;
        if (server->start(why))
            g_server = std::move(server);
        else
            g_skipReason = QStringLiteral("no print service to test on: ") + why;
    }
    return g_server.get();
}

QString CupsServer::skipReason()
{
    return g_skipReason;
}

bool CupsServer::start(QString &why)
{
    if (!QFileInfo(QString::fromLatin1(kScheduler)).isExecutable()
        || !QFileInfo::exists(QString::fromLatin1(kBackend))
        || !QFileInfo::exists(QString::fromLatin1(kPdfDriver))
        || QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty()) {
        why = QStringLiteral("cupsd, lpadmin or the cups-pdf backend is not installed (packages cups, "
                             "cups-client, printer-driver-cups-pdf; scripts/setup installs them)");
        return false;
    }
    if (::geteuid() != 0) {
        why = QStringLiteral("the PDF queue needs root: the scheduler runs the cups-pdf backend as root "
                             "only, and the backend refuses to run otherwise");
        return false;
    }
    // lpadmin and lpstat inherit this variable and find their scheduler by it. Without the check,
    // a program that skipped the call could add queues to the machine's own print service and
    // change its default printer.
    if (qgetenv("CUPS_SERVER") != QFile::encodeName(socketPath())) {
        why = QStringLiteral("the test program did not call UseTestPrintService() first");
        return false;
    }
    // From here on the destructor removes the folder; the earlier returns leave m_root empty, so
    // there it removes nothing.
    m_root = serverRoot();
    // Process IDs are reused, so a folder left by an earlier run may carry this name.
    QDir(m_root).removeRecursively();
    // The scheduler's filters run as its user (lp): they pass through the folder into the
    // spool and temporary folders, which the scheduler gives to lp's group.
    for (const char *sub : {"conf", "log", "out", "spool", "cache", "state", "tmp"})
        QDir().mkpath(m_root + QLatin1Char('/') + QLatin1String(sub));
    ::chmod(QFile::encodeName(m_root).constData(), 0755);
    const struct group *lp = ::getgrnam("lp");
    if (!lp) {
        why = QStringLiteral("there is no group lp for the scheduler's filters");
        return false;
    }
    // 0710 lets the group pass through the spool without listing it, 0770 lets it write to the
    // cache, and the sticky bit in 01770 lets filters create temporary files but remove only their
    // own.
    const struct { const char *sub; mode_t mode; } shared[] = {
        {"spool", 0710}, {"cache", 0770}, {"state", 0755}, {"tmp", 01770}};
    for (const auto &s : shared) {
        const QByteArray path = QFile::encodeName(m_root + QLatin1Char('/') + QLatin1String(s.sub));
        // mkpath() creates folders subject to the umask; chmod sets the exact mode whatever the
        // umask is.
        if (::chown(path.constData(), 0, lp->gr_gid) != 0 || ::chmod(path.constData(), s.mode) != 0) {
            why = QStringLiteral("cannot give %1 to the lp group").arg(QString::fromLocal8Bit(path));
            return false;
        }
    }
    const QString conf = m_root + QStringLiteral("/conf");
    // The only listener is the socket in this run's folder. The policy asks for no authentication,
    // so lpadmin can run without a password prompt.
    writeFile(conf + QStringLiteral("/cupsd.conf"), QStringLiteral(
        "Listen %1\n"
        "LogLevel info\n"
        "WebInterface No\n"
        "Browsing No\n"
        "DefaultAuthType None\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
        .arg(socketPath()).toUtf8());
    // ServerRoot points into this run's folder, so the queues the scheduler saves stay out of the
    // system's configuration, while ServerBin and DataDir still use the installed filters and
    // backends. The single arg() call replaces each %1.
    writeFile(conf + QStringLiteral("/cups-files.conf"), QStringLiteral(
        "ServerRoot %1/conf\n"
        "RequestRoot %1/spool\n"
        "CacheDir %1/cache\n"
        "StateDir %1/state\n"
        "TempDir %1/tmp\n"
        "AccessLog %1/log/access_log\n"
        "ErrorLog %1/log/error_log\n"
        "PageLog %1/log/page_log\n"
        "ServerBin /usr/lib/cups\n"
        "DataDir /usr/share/cups\n"
        "User lp\n"
        "Group lp\n"
        "SystemGroup root\n"
        "FileDevice No\n").arg(m_root).toUtf8());

    // The queue's name carries the process, so that its settings file in the backend's
    // folder is this run's own.
    m_queue = QStringLiteral("quillo-test-%1").arg(::getpid());
    // For process 4321 this is /etc/cups/cups-pdf-quillo-test-4321.conf. The backend picks the
    // file by the name after "cups-pdf:/" in the queue's device address, so addPdfQueue() must use
    // the same m_queue there.
    m_queueConf = QStringLiteral("%1/cups-pdf-%2.conf").arg(QLatin1String(kBackendSettings), m_queue);
    // Out and AnonDirName name the same folder, so a job lands where writtenFiles() looks whether
    // or not the backend can match its user to an account.
    if (!writeFile(m_queueConf, QStringLiteral("Out %1/out\nAnonDirName %1/out\nSpool %1/cpspool\n"
                                               "Log %1/log\nLogType 3\nGrp root\n")
                                    .arg(m_root).toUtf8())) {
        why = QStringLiteral("cannot write the queue's settings %1").arg(m_queueConf);
        // An empty name tells the destructor there is no settings file to remove.
        m_queueConf.clear();
        return false;
    }

    // The arguments are encoded before the fork because the child must not allocate memory:
    // another thread of the test program could have held the allocator's lock at that moment.
    const QByteArray program = kScheduler;
    const QByteArray c = QFile::encodeName(conf + QStringLiteral("/cupsd.conf"));
    const QByteArray s = QFile::encodeName(conf + QStringLiteral("/cups-files.conf"));
    const pid_t pid = ::fork();
    // The child gets its own session, so a Ctrl-C in the terminal does not reach it directly. The
    // -f option keeps the scheduler in the foreground; if it went into the background, the process
    // we watch would exit and look like a failed start. _exit() skips the test program's exit
    // handlers.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlives the tests
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(program.constData(), program.constData(), "-f", "-c", c.constData(), "-s", s.constData(),
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        why = QStringLiteral("fork failed");
        return false;
    }
    m_pid = pid;
    // 200 rounds of 50 ms give the scheduler about ten seconds to open its socket.
    for (int i = 0; i < 200; ++i) {
        if (accepts(socketPath()))
            return true;
        int status = 0;
        // waitpid() returns the process ID once the child has ended, and reaps it. m_pid is then
        // cleared so that the destructor does not signal an ID the system may have given to
        // another process.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            why = QStringLiteral("cupsd stopped at once (exit status %1): %2")
                      .arg(status).arg(tail(m_root + QStringLiteral("/log/error_log"), 5));
            return false;
        }
        QThread::msleep(50);
    }
    why = QStringLiteral("cupsd did not listen on %1").arg(socketPath());
    return false;
}

CupsServer::~CupsServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // The scheduler gets about five seconds (100 times 50 ms) to end by itself. waitpid()
        // returns 0 only while it is still running.
        for (int i = 0; i < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            QThread::msleep(50);
        // If the loop already reaped the child, this call returns -1, not 0, and the kill is
        // skipped.
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
    }
    if (!m_queueConf.isEmpty())
        QFile::remove(m_queueConf);
    // Setting QUILLO_KEEP_CUPS to a non-empty value keeps the folder and its logs for a look after
    // the run; the settings file in the system's folder is removed either way.
    if (!m_root.isEmpty() && qEnvironmentVariableIsEmpty("QUILLO_KEEP_CUPS"))
        QDir(m_root).removeRecursively();
}

bool CupsServer::lpadmin(const QStringList &args, QString *why) const
{
    QProcess p;
    p.start(QStringLiteral("lpadmin"), args);
    // waitForFinished() is also false when lpadmin could not be started or is still running after
    // 30 seconds. The exit code means something only after a normal exit, so that is tested first.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (why)
            *why = QStringLiteral("lpadmin %1: %2").arg(args.join(QLatin1Char(' ')),
                                                          QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

bool CupsServer::addPdfQueue(QString *why)
{
    // The && chain stops at the first failing step, whose message is the one left in why. -E has
    // to follow -p: there it enables the queue and lets it accept jobs, while ahead of it the
    // option asks for encryption.
    return lpadmin({QStringLiteral("-p"), m_queue, QStringLiteral("-E"),
                    QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + m_queue,
                    QStringLiteral("-P"), QString::fromLatin1(kPdfDriver)}, why)
        // The backend takes PostScript. Made by ghostscript (the filters' default), the
        // PostScript draws the text as figures without characters; poppler's cairo
        // keeps the characters the job's PDF gives, so the file's text can be read.
        && lpadmin({QStringLiteral("-p"), m_queue, QStringLiteral("-o"),
                    QStringLiteral("pdftops-renderer-default=pdftocairo")}, why)
        && lpadmin({QStringLiteral("-d"), m_queue}, why);
}

void CupsServer::removeQueue()
{
    // The outcome is dropped, so removing a queue that is not there does not fail a test.
    lpadmin({QStringLiteral("-x"), m_queue}, nullptr);
}

QStringList CupsServer::writtenFiles() const
{
    QStringList files;
    const QDir out(m_root + QStringLiteral("/out"));
    // QDir::Time alone sorts newest first; Reversed turns that into oldest first.
    for (const QFileInfo &f : out.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed))
        files << f.absoluteFilePath();
    return files;
}

bool CupsServer::waitForFiles(int count, int seconds)
{
    // Five rounds of 200 ms make a second, so 30 seconds is 150 rounds. Time spent in lpstat comes
    // on top.
    for (int i = 0; i < seconds * 5; ++i) {
        // The count covers the files now in the folder, not those new since the call: after two
        // printed jobs, waiting for a third needs count = 3.
        if (writtenFiles().size() >= count) {
            // A file can appear while the backend is still writing it, so the queue must also have
            // no unfinished job; lpstat -o prints nothing then.
            QProcess lpstat;
            lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), m_queue});
            if (lpstat.waitForFinished(10000) && lpstat.readAllStandardOutput().trimmed().isEmpty())
                return true;
        }
        QThread::msleep(200);
    }
    return false;
}

QString CupsServer::logTail() const
{
    // The backend names its log after the queue, in the folder given by Log in the settings file.
    return tail(m_root + QStringLiteral("/log/error_log"), 15) + QLatin1Char('\n')
           + tail(QStringLiteral("%1/log/cups-pdf-%2_log").arg(m_root, m_queue), 15);
}
