#include "datautil.h"

#include "programfolders.h"

#include "progress.h"
#include "serverdb.h"

#include <QAtomicInt>
#include <algorithm>
#include <string>
#include <chrono>
#include <condition_variable>
#include <ibase.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStorageInfo>

namespace {

QAtomicInt g_connectionSerial;

// Table, column and type names are the program's own constants; anything else is refused
// before it reaches a statement.
void checkIdentifier(const char *operation, const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!re.match(name).hasMatch())
        throw DbError(QStringLiteral("<%1>: Invalid name \"%2\"").arg(QLatin1String(operation), name));
}

// A line of the schema script without its comment and surrounding blanks.
QString scriptLine(const QString &raw)
{
    QString line = raw.trimmed();
    const int comment = line.indexOf(QLatin1String("//"));
    return comment >= 0 ? line.left(comment).trimmed() : line;
}

QString generatorName(const QString &table)
{
    QString t = table.toUpper();
    if (t.startsWith(QLatin1String("TB_")))
        t = t.mid(3);
    return QStringLiteral("GEN_%1_ID").arg(t);
}

QString triggerName(const QString &table)
{
    QString t = table.toUpper();
    if (t.startsWith(QLatin1String("TB_")))
        t = t.mid(3);
    return QStringLiteral("TR_%1").arg(t);
}

QString friendlyDriverText(const QSqlError &error)
{
    QString text = error.text().trimmed();
    if (text.contains(QLatin1String("string right truncation")))
        return QStringLiteral("ข้อความยาวเกินกว่าที่ช่องข้อมูลรับได้ (%1)").arg(text);
    if (text.isEmpty())
        return QStringLiteral("ข้อมูลไม่ถูกต้องหรือยาวเกินกว่าที่ช่องข้อมูลรับได้");
    return text;
}

}  // namespace

namespace {

enum class FileCause { None, DiskFull, ReadOnly, InUse, NotDatabase, Damaged };

bool containsAny(const QString &text, std::initializer_list<const char *> pieces)
{
    for (const char *piece : pieces) {
        if (text.contains(QLatin1String(piece), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A sentence for the user, then the engine's own text as details.
QString withDetails(const QString &sentence, const QString &detail)
{
    if (detail.trimmed().isEmpty())
        return sentence;
    return sentence + QStringLiteral("\nรายละเอียด: ") + detail.trimmed();
}

FileCause fileCauseOf(const QString &text)
{
    const auto has = [&](std::initializer_list<const char *> pieces) { return containsAny(text, pieces); };
    if (has({"No space left on device", "disk full", "Disk quota exceeded", "File too large"}))
        return FileCause::DiskFull;
    if (has({"Read-only file system", "read-only database", "no permission for read-write access",
             "Permission denied", "Operation not permitted"}))
        return FileCause::ReadOnly;
    // Only what names the file: a lock conflict or deadlock between two transactions (an
    // update another desk made at the same time) is a statement's failure, not the file's.
    if (has({"is in use", "already opened", "Device or resource busy", "Resource temporarily unavailable",
             "being used by another"}))
        return FileCause::InUse;
    if (has({"not a valid database", "unsupported on-disk structure"}))
        return FileCause::NotDatabase;
    // a file cut short (a copy or a disk that gave out) or pages that are not what the
    // engine wrote there
    if (has({"File size is less than expected", "I/O error during \"read\"", "Error while trying to read from file",
             "wrong page type", "appears corrupt", "checksum", "consistency check", "page appears encrypted",
             "is of wrong type", "Missing crypt plugin"}))
        return FileCause::Damaged;
    return FileCause::None;
}

QString fileFailure(FileCause cause, const QString &file, const QString &detail)
{
    QString sentence;
    switch (cause) {
    case FileCause::DiskFull:
        sentence = QStringLiteral("พื้นที่ดิสก์เต็ม บันทึกลงแฟ้ม \"%1\" ไม่ได้: ลบแฟ้มที่ไม่ใช้ออกหรือย้ายข้อมูลไปยังดิสก์อื่น แล้วลองใหม่");
        break;
    case FileCause::ReadOnly:
        sentence = QStringLiteral("แฟ้ม \"%1\" หรือโฟลเดอร์ของแฟ้มเขียนไม่ได้ (อ่านได้อย่างเดียว หรือไม่มีสิทธิ์เขียน): "
                                  "ตรวจสอบสิทธิ์ของโฟลเดอร์ข้อมูล หรือคัดลอกแฟ้มไปไว้ในโฟลเดอร์ที่เขียนได้");
        break;
    case FileCause::InUse:
        sentence = QStringLiteral("แฟ้มข้อมูล \"%1\" กำลังถูกใช้งานโดยโปรแกรมอื่น: ปิดโปรแกรมนั้นก่อน แล้วลองใหม่");
        break;
    case FileCause::NotDatabase:
        sentence = QStringLiteral("แฟ้ม \"%1\" ไม่ใช่แฟ้มข้อมูลปีงบประมาณของโปรแกรม (เปิดเป็นฐานข้อมูลไม่ได้)");
        break;
    case FileCause::Damaged:
        sentence = QStringLiteral("แฟ้มข้อมูล \"%1\" เสียหาย (ขาดหายไปบางส่วน หรือข้อมูลในแฟ้มไม่ใช่อย่างที่บันทึกไว้) จึงอ่านไม่ได้: "
                                  "นำแฟ้มที่สำรองไว้ล่าสุดกลับมาใช้ (เมนู \"การสำรองข้อมูล\") แล้วลองใหม่");
        break;
    case FileCause::None:
        return QString();
    }
    return withDetails(sentence.arg(QDir::toNativeSeparators(file)), detail);
}

// Why a file could not be written: from the error text, else from its folder (a full
// disk or a folder that cannot be written often comes back as a bare "write failed").
QString writeFailure(const QString &errorText, const QString &file, qint64 needed)
{
    FileCause cause = fileCauseOf(errorText);
    if (cause == FileCause::None) {
        const QString folder = QFileInfo(file).absolutePath();
        const QStorageInfo storage(folder);
        if (storage.isValid() && storage.isReadOnly())
            cause = FileCause::ReadOnly;
        else if (storage.isValid() && storage.bytesAvailable() < needed)
            cause = FileCause::DiskFull;
        else if (!QFileInfo(folder).isWritable())
            cause = FileCause::ReadOnly;
    }
    return fileFailure(cause, file, errorText);
}

}  // namespace

bool IsConcurrentUpdate(const QString &engineText)
{
    return containsAny(engineText, {"update conflicts with concurrent update", "deadlock", "lock conflict",
                                    "lock time-out", "operation was cancelled"});
}

const QString &ConcurrentUpdate::Message()
{
    static const QString message = QStringLiteral(
        "เครื่องอื่นกำลังบันทึกข้อมูลของกิจกรรมนี้อยู่ในเวลาเดียวกัน จึงบันทึกไม่ได้ และยังไม่มีข้อมูลใดถูกบันทึก: "
        "รอสักครู่แล้วลองบันทึกใหม่");
    return message;
}

ConcurrentUpdate::ConcurrentUpdate(bool lockWaitRanOut) : DbError(Message()), m_lockWaitRanOut(lockWaitRanOut) {}

// Cancels the running statement of a server connection that has been waiting longer than
// its limit. The engine starts every transaction of the Qt driver as "wait" without a
// time-out, so a desk whose other end holds a change (a machine that hangs mid-save with
// its connection still open) would otherwise wait as long as that transaction lives.
// One thread per connection sleeps until the armed deadline; arming and disarming a
// statement that ends in time costs a lock and, at most, one wake-up per deadline.
class TDataUtil::LockWatch {
public:
    explicit LockWatch(isc_db_handle handle) : m_handle(handle), m_thread([this] { loop(); }) {}
    ~LockWatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void arm(int ms)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deadline = Clock::now() + std::chrono::milliseconds(ms);
        m_armed = true;
        m_fired = false;
        // the thread may still sleep until a later deadline of an earlier statement
        if (m_idle || m_deadline < m_sleepingUntil)
            m_wake.notify_all();
    }
    // Whether the statement was cancelled for waiting too long.
    bool disarm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = false;
        return m_fired;
    }
    // Drops a cancel that reached the engine after its statement had ended, so that it
    // cannot stop the next call on the connection (a fetch would then just see no more rows).
    void dropPendingCancel()
    {
        ISC_STATUS_ARRAY status;
        isc_db_handle handle = m_handle;
        fb_cancel_operation(status, &handle, fb_cancel_disable);
        fb_cancel_operation(status, &handle, fb_cancel_enable);
    }

private:
    using Clock = std::chrono::steady_clock;
    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_quit) {
            if (!m_armed) {
                m_idle = true;
                m_wake.wait(lock);
                m_idle = false;
                continue;
            }
            const Clock::time_point until = m_sleepingUntil = m_deadline;
            m_wake.wait_until(lock, until);
            if (m_armed && !m_quit && Clock::now() >= m_deadline) {
                ISC_STATUS_ARRAY status;
                isc_db_handle handle = m_handle;
                fb_cancel_operation(status, &handle, fb_cancel_raise);
                m_fired = true;
                m_armed = false;
            }
        }
    }

