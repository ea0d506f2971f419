#pragma once
// A print service of the tests' own: the installed CUPS scheduler run in the foreground
// with its configuration, spool, state and logs in one temporary folder, listening on a
// socket there only, and a PDF queue (the cups-pdf backend) whose files land in that
// folder too. Started once per test program on first use and stopped when it ends.
//
// The test program talks to it, as the program's printing does, through libcups, which
// finds its scheduler by CUPS_SERVER: UseTestPrintService() points it at this server's
// socket before anything asks for printers (libcups keeps the first server it reads), so
// a test program sees this server's queues only, or none when it could not start.
//
// The backend reads its settings from the system's folder only (/etc/cups), so the queue's
// own settings file (named after the queue, which is named after the process) is written
// there and removed with the server. The backend and the scheduler need root.

#include <QString>
#include <QStringList>

// Sets CUPS_SERVER to the socket the test print service listens on (whether or not it is
// started) and clears PRINTER and LPDEST. Call first thing in main().
void UseTestPrintService();

class CupsServer {
public:
    // The running scheduler, or nullptr when none could be started (why: skipReason()).
    static CupsServer *instance();
    static QString skipReason();

    const QString &queue() const { return m_queue; }
    // Adds the PDF queue and makes it the default printer; false with the reason when it
    // cannot. Adding it again is harmless.
    bool addPdfQueue(QString *why);
    // Removes the queue: the server has no printer at all.
    void removeQueue();
    // The files the queue has written so far, oldest first.
    QStringList writtenFiles() const;
    // Waits until the queue has written `count` files and has no job left; false after
    // `seconds` (the scheduler's log then tells why: logTail()).
    bool waitForFiles(int count, int seconds);
    // The last lines of the scheduler's and the backend's logs.
    QString logTail() const;

    ~CupsServer();

private:
    CupsServer() = default;
    bool start(QString &why);
    bool lpadmin(const QStringList &args, QString *why) const;
    QString m_root;
    QString m_queue;
    QString m_queueConf;
    int m_pid = 0;
};

// In a test body: skips the test (with the reason) when there is no print service to run
// on, as the server tests do without a Firebird server.
#define REQUIRE_CUPS_SERVER(server)                                            \
    CupsServer *server = CupsServer::instance();                               \
    if (!server)                                                               \
        GTEST_SKIP() << CupsServer::skipReason().toStdString()
