// Parent-agency deposits and withdrawals, refunds, loan repayments and borrowing between
// activities through their entry classes, against the real engine: what each save writes,
// edits, refusals (nothing written) and deletion.
#include "agencyentry.h"
#include "borrowentry.h"
#include "deletion.h"
#include "entryfixture.h"
#include "paymententry.h"
#include "receiptentry.h"
#include "refundentry.h"
#include "repaymententry.h"

namespace {

// Activity 1 gets 50,000 in cash and 100,000 in account 1; activity 2 gets 3,000 in
// account 2.
struct Books : EntryBooks {
    // Runs after the base constructor, because the bank receipts need accounts 1 and 2 to exist
    // already.
    Books()
    {
        receive(1, FundCash, 0, "50000");
        receive(1, FundBank, 1, "100000");
        receive(2, FundBank, 2, "3000");
    }
    // ASSERT_TRUE leaves this function only. A failed receipt is reported, but the constructor and
    // the test carry on with less money in the books.
    void receive(int r1, int f, int bankId, const QString &amount, int r2 = 0)
    {
        ReceiptInput in;
        in.billNo = "IN";
        in.date = QDate(2024, 10, 2);
        in.amountText = amount;
        in.fund = f;
        in.bankId = bankId;
        ASSERT_TRUE(ReceiptEntry(dat, {-1, r1, r2}).Save(in).ok);
    }
    // Saves a new payment for activity 1 and returns its entry id. Borrower and loan number are
    // filled in for both expenses and loans, so one helper serves both types. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    int pay(int type, const QString &amount, int category = 4, const QString &borrower = QStringLiteral("ครูสมศรี"))
    {
        PaymentInput in;
        in.billNo = "P1";
        in.date = QDate(2024, 11, 5);
        in.amountText = amount;
        in.categoryId = category;
        in.type = type;
        in.borrower = borrower;
        in.loanNo = "9";
        in.script = "pay";
        const SaveResult r = PaymentEntry(dat, {-1, 1, 0}).Save(in);
        EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
        return r.id;
    }
    // The running total of a spending category. Expenses raise it and refunds lower it: 1,000
    // spent and 150 refunded reads 850.
    Amount category(int id) { return ScalarAmount(db, "SELECT BALANCE FROM TB_MATH WHERE ID=?", {id}); }
    // the whole year checks clean: balances and every link
    void expectYearClean()
    {
        const YearCheck c = CheckYear(dat);
        for (const Drift &d : c.drifts)
            ADD_FAILURE() << d.describe().toStdString();
        for (const QString &f : c.faults)
            ADD_FAILURE() << f.toStdString();
    }
    // a refusal that writes nothing and points at its input
    template <class Save>
    void expectRefused(Save save, Field field, const QString &message = QString())
    {
        // Taken before the save runs, so the comparison at the end shows whether the refused save
        // left rows or changed sums behind.
        const QString before = snapshot();
        const SaveResult r = save();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.refusal.field, field) << r.refusal.message.toStdString();
        // The message is compared only when the caller gives one; the field is compared in every
        // case.
        if (!message.isEmpty()) {
            EXPECT_EQ(r.refusal.message, message);
        }
        EXPECT_EQ(snapshot(), before);
    }
    // Joins the row counts of six tables and three column sums into one string. Comparing two such
    // strings shows added or removed rows and changed totals. An entry type that writes to another
    // table needs that table added here to be covered by expectRefused.
    QString snapshot()
    {
        QStringList parts;
        for (const char *t : {"TB_BUDGET", "TB_DEPOSIT", "TB_GOVEN", "TB_DEBT", "TB_DOCUMENT", "TB_BDDEBT"})
            parts << QString::number(count(t));
        // COALESCE turns the sum of an empty table into zero, where SUM alone would give NULL.
        parts << ScalarAmount(db, "SELECT COALESCE(SUM(RESERV4), 0) FROM TB_BUDGET").toSqlText()
              << ScalarAmount(db, "SELECT COALESCE(SUM(WITHDRAWAL), 0) FROM TB_GOVEN").toSqlText()
              << ScalarAmount(db, "SELECT COALESCE(SUM(BALANCE), 0) FROM TB_MATH").toSqlText();
        return parts.join('/');
    }
};

// A bankId of 0 means the money comes from cash. The cheque number is filled in only with an
// account, and the bank case below expects USECHECK to be 1 for it.
AgencyDepositInput deposit(const QString &amount, int bankId = 0, int kind = AgencyCheque)
{
    AgencyDepositInput in;
    in.billNo = "D1";
    in.date = QDate(2024, 11, 1);
    in.amountText = amount;
    in.bankId = bankId;
    in.chequeNo = bankId ? " Q55 " : "";
    in.kind = kind;
    in.script = AgencyDepositEntry::Description(kind, in.billNo, in.date);
    return in;
}

