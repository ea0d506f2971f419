#include "revenueposting.h"

#include "datfrm.h"
#include "format.h"
#include "placeorder.h"

#include <QSqlQuery>
#include <map>
#include <set>

RevenuePlace ReadRevenuePlace(TDataUtil &db, int rowId)
{
    RevenuePlace p;
    p.id = rowId;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT RID, BILLDATE, RECEIVE, PAY FROM TB_RDETAIL WHERE ID=?"), {rowId});
    if (!q.next())
        return p;
    p.exists = true;
    p.rid = q.value(0).toInt();
    p.billDate = q.value(1).toString();
    p.net = AmountFromDb(q.value(2)) - AmountFromDb(q.value(3));
    return p;
}

namespace {

// What the rows after a place move by: BALANCE by `all`, SBALANCE of a type's rows by its
// amount. Types that do not move are left out, so that equal moves compare equal.
struct Moves {
    Amount all;
    std::map<int, Amount> byType;
    Moves &operator+=(const Moves &o)
    {
        all += o.all;
        for (const auto &[rid, by] : o.byType) {
            const Amount sum = byType[rid] + by;
            if (sum.isZero())
                byType.erase(rid);
            else
                byType[rid] = sum;
        }
        return *this;
    }
    bool operator==(const Moves &o) const { return all == o.all && byType == o.byType; }
};
using Marks = std::vector<std::pair<const RevenuePlace *, Moves>>;

class RevenuePosting {
public:
    explicit RevenuePosting(TDataUtil &db) : m_db(db) {}

    // Moves the balances of the rows after `from`, up to the one before `to` when given,
    // in one statement: each row is written once.
    void shift(const RevenuePlace &from, const RevenuePlace *to, const Moves &by)
    {
        QStringList sets, types;
        QVariantList binds;
        if (!by.all.isZero()) {
            sets << QStringLiteral("BALANCE=BALANCE+%1").arg(QLatin1String(kAmountSql));
            binds << AmountParam(by.all);
        }
        if (!by.byType.empty()) {
            QString cases;
            for (const auto &[rid, amount] : by.byType) {
                cases += QStringLiteral(" WHEN ? THEN %1").arg(QLatin1String(kAmountSql));
                binds << rid << AmountParam(amount);
                types << QString::number(rid);
            }
            sets << QStringLiteral("SBALANCE=SBALANCE+CASE RID%1 ELSE 0 END").arg(cases);
        }
        QString sql = QStringLiteral("UPDATE TB_RDETAIL SET %1 WHERE ID+0<>? AND %2")
                          .arg(sets.join(QStringLiteral(", ")), QLatin1String(kAfterPlaceSql));
        binds << from.id << from.billDate << from.billDate << from.id;
        if (to) {
            sql += QStringLiteral(" AND ") + QLatin1String(kBeforePlaceSql);
            binds << to->billDate << to->billDate << to->id;
        }
        // only the types' own rows move when the balance over all rows does not
        if (by.all.isZero())
            sql += QStringLiteral(" AND RID IN (%1)").arg(types.join(QStringLiteral(", ")));
        m_db.QueryExecSQL(sql, binds);
    }

    // The balance stored in the row before `place` (of its type when byType); false when
    // that balance is not stored.
    bool before(const RevenuePlace &place, bool byType, Amount &out)
    {
        const QString column = byType ? QStringLiteral("SBALANCE") : QStringLiteral("BALANCE");
        QString sql = QStringLiteral("SELECT FIRST 1 %1 FROM TB_RDETAIL WHERE ID+0<>? AND %2").arg(column, QLatin1String(kBeforePlaceSql));
        QVariantList binds{place.id, place.billDate, place.billDate, place.id};
        if (byType) {
            sql += QStringLiteral(" AND RID=?");
            binds << place.rid;
        }
        QSqlQuery q = m_db.OpenQuery(sql + QStringLiteral(" ORDER BY BILLDATE DESC, ID DESC"), binds);
        out = Amount();
        if (!q.next())
            return true;
        if (q.value(0).isNull())
            return false;
        out = AmountFromDb(q.value(0));
        return true;
    }

    // Gives the row its balances from its predecessors; false when one is not stored.
    bool place(const RevenuePlace &p)
    {
        Amount all, own;
        if (!before(p, false, all) || !before(p, true, own))
            return false;
        m_db.QueryExecSQL(QStringLiteral("UPDATE TB_RDETAIL SET BALANCE=%1, SBALANCE=%1 WHERE ID=?").arg(QLatin1String(kAmountSql)),
                          {AmountParam(all + p.net), AmountParam(own + p.net), p.id});
        return true;
    }

private:
    TDataUtil &m_db;
};

}  // namespace

void PostRevenueChanges(TDatFrm &dat, const std::vector<RevenuePlace> &before, const std::vector<int> &rowIds)
{
    TDataUtil &db = dat.Util();
    TDataUtil::Transaction tx(db);
    const auto changes = readChanges(before, rowIds, [&db](int id) { return ReadRevenuePlace(db, id); });
    Marks marks;
    std::map<int, Amount> totals;
    auto mark = [&](const RevenuePlace &p, Amount by) {
        Moves m;
        m.all = by;
        if (!by.isZero())
            m.byType[p.rid] = by;
        marks.push_back({&p, m});
        totals[p.rid] += by;
    };
    for (const auto &c : changes) {
        if (c.was.exists)
            mark(c.was, -c.was.net);
        if (c.now.exists)
            mark(c.now, c.now.net);
    }
    RevenuePosting posting(db);
    shiftStretches(marks, [&](const RevenuePlace &from, const RevenuePlace *to, const Moves &by) { posting.shift(from, to, by); });

    // the type's total is written even when it does not move: two desks posting into one
    // type meet on that row and one of them is refused, instead of both committing
    // balances that miss the other's change
    std::set<int> walk;   // types whose balances the difference cannot start from
    for (const auto &[rid, by] : totals)
        if (db.QueryExecSQL(QStringLiteral("UPDATE TB_RREWD SET BALANCE=BALANCE+%1 WHERE ID=? AND BALANCE IS NOT NULL")
                                .arg(QLatin1String(kAmountSql)),
                            {AmountParam(by), rid}) != 1 &&
            db.HasRows(QStringLiteral("SELECT 1 FROM TB_RREWD WHERE ID=?"), {rid}))
            walk.insert(rid);

    // oldest first: each row's predecessor is by then untouched, shifted or placed
    std::vector<const RevenuePlace *> order;
    for (const auto &c : changes)
        if (c.now.exists)
            order.push_back(&c.now);
    std::sort(order.begin(), order.end(),
              [](const RevenuePlace *a, const RevenuePlace *b) { return std::tie(a->billDate, a->id) < std::tie(b->billDate, b->id); });
    bool walkAll = false;
    for (const RevenuePlace *p : order)
        if (!posting.place(*p)) {
            walkAll = true;
            break;
        }
    if (walkAll) {
        // BALANCE runs over every type: any type's walk rewrites it, and each type touched
        // needs its own SBALANCE walked
        for (const auto &[rid, by] : totals)
            if (db.HasRows(QStringLiteral("SELECT 1 FROM TB_RREWD WHERE ID=?"), {rid}))
                walk.insert(rid);
        if (walk.empty()) {
            const QVariant any = db.Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_RREWD ORDER BY ID"));
            if (any.isValid())
                walk.insert(any.toInt());
        }
    }
    Ledger ledger(dat);
    for (int rid : walk)
        ledger.RecalcRevenue(rid);
    tx.commit();
}
