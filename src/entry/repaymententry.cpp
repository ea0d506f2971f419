/*
 * Reads loans with their settlement documents, and records what a borrower hands back, as cash or
 * as expense documents. A settlement is two rows: a TB_BUDGET entry and a TB_DOCUMENT row that
 * points to the entry through BID and to the loan through DID. Save writes both in one operation,
 * moves the category's spending when documents are handed in, then has the loan recomputed and the
 * ledger posted. DeleteLoan takes the same rows away again, but only for a loan without a payment
 * entry.
 */
#include "repaymententry.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "loanrows.h"
#include "operation.h"
#include "posting.h"
#include "receiptentry.h"

#include <QSqlQuery>
#include <set>

namespace {

// loanAt reads these columns by position, so a change of order here needs the same change there.
const char *const kLoanColumns = "ID, R1ID, R2ID, BILLNO, BILLDATE, BILLNO2, SCRIPT, RECEIVE, CASH, DOCU";

LoanRow loanAt(const QSqlQuery &q)
{
    LoanRow l;
    l.id = q.value(0).toInt();
    l.r1 = q.value(1).toInt();
    l.r2 = q.value(2).toInt();
    l.billNo = q.value(3).toString().trimmed();
    l.billDate = q.value(4).toString().trimmed();
    l.loanNo = q.value(5).toString().trimmed();
    l.borrower = q.value(6).toString().trimmed();
    l.receive = AmountFromDb(q.value(7));
    l.cash = AmountFromDb(q.value(8));
    l.docu = AmountFromDb(q.value(9));
    return l;
}

}  // namespace

QString RepaymentText::KindName(int kind)
{
    return kind == RepayDocuments ? QStringLiteral("ใบสำคัญ") : QStringLiteral("เงินสด");
}

QString RepaymentText::NotFound(const QString &text)
{
    return QStringLiteral("ไม่พบ \"") + text + QStringLiteral("\" ในฐานข้อมูล");
}

QString RepaymentText::DeleteCaption(const QString &billNo)
{
    return QStringLiteral("ลบ \"ใบยืมเลขที่ ") + billNo + QStringLiteral("\"");
}

std::vector<LoanRow> LoansOf(TDataUtil &db, int r1id, int r2id)
{
    std::vector<LoanRow> rows;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_DEBT WHERE R1ID=? AND R2ID=? ORDER BY BILLNO ASC, ID ASC")
                                   .arg(QLatin1String(kLoanColumns)),
                               {r1id, r2id});
    while (q.next())
        rows.push_back(loanAt(q));
    return rows;
}

// Save and DeleteLoan call this inside their operation, so they decide on the loan as stored at
// that moment and not on the row shown in a list.
std::optional<LoanRow> FindLoan(TDataUtil &db, int loanId)
{
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_DEBT WHERE ID=?").arg(QLatin1String(kLoanColumns)), {loanId});
    if (!q.next())
        return std::nullopt;
    return loanAt(q);
}

std::vector<RepaymentDoc> DocumentsOf(TDataUtil &db, int loanId)
{
    std::vector<RepaymentDoc> docs;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BID, BILLDATE, BILLNO, SCRIPT, RECEIVE, BALANCE, FLAGS FROM TB_DOCUMENT "
                                              "WHERE DID=? ORDER BY BILLDATE ASC, ID ASC"),
                               {loanId});
    while (q.next()) {
        RepaymentDoc d;
        d.id = q.value(0).toInt();
        d.entryId = q.value(1).toInt();
        d.billDate = q.value(2).toString().trimmed();
        d.billNo = q.value(3).toString().trimmed();
        d.script = q.value(4).toString().trimmed();
        d.amount = AmountFromDb(q.value(5));
        d.balance = AmountFromDb(q.value(6));
        d.kind = q.value(7).toInt() == 1 ? RepayDocuments : RepayCash;
        docs.push_back(d);
    }
    return docs;
}

// Finds the activity, as its R1ID and R2ID, of the first loan by borrower name whose name contains
// the text; CONTAINING ignores case. Blank text returns nothing, because an empty string is
// contained in every name.
std::optional<std::pair<int, int>> FindBorrower(TDataUtil &db, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT FIRST 1 R1ID, R2ID FROM TB_DEBT WHERE SCRIPT CONTAINING ? ORDER BY SCRIPT ASC, ID ASC"), {t});
    if (!q.next())
        return std::nullopt;
    return std::make_pair(q.value(0).toInt(), q.value(1).toInt());
}

LoanRepaymentEntry::LoanRepaymentEntry(TDatFrm &dat, const EntryContext &context) : m_dat(dat), m_ctx(context) {}

QString LoanRepaymentEntry::Description(const QString &borrower, int kind, const QString &billNo, const QDate &date)
{
    return borrower.trimmed() + QStringLiteral(" ส่งใช้เงินยืมเป็น") +
           (kind == RepayCash ? QStringLiteral("เงินสด") : QStringLiteral("เอกสารล้างหนี้")) + QStringLiteral(" ตามเอกสารเลขที่ ") +
           billNo.trimmed() + QStringLiteral(" ลว.") + ThaiDateText(true, date);
}