// row is the ID of the deposit's TB_GOVEN row, not the ID of its TB_BUDGET entry. As with
// deposits, a bankId of 0 means cash.
AgencyWithdrawalInput withdrawal(int row, const QString &amount, int bankId = 0)
{
    AgencyWithdrawalInput in;
    in.depositRowId = row;
    in.billNo = "W1";
    in.date = QDate(2024, 12, 1);
    in.amountText = amount;
    in.bankId = bankId;
    in.script = AgencyWithdrawalEntry::Description(in.billNo, in.date);
    return in;
}

}  // namespace

// Saves the same 5,000 once from cash and once from account 1. Either way one source falls by
// 5,000 and the agency holding rises by 5,000, so the activity's total stays the same.
TEST(Agency, DepositFromCashOrAccount)
{
    struct Case { int bank; int kind; Funds change; };
    const Case cases[] = {
        {0, AgencyCheque, {Baht(-5000), Amount(), Baht(5000)}},
        {1, AgencyDocuments, {Amount(), Baht(-5000), Baht(5000)}},
    };
    for (const Case &c : cases) {
        // New books for each case, so the bank case starts from the full 100,000 and is not
        // affected by the cash case.
        Books b;
        const Funds before = b.activity(1);
        const SaveResult r = AgencyDepositEntry(b.dat, {-1, 1, 0}).Save(deposit("5000", c.bank, c.kind));
        ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
        // For a deposit FLAGS is 4 and RESERV1 is 0; a withdrawal has the same FLAGS with RESERV1
        // at 1. RESERV2 holds the kind, RESERV3 the TB_GOVEN row, RESERV4 the amount and FLAGX the
        // account.
        QSqlQuery e = b.db.OpenQuery("SELECT FLAGS, RESERV1, RESERV2, RESERV3, RESERV4, FLAGX FROM TB_BUDGET WHERE ID=?", {r.id});
        ASSERT_TRUE(e.next());
        EXPECT_EQ(e.value(0).toInt(), 4);
        EXPECT_EQ(e.value(1).toInt(), 0);
        EXPECT_EQ(e.value(2).toInt(), c.kind);
        EXPECT_EQ(AmountFromDb(e.value(4)), Baht(5000));
        EXPECT_EQ(e.value(5).toInt(), c.bank);
        // The link runs both ways: the entry's RESERV3 finds this row, and the row's RESERV must
        // name the entry. CheckYear reports a fault when either side is changed.
        QSqlQuery g = b.db.OpenQuery("SELECT RECEIVE, FLAGS1, FLAGS2, RESERV, WITHDRAWAL FROM TB_GOVEN WHERE ID=?", {e.value(3).toInt()});
        ASSERT_TRUE(g.next());
        EXPECT_EQ(AmountFromDb(g.value(0)), Baht(5000));
        EXPECT_EQ(g.value(1).toInt(), c.kind);
        EXPECT_EQ(g.value(2).toInt(), 0);
        EXPECT_EQ(g.value(3).toInt(), r.id);
        // A deposit from cash leaves no bank movement. One from account 1 pays out 5,000, which
        // brings its balance from 100,000 to 95,000.
        EXPECT_EQ(b.movements(r.id), c.bank ? 1 : 0);
        if (c.bank) {
            EXPECT_EQ(ScalarAmount(b.db, "SELECT PAY FROM TB_DEPOSIT WHERE RESERV=?", {r.id}), Baht(5000));
            EXPECT_EQ(ScalarInt(b.db, "SELECT USECHECK FROM TB_DEPOSIT WHERE RESERV=?", {r.id}), 1);
            EXPECT_EQ(b.balance(1), Baht(95000));
        }
        Funds expected = before;
        expected += c.change;
        EXPECT_EQ(b.activity(1), expected);
        b.expectYearClean();
    }
}