    isc_db_handle m_handle;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Clock::time_point m_deadline;
    Clock::time_point m_sleepingUntil;
    bool m_armed = false;
    bool m_fired = false;
    bool m_idle = false;
    bool m_quit = false;
    std::thread m_thread;
};

// The turns of one server connection: a side transaction of the same attachment holds a
// lock on TB_TURN's row for each (its ID is the turn). Another desk's lock of that row
// waits for the holder's transaction to end, then takes the row; the holder always rolls
// back, so the row stays as it is.
// The side transaction runs as read committed with a lock time-out, which the Qt driver
// cannot give a transaction of its own. A turn's row is made, committed, the first time
// a desk takes that turn.
class TDataUtil::Turns {
public:
    explicit Turns(isc_db_handle handle) : m_handle(handle) {}
    ~Turns()
    {
        release();
        ISC_STATUS_ARRAY status;
        if (m_allAtOnce)
            isc_dsql_free_statement(status, &m_allAtOnce, DSQL_drop);
        for (auto &kept : m_kept)
            isc_dsql_free_statement(status, &kept.second, DSQL_drop);
    }
    bool holds(int turn) const { return m_held.count(turn) > 0; }
    const std::set<int> &held() const { return m_held; }

    // Takes each turn (in ascending order, so that two desks never wait on each other),
    // waiting up to `seconds` for each. A wait that runs out while other desks committed
    // changes is a queue that moves (the engine wakes every desk waiting for a turn when
    // it comes free, and one of them takes it, not always the one that waited longest):
    // the desk waits on, up to kQueueWaits waits in all. A wait in which no desk committed
    // anything is a desk that hangs with the turn: the save gives up.
    // A desk waits in slices of a second, and between them, while it holds no turn yet,
    // ends its waiting transaction: a transaction left open all through a wait would keep
    // the engine from collecting the old versions the saves ahead of it leave, and every
    // later save would wade through more of them.
    void take(const std::set<int> &turns, int seconds)
    {
        // No desk holds any of them (the common case): all are taken at once, in one
        // statement that does not wait. Otherwise, or when a turn's row is still to be
        // made, nothing of that statement is kept and the desk queues turn by turn below.
        if (m_held.empty() && !m_trying && takeAllFree(turns))
            return;
        qint64 seen = -1;   // the count of committed changes when the desk began to wait
        bool counted = false;
        for (int turn : turns) {
            if (holds(turn))
                continue;
            for (int wait = 1;; ++wait) {
                ISC_STATUS_ARRAY status;
                if (!counted) {
                    counted = true;
                    if (!start(m_waiting, true, kSliceSeconds, status) || !committedChanges(m_waiting, seen, status))
                        seen = -1;
                }
                bool taken = false;
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
                for (;;) {
                    taken = lock(m_waiting, true, kSliceSeconds, turn, status);
                    if (taken || !ranOut(status) || std::chrono::steady_clock::now() >= until)
                        break;
                    if (m_held.empty())
                        endWaiting();
                }
                if (taken)
                    break;
                if (ranOut(status)) {
                    qint64 now = -1;
                    if (wait < kQueueWaits && seen >= 0 && start(m_waiting, true, kSliceSeconds, status) &&
                        committedChanges(m_waiting, now, status) && now != seen) {
                        seen = now;
                        continue;
                    }
                    throw ConcurrentUpdate(true);
                }
                if (has(status, isc_lock_conflict))
                    throw ConcurrentUpdate();
                throw DbError(QStringLiteral("<TakeTurns>: %1").arg(text(status)));
            }
            m_held.insert(turn);
        }
    }
    // Takes every turn when all are free now and their rows exist; else takes none.
    bool takeAllFree(const std::set<int> &turns)
    {
        if (turns.empty())
            return true;
        if (turns.size() > kAllAtOnce)
            return false;
        ISC_STATUS_ARRAY status;
        if (!start(m_trying, false, 0, status))
            return false;
        // the turns as the statement's parameters, the last one repeated up to its count
        ISC_LONG ids[kAllAtOnce];
        short notNull[kAllAtOnce] = {};
        size_t n = 0;
        for (int turn : turns)
            ids[n++] = turn;
        for (; n < kAllAtOnce; ++n)
            ids[n] = ids[n - 1];
        alignas(XSQLDA) char inBuffer[XSQLDA_LENGTH(kAllAtOnce)] = {};
        XSQLDA *in = reinterpret_cast<XSQLDA *>(inBuffer);
        in->version = SQLDA_VERSION1;
        in->sqln = in->sqld = short(kAllAtOnce);
        for (size_t i = 0; i < kAllAtOnce; ++i) {
            in->sqlvar[i].sqltype = SQL_LONG + 1;
            in->sqlvar[i].sqllen = sizeof(ISC_LONG);
            in->sqlvar[i].sqldata = reinterpret_cast<ISC_SCHAR *>(&ids[i]);
            in->sqlvar[i].sqlind = &notNull[i];
        }
        ISC_INT64 taken = 0;
        short takenNull = 0;
        alignas(XSQLDA) char outBuffer[XSQLDA_LENGTH(1)] = {};
        XSQLDA *out = reinterpret_cast<XSQLDA *>(outBuffer);
        out->version = SQLDA_VERSION1;
        out->sqln = out->sqld = 1;
        out->sqlvar[0].sqltype = SQL_INT64 + 1;
        out->sqlvar[0].sqllen = sizeof(ISC_INT64);
        out->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR *>(&taken);
        out->sqlvar[0].sqlind = &takenNull;
        if (prepareAllAtOnce(status) &&
            isc_dsql_execute2(status, &m_trying, &m_allAtOnce, SQLDA_VERSION1, in, out) == 0 && !takenNull &&
            taken == qint64(turns.size())) {
            m_held.insert(turns.begin(), turns.end());
            return true;
        }
        endTrying();
        return false;
    }
    // The statement that takes up to kAllAtOnce turns without waiting, prepared once per
    // connection. Without a wait the order of the locks does not matter: no desk waits on
    // another here.
    bool prepareAllAtOnce(ISC_STATUS *status)
    {
        if (m_allAtOnce)
            return true;
        if (m_allAtOnceRefused)
            return false;
        QStringList params, names;
        for (size_t i = 0; i < kAllAtOnce; ++i) {
            params << QStringLiteral("T%1 INTEGER = ?").arg(i);
            names << QStringLiteral(":T%1").arg(i);
        }
        const QByteArray sql = QStringLiteral("EXECUTE BLOCK (%1) RETURNS (N BIGINT) AS DECLARE I INTEGER; BEGIN N = 0; "
                                              "FOR SELECT ID FROM TB_TURN WHERE ID IN (%2) WITH LOCK INTO :I DO N = N + 1; "
                                              "SUSPEND; END")
                                   .arg(params.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")))
                                   .toLatin1();
        if (isc_dsql_allocate_statement(status, &m_handle, &m_allAtOnce) != 0) {
            m_allAtOnce = 0;
            return false;
        }
        if (isc_dsql_prepare(status, &m_trying, &m_allAtOnce, 0, sql.constData(), SQL_DIALECT_V6, nullptr) != 0) {
            ISC_STATUS_ARRAY ignored;
            isc_dsql_free_statement(ignored, &m_allAtOnce, DSQL_drop);
            m_allAtOnce = 0;
            m_allAtOnceRefused = true;   // the desk queues turn by turn, as it always may
            return false;
        }
        return true;
    }
    // Runs a statement of one row and one number in a transaction of its own, committed at
    // once: the statement is prepared the first time and kept for the connection.
    bool committedNumber(const QByteArray &sql, qint64 &result, QString &error)
    {
        ISC_STATUS_ARRAY status;
        isc_tr_handle tr = 0;
        if (!start(tr, false, 0, status)) {
            error = text(status);
            return false;
        }
        isc_stmt_handle &stmt = m_kept[sql];
        bool ok = true;
        if (!stmt) {
            if (isc_dsql_allocate_statement(status, &m_handle, &stmt) != 0) {
                stmt = 0;
                ok = false;
            } else if (isc_dsql_prepare(status, &tr, &stmt, 0, sql.constData(), SQL_DIALECT_V6, nullptr) != 0) {
                ISC_STATUS_ARRAY ignored;
                isc_dsql_free_statement(ignored, &stmt, DSQL_drop);
                stmt = 0;
                ok = false;
            }
        }
        ISC_INT64 value = 0;
        short null = 0;
        alignas(XSQLDA) char buffer[XSQLDA_LENGTH(1)] = {};
        XSQLDA *out = reinterpret_cast<XSQLDA *>(buffer);
        out->version = SQLDA_VERSION1;
        out->sqln = out->sqld = 1;
        out->sqlvar[0].sqltype = SQL_INT64 + 1;
        out->sqlvar[0].sqllen = sizeof(ISC_INT64);
        out->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR *>(&value);
        out->sqlvar[0].sqlind = &null;
        ok = ok && isc_dsql_execute2(status, &tr, &stmt, SQLDA_VERSION1, nullptr, out) == 0 &&
             isc_commit_transaction(status, &tr) == 0;
        if (!ok) {
            error = text(status);
            ISC_STATUS_ARRAY ignored;
            if (tr && isc_rollback_transaction(ignored, &tr) != 0)
                tr = 0;
            if (!stmt)
                m_kept.erase(sql);
            return false;
        }
        result = null ? 0 : qint64(value);
        return true;
    }
    // Takes what is free at once.
    void tryTake(const std::set<int> &turns)
    {
        for (int turn : turns) {
            if (holds(turn))
                continue;
            ISC_STATUS_ARRAY status;
            if (lock(m_trying, false, 0, turn, status))
                m_held.insert(turn);
            else if (!has(status, isc_deadlock) && !has(status, isc_lock_conflict) && !has(status, isc_update_conflict) &&
                     !has(status, isc_lock_timeout))
                throw DbError(QStringLiteral("<TakeTurns>: %1").arg(text(status)));
        }
    }
    void release()
    {
        for (isc_tr_handle *tr : {&m_waiting, &m_trying}) {
            if (*tr) {
                ISC_STATUS_ARRAY status;
                if (isc_rollback_transaction(status, tr) != 0)
                    *tr = 0;   // the attachment is gone: so is the transaction
            }
        }
        m_held.clear();
    }

    static constexpr int kTurnRange = 100000000;   // IDs of one kind of turn
    static constexpr int kQueueWaits = 6;           // waits for a turn while the queue moves
    static constexpr int kSliceSeconds = 1;         // a desk's wait between two looks
    static constexpr size_t kAllAtOnce = 6;         // turns one statement takes when all are free

private:
    bool start(isc_tr_handle &tr, bool wait, int seconds, ISC_STATUS *status)
    {
        if (tr)
            return true;
        std::string tpb{char(isc_tpb_version3), char(isc_tpb_write), char(isc_tpb_read_committed),
                        char(isc_tpb_rec_version)};
        if (wait) {
            tpb += char(isc_tpb_wait);
            tpb += char(isc_tpb_lock_timeout);
            tpb += char(4);
            for (int i = 0; i < 4; ++i)
                tpb += char((seconds >> (8 * i)) & 0xff);
        } else {
            tpb += char(isc_tpb_nowait);
        }
        if (isc_start_transaction(status, &tr, 1, &m_handle, short(tpb.size()), tpb.data()) != 0) {
            tr = 0;
            return false;
        }
        return true;
    }
    // Locks the turn's row in `tr`; false with the engine's status when that failed.
    bool lock(isc_tr_handle &tr, bool wait, int seconds, int turn, ISC_STATUS *status)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            int changed = 0;
            if (!start(tr, wait, seconds, status) || !change(tr, turn, changed, status))
                return false;
            if (changed == 1)
                return true;
            if (!make(turn, status))
                return false;
        }
        // another desk is making the row at this very moment: met like a change held
        status[0] = isc_arg_gds;
        status[1] = isc_lock_conflict;
        status[2] = isc_arg_end;
        return false;
    }
    bool change(isc_tr_handle &tr, int turn, int &changed, ISC_STATUS *status)
    {
        // an explicit lock: in a read-committed transaction it waits for the holder and then
        // takes the row, never meeting an update conflict
        const QByteArray sql = QStringLiteral("EXECUTE BLOCK RETURNS (N INTEGER) AS DECLARE I INTEGER; BEGIN N = 0; "
                                              "FOR SELECT ID FROM TB_TURN WHERE ID=%1 WITH LOCK INTO :I DO N = N + 1; "
                                              "SUSPEND; END")
                                   .arg(turn)
                                   .toLatin1();
        qint64 value = 0;
        if (!number(tr, sql.constData(), value, status))
            return false;
        changed = int(value);
        return true;
    }
    // A read-committed lock never meets an update conflict: the engine reports a wait
    // that ran out as a deadlock with one.
    static bool ranOut(const ISC_STATUS *status)
    {
        return has(status, isc_lock_timeout) || has(status, isc_deadlock) || has(status, isc_update_conflict);
    }
    // Ends the transaction of turns taken without a wait, which holds none.
    void endTrying()
    {
        if (m_trying) {
            ISC_STATUS_ARRAY status;
            if (isc_rollback_transaction(status, &m_trying) != 0)
                m_trying = 0;
        }
    }
    // Ends the waiting transaction, which holds no turn.
    void endWaiting()
    {
        if (m_waiting) {
            ISC_STATUS_ARRAY status;
            if (isc_rollback_transaction(status, &m_waiting) != 0)
                m_waiting = 0;
        }
    }
    // The count of changes the desks of the year have committed (false when it cannot be
    // read: an older year without the counter).
    bool committedChanges(isc_tr_handle &tr, qint64 &count, ISC_STATUS *status)
    {
        return number(tr, "SELECT GEN_ID(G_CHANGE, 0) FROM RDB$DATABASE", count, status);
    }
    // Runs a statement of one row and one number in `tr` (a null reads as 0).
    bool number(isc_tr_handle &tr, const char *sql, qint64 &result, ISC_STATUS *status)
    {
        alignas(XSQLDA) char buffer[XSQLDA_LENGTH(1)] = {};
        XSQLDA *out = reinterpret_cast<XSQLDA *>(buffer);
        out->version = SQLDA_VERSION1;
        out->sqln = 1;
        out->sqld = 1;
        ISC_INT64 value = 0;
        short null = 0;
        out->sqlvar[0].sqltype = SQL_INT64 + 1;
        out->sqlvar[0].sqllen = sizeof(ISC_INT64);
        out->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR *>(&value);
        out->sqlvar[0].sqlind = &null;
        if (isc_dsql_exec_immed2(status, &m_handle, &tr, 0, sql, SQL_DIALECT_V6, nullptr, out) != 0)
            return false;
        result = null ? 0 : qint64(value);
        return true;
    }
    // Makes the turn's row, committed at once (a row another desk made meanwhile will do).
    bool make(int turn, ISC_STATUS *status)
    {
        isc_tr_handle tr = 0;
        const std::string tpb{char(isc_tpb_version3), char(isc_tpb_write), char(isc_tpb_read_committed),
                              char(isc_tpb_rec_version), char(isc_tpb_nowait)};
        if (isc_start_transaction(status, &tr, 1, &m_handle, short(tpb.size()), tpb.data()) != 0)
            return false;
        const QByteArray sql = QStringLiteral("INSERT INTO TB_TURN (ID, KIND) VALUES (%1, %2)")
                                   .arg(turn)
                                   .arg(turn / kTurnRange)
                                   .toLatin1();
        if (isc_dsql_execute_immediate(status, &m_handle, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr) != 0) {
            ISC_STATUS_ARRAY ignored;
            isc_rollback_transaction(ignored, &tr);
            return has(status, isc_unique_key_violation) || has(status, isc_no_dup) || has(status, isc_lock_conflict);
        }
        return isc_commit_transaction(status, &tr) == 0;
    }
    static bool has(const ISC_STATUS *status, ISC_STATUS code)
    {
        for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
            const ISC_STATUS kind = *p++;
            const ISC_STATUS value = *p++;
            if (kind == isc_arg_gds && value == code)
                return true;
            if (kind == isc_arg_cstring)
                ++p;   // a length and a pointer
        }
        return false;
    }
    static QString text(const ISC_STATUS *status)
    {
        QString all;
        const ISC_STATUS *p = status;
        char buffer[1024];
        while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
            if (!all.isEmpty())
                all += QLatin1Char(' ');
            all += QString::fromUtf8(buffer);
        }
        return all;
    }

    isc_db_handle m_handle;
    isc_tr_handle m_waiting = 0;   // turns taken before the operation's first statement
    isc_tr_handle m_trying = 0;    // turns taken when free at once: all of them before the first
                                   // statement, or those named later
    isc_stmt_handle m_allAtOnce = 0;
    bool m_allAtOnceRefused = false;
    std::map<QByteArray, isc_stmt_handle> m_kept;   // committedNumber's statements
    std::set<int> m_held;
};

