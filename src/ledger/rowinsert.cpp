/*
 * Builds the INSERT text and the matching parameter list for a ledger row or a bank movement. The
 * id picks one of two texts, and the same test decides whether the ID leads the parameters, so
 * text and list stay in step. Nothing is executed here.
 */
#include "rowinsert.h"

#include "posting.h"

namespace {

QString entrySql(bool givenId)
{
    // Amounts go in as whole units through %3: 12.5 is bound as 125000 and multiplied by 0.0001.
    // TID is a literal 0 and takes no parameter.
    return QStringLiteral("INSERT INTO TB_BUDGET (%1R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, DEBT, MCODE, MATCH, CASH, BANK, GOVEN, "
                          "RESERV1, RESERV2, RESERV3, RESERV4, MATNAME, TID, FLAGX, FLAGS) "
                          "VALUES (%2?, ?, ?, ?, ?, %3, %3, ?, %3, %3, %3, %3, ?, ?, ?, %3, ?, 0, ?, ?)%4")
        .arg(givenId ? QStringLiteral("ID, ") : QString(), givenId ? QStringLiteral("?, ") : QString(), QLatin1String(kAmountSql),
             givenId ? QString() : QStringLiteral(" RETURNING ID"));
}

QString movementSql(bool givenId)
{
    return QStringLiteral("INSERT INTO TB_DEPOSIT (%1BKID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE, RESERV, CHECKNO, "
                          "USECHECK, PAYCHECK) VALUES (%2?, ?, ?, ?, ?, ?, %3, %3, %3, ?, ?, ?, 0)%4")
        .arg(givenId ? QStringLiteral("ID, ") : QString(), givenId ? QStringLiteral("?, ") : QString(), QLatin1String(kAmountSql),
             givenId ? QString() : QStringLiteral(" RETURNING ID"));
}

}  // namespace

RowInsert EntryInsert(const EntryRow &r, int id)
{
    // Both texts are built once, on the first call, and shared by later ones.
    static const QString given = entrySql(true), returned = entrySql(false);
    RowInsert ins{id > 0 ? given : returned, {}};
    ins.binds.reserve(20);
    if (id > 0)
        ins.binds << id;
    // Bound strictly in column order: 19 values, 20 with the ID. A column added to entrySql needs
    // its value at the same position here.
    ins.binds << r.r1id << r.r2id << r.billNo << r.billDate << r.script << AmountParam(r.receive) << AmountParam(r.debt) << r.mcode
              << AmountParam(r.match) << AmountParam(r.cash) << AmountParam(r.bank) << AmountParam(r.goven) << r.reserv1 << r.reserv2
              << r.reserv3 << AmountParam(r.reserv4) << r.matName << r.flagx << int(r.kind);
    return ins;
}

RowInsert MovementInsert(const MovementRow &r, int id, Amount balance)
{
    static const QString given = movementSql(true), returned = movementSql(false);
    RowInsert ins{id > 0 ? given : returned, {}};
    ins.binds.reserve(13);
    if (id > 0)
        ins.binds << id;
    // USECHECK comes from the cheque number: one of blanks only gives 0, though CHECKNO still
    // stores it untrimmed.
    ins.binds << r.bankId << r.r1id << r.r2id << r.billNo << r.billDate << r.script << AmountParam(r.receive) << AmountParam(r.pay)
              << AmountParam(balance) << r.reserv << r.chequeNo << (r.chequeNo.trimmed().isEmpty() ? 0 : 1);
    return ins;
}