TEST(Agency, WithdrawalsAgainstWhatIsHeld)
{
    // The steps below share one set of books, so each expected figure depends on the saves before
    // it. The deposit d and the withdrawal w are edited in place by id.
    Books b;
    const SaveResult d = AgencyDepositEntry(b.dat, {-1, 1, 0}).Save(deposit("5000"));
    ASSERT_TRUE(d.ok);
    AgencyWithdrawalEntry fresh(b.dat, {-1, 1, 0});
    // The list gives the TB_GOVEN ids that a withdrawal must name, so the row id is taken from
    // here and not from d.id.
    const std::vector<GovenRow> rows = fresh.Deposits();
    ASSERT_EQ(rows.size(), 1u);
    const int row = rows[0].id;
    EXPECT_EQ(AgencyText::KindName(rows[0].kind), QStringLiteral("เช็คธนาคาร"));

    const SaveResult w = AgencyWithdrawalEntry(b.dat, {-1, 1, 0}).Save(withdrawal(row, "2000"));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(ScalarInt(b.db, "SELECT RESERV1 FROM TB_BUDGET WHERE ID=?", {w.id}), 1);
    // The withdrawal input sets no kind; the entry takes it from the deposit it draws on.
    EXPECT_EQ(ScalarInt(b.db, "SELECT RESERV2 FROM TB_BUDGET WHERE ID=?", {w.id}), 1);
    EXPECT_EQ(ScalarInt(b.db, "SELECT RESERV3 FROM TB_BUDGET WHERE ID=?", {w.id}), row);
    // A newly made entry reads the holding again: 5,000 deposited less 2,000 drawn leaves 3,000.
    // The 3,500 tried next is therefore too much.
    EXPECT_EQ(AgencyWithdrawalEntry(b.dat, {-1, 1, 0}).Deposits()[0].remaining(), Baht(3000));

    // refusals: nothing written
    b.expectRefused([&] { return AgencyWithdrawalEntry(b.dat, {-1, 1, 0}).Save(withdrawal(row, "3500")); }, Field::Amount,
                    AgencyText::BadWithdrawal);
    b.expectRefused([&] { return AgencyWithdrawalEntry(b.dat, {-1, 1, 0}).Save(withdrawal(row, "abc")); }, Field::Amount);
    b.expectRefused([&] { return AgencyWithdrawalEntry(b.dat, {-1, 1, 0}).Save(withdrawal(row, "-5")); }, Field::Amount);
    // A row of -1 stands for no deposit chosen, so the refusal points at the list and not at the
    // amount.
    b.expectRefused([&] { return AgencyWithdrawalEntry(b.dat, {-1, 1, 0}).Save(withdrawal(-1, "100")); }, Field::Rows);
    // The row belongs to activity 1. Activity 2 may not draw on it, although the amount itself
    // would fit.
    b.expectRefused([&] { return AgencyWithdrawalEntry(b.dat, {-1, 2, 0}).Save(withdrawal(row, "100")); }, Field::Rows);
    // an edit counts its own amount back, and no further
    b.expectRefused([&] { return AgencyWithdrawalEntry(b.dat, {w.id, 1, 0}).Save(withdrawal(row, "5000.01")); }, Field::Amount);
    // The limit for this edit is the 3,000 left plus the entry's own 2,000, so 5,000.01 fails and
    // 2,500 passes. The old amount is replaced: WITHDRAWAL becomes 2,500, not 4,500.
    ASSERT_TRUE(AgencyWithdrawalEntry(b.dat, {w.id, 1, 0}).Save(withdrawal(row, "2500")).ok);
    EXPECT_EQ(ScalarAmount(b.db, "SELECT WITHDRAWAL FROM TB_GOVEN WHERE ID=?", {row}), Baht(2500));
    // a deposit cannot go below what was drawn back
    b.expectRefused([&] { return AgencyDepositEntry(b.dat, {d.id, 1, 0}).Save(deposit("2400")); }, Field::Amount);

    // the withdrawal moves into account 2, then back to cash: its movement follows
    ASSERT_TRUE(AgencyWithdrawalEntry(b.dat, {w.id, 1, 0}).Save(withdrawal(row, "2500", 2)).ok);
    // Account 2 held 3,000 and receives the 2,500 drawn back.
    EXPECT_EQ(b.balance(2), Baht(5500));
    EXPECT_EQ(AgencyWithdrawalEntry(b.dat, {w.id, 1, 0}).Load().bankId, 2);
    b.expectYearClean();
    ASSERT_TRUE(AgencyWithdrawalEntry(b.dat, {w.id, 1, 0}).Save(withdrawal(row, "2500")).ok);
    EXPECT_EQ(b.balance(2), Baht(3000));
    // Going back to cash must remove the bank movement as well as restore the balance, or the
    // account would keep a movement with no entry using it.
    EXPECT_EQ(b.movements(w.id), 0);

    // the deposit edited from cash to account 1 and raised: movement and balances follow
    ASSERT_TRUE(AgencyDepositEntry(b.dat, {d.id, 1, 0}).Save(deposit("6000", 1, AgencyDocuments)).ok);
    // The deposit took nothing from account 1 while it was in cash, so the full 6,000 now leaves
    // it: 100,000 less 6,000.
    EXPECT_EQ(b.balance(1), Baht(94000));
    // Changing the deposit's kind also changes the stored kind of the withdrawal, which was not
    // saved again.
    EXPECT_EQ(ScalarInt(b.db, "SELECT RESERV2 FROM TB_BUDGET WHERE ID=?", {w.id}), AgencyDocuments);
    // Cash has its opening 50,000 plus the 2,500 drawn back. The holding is 6,000 less 2,500.
    EXPECT_EQ(b.activity(1), (Funds{Baht(50000) + Baht(2500), Baht(94000), Baht(3500)}));
    b.expectYearClean();

    // deleting the deposit takes the withdrawal along
    DeleteEntry(b.dat, d.id);
    EXPECT_EQ(b.count("TB_GOVEN"), 0);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=4"), 0);
    // Both entries are undone, so the funds equal the opening receipts again, with nothing held by
    // the agency.
    EXPECT_EQ(b.activity(1), (Funds{Baht(50000), Baht(100000), Amount()}));
    EXPECT_EQ(b.balance(1), Baht(100000));
    b.expectYearClean();
}

