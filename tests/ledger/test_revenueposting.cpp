// State revenue rows posted by difference: after any change the stored BALANCE, SBALANCE
// and type totals equal what the full walk gives, whatever moved where.
#include "format.h"
#include "maintenance.h"
#include "revenueposting.h"
#include "tempyear.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// Two revenue types and rows of both over a few days, balances walked.
struct RevenueYear {
    TempYear y;
    // Bound to the engine inside y, so y must stay declared first; members are built in
    // declaration order.
    TDataUtil &db = y.db();
    int typeA = 0, typeB = 0;
    // IDs in insertion order, picked by index in the cases below: rows[1] and rows[2] share the
    // day 25671105 but differ in type.
    std::vector<int> rows;

    RevenueYear()
    {
        typeA = db.InsertReturningId("INSERT INTO TB_RREWD (RNAME, BALANCE, FLAGS) VALUES ('ก', 0, 0) RETURNING ID");
        typeB = db.InsertReturningId("INSERT INTO TB_RREWD (RNAME, BALANCE, FLAGS) VALUES ('ข', 0, 0) RETURNING ID");
        // an opening row of type A, then receipts and a remittance of both
        rows.push_back(insert(typeA, "25671001", 500, 0, 7));
        rows.push_back(insert(typeB, "25671105", 120, 0));
        rows.push_back(insert(typeA, "25671105", 80, 0));
        rows.push_back(insert(typeB, "25680110", 0, 100));
        rows.push_back(insert(typeA, "25680301", 40.25, 0));
        // The rows go in with zero balances, so both types are walked before the check. Type A
        // comes to 500+80+40.25 = 620.25 and type B to 120-100 = 20.
        Ledger ledger(y.dat());
        ledger.RecalcRevenue(typeA);
        ledger.RecalcRevenue(typeB);
        EXPECT_TRUE(CheckBalances(y.dat()).empty());
    }
    // Stores zero in BALANCE and SBALANCE, so the row stays unposted until a walk or post() runs.
    // The one argument for %1 fills both amount places of the statement.
    int insert(int rid, const char *date, double receive, double pay, int flags = 0)
    {
        return db.InsertReturningId(QStringLiteral("INSERT INTO TB_RDETAIL (RID, RNAME, BILLDATE, BILLNO, SCRIPT, RECEIVE, PAY, BALANCE, "
                                                   "SBALANCE, RESERV1, RESERV2, RESERV3, RESERV4, FLAGS) "
                                                   "VALUES (?, 'x', ?, '1', 'x', %1, %1, 0, 0, 0, 1, 0, 0, ?) RETURNING ID")
                                        .arg(QLatin1String(kAmountSql)),
                                    {rid, QString::fromLatin1(date), AmountParam(Baht(receive)), AmountParam(Baht(pay)), flags});
    }
    // PAY and the stored balances keep their old values: rows[3] updated to receive 15 still pays
    // 100, so it counts as -85.
    void update(int id, int rid, const char *date, double receive)
    {
        db.QueryExecSQL(QStringLiteral("UPDATE TB_RDETAIL SET RID=?, BILLDATE=?, RECEIVE=%1 WHERE ID=?").arg(QLatin1String(kAmountSql)),
                        {rid, QString::fromLatin1(date), AmountParam(Baht(receive)), id});
    }
    void expectClean(const char *what)
    {
        for (const Drift &d : CheckBalances(y.dat()))
            ADD_FAILURE() << what << ": " << d.describe().toStdString();
    }
};

}  // namespace

