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
    std::string dpb(1, char(isc_dpb_version1));
    auto add = [&](char tag, const QString &value) {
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
        for (int i = 0; i < 4; ++i)
            dpb += char((pageSize >> (8 * i)) & 0xff);
        add(isc_dpb_set_db_charset, QStringLiteral("UTF8"));
        dpb += char(isc_dpb_sql_dialect);
        dpb += char(4);
        dpb.append("\3\0\0\0", 4);
    }
    return dpb;
}

QString statusText(const ISC_STATUS *status)
{
    QString text;
    const ISC_STATUS *p = status;
    char buffer[1024];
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
    bool ioError = false;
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

[[noreturn]] void fail(const ConnectRecord &server, const QString &path, const ISC_STATUS *status)
{
    const QString text = statusText(status);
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
    return QStringLiteral("%1/%2:%3").arg(server.serverHost()).arg(server.serverPort()).arg(path);
}

bool Exists(const ConnectRecord &server, const QString &path)
{
    const QByteArray dsn = Dsn(server, path).toUtf8();
    const std::string dpb = attachParameters(server, false);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, dsn.constData(), &db, short(dpb.size()), dpb.data()) == 0) {
        isc_detach_database(status, &db);
        return true;
    }
    if (fileMissing(status))
        return false;
    fail(server, path, status);
}

void Create(const ConnectRecord &server, const QString &path)
{
    const QByteArray dsn = Dsn(server, path).toUtf8();
    const std::string dpb = attachParameters(server, true);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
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
    if (isc_drop_database(status, &db) != 0)
        isc_detach_database(status, &db);
}

}  // namespace ServerDb