QString FileFailureMessage(const QString &engineText, const QString &file)
{
    return fileFailure(fileCauseOf(engineText), file, engineText);
}

namespace {

// The start of a database's header page as the engine writes it (little-endian on the
// machines the program runs on): page type 1 at 0, page size at 16, the structure's major
// version at 18 (with the Firebird flag bit), and its minor version at 62 in the
// generation before structure 12 and at 64 from structure 12 on.
constexpr int kHeaderBytes = 66;
constexpr quint16 kFirebirdStructureFlag = 0x8000;
constexpr int kCurrentStructure = 12;

struct DiskStructure {
    int major = 0;   // 0: no database header
    int minor = 0;
};

DiskStructure diskStructureOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(kHeaderBytes);
    if (head.size() < kHeaderBytes || head.at(0) != 1)
        return {};
    const auto word = [&](int offset) { return qFromLittleEndian<quint16>(head.constData() + offset); };
    const quint16 pageSize = word(16);
    if (pageSize < 1024 || (pageSize & (pageSize - 1)) != 0)
        return {};
    DiskStructure ds;
    ds.major = word(18) & ~kFirebirdStructureFlag;
    ds.minor = word(ds.major < kCurrentStructure ? 62 : 64);
    return ds;
}

QString engineGenerationOf(const DiskStructure &ds)
{
    switch (ds.major) {
    case 11:
        return QStringLiteral("Firebird 2");
    case 10:
        return QStringLiteral("Firebird 1");
    default:
        return QStringLiteral("รุ่นก่อน Firebird 2");
    }
}

}  // namespace

