#pragma once
// Key/value settings of a year database (table TB_CONFIG). Sector and item names are
// case-sensitive. A missing key gives the caller's default; a stored number that does
// not parse gives 0. A database error while reading is thrown (DbError) to the caller.

#include "amount.h"

#include <QString>

class TDataUtil;

class TConfig {
public:
    enum Status { Found = 0, QueryFailed = -1, NotFound = -2 };

    TConfig(TDataUtil &db, const QString &table = QStringLiteral("TB_CONFIG"));

    Status Lookup(const QString &sector, const QString &item);
    const QString &Value() const { return m_value; }
    Status LastStatus() const { return m_status; }

    QString ReadString(const QString &sector, const QString &item, const QString &def);
    qint64 ReadInteger(const QString &sector, const QString &item, qint64 def);
    Amount ReadCurrency(const QString &sector, const QString &item, Amount def);
    void WriteString(const QString &sector, const QString &item, const QString &value);
    void WriteInteger(const QString &sector, const QString &item, qint64 value);
    void WriteFloat(const QString &sector, const QString &item, Amount value);

private:
    TDataUtil &m_db;
    QString m_table;
    QString m_value;
    Status m_status = NotFound;
};
