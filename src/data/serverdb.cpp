/*
 * Finds, creates and drops databases on a Firebird server through the client library's C calls.
 * StateOf, Create and Drop each build a connection string with Dsn and a parameter block with
 * attachParameters, and give up their attachment before returning. StateOf sorts a failed
 * attachment by walking the status vector: a missing file and a shut-down database are answers,
 * anything else goes to fail(), which throws DbError. Drop is the exception and reports no
 * failure.
 */
#include "serverdb.h"

#include "datautil.h"
#include "dberror.h"

#include <cerrno>
#include <cstring>
#include <ibase.h>
#include <string>

namespace {

// The parameter block of an attachment: user, password, UTF8 as the connection's
// character set, and for a new database its page size and default character set.
std::string attachParameters(const ConnectRecord &server, bool create)
{
    // The block is a version byte followed by entries of tag, one length byte and value.
    std::string dpb(1, char(isc_dpb_version1));
    auto add = [&](char tag, const QString &value) {
        // The length has to fit in one byte, so a value is cut to 255 bytes of UTF-8.
        const QByteArray bytes = value.toUtf8().left(255);
        dpb += tag;
        dpb += char(bytes.size());
        dpb.append(bytes.constData(), size_t(bytes.size()));
    };
    add(isc_dpb_user_name, server.userName);
    add(isc_dpb_password, server.password);
    add(isc_dpb_lc_ctype, QStringLiteral("UTF8"));
    if (create) {
        const int pageSize = 16384;
        dpb += char(isc_dpb_page_size);
        dpb += char(4);
        // Lowest byte first, whatever the machine's own order: 16384 is 0x4000 and gives 00 40 00
        // 00.
        for (int i = 0; i < 4; ++i)
            dpb += char((pageSize >> (8 * i)) & 0xff);
        add(isc_dpb_set_db_charset, QStringLiteral("UTF8"));
        dpb += char(isc_dpb_sql_dialect);
        dpb += char(4);
        // The length is given because the value contains zero bytes; read as a C string it would
        // end after the first byte.
        dpb.append("\3\0\0\0", 4);
    }
    return dpb;
}

QString statusText(const ISC_STATUS *status)
{
    QString text;
    const ISC_STATUS *p = status;
    char buffer[1024];
    // Each call turns one message into text and moves `p` on, until it returns 0. `p` is a copy,
    // so the caller's status stays usable.
    while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromUtf8(buffer);
    }
    return text;
}

// The file named in the status is missing on the server. A local engine gives the
// system's error number; over the network it arrives as the server's system text.
bool fileMissing(const ISC_STATUS *status)
{
    // "No such file" counts only after an I/O error code has been seen, so the same system error
    // from another cause is not taken for a missing database.
    bool ioError = false;
    // The server's text may be in another language than this machine's, so the English wording is
    // tried as well.
    const QString missing = QString::fromLocal8Bit(std::strerror(ENOENT));
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        const ISC_STATUS value = *p++;
        if (kind == isc_arg_gds && value == isc_io_error)
            ioError = true;
        if (ioError && kind == isc_arg_unix && value == ENOENT)
            return true;
        if (ioError && kind == isc_arg_interpreted) {
            const QString text = QString::fromLocal8Bit(reinterpret_cast<const char *>(value));
            if (text == missing || text.contains(QLatin1String("No such file"), Qt::CaseInsensitive))
                return true;
        }
        if (kind == isc_arg_cstring)
            ++p;   // a length and a pointer
    }
    return false;
}

bool hasCode(const ISC_STATUS *status, ISC_STATUS code)
{
    // The same walk as in fileMissing: pairs of kind and value, except that a counted string takes
    // three places. Without the extra step its pointer would be read as the next kind.
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        const ISC_STATUS value = *p++;
        if (kind == isc_arg_gds && value == code)
            return true;
        if (kind == isc_arg_cstring)
            ++p;
    }
    return false;
}