QString OldStructureMessage(const QString &file)
{
    const DiskStructure ds = diskStructureOf(file);
    if (ds.major == 0 || ds.major >= kCurrentStructure)
        return QString();
    return QStringLiteral("แฟ้มข้อมูล \"%1\" สร้างด้วยโปรแกรมฐานข้อมูลรุ่นเก่า (%2, โครงสร้างแฟ้มรุ่น %3.%4) "
                          "ซึ่ง Firebird 3 ที่โปรแกรมนี้ใช้เปิดไม่ได้: ให้สำรองแฟ้มด้วย gbak ของรุ่นเก่าที่สร้างแฟ้มนี้ "
                          "(gbak -b แฟ้มเดิม แฟ้มสำรอง.fbk) แล้วนำกลับด้วย gbak ของ Firebird 3 "
                          "(gbak -c แฟ้มสำรอง.fbk แฟ้มใหม่.FDB) จากนั้นเปิดแฟ้มใหม่ แฟ้มเดิมไม่ได้ถูกแก้ไข")
        .arg(QDir::toNativeSeparators(file), engineGenerationOf(ds))
        .arg(ds.major)
        .arg(ds.minor);
}

namespace {

// Why a TCP connection to host:port fails, in the system's words ("Connection refused",
// "Connection timed out", "No route to host", a name-lookup error); empty when it succeeds.
// The engine's client reports a failed connection without the system's cause.
QString tcpFailure(const QString &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int lookup = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (lookup != 0)
        return QStringLiteral("host not found: %1").arg(QString::fromLocal8Bit(::gai_strerror(lookup)));
    QString failure;
    for (addrinfo *a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 3000) <= 0) {
                    error = ETIMEDOUT;
                } else {
                    socklen_t len = sizeof error;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                        error = errno;
                }
            }
        }
        ::close(fd);
        if (error == 0) {
            failure.clear();
            break;
        }
        failure = QString::fromLocal8Bit(::strerror(error));
    }
    ::freeaddrinfo(found);
    return failure;
}

enum class ServerCause { None, Refused, HostUnknown, Unreachable, ConnectionLost, Login };

ServerCause serverCauseOf(const QString &text)
{
    const auto has = [&](std::initializer_list<const char *> pieces) { return containsAny(text, pieces); };
    if (has({"user name and password are not defined", "Error occurred during login", "login failed",
             "Missing security context"}))
        return ServerCause::Login;
    if (has({"Connection refused"}))
        return ServerCause::Refused;
    if (has({"Failed to locate host machine", "host not found", "Name or service not known",
             "name resolution", "No address associated with hostname"}))
        return ServerCause::HostUnknown;
    if (has({"timed out", "No route to host", "Network is unreachable", "Host is unreachable"}))
        return ServerCause::Unreachable;
    if (has({"Connection shutdown", "Connection lost", "Connection reset", "Error reading data from the connection",
             "Error writing data to the connection", "Unable to complete network request"}))
        return ServerCause::ConnectionLost;
    return ServerCause::None;
}

}  // namespace

QString ServerFailureMessage(const QString &engineText, const QString &server, const QString &user)
{
    QString sentence;
    const ServerCause cause = serverCauseOf(engineText);
    switch (cause) {
    case ServerCause::Refused:
        sentence = QStringLiteral("ติดต่อเครื่องแม่ข่ายฐานข้อมูล \"%1\" ไม่ได้: เครื่องนั้นไม่รับการเชื่อมต่อ "
                                  "(ยังไม่ได้เปิดบริการ Firebird หรือหมายเลขพอร์ตไม่ถูกต้อง) "
                                  "ตรวจสอบเครื่องแม่ข่ายและแฟ้ม CONNECT.conf แล้วลองใหม่");
        break;
    case ServerCause::HostUnknown:
        sentence = QStringLiteral("ไม่พบเครื่องแม่ข่ายฐานข้อมูลชื่อ \"%1\": ตรวจสอบชื่อเครื่องในแฟ้ม CONNECT.conf "
                                  "และการเชื่อมต่อเครือข่าย แล้วลองใหม่");
        break;
    case ServerCause::Unreachable:
        sentence = QStringLiteral("ติดต่อเครื่องแม่ข่ายฐานข้อมูล \"%1\" ไม่ได้: เครือข่ายไปไม่ถึงเครื่องนั้น "
                                  "(เครื่องปิดอยู่ สายหรือเครือข่ายขัดข้อง หรือไฟร์วอลล์กั้นไว้) ตรวจสอบแล้วลองใหม่");
        break;
    case ServerCause::ConnectionLost:
        sentence = QStringLiteral("การติดต่อกับเครื่องแม่ข่ายฐานข้อมูล \"%1\" ขาดหรือไม่สำเร็จ: "
                                  "ตรวจสอบเครื่องแม่ข่ายและการเชื่อมต่อเครือข่าย แล้วลองใหม่");
        break;
    case ServerCause::Login:
        sentence = QStringLiteral("เครื่องแม่ข่ายฐานข้อมูล \"%1\" ไม่ยอมรับชื่อผู้ใช้ \"%2\" หรือรหัสผ่าน: "
                                  "ตรวจสอบชื่อผู้ใช้และรหัสผ่านในแฟ้ม CONNECT.conf กับผู้ดูแลเครื่องแม่ข่าย แล้วลองใหม่");
        break;
    case ServerCause::None:
        return QString();
    }
    return withDetails(cause == ServerCause::Login ? sentence.arg(server, user) : sentence.arg(server), engineText);
}

QString ServerConnectFailure(const QString &engineText, const ConnectRecord &server)
{
    QString cause = engineText;
    if (engineText.contains(QLatin1String("Failed to establish a connection"), Qt::CaseInsensitive))
        cause += QLatin1Char('\n') + tcpFailure(server.serverHost(), server.serverPort());
    return ServerFailureMessage(cause.trimmed(), server.hostName, server.userName);
}

QString YearDatabaseName(int year)
{
    return QStringLiteral("VARNOKE") + QString::number(year).rightJustified(4, QLatin1Char('0'));
}

TDataUtil::TDataUtil(const QString &appDir, const QString &resourceDir)
{
    m_appDir = QDir::cleanPath(QDir(appDir).absolutePath());
    if (!m_appDir.endsWith(QLatin1Char('/')))
        m_appDir += QLatin1Char('/');
    m_resourceDir = resourceDir.isEmpty() ? m_appDir : QDir::cleanPath(QDir(resourceDir).absolutePath());
    if (!m_resourceDir.endsWith(QLatin1Char('/')))
        m_resourceDir += QLatin1Char('/');
    m_connectionName = QStringLiteral("quillo-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
    m_record.password = defaultPassword();
}

TDataUtil::~TDataUtil()
{
    m_lockWatch.reset();
    if (m_db.isOpen()) {
        if (m_txDepth > 0 && m_txStarted)
            m_db.rollback();
        m_turns.reset();
        m_db.close();
    }
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString TDataUtil::ResourcePath(const QString &fileName) const
{
    const QString local = m_appDir + fileName;
    if (QFileInfo::exists(local) || m_resourceDir == m_appDir)
        return local;
    return m_resourceDir + fileName;
}

QString TDataUtil::ProgramSettingsPath() const
{
    return ProgramSettingsFile(m_resourceDir);
}

QString TDataUtil::SettingsPath() const
{
    const QString local = m_appDir + QStringLiteral("quillo.conf");
    return QFileInfo::exists(local) ? local : ProgramSettingsPath();
}

QString TDataUtil::defaultPassword() const
{
    const QByteArray env = qgetenv("QUILLO_DB_PASSWORD");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    QSettings conf(SettingsPath(), QSettings::IniFormat);
    return conf.value(QStringLiteral("Database/DefaultPassword")).toString();
}

void TDataUtil::LoadConnectSettings(const QString &path)
{
    const QString file = path.isEmpty() ? m_appDir + QStringLiteral("config.conf") : path;
    ConnectRecord record;
    record.password = defaultPassword();
    QFile f(file);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("อ่านแฟ้ม \"%1\" ไม่ได้: %2").arg(file, f.errorString()));
        record = ConnectRecord::fromBytes(f.read(ConnectRecord::kSize), file);
    }
    SetRecord(record);
}

