#include "deletion.h"

#include "changelog.h"
#include "datfrm.h"
#include "ledgerwrite.h"
#include "loanrows.h"
#include "operation.h"
#include "paymentrows.h"
#include "posting.h"

#include <QSqlQuery>
#include <set>
#include <utility>

QString DeleteQuestion(const QString &billNo)
{
    return QStringLiteral("ลบ \"เอกสารเลขที่ %1\" ใช่หรือไม่ ?").arg(billNo.trimmed());
}

namespace {

// Deletes the bank movements of the given entry and posts their accounts back.
void removeMovements(TDataUtil &db, Ledger &ledger, ChangeLogRows &log, int entryId, bool firstOnly)
{
    std::vector<int> ids;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID FROM TB_DEPOSIT WHERE RESERV=? ORDER BY ID"), {entryId});
    while (q.next()) {
        ids.push_back(q.value(0).toInt());
        if (firstOnly)
            break;
    }
    q.finish();
    for (int id : ids) {
        const MovementPlace place = ReadMovementPlace(db, id);
        log.before(id);
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DEPOSIT WHERE ID=?"), {id});
        ledger.PostMovementChange(place, id);
    }
}

}  // namespace

namespace {

void deleteEntryOnce(TDatFrm &dat, int entryId)
{
    TDataUtil &db = dat.Util();
    Ledger ledger(dat);
    EntryChangeSet gone(db);   // the ledger rows the deletion removes, posted together by difference
    ChangeLogRows loggedEntries = EntryLogRows(db), loggedMoves = MovementLogRows(db);
    ChangeLogRows loggedLoans = LoanLogRows(db), loggedForms = LoanFormLogRows(db), loggedCertificates = CertificateLogRows(db);
    auto note = [&](int id) {
        gone.before(id);
        loggedEntries.before(id);
    };
    auto noteEach = [&](const QString &sql, const QVariantList &binds) {
        for (int id : SelectIds(db, sql, binds))
            note(id);
    };
    // the loan contract forms (or certificates) linked to a ledger row or borrowing
    auto noteLinked = [&](ChangeLogRows &rows, const QString &table, int bdid) {
        for (int id : SelectIds(db, QStringLiteral("SELECT ID FROM %1 WHERE BDID=?").arg(table), {bdid}))
            rows.before(id);
    };
    {
        TDataUtil::Transaction tx(db);
        note(entryId);
        QSqlQuery e = db.OpenQuery(QStringLiteral("SELECT R1ID, R2ID, FLAGS, RESERV1, RESERV2, RESERV3, RESERV4, MATCH, MCODE "
                                                  "FROM TB_BUDGET WHERE ID=?"), {entryId});
        if (!e.next())
            throw DbError(QStringLiteral("ไม่พบรายการที่จะลบ (รหัส %1) อาจถูกลบไปแล้ว").arg(entryId));
        const EntryKind kind = EntryKind(e.value(2).toInt());
        const int reserv1 = e.value(3).toInt(), reserv2 = e.value(4).toInt(), reserv3 = e.value(5).toInt();
        const Amount reserv4 = AmountFromDb(e.value(6)), match = AmountFromDb(e.value(7));
        const int mcode = e.value(8).toInt();
        e.finish();

        if (OwnerOf(int(kind)) == KindOwner::Borrowing) {
            // borrowing between activities: the whole borrowing goes, in both activities
            const int bdid = reserv2;
            QSqlQuery b = db.OpenQuery(QStringLiteral("SELECT R1ID_1, R2ID_1, R1ID_2, R2ID_2, COALESCE(BD1ID, 0), COALESCE(BD2ID, 0), "
                                                      "COALESCE(BD3ID, 0), COALESCE(BD4ID, 0) FROM TB_BDDEBT WHERE ID=?"),
                                       {bdid});
            bool carriedRepayment = false;
            if (b.next()) {
                // a borrowing carried from last year has no lending entries here: deleting
                // its repayment leaves the debt owed again, it never takes the debt away
                carriedRepayment = b.value(4).toInt() == 0 && b.value(5).toInt() == 0
                    && (entryId == b.value(6).toInt() || entryId == b.value(7).toInt());
            }
            b.finish();
            noteEach(QStringLiteral("SELECT ID FROM TB_BUDGET WHERE (RESERV2=?) AND ((FLAGS=?) OR (FLAGS=?))"),
                     {bdid, int(EntryKind::InterActivityIn), int(EntryKind::InterActivityOut)});
            db.QueryExecSQL(QStringLiteral("DELETE FROM TB_BUDGET WHERE (RESERV2=?) AND ((FLAGS=?) OR (FLAGS=?))"),
                            {bdid, int(EntryKind::InterActivityIn), int(EntryKind::InterActivityOut)});
            if (carriedRepayment) {
                db.QueryExecSQL(QStringLiteral("UPDATE TB_BDDEBT SET FLAGS=0, PAYNO='', PAYDATE='', BD3ID=0, BD4ID=0 WHERE ID=?"), {bdid});
            } else {
                noteLinked(loggedForms, QStringLiteral("TB_8500"), bdid);
                db.QueryExecSQL(QStringLiteral("DELETE FROM TB_8500 WHERE BDID=?"), {bdid});
                db.QueryExecSQL(QStringLiteral("DELETE FROM TB_BDDEBT WHERE ID=?"), {bdid});
            }
        } else {
            // a payment's tax rows (or, for a tax remittance, its tax cheque and holding receipt)
            if (kind == EntryKind::Payment) {
                // its partner (payment or remittance) and the rows either of them owns
                noteEach(QStringLiteral("SELECT ID FROM TB_BUDGET WHERE (FLAGS IN (1, 2) AND FLAGX=?) OR ID=(SELECT FLAGX FROM TB_BUDGET WHERE ID=?)"),
                         {entryId, entryId});
                // both sides through the FLAGX index (p.ID+0 keeps the optimizer from reading
                // the whole ledger and joining each row to its partner by key)
                noteEach(QStringLiteral("SELECT b.ID FROM TB_BUDGET p JOIN TB_BUDGET b ON b.FLAGX=p.ID+0 WHERE b.FLAGS=1 AND p.FLAGX=?"),
                         {entryId});
                noteLinked(loggedCertificates, QStringLiteral("TB_TAX"), entryId);
                std::set<std::pair<int, int>> holdingActivities;
                RemovePaymentOwnedRows(dat, entryId, holdingActivities);
            }
            // 1. its bank movement
            removeMovements(db, ledger, loggedMoves, entryId, true);
            // 2. its effect on an expense category
            if (!match.isZero() && MovesCategory(kind))
                db.QueryExecSQL(QStringLiteral("UPDATE TB_MATH SET BALANCE=BALANCE%1%2 WHERE ID=?")
                                    .arg(match.isNegative() ? QLatin1Char('+') : QLatin1Char('-'))
                                    .arg(QLatin1String(kAmountSql)),
                                {AmountParam(reserv4), mcode});
            // 3. a loan it made, with the loan's repayment documents and their entries
            // (a carried loan's RESERV is the mark 7, not an entry: entry 7 takes only the loan it names)
            const QVariant loan = db.Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_DEBT WHERE RESERV=? AND (ID=? OR RESERV<>?) ORDER BY ID"),
                                            {entryId, reserv3, kCarriedLoanMark});
            if (loan.isValid()) {
                const int l = loan.toInt();
                struct Doc { int bid; int mcode; Amount match; int r1, r2; bool hasEntry; int flags; };
                std::vector<Doc> docs;
                QSqlQuery d = db.OpenQuery(QStringLiteral("SELECT d.BID, b.ID, b.MCODE, b.MATCH, b.R1ID, b.R2ID, b.FLAGS FROM TB_DOCUMENT d "
                                                          "LEFT OUTER JOIN TB_BUDGET b ON d.BID=b.ID WHERE d.DID=?"), {l});
                while (d.next())
                    docs.push_back({d.value(0).toInt(), d.value(2).toInt(), AmountFromDb(d.value(3)), d.value(4).toInt(),
                                    d.value(5).toInt(), !d.value(1).isNull(), d.value(6).toInt()});
                d.finish();
                for (const Doc &doc : docs) {
                    if (doc.hasEntry && !doc.match.isZero() && MovesCategory(doc.flags))
                        db.QueryExecSQL(QStringLiteral("UPDATE TB_MATH SET BALANCE=BALANCE-%1 WHERE ID=?").arg(QLatin1String(kAmountSql)),
                                        {AmountParam(doc.match), doc.mcode});
                    if (doc.hasEntry)
                        note(doc.bid);
                    db.QueryExecSQL(QStringLiteral("DELETE FROM TB_BUDGET WHERE ID=?"), {doc.bid});
                }
                db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DOCUMENT WHERE DID=?"), {l});
                loggedLoans.before(l);
                db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DEBT WHERE ID=?"), {l});
            } else {
                // 4. or the repayment document it stands for
                QSqlQuery d = db.OpenQuery(QStringLiteral("SELECT FIRST 1 ID, DID, FLAGS FROM TB_DOCUMENT WHERE BID=? ORDER BY ID"), {entryId});
                if (d.next()) {
                    const int docId = d.value(0).toInt(), did = d.value(1).toInt();
                    d.finish();
                    // the loan's totals follow from the documents that remain
                    const LoanCarried carried = CarriedSettlement(db, did);
                    db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DOCUMENT WHERE ID=?"), {docId});
                    RecomputeLoan(db, did, carried);
                }
            }
            // 5. a parent-agency transfer
            if (kind == EntryKind::AgencyTransfer) {
                if (reserv1 != 0) {
                    db.QueryExecSQL(QStringLiteral("UPDATE TB_GOVEN SET WITHDRAWAL=WITHDRAWAL-%1 WHERE ID=?").arg(QLatin1String(kAmountSql)),
                                    {AmountParam(reserv4), reserv3});
                } else {
                    // the deposit takes its withdrawals with it, and their bank movements
                    std::vector<std::pair<int, std::pair<int, int>>> withdrawals;
                    QSqlQuery w = db.OpenQuery(QStringLiteral("SELECT ID, R1ID, R2ID FROM TB_BUDGET WHERE RESERV3=? AND FLAGS=? AND ID<>?"),
                                               {reserv3, int(EntryKind::AgencyTransfer), entryId});
                    while (w.next())
                        withdrawals.push_back({w.value(0).toInt(), {w.value(1).toInt(), w.value(2).toInt()}});
                    w.finish();
                    for (const auto &wd : withdrawals) {
                        removeMovements(db, ledger, loggedMoves, wd.first, false);
                        note(wd.first);
                    }
                    db.QueryExecSQL(QStringLiteral("DELETE FROM TB_GOVEN WHERE RESERV=?"), {entryId});
                    db.QueryExecSQL(QStringLiteral("DELETE FROM TB_BUDGET WHERE RESERV3=? AND FLAGS=?"), {reserv3, int(EntryKind::AgencyTransfer)});
                }
            }
            // 6, 7
            noteLinked(loggedForms, QStringLiteral("TB_8500"), entryId);
            db.QueryExecSQL(QStringLiteral("DELETE FROM TB_8500 WHERE BDID=?"), {entryId});
            db.QueryExecSQL(QStringLiteral("DELETE FROM TB_BUDGET WHERE ID=?"), {entryId});
        }
        QStringList touched, lines;
        loggedEntries.describe(touched, lines);
        loggedMoves.describe(touched, lines);
        for (ChangeLogRows *rows : {&loggedLoans, &loggedForms, &loggedCertificates})
            rows->describe(touched, lines);
        gone.post(ledger, -1);
        // appended last: the log's last row is locked only until the commit
        AppendChangeLog(dat, QStringLiteral("ลบ") + KindLogName(kind), touched.join(QLatin1Char(' ')), lines.join(QLatin1Char('\n')));
        tx.commit();
    }
}

}  // namespace

void DeleteEntry(TDatFrm &dat, int entryId)
{
    RunRetried(dat.Util(), [&] { deleteEntryOnce(dat, entryId); });
}
