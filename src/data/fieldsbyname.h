#pragma once
// The columns of a query's rows by name. The Firebird driver looks a row's fields up in
// the system tables every time it is asked for them by name (QSqlQuery::value(name)
// measured at tens of milliseconds a call here), so the names are resolved once per query.

#include "amount.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

class FieldsByName {
public:
    explicit FieldsByName(const QSqlQuery &q) : m_q(q), m_record(q.record()) {}
    QVariant value(const char *column) const { return m_q.value(m_record.indexOf(QLatin1String(column))); }
    QString text(const char *column) const { return value(column).toString().trimmed(); }
    int integer(const char *column) const { return value(column).toInt(); }
    Amount amount(const char *column) const { return AmountFromDb(value(column)); }

private:
    const QSqlQuery &m_q;
    QSqlRecord m_record;
};