void TDataUtil::SetRecord(const ConnectRecord &record)
{
    m_record = record;
    m_serverFolder = record.databaseName.trimmed();
}

const QString &TDataUtil::DefaultServerFolder()
{
    static const QString folder = QStringLiteral("/var/lib/firebird/3.0/data/");
    return folder;
}

QString TDataUtil::YearLocation() const
{
    if (m_record.connectKind == ConnectRecord::FirebirdServer)
        return QStringLiteral("เครื่องแม่ข่าย %1 แฟ้ม %2").arg(m_record.hostName, m_databasePath);
    return QDir::toNativeSeparators(m_databasePath);
}

QString TDataUtil::databasePathFor(const QString &name) const
{
    const bool server = m_record.connectKind == ConnectRecord::FirebirdServer;
    if (!server && m_record.connectKind != ConnectRecord::EmbeddedFirebird)
        return name;
    QString path = name;
    if (!path.contains(QLatin1Char('/')) && !path.contains(QLatin1Char('\\'))) {
        // On a server the year files live in the record's folder there (the server's
        // own data folder when the record names none).
        QString folder = server ? m_serverFolder : m_appDir;
        if (folder.isEmpty())
            folder = DefaultServerFolder();
        if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
            folder += QLatin1Char('/');
        path = folder + path;
    }
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".FDB");
    return path;
}

void TDataUtil::SetDatabaseName(const QString &name)
{
    m_record.databaseName = databasePathFor(name);
    m_databasePath = m_record.databaseName;
}

void TDataUtil::ensureLockFolder() const
{
    // The embedded engine keeps its lock files in a folder that must be writable.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    const QFileInfo shared(QStringLiteral("/tmp/firebird"));
    if (shared.exists() ? shared.isWritable() : QFileInfo(QStringLiteral("/tmp")).isWritable())
        return;
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    dir = dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/firebird-%1").arg(getuid()) : dir + QStringLiteral("/firebird");
    QDir().mkpath(dir);
    qputenv("FIREBIRD_LOCK", dir.toLocal8Bit());
}

bool TDataUtil::ConnectDB()
{
    if (m_db.isOpen())
        Disconnect();
    const int kind = m_record.connectKind;
    if (kind == ConnectRecord::MySqlClient || kind == ConnectRecord::MySqlEmbedded)
        throw DbError(QStringLiteral("<ConnectDB>: การเชื่อมต่อชนิด %1 (MySQL) ใช้ไม่ได้ โปรแกรมนี้ใช้ฐานข้อมูล Firebird เท่านั้น "
                                     "(แก้ไขแฟ้ม CONNECT.conf ให้เป็นชนิด 0 หรือ 1)").arg(kind));
    if (kind == ConnectRecord::EmbeddedFirebird) {
        if (!QFileInfo::exists(m_databasePath))
            throw DbError(QStringLiteral("<ConnectDB>: Database \"%1\" not found!").arg(m_databasePath));
        // Refused before the engine touches it: the file stays as the older engine left it.
        const QString oldStructure = OldStructureMessage(m_databasePath);
        if (!oldStructure.isEmpty())
            throw DbError(oldStructure);
        ensureLockFolder();
        m_db.setHostName(QString());
        m_db.setPort(-1);
    } else {
        m_db.setHostName(m_record.serverHost());
        m_db.setPort(m_record.serverPort());
    }
    m_db.setDatabaseName(m_databasePath);
    m_db.setUserName(m_record.userName);
    m_db.setPassword(m_record.password);
    m_db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!m_db.open()) {
        const QString detail = m_db.lastError().text();
        QString message;
        if (kind == ConnectRecord::FirebirdServer) {
            message = ServerConnectFailure(detail, m_record);
            if (message.isEmpty() && detail.contains(QLatin1String("shutdown"), Qt::CaseInsensitive))
                message = withDetails(ServerDb::UnfinishedMessage(m_record, m_databasePath), detail);
        }
        if (message.isEmpty())
            message = FileFailureMessage(detail, m_databasePath);
        if (!message.isEmpty())
            throw DbError(message);
        throw DbError(QStringLiteral("<ConnectDB>: เปิดแฟ้มข้อมูล \"%1\" ไม่ได้: %2").arg(m_databasePath, detail));
    }
    m_columnCache.clear();
    if (kind == ConnectRecord::FirebirdServer) {
        // A database the server keeps shut down is a restore that has not finished: no
        // desk works in it, nor makes a year of it.
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE")) && q.next() && q.value(0).toInt() != 0) {
            q.finish();
            m_db.close();
            throw DbError(ServerDb::UnfinishedMessage(m_record, m_databasePath));
        }
        const isc_db_handle handle = m_db.driver()->handle().value<isc_db_handle>();
        m_lockWatch = std::make_unique<LockWatch>(handle);
        m_turns = std::make_unique<Turns>(handle);
    }
    if (OnConnectStatus)
        OnConnectStatus(true);
    return true;
}

void TDataUtil::Disconnect()
{
    if (OnBeforeDisconnect)
        OnBeforeDisconnect();
    m_lockWatch.reset();
    if (m_db.isOpen()) {
        if (m_txDepth > 0 && m_txStarted)
            m_db.rollback();
        m_turns.reset();
        m_db.close();
    }
    m_turns.reset();
    m_txDepth = 0;
    m_txStarted = false;
    m_turnsNamed.clear();
    m_columnCache.clear();
    if (OnConnectStatus)
        OnConnectStatus(false);
}

bool TDataUtil::Connected() const
{
    return m_db.isOpen();
}

bool TDataUtil::DatabaseExists(const QString &name) const
{
    if (m_record.connectKind == ConnectRecord::FirebirdServer)
        return ServerDb::Exists(m_record, databasePathFor(name));
    if (m_record.connectKind != ConnectRecord::EmbeddedFirebird)
        return true;
    return QFileInfo::exists(databasePathFor(name));
}

void TDataUtil::copyTemplate(const QString &target)
{
    const QString templ = ResourcePath(QStringLiteral("VARNOKE.FD_"));
    if (!QFileInfo::exists(templ))
        throw DbError(QStringLiteral("<CreateDatabase>: File database dummy is not found!"));
    if (QFileInfo::exists(target))
        throw DbError(QStringLiteral("<CreateDatabase>: แฟ้ม \"%1\" มีอยู่แล้ว จะไม่เขียนทับ").arg(target));
    QFile src(templ);
    if (!src.copy(target)) {
        QFile::remove(target);   // a copy cut short by a full disk
        const QString message = writeFailure(src.errorString(), target, QFileInfo(templ).size());
        if (!message.isEmpty())
            throw DbError(message);
        throw DbError(QStringLiteral("<CreateDatabase>: สร้างแฟ้ม \"%1\" ไม่ได้ (%2) ตรวจสอบว่าโฟลเดอร์เขียนได้")
                          .arg(target, src.errorString()));
    }
    // A year's books are its user's own: the copy of the (world-readable) template is not.
    RestrictToOwner(target);
    QFile copy(target);
    if (copy.open(QIODevice::ReadWrite)) {
        copy.setFileTime(QFileInfo(templ).lastModified(), QFileDevice::FileModificationTime);
        copy.close();
    }
}

void TDataUtil::CreateDatabase(const QString &name)
{
    if (m_record.connectKind != ConnectRecord::EmbeddedFirebird)
        return;
    copyTemplate(databasePathFor(name));
}