TEST(Refund, LowersTheCategoryAndRaisesCash)
{
    Books b;
    // The expense puts 1,000 into category 4, the figure the refunds below are taken from.
    const int expense = b.pay(PayExpense, "1000", 4);
    b.pay(PayLoan, "700");   // a loan is not offered
    RefundEntry fresh(b.dat, {-1, 1, 0});
    const std::vector<RefundRow> rows = fresh.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, expense);
    EXPECT_EQ(rows[0].mcode, 4);
    // The description writes the year in the Buddhist era with two digits: 2024 plus 543 is 2567,
    // shown as 67.
    EXPECT_EQ(RefundEntry::Description(rows[0]), QStringLiteral("คืนเงินจ่ายไม่หมดจากเอกสารเลขที่ P1 ลว.5 พ.ย.67"));

    RefundInput in;
    in.paymentId = expense;
    in.billNo = "R1";
    in.date = QDate(2024, 11, 20);
    in.amountText = "150";
    in.categoryId = 4;
    in.script = RefundEntry::Description(rows[0]);
    // Read after the payments and before the refund, so that deleting the refund must bring the
    // activity back to exactly this state.
    const Funds before = b.activity(1);
    // Each attempt changes one field of its own copy, which leaves the input valid for the save
    // that must succeed.
    b.expectRefused([&] { RefundInput x = in; x.amountText = "0"; return RefundEntry(b.dat, {-1, 1, 0}).Save(x); }, Field::Amount);
    b.expectRefused([&] { RefundInput x = in; x.paymentId = -1; return RefundEntry(b.dat, {-1, 1, 0}).Save(x); }, Field::Rows,
                    RefundText::NoPayment);
    b.expectRefused([&] { RefundInput x = in; x.categoryId = 0; return RefundEntry(b.dat, {-1, 1, 0}).Save(x); }, Field::Category);
    // A description of 201 characters is over the accepted length, and the refusal points at the
    // description.
    b.expectRefused([&] { RefundInput x = in; x.script = QString(201, 'x'); return RefundEntry(b.dat, {-1, 1, 0}).Save(x); },
                    Field::Script);

    const SaveResult r = RefundEntry(b.dat, {-1, 1, 0}).Save(in);
    ASSERT_TRUE(r.ok);
    // A refund is stored in MATCH as a negative amount, so adding it to the category gives 1,000
    // less 150, or 850.
    EXPECT_EQ(ScalarAmount(b.db, "SELECT MATCH FROM TB_BUDGET WHERE ID=?", {r.id}), Baht(-150));
    EXPECT_EQ(b.category(4), Baht(850));
    EXPECT_EQ(b.activity(1).cash, before.cash + Baht(150));

    // an edit keeps the typed description and moves the category
    in.amountText = "100";
    in.script = QStringLiteral("คืนเงินค่าวัสดุ");
    ASSERT_TRUE(RefundEntry(b.dat, {r.id, 1, 0}).Save(in).ok);
    // The edit undoes the old 150 before taking off 100, giving 900. Taking off both would give
    // 750.
    EXPECT_EQ(b.category(4), Baht(900));
    EXPECT_EQ(RefundEntry(b.dat, {r.id, 1, 0}).Load().script, QStringLiteral("คืนเงินค่าวัสดุ"));
    in.categoryId = 5;
    ASSERT_TRUE(RefundEntry(b.dat, {r.id, 1, 0}).Save(in).ok);
    // Category 4 gets its full 1,000 back and category 5 takes the refund. Nothing was spent in
    // category 5, so it goes below zero.
    EXPECT_EQ(b.category(4), Baht(1000));
    EXPECT_EQ(b.category(5), Baht(-100));
    b.expectYearClean();
    DeleteEntry(b.dat, r.id);
    EXPECT_EQ(b.category(5), Amount());
    EXPECT_EQ(b.activity(1), before);
}

