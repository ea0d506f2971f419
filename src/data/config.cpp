/*
 * Stores settings as text rows and converts them on the way in and out, querying the table on each
 * call rather than caching. The readers and WriteString all start from Lookup, which leaves the
 * trimmed text in m_value and the outcome in m_status. The integer and amount writers turn their
 * value into text and hand it to WriteString.
 */
#include "config.h"

#include "datautil.h"
#include "format.h"

#include <QSqlError>

TConfig::TConfig(TDataUtil &db, const QString &table) : m_db(db), m_table(table) {}

TConfig::Status TConfig::Lookup(const QString &sector, const QString &item)
{
    m_value.clear();
    // a read that fails is an error for the caller, never "not set": a default in its
    // place could be an empty program password
    m_status = QueryFailed;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT VALS FROM %1 WHERE SECTOR=? AND ITEMS=?").arg(m_table),
                                 {sector, item});
    if (q.next()) {
        // A row holding only blanks still counts as Found, so the readers do not fall back to the
        // caller's default for it.
        m_value = q.value(0).toString().trimmed();
        m_status = Found;
    } else if (q.lastError().isValid()) {
        // the engine failed while fetching the row
        throw DbError(QStringLiteral("<ReadString>: อ่านค่าตั้ง %1/%2 ไม่ได้: %3").arg(sector, item, q.lastError().text()));
    } else {
        m_status = NotFound;
    }
    return m_status;
}

QString TConfig::ReadString(const QString &sector, const QString &item, const QString &def)
{
    return Lookup(sector, item) == Found ? m_value : def;
}

qint64 TConfig::ReadInteger(const QString &sector, const QString &item, qint64 def)
{
    if (Lookup(sector, item) != Found)
        return def;
    return TextToInt(m_value);
}

Amount TConfig::ReadCurrency(const QString &sector, const QString &item, Amount def)
{
    if (Lookup(sector, item) != Found)
        return def;
    return TextToAmount(m_value);
}

void TConfig::WriteString(const QString &sector, const QString &item, const QString &value)
{
    const Status found = Lookup(sector, item);
    // A failed read has already thrown inside Lookup, so the other branch means the row exists.
    if (found == NotFound)
        m_db.QueryExecSQL(QStringLiteral("INSERT INTO %1 (SECTOR, ITEMS, VALS) VALUES (?, ?, ?)").arg(m_table),
                          {sector, item, value});
    else
        m_db.QueryExecSQL(QStringLiteral("UPDATE %1 SET VALS=? WHERE SECTOR=? AND ITEMS=?").arg(m_table),
                          {value, sector, item});
    // Kept as given, untrimmed: after writing " 5 ", Value() returns " 5 " until the next Lookup
    // reads back "5".
    m_value = value;
    m_status = Found;
}

void TConfig::WriteInteger(const QString &sector, const QString &item, qint64 value)
{
    WriteString(sector, item, QString::number(value));
}

void TConfig::WriteFloat(const QString &sector, const QString &item, Amount value)
{
    WriteString(sector, item, value.toSqlText());
}
