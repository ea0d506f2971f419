/*
 * Records loans between activities and their repayment. Save checks the form first, then reads the
 * loan, the lender and the available money inside one operation, and writes there too. The
 * TB_BDDEBT row ties the parts together: its ID goes into RESERV2 of both entries, and the
 * entries' IDs go back into the row. BorrowRowsOf lists these rows from the borrower's side, and
 * the ID of a listed row is what a repayment passes to Save as loanRowId.
 */
#include "borrowentry.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "operation.h"
#include "readlists.h"
#include "receiptentry.h"

#include <QSqlQuery>

namespace {

QString withSub(const QString &head, const QString &mainName, const QString &subName)
{
    QString s = head + mainName.trimmed();
    if (!subName.trimmed().isEmpty())
        s += QStringLiteral(" (") + subName.trimmed() + QStringLiteral(")");
    return s;
}

// An r2 of 0 means the main activity itself. Any other r2 must belong to r1, so a sub-activity
// paired with the wrong main activity counts as not existing.
bool activityExists(TDataUtil &db, int r1, int r2)
{
    if (r1 < 1 || !db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS1 WHERE ID=?"), {r1}))
        return false;
    return r2 == 0 || db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS2 WHERE ID=? AND R1ID=?"), {r2, r1});
}

// One side of a borrowing between activities (kind 13 or 14), in activity r1/r2.
EntryRow borrowingRow(int r1, int r2, const BorrowInput &in, const QString &date, int fund, int rowId, Amount amount, EntryKind kind,
                      Amount receive, Amount debt, Amount match)
{
    EntryRow row;
    row.r1id = r1;
    row.r2id = r2;
    row.kind = kind;
    row.billNo = in.billNo.trimmed();
    row.billDate = date;
    row.script = in.script.trimmed();
    row.receive = receive;
    row.debt = debt;
    row.match = match;
    // The same three values go into both entries of a pair: the fund, the TB_BDDEBT row and the
    // plain amount. RESERV4 stays positive even where debt is negative, as in the lender's entry
    // of a repayment.
    row.reserv1 = fund;
    row.reserv2 = rowId;
    row.reserv4 = amount;
    return row;
}

}  // namespace

QString BorrowText::OverFund(Amount amount)
{
    return QStringLiteral("เงินที่ยืม \"") + MoneyText(amount) + QStringLiteral("\" มากกว่าในทะเบียน ไม่สามารถทำรายการได้");
}

QString BorrowText::BorrowDescription(const QString &mainName, const QString &subName)
{
    return withSub(QStringLiteral("บันทึกยืมจากกิจกรรม"), mainName, subName);
}

QString BorrowText::RepayDescription(const QString &mainName, const QString &subName)
{
    return withSub(QStringLiteral("บันทึกคืนเงินยืมจากกิจกรรม"), mainName, subName);
}

std::vector<BorrowRow> BorrowRowsOf(TDataUtil &db, int r1id, int r2id)
{
    // The columns ending in _1 are the borrower and those ending in _2 the lender. With r2id 0
    // only loans taken by the main activity itself are found, not those of its sub-activities.
    std::vector<BorrowRow> rows;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, R1ID_2, R2ID_2, R1NM_2, R2NM_2, BILLDATE, BILLNO, SCRIPT, CASH, PAYDATE, PAYNO, "
                                              "TYPES, FLAGS FROM TB_BDDEBT WHERE R1ID_1=? AND R2ID_1=? ORDER BY BILLDATE ASC, ID ASC"),
                               {r1id, r2id});
    while (q.next()) {
        BorrowRow r;
        r.id = q.value(0).toInt();
        r.lenderR1 = q.value(1).toInt();
        r.lenderR2 = q.value(2).toInt();
        r.lenderName = q.value(3).toString().trimmed();
        r.lenderSubName = q.value(4).toString().trimmed();
        r.billDate = q.value(5).toString().trimmed();
        r.billNo = q.value(6).toString().trimmed();
        r.script = q.value(7).toString().trimmed();
        r.amount = AmountFromDb(q.value(8));
        r.payDate = q.value(9).toString().trimmed();
        r.payNo = q.value(10).toString().trimmed();
        r.fund = q.value(11).toInt() != 0 ? BorrowBank : BorrowCash;
        r.repaid = q.value(12).toInt() != 0;
        rows.push_back(r);
    }
    return rows;
}

BorrowEntry::BorrowEntry(TDatFrm &dat, const EntryContext &context) : m_dat(dat), m_ctx(context) {}

// When r2 is not 0, r1 is not looked at. An activity without a row yields default Funds, which
// Save then compares with the amount like any other balance.
Funds BorrowEntry::FundsOf(int r1, int r2)
{
    TDataUtil &db = m_dat.Util();
    QSqlQuery q = r2 != 0 ? db.OpenQuery(QStringLiteral("SELECT CASH, BANK FROM TB_REGIS2 WHERE ID=?"), {r2})
                          : db.OpenQuery(QStringLiteral("SELECT CASH, BANK FROM TB_REGIS1 WHERE ID=?"), {r1});
    Funds f;
    if (q.next()) {
        f.cash = AmountFromDb(q.value(0));
        f.bank = AmountFromDb(q.value(1));
    }
    return f;
}