TEST(Repayment, CashThenDocumentsSettleTheLoan)
{
    // Paying out a loan does not charge its category. The charge comes with settlement by
    // documents, while settlement in cash only brings the money back.
    Books b;
    const int payment = b.pay(PayLoan, "5000", 4);
    const std::vector<LoanRow> loans = LoansOf(b.db, 1, 0);
    ASSERT_EQ(loans.size(), 1u);
    const int loan = loans[0].id;
    const Funds before = b.activity(1);
    // Saves one settlement of the loan. An entryId of -1 adds a new one and any other id edits
    // that entry, so the same call serves both.
    auto settle = [&](int entryId, int kind, const QString &amount, const QDate &date, const QString &no) {
        RepaymentInput in;
        in.loanId = loan;
        in.billNo = no;
        in.date = date;
        in.amountText = amount;
        in.kind = kind;
        in.script = LoanRepaymentEntry::Description(loans[0].borrower, kind, no, date);
        return LoanRepaymentEntry(b.dat, {entryId, 1, 0}).Save(in);
    };
    const SaveResult cash = settle(-1, RepayCash, "1000", QDate(2024, 12, 1), "C1");
    ASSERT_TRUE(cash.ok);
    const SaveResult docs = settle(-1, RepayDocuments, "4000", QDate(2024, 12, 5), "D1");
    ASSERT_TRUE(docs.ok);
    // A LoanRow holds the values at the time it was read, so it is read again after each group of
    // saves.
    LoanRow l = *FindLoan(b.db, loan);
    EXPECT_EQ(l.cash, Baht(1000));
    EXPECT_EQ(l.docu, Baht(4000));
    EXPECT_EQ(l.balance(), Amount());
    std::vector<RepaymentDoc> d = DocumentsOf(b.db, loan);
    // Settlements are listed by date with the balance left after each: 5,000 less 1,000 is 4,000,
    // and less 4,000 is zero.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].balance, Baht(4000));
    EXPECT_EQ(d[1].balance, Amount());
    // Only the 4,000 in documents counts as spending in category 4. The 1,000 in cash shows up in
    // the activity's cash instead.
    EXPECT_EQ(b.category(4), Baht(4000));
    EXPECT_EQ(b.activity(1).cash, before.cash + Baht(1000));
    // The settlement input names no category; the entry takes 4 from the payment that made the
    // loan.
    EXPECT_EQ(ScalarInt(b.db, "SELECT MCODE FROM TB_BUDGET WHERE ID=?", {docs.id}), 4);
    b.expectYearClean();

    // nothing left to settle; an edit may go up to its own amount
    b.expectRefused([&] { return settle(-1, RepayCash, "0.01", QDate(2024, 12, 6), "X"); }, Field::Amount, RepaymentText::OverBalance);
    // Nothing is left on the loan, so the edit may use just its own 4,000, and one satang more is
    // refused.
    b.expectRefused([&] { return settle(docs.id, RepayDocuments, "4000.01", QDate(2024, 12, 5), "D1"); }, Field::Amount);
    b.expectRefused([&] { return settle(-1, RepayCash, "", QDate(2024, 12, 6), "X"); }, Field::Amount, RepaymentText::NoAmount);

    // documents edited down, then to cash; an earlier date comes first in the balances
    ASSERT_TRUE(settle(docs.id, RepayDocuments, "3000", QDate(2024, 11, 20), "D1").ok);
    EXPECT_EQ(b.category(4), Baht(3000));
    d = DocumentsOf(b.db, loan);
    // Dated 20 November, the documents now come before the cash of 1 December. The first balance
    // is 5,000 less 3,000, or 2,000.
    EXPECT_EQ(d[0].entryId, docs.id);
    EXPECT_EQ(d[0].balance, Baht(2000));
    ASSERT_TRUE(settle(docs.id, RepayCash, "3000", QDate(2024, 11, 20), "D1").ok);
    // Cash is not spending, so the change of kind must take the 3,000 out of category 4 and clear
    // MATCH on the entry.
    EXPECT_EQ(b.category(4), Amount());
    EXPECT_EQ(ScalarAmount(b.db, "SELECT MATCH FROM TB_BUDGET WHERE ID=?", {docs.id}), Amount());
    l = *FindLoan(b.db, loan);
    // The loan's cash total is now 1,000 from the first settlement plus 3,000 from the changed
    // one.
    EXPECT_EQ(l.cash, Baht(4000));
    EXPECT_EQ(l.docu, Amount());
    b.expectYearClean();

    // deleting one settlement leaves the other counted
    DeleteEntry(b.dat, cash.id);
    l = *FindLoan(b.db, loan);
    EXPECT_EQ(l.cash, Baht(3000));
    b.expectYearClean();
    // the loan cannot go from the dialog while its payment exists; with the payment it all goes
    b.expectRefused([&] { return LoanRepaymentEntry(b.dat, {-1, 1, 0}).DeleteLoan(loan); }, Field::Rows, RepaymentText::DeleteRefused);
    // Deleting the payment takes the loan, its document rows and the remaining settlement entry
    // (FLAGS 6) with it.
    DeleteEntry(b.dat, payment);
    EXPECT_EQ(b.count("TB_DEBT") + b.count("TB_DOCUMENT"), 0);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=6"), 0);
    b.expectYearClean();
}