RepaymentInput LoanRepaymentEntry::Load()
{
    RepaymentInput in;
    in.date = QDate::currentDate();
    if (m_ctx.isNew())
        return in;
    TDataUtil &db = m_dat.Util();
    OpenEntryRow(db, m_ctx.entryId, QStringLiteral("ID"));
    // The inputs come from the document and not from the ledger entry, because only the document
    // names the loan. Without a document they keep their defaults: today and no loan.
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT FIRST 1 DID, BILLNO, RECEIVE, SCRIPT, BILLDATE, FLAGS FROM TB_DOCUMENT WHERE BID=? ORDER BY ID"),
                               {m_ctx.entryId});
    if (q.next()) {
        in.loanId = q.value(0).toInt();
        in.billNo = q.value(1).toString().trimmed();
        in.amountText = AmountFromDb(q.value(2)).toSqlText();
        in.script = q.value(3).toString().trimmed();
        in.date = KeyToDate(q.value(4).toString());
        in.kind = q.value(5).toInt() == 1 ? RepayDocuments : RepayCash;
    }
    return in;
}

SaveResult LoanRepaymentEntry::Save(const RepaymentInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    const Amount amount = TextToAmount(in.amountText);
    if (amount.isZero())
        return SaveResult::refused(RepaymentText::NoAmount, Field::Amount);
    if (amount.isNegative())
        return SaveResult::refused(RepaymentText::NotPositive, Field::Amount);
    // Only a new settlement needs a picked loan; an edit takes the loan from its stored document.
    if (m_ctx.isNew() && in.loanId < 1)
        return SaveResult::refused(RepaymentText::NoLoan, Field::Rows);
    const SaveResult texts = CheckEntryTexts(in.billNo, in.script);
    if (!texts.ok)
        return texts;
    // Any value other than RepayCash counts as documents, as in Description.
    const int kind = in.kind == RepayCash ? RepayCash : RepayDocuments;
    const bool docs = kind == RepayDocuments;
    const QString date = DateToKey(in.date);
    TDataUtil &db = m_dat.Util();

    const SaveResult r = RunOperation(db, [&] {
        LedgerWrite write(m_dat, SaveLogName(m_ctx, EntryKind::LoanRepayment));
        int id = m_ctx.entryId;
        write.entryBefore(id);
        int loanId = in.loanId;
        int docId = 0;
        Amount previous;   // this settlement's amount before the edit
        if (id >= 0) {
            QSqlQuery e = OpenEntryRow(db, id, QStringLiteral("FLAGS, MCODE, MATCH"));
            if (e.value(0).toInt() != int(EntryKind::LoanRepayment))
                throw DbError(QStringLiteral("รายการรหัส %1 ไม่ใช่รายการส่งใช้เงินยืม").arg(id));
            const int oldCategory = e.value(1).toInt();
            const Amount oldMatch = AmountFromDb(e.value(2));
            e.finish();
            QSqlQuery d = db.OpenQuery(QStringLiteral("SELECT FIRST 1 ID, DID, RECEIVE FROM TB_DOCUMENT WHERE BID=? ORDER BY ID"), {id});
            // Without its document an edit cannot tell which loan it settles or how much it
            // settled before, so it stops here.
            if (!d.next())
                throw DbError(QStringLiteral("ไม่พบเอกสารส่งใช้เงินยืมของรายการรหัส %1").arg(id));
            docId = d.value(0).toInt();
            loanId = d.value(1).toInt();   // an edit stays on its loan
            previous = AmountFromDb(d.value(2));
            d.finish();
            // Takes the old charge out of its category before the new one is made. Documents for
            // 300 had MATCH 300, so -300 is charged; a cash settlement had MATCH 0 and changes
            // nothing.
            if (oldCategory > 0 && db.HasRows(QStringLiteral("SELECT 1 FROM TB_MATH WHERE ID=?"), {oldCategory}))
                write.chargeCategory(oldCategory, -oldMatch);
        }
        const std::optional<LoanRow> loan = FindLoan(db, loanId);
        // A new settlement must be for a loan of the activity that is open. An edit needs no such
        // test, as the row below takes its activity from the loan.
        if (!loan || (id < 0 && (loan->r1 != m_ctx.r1id || loan->r2 != m_ctx.r2id)))
            throw Refused(RepaymentText::LoanGone, Field::Rows);
        // On an edit the balance already has the old amount taken off, so that is added back
        // first. With a balance of 400 and a previous 100, up to 500 is accepted and 501 is
        // refused. For a new settlement previous is zero.
        if (amount > loan->balance() + previous)
            throw Refused(RepaymentText::OverBalance, Field::Amount);
        // Must be read before the entry and document are written, since it works from stored rows;
        // RecomputeLoan gets it once they have changed.
        const LoanCarried carried = CarriedSettlement(db, loanId);

        // the category of the loan's payment (none for a loan carried from last year)
        int mcode = 0;
        QString matName = QStringLiteral(" ");
        if (const int payment = LoanPaymentOf(db, loanId)) {
            QSqlQuery p = db.OpenQuery(QStringLiteral("SELECT MCODE, MATNAME FROM TB_BUDGET WHERE ID=?"), {payment});
            if (p.next()) {
                mcode = p.value(0).toInt();
                matName = p.value(1).toString().trimmed();
            }
        }
        // If the category has been deleted, the entry keeps the name copied from the payment but
        // gets code 0, which also skips the charge further down.
        if (mcode > 0 && !db.HasRows(QStringLiteral("SELECT 1 FROM TB_MATH WHERE ID=?"), {mcode}))
            mcode = 0;
        // Documents prove spending, cash is just money coming back. Settling 200 lowers the debt
        // by 200 either way, but MATCH is 200 for documents and 0 for cash.
        const Amount match = docs ? amount : Amount();
        EntryRow repayment;
        repayment.r1id = loan->r1;
        repayment.r2id = loan->r2;
        repayment.kind = EntryKind::LoanRepayment;
        repayment.billNo = in.billNo;
        repayment.billDate = date;
        repayment.script = in.script;
        repayment.debt = -amount;
        repayment.match = match;
        repayment.mcode = mcode;
        repayment.matName = matName;
        repayment.reserv1 = kind;
        repayment.reserv4 = amount;
        if (id < 0) {
            // The entry goes in first because the document needs its new ID for BID.
            id = write.insertEntry(repayment);
            db.QueryExecSQL(QStringLiteral("INSERT INTO TB_DOCUMENT (BID, DID, BILLDATE, BILLNO, SCRIPT, RECEIVE, BALANCE, FLAGS) "
                                           "VALUES (?, ?, ?, ?, ?, %1, 0, ?)")
                                .arg(QLatin1String(kAmountSql)),
                            {id, loanId, date, in.billNo, in.script, AmountParam(amount), kind});
        } else {
            write.updateEntry(id, repayment, ColBill | ColDebt | ColMatch | ColCategory | ColReserv1 | ColReserv4);
            // DID is not among the updated columns, so the document stays with its loan.
            db.QueryExecSQL(QStringLiteral("UPDATE TB_DOCUMENT SET BILLDATE=?, BILLNO=?, SCRIPT=?, RECEIVE=%1, FLAGS=? WHERE ID=?")
                                .arg(QLatin1String(kAmountSql)),
                            {date, in.billNo, in.script, AmountParam(amount), kind, docId});
        }
        // An edit from documents to cash adds nothing here, so the reversal above is what remains
        // and the category's spending drops by the old amount.
        if (docs && mcode > 0)
            write.chargeCategory(mcode, amount);
        // Runs after the document row is written, so that the loan's figures take in the new
        // amount.
        RecomputeLoan(db, loanId, carried);
        write.post(id);
        return id;
    });
    // The ID is kept only once the operation has succeeded; the next save then edits this
    // settlement.
    if (r.ok)
        m_ctx.entryId = r.id;
    return r;
}