bool TDataUtil::OpenDatabase(const QString &name, const QString &scriptFile, bool create)
{
    if (m_db.isOpen())
        Disconnect();
    SetDatabaseName(name);
    const QString finalPath = m_databasePath;
    auto loadScript = [&]() -> QStringList {
        if (scriptFile.isEmpty())
            return {};
        const QString scriptPath = ResourcePath(scriptFile);
        QFile f(scriptPath);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            throw DbError(QStringLiteral("<OpenDatabase>: อ่านแฟ้มโครงสร้างข้อมูล \"%1\" ไม่ได้").arg(scriptPath));
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    };
    QStringList script;
    bool scriptLoaded = false;

    if (create && m_record.connectKind == ConnectRecord::EmbeddedFirebird && !DatabaseExists(name)) {
        // A new year is built beside its final name and renamed only when complete, so a
        // failure never leaves a half-made year file behind.
        const QString temp = finalPath + QStringLiteral(".new");
        QFile::remove(temp);
        try {
            copyTemplate(temp);
            script = loadScript();
            scriptLoaded = true;
            m_databasePath = temp;
            try {
                ConnectDB();
            } catch (const DbError &e) {
                // A fresh copy of the template that does not open: the template is bad.
                const QString detail = m_db.lastError().text();
                throw DbError(QStringLiteral("แฟ้มแม่แบบ \"%1\" เสียหรือไม่ใช่ฐานข้อมูล จึงสร้างปีงบประมาณใหม่ไม่ได้: "
                                             "ติดตั้งโปรแกรมใหม่ หรือคัดลอกแฟ้มแม่แบบที่ใช้ได้มาแทน\nรายละเอียด: %2")
                                  .arg(QDir::toNativeSeparators(ResourcePath(QStringLiteral("VARNOKE.FD_"))),
                                       detail.isEmpty() ? e.message() : detail));
            }
            {
                Transaction tx(*this);
                CreateTablesFromScript(script);
                tx.commit();
            }
            Disconnect();
            if (!QFile::rename(temp, finalPath))
                throw DbError(QStringLiteral("<CreateDatabase>: ตั้งชื่อแฟ้ม \"%1\" ไม่ได้").arg(finalPath));
        } catch (const DbError &e) {
            if (m_db.isOpen())
                Disconnect();
            QFile::remove(temp);
            m_databasePath = finalPath;
            // The year file is built under a working name; the user knows it by its own.
            throw DbError(QString(e.message()).replace(QDir::toNativeSeparators(temp), QDir::toNativeSeparators(finalPath)));
        } catch (...) {
            if (m_db.isOpen())
                Disconnect();
            QFile::remove(temp);
            m_databasePath = finalPath;
            throw;
        }
        m_databasePath = finalPath;
    }
    if (create && m_record.connectKind == ConnectRecord::FirebirdServer && !DatabaseExists(name)) {
        // A server has no template to copy: the year is created there empty, its tables
        // made in one transaction, and dropped again when that fails.
        script = loadScript();
        scriptLoaded = true;
        ServerDb::Create(m_record, finalPath);
        try {
            ConnectDB();
            Transaction tx(*this);
            CreateTablesFromScript(script);
            tx.commit();
        } catch (...) {
            if (m_db.isOpen())
                Disconnect();
            ServerDb::Drop(m_record, finalPath);
            throw;
        }
        Disconnect();
    }

    ConnectDB();
    if (!scriptLoaded)
        script = loadScript();
    if (!script.isEmpty())
        refuseForeignDatabase(script, create);
    if (!script.isEmpty()) {
        int created = 0;
        {
            Transaction tx(*this);
            created = CreateTablesFromScript(script);
            tx.commit();
        }
        if (created > 0)
            ConnectDB();   // reconnect so the new tables are seen by every statement
        // the indexes the ordered lookups need, added to a year that has none yet
        Transaction tx(*this);
        CreateIndexesFromScript(script);
        tx.commit();
    }
    if (OnConnected)
        OnConnected();
    return Connected();
}

// ---- metadata ------------------------------------------------------------

bool TDataUtil::TableExists(const QString &table)
{
    return HasRows(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=?"), {table.toUpper()});
}

const std::vector<TDataUtil::ColumnInfo> &TDataUtil::columnInfo(const QString &table)
{
    const QString key = table.toUpper();
    auto it = m_columnCache.find(key);
    if (it != m_columnCache.end())
        return it->second;
    std::vector<ColumnInfo> cols;
    QSqlQuery q = OpenQuery(QStringLiteral(
        "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS RF "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME=? ORDER BY RF.RDB$FIELD_POSITION"), {key});
    while (q.next()) {
        const int type = q.value(1).toInt();
        cols.push_back({q.value(0).toString().trimmed().toUpper(), type == 14 || type == 37 || type == 40});
    }
    if (cols.empty())
        return m_emptyColumns;   // not cached: the table may be created later
    return m_columnCache.emplace(key, std::move(cols)).first->second;
}

QStringList TDataUtil::Columns(const QString &table)
{
    QStringList names;
    for (const ColumnInfo &c : columnInfo(table))
        names << c.name;
    return names;
}

bool TDataUtil::ColumnExists(const QString &table, const QString &column)
{
    return Columns(table).contains(column.toUpper());
}

void TDataUtil::AddColumn(const QString &table, const QString &column, const QString &type, const QString &after)
{
    if (!Connected())
        return;
    checkIdentifier("AddColumn", table);
    checkIdentifier("AddColumn", column);
    QString sql = QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, column, type);
    if (!after.isEmpty()) {
        const int pos = Columns(table).indexOf(after.toUpper());
        if (pos >= 0)
            sql += QStringLiteral(" POSITION %1").arg(pos + 2);
    }
    QueryExecSQL(sql);
    m_columnCache.erase(table.toUpper());
}

void TDataUtil::refuseForeignDatabase(const QStringList &script, bool mayBeEmpty)
{
    const QStringList ours = ScriptTables(script);
    QStringList others;
    QSqlQuery q = OpenQuery(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0)=0"));
    while (q.next()) {
        const QString table = q.value(0).toString().toUpper();
        if (ours.contains(table))
            return;   // a year of this program, perhaps an older one missing some tables
        others << table;
    }
    q.finish();
    const QString path = m_databasePath;
    if (others.isEmpty()) {
        if (mayBeEmpty)
            return;   // an empty database becomes a year when the year is opened to be made
        Disconnect();
        throw DbError(QStringLiteral("แฟ้ม \"%1\" ยังไม่มีตารางข้อมูลของปีงบประมาณ (การสร้างหรือการย้ายปีนี้ยังไม่เสร็จ) "
                                     "จึงไม่ใช้และไม่แก้ไขแฟ้มนี้: สร้างปีด้วยคำสั่ง open หรือย้ายข้อมูลขึ้นเครื่องแม่ข่ายอีกครั้ง")
                          .arg(path));
    }
    Disconnect();
    throw DbError(QStringLiteral("แฟ้ม \"%1\" ไม่ใช่แฟ้มข้อมูลปีงบประมาณของโปรแกรมนี้ (มีตารางของโปรแกรมอื่น เช่น %2) "
                                 "จึงไม่เปิดใช้และไม่แก้ไขแฟ้มนี้")
                      .arg(path, others.mid(0, 3).join(QStringLiteral(", "))));
}

int TDataUtil::CreateTablesFromScript(const QStringList &lines)
{
    if (progress) {
        progress->setTitle(QStringLiteral("Creating..."));
        progress->setMax(lines.size());
    }
    int created = 0;
    QString table;
    QStringList columns;
    for (const QString &raw : lines) {
        if (progress)
            progress->step();
        const QString line = scriptLine(raw);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("#N"))) {
            table = line.mid(2).trimmed();
            columns.clear();
        } else if (line.startsWith(QLatin1String("#I"))) {
            continue;   // indexes come once the tables are committed
        } else if (line.startsWith(QLatin1String("#E"))) {
            if (!table.isEmpty() && !TableExists(table)) {
                checkIdentifier("CreateTablesFromScript", table);
                const QString gen = generatorName(table);
                QueryExecSQL(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, %2)")
                                 .arg(table, columns.join(QStringLiteral(", "))));
                QueryExecSQL(QStringLiteral("CREATE GENERATOR %1;").arg(gen));
                QueryExecSQL(QStringLiteral("SET GENERATOR %1 TO 0;").arg(gen));
                QueryExecSQL(QStringLiteral("CREATE TRIGGER %1 FOR %2 ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
                                            "if (NEW.ID is NULL) then NEW.ID = GEN_ID(%3, 1); END;")
                                 .arg(triggerName(table), table, gen));
                m_columnCache.erase(table.toUpper());
                ++created;
            }
            columns.clear();
        } else {
            columns << line;
        }
    }
    return created;
}