TEST(Repayment, CarriedLoanKeepsLastYearsSettlement)
{
    Books b;
    // entry 7 exists (a plain payment); the carried loan's RESERV 7 is only its mark
    while (ScalarInt(b.db, "SELECT COALESCE(MAX(ID), 0) FROM TB_BUDGET") < 7)
        b.pay(PayExpense, "10", 3);
    // Inserted directly, since a carried loan has no payment entry this year. Of its 2,000, 300 in
    // cash and 200 in documents are already settled, so 1,500 is open. The dates are text in
    // Buddhist era years.
    b.db.QueryExecSQL("INSERT INTO TB_DEBT (R1ID, R2ID, BILLNO, BILLNO2, BILLDATE, SCRIPT, RECEIVE, CASH, CNUMB, CDATE, DOCU, DNUMB, DDATE, "
                      "RESERV) VALUES (1, 0, 'OLD', '3', '25670901', 'ครูเก่า', 2000, 300, 'c0', '25670910', 200, 'd0', '25670915', 7)");
    const int loan = int(ScalarInt(b.db, "SELECT MAX(ID) FROM TB_DEBT"));
    // Kept to show that settling the loan adds nothing to category 3, which belongs to entry 7 and
    // not to this loan.
    const Amount spent3 = b.category(3);
    RepaymentInput in;
    in.loanId = loan;
    in.billNo = "N1";
    in.date = QDate(2024, 12, 1);
    in.amountText = "500";
    in.kind = RepayDocuments;
    // The limit counts last year's settlements too: 2,000 less 300 less 200 leaves 1,500, so
    // 1,500.01 is refused.
    b.expectRefused([&] { RepaymentInput x = in; x.amountText = "1500.01"; return LoanRepaymentEntry(b.dat, {-1, 1, 0}).Save(x); },
                    Field::Amount);
    const SaveResult r = LoanRepaymentEntry(b.dat, {-1, 1, 0}).Save(in);
    ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
    const LoanRow l = *FindLoan(b.db, loan);
    // New settlements are added to the carried figures and do not replace them: cash stays 300,
    // documents become 200 plus 500, and 1,000 is left.
    EXPECT_EQ(l.cash, Baht(300));
    EXPECT_EQ(l.docu, Baht(700));
    EXPECT_EQ(DocumentsOf(b.db, loan)[0].balance, Baht(1000));
    EXPECT_EQ(ScalarInt(b.db, "SELECT MCODE FROM TB_BUDGET WHERE ID=?", {r.id}), 0);   // not entry 7's category
    EXPECT_EQ(b.category(3), spent3);
    // The carried CNUMB must also survive, as no settlement of this year could supply it again.
    EXPECT_EQ(b.db.Scalar("SELECT CNUMB FROM TB_DEBT WHERE ID=?", {loan}).toString().trimmed(), "c0");
    b.expectYearClean();

    // found by part of the borrower's name; deleted from the dialog with its settlement
    EXPECT_EQ(FindBorrower(b.db, QStringLiteral("เก่า")), std::make_optional(std::make_pair(1, 0)));
    // A match gives the activity and sub-activity of the loan, here 1 and 0; no match gives an
    // empty optional.
    EXPECT_FALSE(FindBorrower(b.db, QStringLiteral("ไม่มีใคร")));
    // Settling by documents moves no money, so the funds must be the same before and after the
    // loan is deleted.
    const Funds before = b.activity(1);
    // Allowed here because no payment of this year made the loan. Its settlement goes with it,
    // while entry 7 stays although RESERV holds the same number.
    ASSERT_TRUE(LoanRepaymentEntry(b.dat, {-1, 1, 0}).DeleteLoan(loan).ok);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET WHERE ID=?", {r.id}), 0);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET WHERE ID=7"), 1);
    EXPECT_EQ(b.activity(1), before);
    b.expectYearClean();
    // deleting entry 7 leaves another carried loan alone
    b.db.QueryExecSQL("INSERT INTO TB_DEBT (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, CASH, DOCU, RESERV) "
                      "VALUES (1, 0, 'OLD2', '25670901', 'ครูเก่า', 900, 0, 0, 7)");
    DeleteEntry(b.dat, 7);
    EXPECT_EQ(b.count("TB_DEBT"), 1);
    b.expectYearClean();
}