TEST(RevenuePosting, EveryChangeLeavesTheBalancesOfAFullWalk)
{
    struct Case {
        const char *what;
        // An existing row is handed to before() while its old values can still be read; a new one
        // goes to written() once the insert has given it an ID.
        std::function<void(RevenueYear &, RevenueChangeSet &)> change;
    };
    const Case cases[] = {
        {"new row before every other", [](RevenueYear &r, RevenueChangeSet &c) { c.written(r.insert(r.typeB, "25670930", 33, 0)); }},
        {"new row at the end", [](RevenueYear &r, RevenueChangeSet &c) { c.written(r.insert(r.typeA, "25680930", 10, 0)); }},
        {"new row on a busy day, after its rows by ID", [](RevenueYear &r, RevenueChangeSet &c) {
             c.written(r.insert(r.typeA, "25671105", 0, 50));
         }},
        {"amount changed", [](RevenueYear &r, RevenueChangeSet &c) {
             c.before(r.rows[2]);
             r.update(r.rows[2], r.typeA, "25671105", 95.5);
         }},
        {"type and date changed, moving later", [](RevenueYear &r, RevenueChangeSet &c) {
             // Type B loses 120 and is left at -100, type A gains 70 and ends at 690.25. A type
             // going below zero must be posted like any other.
             c.before(r.rows[1]);
             r.update(r.rows[1], r.typeA, "25680401", 70);
         }},
        {"type and date changed, moving earlier", [](RevenueYear &r, RevenueChangeSet &c) {
             c.before(r.rows[4]);
             r.update(r.rows[4], r.typeB, "25671002", 12);
         }},
        {"row deleted", [](RevenueYear &r, RevenueChangeSet &c) {
             c.before(r.rows[1]);
             r.db.QueryExecSQL("DELETE FROM TB_RDETAIL WHERE ID=?", {r.rows[1]});
         }},
        {"several rows in one operation", [](RevenueYear &r, RevenueChangeSet &c) {
             // One post() has to cover two old rows and two new ones. Type A ends at
             // 500-85-30+40.25 = 425.25, type B at 120+7.5 = 127.5.
             c.before(r.rows[2]);
             c.before(r.rows[3]);
             r.db.QueryExecSQL("DELETE FROM TB_RDETAIL WHERE ID=?", {r.rows[2]});
             r.update(r.rows[3], r.typeA, "25671001", 15);
             c.written(r.insert(r.typeB, "25671201", 7.5, 0));
             c.written(r.insert(r.typeA, "25671201", 0, 30));
         }},
    };
    for (const Case &k : cases) {
        // A new year for each case, so the row indexes and starting balances hold whatever the
        // case before it did.
        RevenueYear r;
        const Amount totalBefore = ScalarAmount(r.db, "SELECT SUM(BALANCE) FROM TB_RREWD");
        RevenueChangeSet changes(r.db);
        k.change(r, changes);
        changes.post(r.y.dat());
        r.expectClean(k.what);
        // the types together hold what the rows add up to
        EXPECT_EQ(ScalarAmount(r.db, "SELECT SUM(BALANCE) FROM TB_RREWD"),
                  ScalarAmount(r.db, "SELECT SUM(RECEIVE-PAY) FROM TB_RDETAIL")) << k.what;
        // Keeps a case from passing because it changed nothing. A new case must therefore alter
        // the overall total: a row merely moved to another type or day, with its amounts kept,
        // would fail here.
        EXPECT_NE(ScalarAmount(r.db, "SELECT SUM(BALANCE) FROM TB_RREWD"), totalBefore) << k.what;
    }
}

TEST(RevenuePosting, BalancesNotStoredFallBackToTheWalk)
{
    // The new type A row of 25671201 falls between the damaged day and the later type A row of
    // 25680301, so posting by difference would start from a missing balance. The first statement
    // empties rows of both types, the second only the last row of the day by ID, the third a
    // type's total.
    for (const char *damage : {"UPDATE TB_RDETAIL SET BALANCE=NULL WHERE BILLDATE='25671105'",
                               "UPDATE TB_RDETAIL SET SBALANCE=NULL WHERE ID=(SELECT MAX(ID) FROM TB_RDETAIL WHERE BILLDATE='25671105')",
                               "UPDATE TB_RREWD SET BALANCE=NULL WHERE ID=(SELECT MIN(ID) FROM TB_RREWD)"}) {
        RevenueYear r;
        r.db.QueryExecSQL(QLatin1String(damage));
        RevenueChangeSet changes(r.db);
        changes.written(r.insert(r.typeA, "25671201", 25, 0));
        changes.post(r.y.dat());
        r.expectClean(damage);
    }
}