int TDataUtil::CreateIndexesFromScript(const QStringList &lines)
{
    int created = 0;
    QString table;
    for (const QString &raw : lines) {
        const QString line = scriptLine(raw);
        if (line.startsWith(QLatin1String("#N"))) {
            table = line.mid(2).trimmed();
            continue;
        }
        if (!line.startsWith(QLatin1String("#I")) || table.isEmpty())
            continue;
        // "#I NAME [DESCENDING] COLUMN, COLUMN..."
        QStringList words = line.mid(2).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            throw DbError(QStringLiteral("<CreateIndexesFromScript>: บรรทัด \"%1\" ไม่ครบ").arg(line));
        const QString name = words.takeFirst().toUpper();
        const bool descending = words.first().compare(QLatin1String("DESCENDING"), Qt::CaseInsensitive) == 0;
        if (descending)
            words.removeFirst();
        QStringList columns;
        for (const QString &c : words.join(QLatin1Char(' ')).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            columns << c.trimmed();
            checkIdentifier("CreateIndexesFromScript", columns.last());
        }
        checkIdentifier("CreateIndexesFromScript", name);
        checkIdentifier("CreateIndexesFromScript", table);
        if (HasRows(QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME=?"), {name}))
            continue;
        QueryExecSQL(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                         .arg(descending ? QStringLiteral("DESCENDING ") : QString(), name, table, columns.join(QStringLiteral(", "))));
        ++created;
    }
    return created;
}

void TDataUtil::ClearTable(const QString &table)
{
    checkIdentifier("ClearTable", table);
    QueryExecSQL(QStringLiteral("DELETE FROM %1").arg(table));
    SetGenerator(table, 0);
}

void TDataUtil::SetGenerator(const QString &table, qint64 value)
{
    checkIdentifier("SetGenerator", table);
    const QString sql = QStringLiteral("SET GENERATOR %1 TO %2").arg(generatorName(table)).arg(value);
    // Generators are outside transactions: inside an operation the reset waits for its
    // commit, so a rolled-back operation cannot leave a generator behind its rows.
    if (m_txDepth > 0)
        m_afterCommit.push_back(sql);
    else
        QueryExecSQL(sql);
}

void TDataUtil::AdvanceGenerator(const QString &table, qint64 value)
{
    checkIdentifier("AdvanceGenerator", table);
    const QString gen = generatorName(table);
    const qint64 current = Scalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(gen)).toLongLong();
    if (current < value)
        Scalar(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(gen).arg(value - current));
}

std::vector<TDataUtil::GeneratorLag> TDataUtil::GeneratorsBehind()
{
    QStringList generators;
    {
        QSqlQuery q = OpenQuery(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0)=0"));
        while (q.next())
            generators << q.value(0).toString();
    }
    QStringList tables;
    {
        QSqlQuery q = OpenQuery(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                               "WHERE COALESCE(RDB$SYSTEM_FLAG, 0)=0 AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
        while (q.next())
            tables << q.value(0).toString();
    }
    std::vector<GeneratorLag> behind;
    for (const QString &table : tables) {
        const QString gen = generatorName(table);
        // the IDs of TB_TURN name the turns themselves, those of TB_CHANGELOG follow its
        // last row (taken under lock): no generator numbers them
        if (!generators.contains(gen) || !ColumnExists(table, QStringLiteral("ID")) || table == QLatin1String("TB_TURN") ||
            table == QLatin1String("TB_CHANGELOG"))
            continue;
        checkIdentifier("GeneratorsBehind", table);
        const qint64 maxId = Scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(table)).toLongLong();
        const qint64 value = Scalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(gen)).toLongLong();
        if (value < maxId)
            behind.push_back({table, value, maxId});
    }
    return behind;
}

QStringList TDataUtil::ScriptTables(const QStringList &lines)
{
    QStringList tables;
    for (const QString &raw : lines) {
        const QString line = scriptLine(raw);
        if (line.startsWith(QLatin1String("#N")))
            tables << line.mid(2).trimmed().toUpper();
    }
    return tables;
}

qint64 TDataUtil::LastID(const QString &table)
{
    checkIdentifier("LastID", table);
    const QString gen = generatorName(table);
    if (!HasRows(QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG=0 AND RDB$GENERATOR_NAME=?"),
                 {gen}))
        return -1;
    return Scalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(gen)).toLongLong();
}

// ---- statements ----------------------------------------------------------

void TDataUtil::fail(const char *operation, const QSqlQuery &query, const QString &sql) const
{
    // A full disk, a file that cannot be written or is in use: what the user can do
    // about it, not the statement.
    const QString text = query.lastError().text();
    if (IsConcurrentUpdate(text))
        throw ConcurrentUpdate();
    QString message = FileFailureMessage(text, m_databasePath);
    if (message.isEmpty() && m_record.connectKind == ConnectRecord::FirebirdServer)
        message = ServerFailureMessage(text, m_record.hostName, m_record.userName);
    if (!message.isEmpty())
        throw DbError(message);
    throw DbError(QStringLiteral("<%1>: %2\n%3")
                      .arg(QLatin1String(operation), friendlyDriverText(query.lastError()), sql.left(500)));
}

bool TDataUtil::execBounded(QSqlQuery &query)
{
    if (!m_lockWatch)
        return query.exec();
    m_lockWatch->arm(m_lockWaitMs);
    const bool ok = query.exec();
    if (m_lockWatch->disarm()) {
        // Even a statement that ended well just before the cancel went out fails here: the
        // cancel may still be on its way and would silently cut the rows this statement
        // or the next one is about to read.
        query.finish();
        m_lockWatch->dropPendingCancel();
        QSqlQuery spend(m_db);
        spend.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        throw ConcurrentUpdate(true);
    }
    return ok;
}

QSqlQuery TDataUtil::run(const char *operation, const QString &sql, const QVariantList &binds)
{
    const QString text = sql.trimmed();
    if (text.isEmpty())
        throw DbError(QStringLiteral("<%1>: SQL Query not assign!").arg(QLatin1String(operation)));
    ensureTx();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    bool ok = q.prepare(text);
    if (ok) {
        for (const QVariant &v : binds)
            q.addBindValue(v);
        ok = execBounded(q);
    }
    ++m_statements;
    if (!ok)
        fail(operation, q, text);
    return q;
}

int TDataUtil::InsertReturningId(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = run("InsertReturningId", sql, binds);
    if (!q.next() || !q.value(0).isValid())
        throw DbError(QStringLiteral("<InsertReturningId>: ไม่ได้รหัสของแถวที่เพิ่ม"));
    return q.value(0).toInt();
}

int TDataUtil::QueryExecSQL(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = run("QueryExecSQL", sql, binds);
    static const QRegularExpression dml(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE)\\b"), QRegularExpression::CaseInsensitiveOption);
    return dml.match(sql).hasMatch() ? q.numRowsAffected() : 0;
}

QSqlQuery TDataUtil::OpenQuery(const QString &sql, const QVariantList &binds)
{
    return run("OpenQuery", sql, binds);
}

QSqlQuery TDataUtil::Prepare(const QString &sql)
{
    ensureTx();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q.prepare(sql))
        fail("Prepare", q, sql);
    return q;
}

void TDataUtil::Exec(QSqlQuery &query, const char *operation)
{
    ensureTx();
    ++m_statements;
    if (!execBounded(query))
        fail(operation, query, query.lastQuery());
}

QVariant TDataUtil::Scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = OpenQuery(sql, binds);
    if (!q.next())
        return QVariant();
    return q.value(0);
}

bool TDataUtil::HasRows(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = OpenQuery(sql, binds);
    return q.next();
}

qint64 TDataUtil::CommittedNumber(const QString &sql)
{
    if (m_turns && m_txDepth == 0) {
        qint64 value = 0;
        QString error;
        if (!m_turns->committedNumber(sql.toUtf8(), value, error)) {
            if (IsConcurrentUpdate(error))
                throw ConcurrentUpdate();
            throw DbError(QStringLiteral("<CommittedNumber>: %1\n%2").arg(error, sql.left(500)));
        }
        ++m_statements;
        return value;
    }
    Transaction tx(*this);
    const qint64 value = Scalar(sql).toLongLong();
    tx.commit();
    return value;
}

void TDataUtil::DeleteRecord(const QString &table, int id)
{
    checkIdentifier("DeleteRecord", table);
    QueryExecSQL(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(table), {id});
}

QSqlQuery TDataUtil::Search(const QString &table, const QString &text, const QString &column)
{
    checkIdentifier("Search", table);
    checkIdentifier("Search", column);
    return OpenQuery(QStringLiteral("SELECT * FROM %1 WHERE POSITION(UPPER(CAST(? AS VARCHAR(1000))) IN UPPER(%2)) > 0 "
                                    "ORDER BY %2 ASC").arg(table, column),
                     {text});
}

QStringList TDataUtil::FillList(const QString &sql, const QStringList &names, const QVariantList &binds)
{
    QStringList items;
    QSqlQuery q = OpenQuery(sql, binds);
    while (q.next()) {
        QString item;
        bool dots = false;
        for (const QString &name : names) {
            QString part;
            if (name.startsWith(QLatin1Char('>')))
                part = name.mid(1);
            else if (name.trimmed() == QLatin1String("-"))
                part = QStringLiteral(" - ");
            else
                part = q.value(name).toString().trimmed();
            item += part;
            if (!dots && !part.isEmpty()) {
                item += QStringLiteral("..");
                dots = true;
            }
        }
        items << item;
    }
    return items;
}