TEST(Borrow, LoanAndRepaymentPairTwoActivities)
{
    // Activity 3 has no money of its own here, so whatever it holds below comes from activity 2
    // and its 3,000 in the bank.
    Books b;
    BorrowInput in;
    in.lenderR1 = 2;
    in.billNo = "B1";
    in.date = QDate(2024, 12, 1);
    in.amountText = "2000";
    in.fund = BorrowBank;
    in.script = BorrowText::BorrowDescription("x", "");
    // Saves a new entry for the borrowing activity, 3 unless told otherwise. The lender comes from
    // the input.
    auto save = [&](const BorrowInput &x, int r1 = 3, int r2 = 0) { return BorrowEntry(b.dat, {-1, r1, r2}).Save(x); };
    struct Bad { const char *what; std::function<void(BorrowInput &)> change; int r1; Field field; };
    // Each case breaks one rule of a valid input. The amount is checked against the lender's
    // chosen fund: activity 2 has no cash for 2,000, and its 3,000 in the bank cannot cover
    // 3,000.01.
    const Bad bad[] = {
        {"zero", [](BorrowInput &x) { x.amountText = "0"; }, 3, Field::Amount},
        {"negative", [](BorrowInput &x) { x.amountText = "-5"; }, 3, Field::Amount},
        {"no lender", [](BorrowInput &x) { x.lenderR1 = 0; }, 3, Field::Lender},
        {"itself", [](BorrowInput &x) { x.lenderR1 = 3; }, 3, Field::Lender},
        {"main with subs", [](BorrowInput &x) { x.lenderR1 = 11; }, 3, Field::Lender},
        {"cash it lacks", [](BorrowInput &x) { x.fund = BorrowCash; }, 3, Field::Amount},
        {"more than its bank", [](BorrowInput &x) { x.amountText = "3000.01"; }, 3, Field::Amount},
    };
    for (const Bad &c : bad) {
        SCOPED_TRACE(c.what);
        BorrowInput x = in;
        c.change(x);
        b.expectRefused([&] { return save(x, c.r1); }, c.field);
    }
    const SaveResult loan = save(in);
    ASSERT_TRUE(loan.ok) << loan.refusal.message.toStdString();
    // One save moves both sides: activity 3 gains 2,000 and activity 2 falls from 3,000 to 1,000.
    EXPECT_EQ(b.activity(3).bank, Baht(2000));
    EXPECT_EQ(b.activity(2).bank, Baht(1000));
    std::vector<BorrowRow> rows = BorrowRowsOf(b.db, 3, 0);
    ASSERT_EQ(rows.size(), 1u);
    // The id returned by a borrowing save is that of the TB_BDDEBT row, not of a TB_BUDGET entry.
    // Repaying and the queries below rely on this.
    EXPECT_EQ(rows[0].id, loan.id);
    EXPECT_FALSE(rows[0].repaid);
    EXPECT_EQ(rows[0].lenderName, ActivityName(b.db, 1, 2));
    b.expectYearClean();

    // A repayment names the loan row and no lender, because the row already links the two
    // activities.
    BorrowInput back;
    back.mode = BorrowRepay;
    back.loanRowId = loan.id;
    back.billNo = "B2";
    back.date = QDate(2024, 12, 20);
    back.amountText = "1";   // ignored: the whole loan goes back
    back.fund = BorrowBank;
    ASSERT_TRUE(save(back).ok);
    rows = BorrowRowsOf(b.db, 3, 0);
    EXPECT_TRUE(rows[0].repaid);
    EXPECT_EQ(rows[0].payNo, "B2");
    EXPECT_EQ(b.activity(3).bank, Amount());
    EXPECT_EQ(b.activity(2).bank, Baht(3000));
    // DEBT carries a sign: the 2,000 returned to the lender is stored as -2,000.
    EXPECT_EQ(ScalarAmount(b.db, "SELECT DEBT FROM TB_BUDGET WHERE FLAGS=13 AND R1ID=2"), Baht(-2000));
    b.expectYearClean();
    // The same input is refused the second time, because the row is now marked as repaid.
    b.expectRefused([&] { return save(back); }, Field::Rows, BorrowText::Repaid);

    // deleting any of its entries removes the whole borrowing
    DeleteEntry(b.dat, int(ScalarInt(b.db, "SELECT BD2ID FROM TB_BDDEBT WHERE ID=?", {loan.id})));
    // The deletion starts from one entry, BD2ID, yet must remove both sides of the loan and of the
    // repayment.
    EXPECT_EQ(b.count("TB_BDDEBT"), 0);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS IN (13, 14)"), 0);
    // The loan and its repayment cancelled out, so removing them together leaves the lender's
    // 3,000 as it was.
    EXPECT_EQ(b.activity(2).bank, Baht(3000));
    b.expectYearClean();
}

