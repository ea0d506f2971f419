/*
 * Reads the bank, category and activity-name lists straight from their tables, trimming names and
 * turning stored balances into amounts. Each call runs its own query, so nothing is cached between
 * calls.
 */
#include "readlists.h"

#include "datautil.h"

#include <QSqlQuery>

namespace {

// Columns are taken by position, so both bank queries must keep the order ID, BACC, BNAME,
// BALANCE.
BankRow bankAt(const QSqlQuery &q)
{
    return {q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(), AmountFromDb(q.value(3))};
}

}  // namespace

std::vector<BankRow> BankRows(TDataUtil &db)
{
    std::vector<BankRow> rows;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BACC, BNAME, BALANCE FROM TB_BANK ORDER BY BACC ASC"));
    while (q.next())
        rows.push_back(bankAt(q));
    return rows;
}

std::optional<BankRow> FindBank(TDataUtil &db, int bankId)
{
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BACC, BNAME, BALANCE FROM TB_BANK WHERE ID=?"), {bankId});
    if (!q.next())
        return std::nullopt;
    return bankAt(q);
}

std::vector<NamedRow> CategoryRows(TDataUtil &db)
{
    std::vector<NamedRow> rows;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, MNAME, BALANCE FROM TB_MATH ORDER BY ID ASC"));
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), AmountFromDb(q.value(2))});
    return rows;
}

QString ActivityName(TDataUtil &db, int level, int id)
{
    if (id == 0)
        return QString();
    // Every level other than 1 reads TB_REGIS2. A table name cannot be a bound parameter, so it is
    // put into the text while the ID is bound.
    const QString table = level == 1 ? QStringLiteral("TB_REGIS1") : QStringLiteral("TB_REGIS2");
    return db.Scalar(QStringLiteral("SELECT RNAME FROM %1 WHERE ID=?").arg(table), {id}).toString().trimmed();
}
