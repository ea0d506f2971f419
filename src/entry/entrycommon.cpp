#include "entrycommon.h"

#include "datfrm.h"
#include "format.h"
#include "operation.h"
#include "posting.h"

#include <QSqlQuery>
#include <map>
#include <vector>

QString TooLongMessage(const QString &what, const QString &text, int limit)
{
    if (text.size() <= limit)
        return QString();
    return QStringLiteral("%1ยาวเกินไป (%2 ตัวอักษร) ใส่ได้ไม่เกิน %3 ตัวอักษร").arg(what).arg(text.size()).arg(limit);
}

QSqlQuery OpenEntryRow(TDataUtil &db, int entryId, const QString &columns)
{
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_BUDGET WHERE ID=?").arg(columns), {entryId});
    if (!q.next())
        throw DbError(QStringLiteral("ไม่พบรายการที่แก้ไข (รหัส %1) อาจถูกลบไปแล้ว").arg(entryId));
    return q;
}

bool BankExists(TDatFrm &dat, int bankId)
{
    return bankId > 0 && dat.Util().HasRows(QStringLiteral("SELECT 1 FROM TB_BANK WHERE ID=?"), {bankId});
}

Amount BankBalance(TDatFrm &dat, int bankId)
{
    return AmountFromDb(dat.Util().Scalar(QStringLiteral("SELECT BALANCE FROM TB_BANK WHERE ID=?"), {bankId}));
}

int SyncMovement(TDatFrm &dat, int entryId, int r1id, int r2id, const WantedMovement &want)
{
    TDataUtil &db = dat.Util();
    Ledger ledger(dat);
    TDataUtil::Transaction tx(db);

    // the entry's movements as they stand, so each change is posted by its difference
    std::vector<MovementPlace> old;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID FROM TB_DEPOSIT WHERE RESERV=? ORDER BY ID"), {entryId});
    std::vector<int> oldIds;
    while (q.next())
        oldIds.push_back(q.value(0).toInt());
    q.finish();
    for (int oldId : oldIds)
        old.push_back(ReadMovementPlace(db, oldId));

    int keep = 0;
    MovementPlace keepBefore;
    if (want.wanted) {
        // the entry's one movement: its first row, updated in place (moved when the account changed)
        if (!old.empty()) {
            keep = old.front().id;
            keepBefore = old.front();
            QString sql = QStringLiteral("UPDATE TB_DEPOSIT SET BKID=?, R1ID=?, R2ID=?, BILLNO=?, BILLDATE=?, SCRIPT=?, RECEIVE=%1, PAY=%1")
                              .arg(QLatin1String(kAmountSql));
            QVariantList binds{want.bankId, r1id, r2id, want.billNo, want.billDate, want.script, AmountParam(want.receive),
                               AmountParam(want.pay)};
            if (want.writeCheque) {
                sql += QStringLiteral(", CHECKNO=?, USECHECK=?");
                binds << want.chequeNo << (want.chequeNo.trimmed().isEmpty() ? 0 : 1);
            }
            sql += QStringLiteral(" WHERE ID=?");
            binds << keep;
            db.QueryExecSQL(sql, binds);
        } else {
            keep = db.InsertReturningId(QStringLiteral("INSERT INTO TB_DEPOSIT (BKID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, "
                                                       "BALANCE, RESERV, CHECKNO, USECHECK, PAYCHECK) "
                                                       "VALUES (?, ?, ?, ?, ?, ?, %1, %1, 0, ?, ?, ?, 0) RETURNING ID")
                                .arg(QLatin1String(kAmountSql)),
                            {want.bankId, r1id, r2id, want.billNo, want.billDate, want.script, AmountParam(want.receive),
                             AmountParam(want.pay), entryId, want.writeCheque ? want.chequeNo : QStringLiteral(" "),
                             want.writeCheque && !want.chequeNo.trimmed().isEmpty() ? 1 : 0});
        }
    }
    // any other movement of the entry goes, with its effect on its account
    for (const MovementPlace &o : old) {
        if (o.id == keep)
            continue;
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DEPOSIT WHERE ID=?"), {o.id});
        ledger.PostMovementChange(o, o.id);
    }
    if (want.linkEntry)
        db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET RESERV2=? WHERE ID=?"), {keep, entryId});
    if (keep > 0)
        ledger.PostMovementChange(keepBefore, keep);
    tx.commit();
    return keep;
}

SaveResult SaveEntryWithMovement(TDatFrm &dat, EntryContext &ctx, const WantedMovement &want,
                                 const std::function<int(TDataUtil &db, int entryId)> &writeRow)
{
    TDataUtil &db = dat.Util();
    const SaveResult r = RunOperation(db, [&] {
        // waits here, before anything is read, for a desk posting into the same activity or account
        db.TakeTurns({TDataUtil::Turn(TDataUtil::TurnOn::Activity, ctx.r1id),
                      want.wanted ? TDataUtil::Turn(TDataUtil::TurnOn::BankAccount, want.bankId) : 0});
        int id = ctx.entryId;
        if (want.wanted && !BankExists(dat, want.bankId))
            throw Refused(QStringLiteral("ไม่พบบัญชีธนาคารที่เลือก อาจถูกลบไปแล้ว เลือกบัญชีใหม่"), Field::Bank);
        if (!ctx.isNew() && !db.HasRows(QStringLiteral("SELECT 1 FROM TB_BUDGET WHERE ID=?"), {id}))
            throw DbError(QStringLiteral("ไม่พบรายการที่แก้ไข (รหัส %1) อาจถูกลบไปแล้ว").arg(id));
        if (!dat.Util().HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS1 WHERE ID=?"), {ctx.r1id}))
            throw DbError(QStringLiteral("ไม่พบกิจกรรมหลัก รหัส %1 (อาจถูกลบไปแล้ว)").arg(ctx.r1id));
        const EntryPlace before = ctx.isNew() ? EntryPlace() : ReadEntryPlace(db, id);
        id = writeRow(db, id);
        SyncMovement(dat, id, ctx.r1id, ctx.r2id, want);
        Ledger(dat).PostEntryChange(before, id, id);
        return id;
    });
    if (r.ok)
        ctx.entryId = r.id;
    return r;
}