// Refuses while a payment entry still stands behind the loan. Otherwise it removes the loan's
// settlements, documents and the loan itself in one operation; the ID in the result is the loan's,
// not an entry's.
SaveResult LoanRepaymentEntry::DeleteLoan(int loanId)
{
    TDataUtil &db = m_dat.Util();
    return RunOperation(db, [&] {
        const std::optional<LoanRow> loan = FindLoan(db, loanId);
        if (!loan)
            throw Refused(RepaymentText::LoanGone, Field::Rows);
        if (LoanPaymentOf(db, loanId) != 0)
            throw Refused(RepaymentText::DeleteRefused, Field::Rows);
        LedgerWrite write(m_dat, QStringLiteral("ลบเงินยืม"));
        struct Doc { int entry; int flags; int mcode; Amount match; int r1, r2; };
        std::vector<Doc> entries;
        // The entries are collected first, so the query is finished before the rows it reads are
        // deleted. The join leaves out documents whose ledger entry no longer exists.
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT b.ID, b.FLAGS, b.MCODE, b.MATCH, b.R1ID, b.R2ID FROM TB_DOCUMENT d "
                                                  "JOIN TB_BUDGET b ON b.ID=d.BID WHERE d.DID=?"),
                                   {loanId});
        while (q.next())
            entries.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), AmountFromDb(q.value(3)), q.value(4).toInt(),
                               q.value(5).toInt()});
        q.finish();
        for (const Doc &d : entries) {
            if (d.flags != int(EntryKind::LoanRepayment))
                continue;   // a document pointing at some other entry leaves that entry alone
            // Gives back what the settlement had charged: MATCH 200 becomes a charge of -200. This
            // is skipped if the category no longer exists.
            if (db.HasRows(QStringLiteral("SELECT 1 FROM TB_MATH WHERE ID=?"), {d.mcode}))
                write.chargeCategory(d.mcode, -d.match);
            write.deleteEntry(d.entry);
        }
        // Removes every document of the loan, including those the join left out and those whose
        // entry the loop kept.
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DOCUMENT WHERE DID=?"), {loanId});
        write.deleteLoan(loanId);
        // Several entries may have gone and none is left to name, so -1 is passed in place of an
        // entry ID.
        write.post(-1);
        return loanId;
    });
}