TEST(SideRegisters, CheckFindsEveryBrokenLink)
{
    // Saves one of each linked kind first: agency deposit, withdrawal, loan, settlement and
    // borrowing. The cases then break one link at a time, and the check must report each.
    Books b;
    const SaveResult d = AgencyDepositEntry(b.dat, {-1, 1, 0}).Save(deposit("5000"));
    ASSERT_TRUE(d.ok);
    const int row = int(ScalarInt(b.db, "SELECT RESERV3 FROM TB_BUDGET WHERE ID=?", {d.id}));
    const SaveResult w = AgencyWithdrawalEntry(b.dat, {-1, 1, 0}).Save(withdrawal(row, "1000"));
    ASSERT_TRUE(w.ok);
    b.pay(PayLoan, "2000");
    RepaymentInput in;
    in.loanId = LoansOf(b.db, 1, 0)[0].id;
    in.billNo = "S1";
    in.date = QDate(2024, 12, 1);
    in.amountText = "500";
    const SaveResult s = LoanRepaymentEntry(b.dat, {-1, 1, 0}).Save(in);
    ASSERT_TRUE(s.ok);
    BorrowInput borrow;
    borrow.lenderR1 = 1;
    borrow.billNo = "B1";
    borrow.date = QDate(2024, 12, 1);
    borrow.amountText = "100";
    const SaveResult bd = BorrowEntry(b.dat, {-1, 3, 0}).Save(borrow);
    ASSERT_TRUE(bd.ok);
    b.expectYearClean();
    // undo must exactly reverse change, since the next case needs clean books. An id of 0 marks a
    // statement without a placeholder. Restoring BD2ID as BD1ID+1 relies on the two borrowing
    // entries having been saved one after the other.
    struct Case { const char *change; const char *undo; int id; };
    const Case cases[] = {
        {"UPDATE TB_GOVEN SET WITHDRAWAL=WITHDRAWAL+1 WHERE ID=?", "UPDATE TB_GOVEN SET WITHDRAWAL=WITHDRAWAL-1 WHERE ID=?", row},
        {"UPDATE TB_GOVEN SET RESERV=RESERV+1000 WHERE ID=?", "UPDATE TB_GOVEN SET RESERV=RESERV-1000 WHERE ID=?", row},
        {"UPDATE TB_BUDGET SET RESERV3=RESERV3+1000 WHERE ID=?", "UPDATE TB_BUDGET SET RESERV3=RESERV3-1000 WHERE ID=?", w.id},
        {"UPDATE TB_DEBT SET DOCU=DOCU+1", "UPDATE TB_DEBT SET DOCU=DOCU-1", 0},
        {"UPDATE TB_DOCUMENT SET BID=BID+1000", "UPDATE TB_DOCUMENT SET BID=BID-1000", 0},
        {"UPDATE TB_BUDGET SET RESERV1=1-RESERV1 WHERE ID=?", "UPDATE TB_BUDGET SET RESERV1=1-RESERV1 WHERE ID=?", s.id},
        {"UPDATE TB_BDDEBT SET BD2ID=BD1ID WHERE ID=?", "UPDATE TB_BDDEBT SET BD2ID=BD1ID+1 WHERE ID=?", bd.id},
        {"UPDATE TB_BUDGET SET RESERV2=RESERV2+1000 WHERE FLAGS=14", "UPDATE TB_BUDGET SET RESERV2=RESERV2-1000 WHERE FLAGS=14", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        const QVariantList binds = c.id ? QVariantList{c.id} : QVariantList{};
        b.db.QueryExecSQL(QString::fromLatin1(c.change), binds);
        // Balances are rebuilt before the check, so a broken link must still be reported as a
        // fault and cannot be hidden by the recalculation.
        RecalculateBalances(b.dat, 1, 0, 0);
        EXPECT_FALSE(CheckYear(b.dat).faults.isEmpty());
        b.db.QueryExecSQL(QString::fromLatin1(c.undo), binds);
        // Rebuilt again from the restored rows, as the last recalculation ran on the broken ones.
        RecalculateBalances(b.dat, 1, 0, 0);
        b.expectYearClean();
    }
}
