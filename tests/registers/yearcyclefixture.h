#pragma once
// Small helpers for the year-cycle tests: side rows written as plain rows in the form the
// registers keep them, and the balances the tests compare.
#include "maintenance.h"
#include "tempyear.h"

#include <gtest/gtest.h>

inline int AddRevenueType(TDataUtil &db, const QString &name, Amount balance = Amount())
{
    return db.InsertReturningId(QStringLiteral("INSERT INTO TB_RREWD (RNAME, BALANCE, FLAGS) VALUES (?, %1, 0) RETURNING ID")
                                    .arg(balance.toSqlText()),
                                {name});
}

// A loan row; reserv is the paying entry's ID (or the opening mark 7).
inline int AddLoan(TDataUtil &db, int r1, int r2, const QString &billNo, Amount lent, int reserv, Amount cash = Amount(),
                   Amount docu = Amount())
{
    return db.InsertReturningId(QStringLiteral("INSERT INTO TB_DEBT (R1ID, R2ID, BILLNO, BILLNO2, BILLDATE, SCRIPT, RECEIVE, CASH, DOCU, "
                                               "RESERV) VALUES (?, ?, ?, 'สัญญา', '25671101', 'ผู้ยืม', %1, %2, %3, ?) RETURNING ID")
                                    .arg(lent.toSqlText(), cash.toSqlText(), docu.toSqlText()),
                                {r1, r2, billNo, reserv});
}

inline Funds ActivityFunds(TDataUtil &db, int r1, int r2)
{
    QSqlQuery q = r2 == 0 ? db.OpenQuery(QStringLiteral("SELECT CASH, BANK, GOVEN FROM TB_REGIS1 WHERE ID=?"), {r1})
                          : db.OpenQuery(QStringLiteral("SELECT CASH, BANK, GOVEN FROM TB_REGIS2 WHERE ID=?"), {r2});
    if (!q.next())
        return Funds();
    return {AmountFromDb(q.value(0)), AmountFromDb(q.value(1)), AmountFromDb(q.value(2))};
}

inline Amount BankBalance(TDataUtil &db, int bkid)
{
    return ScalarAmount(db, QStringLiteral("SELECT BALANCE FROM TB_BANK WHERE ID=?"), {bkid});
}

// Stored balances match a rebuild and every link holds.
inline void ExpectCleanYear(TDatFrm &dat)
{
    const YearCheck c = CheckYear(dat);
    for (const Drift &d : c.drifts)
        ADD_FAILURE() << d.describe().toStdString();
    for (const QString &f : c.faults)
        ADD_FAILURE() << f.toStdString();
}