// ---- field-list writer ---------------------------------------------------

void TDataUtil::AddField(const QString &name, const QString &text)
{
    m_fields.push_back({name.toUpper(), text.trimmed()});
}

void TDataUtil::AddFieldInt(const QString &name, qint64 value)
{
    Field f{name.toUpper(), QString()};
    f.isInt = true;
    f.integer = value;
    m_fields.push_back(f);
}

void TDataUtil::AddFieldCurr(const QString &name, Amount value)
{
    Field f{name.toUpper(), QString()};
    f.isAmount = true;
    f.amount = value;
    m_fields.push_back(f);
}

void TDataUtil::AddFieldDate(const QString &name, const QDate &date)
{
    m_fields.push_back({name.toUpper(), QStringLiteral("%1%2%3")
                                              .arg(date.year(), 4, 10, QLatin1Char('0'))
                                              .arg(date.month(), 2, 10, QLatin1Char('0'))
                                              .arg(date.day(), 2, 10, QLatin1Char('0'))});
}

int TDataUtil::ExecuteData(const QString &table, const QString &where, const QVariantList &whereBinds)
{
    auto fields = std::move(m_fields);
    m_fields.clear();
    checkIdentifier("ExecuteData", table);
    if (!TableExists(table))
        throw DbError(QStringLiteral("<ExecuteData>: Table \"%1\" is not found!").arg(table));
    const auto &cols = columnInfo(table);
    auto isText = [&](const QString &name) -> int {
        for (const ColumnInfo &c : cols)
            if (c.name == name)
                return c.text ? 1 : 0;
        return -1;
    };
    QStringList names, values;
    QVariantList binds;
    auto addValue = [&](const Field &f) {
        const int text = isText(f.name);
        if (text < 0)
            throw DbError(QStringLiteral("<ExecuteData>: Column \"%1\" is not found in \"%2\"!").arg(f.name, table));
        if (text == 1) {
            values << QStringLiteral("?");
            const QString value = f.isAmount ? f.amount.toSqlText() : f.isInt ? QString::number(f.integer) : f.text;
            binds << (value.isEmpty() ? QStringLiteral(" ") : value);
        } else if (f.isInt) {
            values << QStringLiteral("?");
            binds << qlonglong(f.integer);
        } else {
            Amount amount = f.amount;
            if (!f.isAmount && !Amount::parse(f.text, &amount))
                throw DbError(QStringLiteral("<ExecuteData>: ค่า \"%1\" ของช่อง %2 ไม่ใช่ตัวเลข").arg(f.text, f.name));
            // exact whatever the value: the units as an integer, scaled by the engine
            values << QStringLiteral("CAST(? AS BIGINT)*0.0001");
            binds << qlonglong(amount.units());
        }
        names << f.name;
    };
    for (const Field &f : fields) {
        checkIdentifier("ExecuteData", f.name);
        addValue(f);
    }
    QString sql;
    bool hasId = false;
    if (!where.trimmed().isEmpty()) {
        QStringList sets;
        for (int i = 0; i < names.size(); ++i)
            sets << names[i] + QLatin1Char('=') + values[i];
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where);
        binds += whereBinds;
    } else {
        for (const ColumnInfo &c : cols) {
            if (c.name == QLatin1String("ID"))
                hasId = true;
            if (c.name == QLatin1String("ID") || names.contains(c.name))
                continue;
            names << c.name;
            if (c.text) {
                values << QStringLiteral("?");
                binds << QStringLiteral(" ");
            } else {
                values << QStringLiteral("0");
            }
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
        if (hasId)
            return InsertReturningId(sql + QStringLiteral(" RETURNING ID"), binds);
    }
    QueryExecSQL(sql, binds);
    return 0;
}

// ---- transactions --------------------------------------------------------

void TDataUtil::beginTx()
{
    if (m_txDepth == 0) {
        if (!m_db.isOpen())
            throw DbError(QStringLiteral("<Transaction>: ยังไม่ได้เปิดแฟ้มข้อมูล"));
        m_txStarted = false;
        m_txFailed = false;
        m_afterCommit.clear();
        m_turnsNamed = std::move(m_turnsCarried);
        m_turnsCarried.clear();
    }
    ++m_txDepth;
}

void TDataUtil::ensureTx()
{
    if (m_txDepth == 0 || m_txStarted)
        return;
    // the engine counts a lock's time-out in whole seconds from the second the wait began:
    // one second more makes the wait at least the limit
    if (m_turns && !m_turnsNamed.empty())
        m_turns->take(m_turnsNamed, std::max(0, m_lockWaitMs + 999) / 1000 + 1);
    if (!m_db.transaction()) {
        const QString text = m_db.lastError().text();
        const QString message = FileFailureMessage(text, m_databasePath);
        throw DbError(message.isEmpty() ? QStringLiteral("<Transaction>: %1").arg(text) : message);
    }
    m_txStarted = true;
}

void TDataUtil::endTx(bool commit)
{
    if (m_txDepth <= 0)
        return;
    if (!commit)
        m_txFailed = true;
    if (--m_txDepth > 0)
        return;
    const QStringList after = std::move(m_afterCommit);
    m_afterCommit.clear();
    // the turns go once the operation's transaction has ended, whichever way
    auto endTurns = [this] {
        if (m_turns)
            m_turns->release();
        m_turnsLastNamed = std::move(m_turnsNamed);
        m_turnsNamed.clear();
    };
    auto rollback = [this] {
        if (m_txStarted)
            m_db.rollback();
        m_txStarted = false;
    };
    if (m_txFailed) {
        rollback();
        endTurns();
        transactionEnded(false);
        if (commit)
            throw DbError(QStringLiteral("<Transaction>: งานไม่สำเร็จ ยกเลิกการเปลี่ยนแปลงทั้งหมดแล้ว"));
        return;
    }
    if (BeforeCommit) {
        try {
            ++m_txDepth;   // its statements are the operation's
            BeforeCommit();
            --m_txDepth;
        } catch (...) {
            --m_txDepth;
            rollback();
            endTurns();
            transactionEnded(false);
            throw;
        }
    }
    if (m_txStarted && !m_db.commit()) {
        const QString text = m_db.lastError().text();
        rollback();
        endTurns();
        transactionEnded(false);
        if (IsConcurrentUpdate(text))
            throw ConcurrentUpdate();
        const QString message = FileFailureMessage(text, m_databasePath);
        throw DbError(message.isEmpty() ? QStringLiteral("<Transaction>: %1").arg(text) : message);
    }
    m_txStarted = false;
    endTurns();
    for (const QString &sql : after)
        QueryExecSQL(sql);
    transactionEnded(true);
}

int TDataUtil::Turn(TurnOn on, int id)
{
    // an ID outside the range of its kind has no turn: it is posted with no queue
    return id > 0 && id < Turns::kTurnRange ? int(on) * Turns::kTurnRange + id : 0;
}

void TDataUtil::TakeTurns(std::initializer_list<int> turns)
{
    TakeTurns(std::vector<int>(turns));
}

void TDataUtil::TakeTurns(const std::vector<int> &turns)
{
    if (!m_turns || m_txDepth == 0)
        return;
    std::set<int> late;
    for (int turn : turns) {
        if (turn <= 0 || !m_turnsNamed.insert(turn).second)
            continue;
        if (m_txStarted)
            late.insert(turn);
    }
    // Every operation that posts appends a row to the change log, whose rows are chained
    // one after another: an operation that names its turns before it reads anything takes
    // the log's turn with them, so desks queue for the log instead of meeting there and
    // running their saves again (and, at the last attempt, giving them up).
    if (!m_txStarted && !m_turnsNamed.empty())
        m_turnsNamed.insert(Turn(TurnOn::ChangeLog, 1));
    if (!late.empty())
        m_turns->tryTake(late);
}

void TDataUtil::CarryTurns()
{
    m_turnsCarried = m_turnsLastNamed;
}

std::vector<int> TDataUtil::TurnsHeld() const
{
    if (!m_turns)
        return {};
    return std::vector<int>(m_turns->held().begin(), m_turns->held().end());
}

void TDataUtil::transactionEnded(bool committed)
{
    if (OnTransactionEnd)
        OnTransactionEnd(committed);
}

TDataUtil::Transaction::Transaction(TDataUtil &db) : m_db(db)
{
    m_db.beginTx();
}

TDataUtil::Transaction::~Transaction()
{
    if (!m_done)
        m_db.endTx(false);
}

void TDataUtil::Transaction::commit()
{
    if (m_done)
        return;
    m_done = true;
    m_db.endTx(true);
}