SaveResult BorrowEntry::Save(const BorrowInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    const bool repay = in.mode == BorrowRepay;
    const int fund = in.fund == BorrowBank ? BorrowBank : BorrowCash;
    TDataUtil &db = m_dat.Util();
    const int r1 = m_ctx.r1id, r2 = m_ctx.r2id;
    if (!repay) {
        if (in.lenderR1 < 1)
            return SaveResult::refused(BorrowText::NoLender, Field::Lender);
        // Both IDs must match for a refusal: sub-activity 5/1 cannot borrow from 5/1 but may
        // borrow from 5/2.
        if (in.lenderR1 == r1 && in.lenderR2 == r2)
            return SaveResult::refused(BorrowText::Itself, Field::Lender);
        // A main activity that has sub-activities cannot lend as a whole; the loan has to name the
        // sub-activity whose money is used.
        if (in.lenderR2 == 0 && db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS2 WHERE R1ID=?"), {in.lenderR1}))
            return SaveResult::refused(BorrowText::LenderSub, Field::Lender);
        const Amount amount = TextToAmount(in.amountText);
        // Checked for new loans only, since a repayment takes its amount from the register and not
        // from this text.
        if (amount.isZero() || amount.isNegative())
            return SaveResult::refused(BorrowText::NotPositive, Field::Amount);
    } else if (in.loanRowId < 1) {
        return SaveResult::refused(BorrowText::NoLoan, Field::Rows);
    }
    const SaveResult texts = CheckEntryTexts(in.billNo.trimmed(), in.script.trimmed());
    if (!texts.ok)
        return texts;
    const QString date = DateToKey(in.date);

    // Inside the lambda a refusal is thrown, not returned, because the lambda's return type is the
    // int row ID.
    return RunOperation(db, [&] {
        int lr1 = in.lenderR1, lr2 = in.lenderR2;
        Amount amount = TextToAmount(in.amountText);
        int rowId = in.loanRowId;
        if (repay) {
            // Matching the borrower's IDs as well as the row ID keeps an activity from repaying a
            // loan that another one took. Lender and amount then come from the row, replacing
            // whatever the input held.
            QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT R1ID_2, R2ID_2, CASH, FLAGS FROM TB_BDDEBT WHERE ID=? AND R1ID_1=? AND R2ID_1=?"),
                                       {rowId, r1, r2});
            if (!q.next())
                throw Refused(BorrowText::NoLoan, Field::Rows);
            // FLAGS becomes 1 when a loan is repaid, so a second repayment of the same row stops
            // here.
            if (q.value(3).toInt() != 0)
                throw Refused(BorrowText::Repaid, Field::Rows);
            lr1 = q.value(0).toInt();
            lr2 = q.value(1).toInt();
            amount = AmountFromDb(q.value(2));   // the whole loan goes back
        }
        // Applies to repayments too: the lender must still exist, because it receives an entry of
        // its own.
        if (!activityExists(db, lr1, lr2))
            throw Refused(BorrowText::NoLender, Field::Lender);
        // the money comes from the lender when borrowing, from this activity when repaying
        const Funds source = repay ? FundsOf(r1, r2) : FundsOf(lr1, lr2);
        // Only the chosen fund counts. With 300 in cash and 1000 in the bank, a cash loan of 500
        // is refused; an amount equal to the fund passes.
        if ((fund == BorrowCash ? source.cash : source.bank) < amount)
            throw Refused(BorrowText::OverFund(amount), Field::Amount);

        LedgerWrite write(m_dat);
        int mine, theirs;
        if (!repay) {
            // The register row goes in first because both entries need its ID for RESERV2. BD1ID
            // and BD2ID therefore start at 0 and are filled in once the entries exist. The
            // activity names are copied into the row, and BorrowRowsOf shows these copies.
            rowId = db.InsertReturningId(
                QStringLiteral("INSERT INTO TB_BDDEBT (R1ID_1, R2ID_1, R1NM_1, R2NM_1, R1ID_2, R2ID_2, R1NM_2, R2NM_2, BILLNO, BILLDATE, SCRIPT, "
                               "CASH, PAYDATE, PAYNO, TYPES, BD1ID, BD2ID, BD3ID, BD4ID, FLAGS) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1, '', '', ?, 0, 0, 0, 0, 0) RETURNING ID")
                    .arg(QLatin1String(kAmountSql)),
                {r1, r2, ActivityName(db, 1, r1), ActivityName(db, 2, r2), lr1, lr2, ActivityName(db, 1, lr1), ActivityName(db, 2, lr2),
                 in.billNo.trimmed(), date, in.script.trimmed(), AmountParam(amount), fund});
            // A loan of 500 gives the borrower receive 500 and the lender debt 500.
            mine = write.insertEntry(borrowingRow(r1, r2, in, date, fund, rowId, amount, EntryKind::InterActivityIn, amount, Amount(), Amount()));
            theirs = write.insertEntry(borrowingRow(lr1, lr2, in, date, fund, rowId, amount, EntryKind::InterActivityOut, Amount(), amount, Amount()));
            db.QueryExecSQL(QStringLiteral("UPDATE TB_BDDEBT SET BD1ID=?, BD2ID=? WHERE ID=?"), {mine, theirs, rowId});
        } else {
            // The kinds swap sides, as the money now leaves the borrower. Repaying 500 gives the
            // borrower match 500 and the lender debt -500, so the lender's two debt figures for
            // this loan add up to 0.
            mine = write.insertEntry(borrowingRow(r1, r2, in, date, fund, rowId, amount, EntryKind::InterActivityOut, Amount(), Amount(), amount));
            theirs = write.insertEntry(borrowingRow(lr1, lr2, in, date, fund, rowId, amount, EntryKind::InterActivityIn, Amount(), -amount, Amount()));
            // The loan keeps its own BILLNO and BILLDATE; the number and date of the repayment go
            // to PAYNO and PAYDATE.
            db.QueryExecSQL(QStringLiteral("UPDATE TB_BDDEBT SET PAYNO=?, PAYDATE=?, FLAGS=1, BD3ID=?, BD4ID=? WHERE ID=?"),
                            {in.billNo.trimmed(), date, mine, theirs, rowId});
        }
        // Posting waits until both entries and the links in the register are written.
        write.post(mine);
        return rowId;
    });
}
