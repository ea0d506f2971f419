#include "holdings.h"

#include "datautil.h"
#include "format.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// Folds the running values of rows in their order (date key in column 0, the values
// after) into the least from `dayKey` on: the value standing at the end of that day
// and every value after it.
template <typename Value, typename Read, typename Least>
Value leastFrom(QSqlQuery &q, const QString &dayKey, Read read, Least least)
{
    Value standing{};   // after the last row on or before the day (none yet: nothing)
    Value lowest{};
    bool after = false;
    while (q.next()) {
        const Value v = read(q);
        if (q.value(0).toString().trimmed() <= dayKey) {
            standing = v;
            continue;
        }
        lowest = after ? least(lowest, v) : least(standing, v);
        after = true;
    }
    return after ? least(lowest, standing) : standing;
}

}  // namespace

Funds LeastFundsFrom(TDataUtil &db, int r1, int r2, const QDate &day)
{
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT BILLDATE, CASH, BANK, GOVEN FROM TB_BUDGET WHERE R1ID=? AND R2ID=? "
                                              "ORDER BY BILLDATE, ID"),
                               {r1, r2});
    return leastFrom<Funds>(
        q, DateToKey(day), [](const QSqlQuery &r) { return Funds{AmountFromDb(r.value(1)), AmountFromDb(r.value(2)), AmountFromDb(r.value(3))}; },
        [](const Funds &a, const Funds &b) { return Funds{std::min(a.cash, b.cash), std::min(a.bank, b.bank), std::min(a.goven, b.goven)}; });
}

Amount LeastBankBalanceFrom(TDataUtil &db, int bankId, const QDate &day)
{
    // the opening row first, whatever its date: its balance is where the account starts
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT CASE WHEN RESERV<0 THEN '' ELSE BILLDATE END, BALANCE FROM TB_DEPOSIT "
                                              "WHERE BKID=? ORDER BY CASE WHEN RESERV<0 THEN 0 ELSE 1 END, BILLDATE, ID"),
                               {bankId});
    return leastFrom<Amount>(q, DateToKey(day), [](const QSqlQuery &r) { return AmountFromDb(r.value(1)); },
                             [](Amount a, Amount b) { return std::min(a, b); });
}