// MON$SHUTDOWN_MODE of the attached database: 0 online, 1 to 3 the shutdown modes.
int shutdownMode(isc_db_handle &db)
{
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    // A mode that cannot be read counts as 0, online: the attachment itself has already succeeded.
    if (isc_start_transaction(status, &tr, 1, &db, 0, nullptr) != 0)
        return 0;
    alignas(XSQLDA) char area[XSQLDA_LENGTH(1)] = {};
    auto *out = reinterpret_cast<XSQLDA *>(area);
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    out->sqld = 1;
    short mode = 0;
    short null = 0;
    // The added 1 marks the column as nullable, which makes the engine fill the indicator `null`.
    out->sqlvar[0].sqltype = SQL_SHORT + 1;
    out->sqlvar[0].sqllen = sizeof mode;
    out->sqlvar[0].sqldata = reinterpret_cast<char *>(&mode);
    out->sqlvar[0].sqlind = &null;
    // The CAST fixes the column's type to that of `mode`, as the output area is described by hand.
    const char *sql = "SELECT CAST(MON$SHUTDOWN_MODE AS SMALLINT) FROM MON$DATABASE";
    const bool ok = isc_dsql_exec_immed2(status, &db, &tr, 0, sql, 3, nullptr, out) == 0;
    isc_commit_transaction(status, &tr);
    return ok && null == 0 ? mode : 0;
}

[[noreturn]] void fail(const ConnectRecord &server, const QString &path, const ISC_STATUS *status)
{
    const QString text = statusText(status);
    // An empty message means the failure is not one ServerConnectFailure words, so the general
    // sentence with the engine's text is used.
    const QString message = ServerConnectFailure(text, server);
    if (!message.isEmpty())
        throw DbError(message);
    throw DbError(QStringLiteral("เครื่องแม่ข่ายฐานข้อมูล \"%1\" ทำงานกับแฟ้ม \"%2\" ไม่ได้\nรายละเอียด: %3")
                      .arg(server.hostName, path, text));
}

}  // namespace

namespace ServerDb {

QString Dsn(const ConnectRecord &server, const QString &path)
{
    // The path goes in last, so a "%1" inside it is not replaced. Example:
    // "localhost/3050:/data/a.fdb".
    return QStringLiteral("%1/%2:%3").arg(server.serverHost()).arg(server.serverPort()).arg(path);
}

bool Exists(const ConnectRecord &server, const QString &path)
{
    // An unfinished database counts as existing, since the path is taken.
    return StateOf(server, path) != State::Missing;
}

State StateOf(const ConnectRecord &server, const QString &path)
{
    const QByteArray dsn = Dsn(server, path).toUtf8();
    const std::string dpb = attachParameters(server, false);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    // Length 0 tells the library that the string ends at its zero byte.
    if (isc_attach_database(status, 0, dsn.constData(), &db, short(dpb.size()), dpb.data()) == 0) {
        const int mode = shutdownMode(db);
        isc_detach_database(status, &db);
        return mode == 0 ? State::Online : State::Unfinished;
    }
    if (fileMissing(status))
        return State::Missing;
    // shut down and held by the restore that is building it
    if (hasCode(status, isc_shutdown))
        return State::Unfinished;
    // fail() never returns, so no value is needed here.
    fail(server, path, status);
}

QString UnfinishedMessage(const ConnectRecord &server, const QString &path)
{
    return QStringLiteral("แฟ้ม \"%2\" บนเครื่องแม่ข่าย \"%1\" ยังไม่ใช่ข้อมูลปีงบประมาณที่ใช้ได้: การนำข้อมูลขึ้นเครื่องแม่ข่ายยังไม่เสร็จหรือถูกขัดจังหวะ "
                          "ให้สั่งนำข้อมูลขึ้นเครื่องแม่ข่าย (quillo-cli to-server) อีกครั้ง ข้อมูลในแฟ้มของเครื่องนี้ยังอยู่ครบ")
        .arg(server.hostName, path);
}

void Create(const ConnectRecord &server, const QString &path)
{
    const QByteArray dsn = Dsn(server, path).toUtf8();
    const std::string dpb = attachParameters(server, true);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    // The block holds no overwrite entry, so a database already at the path makes this fail
    // instead of being replaced.
    if (isc_create_database(status, 0, dsn.constData(), &db, short(dpb.size()), dpb.data(), 0) != 0)
        fail(server, path, status);
    isc_detach_database(status, &db);
}

void Drop(const ConnectRecord &server, const QString &path)
{
    const QByteArray dsn = Dsn(server, path).toUtf8();
    const std::string dpb = attachParameters(server, false);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, dsn.constData(), &db, short(dpb.size()), dpb.data()) != 0)
        return;
    // A successful drop also ends the attachment; only after a failed one is there something to
    // detach.
    if (isc_drop_database(status, &db) != 0)
        isc_detach_database(status, &db);
}

}  // namespace ServerDb
