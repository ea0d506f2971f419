// Deleting an entry with everything that hangs on it.
#include "deletion.h"
#include "maintenance.h"
#include "tempyear.h"

#include <gtest/gtest.h>

namespace {

// A year with one bank account and the entries posted the way the dialogs post them.
struct Books {
    // Members are initialised in the order they are declared, so y must stay first: db, ledger and
    // bank are all built from the year it holds.
    TempYear y;
    TDataUtil &db = y.db();
    Ledger ledger{y.dat()};
    int bank = InsertBank(db, "001");

    // The entry goes in first because its ID is stored in the bank movement. LinkLastDeposit gets
    // that ID but no movement ID, so no other movement may be inserted between InsertMovement and
    // it. RecalcActivity runs last, when the entry and its movement are in place.
    int receipt(double amount, bool toBank, int r1 = 1, int r2 = 0)
    {
        TestEntry e{};
        e.r1 = r1;
        e.r2 = r2;
        e.receive = e.r4 = Baht(amount);
        e.reserv1 = toBank ? 1 : 0;
        const int id = InsertEntry(db, e);
        if (toBank) {
            InsertMovement(db, bank, e.date, Baht(amount), Amount(), id);
            ledger.LinkLastDeposit(id);
            ledger.PostBankMovement(bank, Baht(amount));
        }
        ledger.RecalcActivity(r1, r2, id);
        return id;
    }
    // The category is posted with a plus and the account with a minus: 1000 paid from the bank
    // adds 1000 to category mcode and takes 1000 off the account. RecalcActivity is called with 1
    // and 0, so this helper fits entries that keep the default activity.
    int payment(double amount, bool fromBank, int mcode = 3)
    {
        TestEntry e{};
        e.flags = 2;
        e.date = "25671010";
        e.match = e.r4 = Baht(amount);
        e.mcode = mcode;
        e.reserv1 = fromBank ? 1 : 0;
        const int id = InsertEntry(db, e);
        ledger.PostCategoryAmount(mcode, Baht(amount));
        if (fromBank) {
            InsertMovement(db, bank, e.date, Amount(), Baht(amount), id);
            ledger.LinkLastDeposit(id);
            ledger.PostBankMovement(bank, -Baht(amount));
        }
        ledger.RecalcActivity(1, 0, id);
        return id;
    }
    Amount cash() { return ScalarAmount(db, "SELECT CASH FROM TB_REGIS1 WHERE ID=1"); }
    Amount bankBalance() { return ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {bank}); }
    Amount category(int id) { return ScalarAmount(db, "SELECT BALANCE FROM TB_MATH WHERE ID=?", {id}); }
    // ADD_FAILURE does not end the test, so each drifted value gets its own message instead of
    // just the first.
    void expectClean()
    {
        const auto drifts = CheckBalances(y.dat());
        for (const Drift &d : drifts)
            ADD_FAILURE() << d.describe().toStdString();
    }
};

}  // namespace

// The 1000 goes to the bank and the 250 stays in cash, so cash() shows 250 and not 1250. Deleting
// the cash receipt must leave the account and its single movement alone.
TEST(DeleteEntry, CashReceiptTouchesOnlyItsActivity)
{
    Books b;
    b.receipt(1000, true);
    const int cash = b.receipt(250, false);
    EXPECT_EQ(b.cash(), Baht(250));
    DeleteEntry(b.y.dat(), cash);
    EXPECT_TRUE(b.cash().isZero());
    EXPECT_EQ(b.bankBalance(), Baht(1000));
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DEPOSIT"), 1);
    b.expectClean();
}

// The account stands at 5000 - 1000 - 200 = 3800 and category 3 at 1000 + 200 = 1200. Taking the
// first payment out gives 4800 and 200.
TEST(DeleteEntry, BankPaymentGoesBackToTheAccountAndCategory)
{
    Books b;
    b.receipt(5000, true);
    const int pay = b.payment(1000, true);
    b.payment(200, true);
    EXPECT_EQ(b.bankBalance(), Baht(3800));
    EXPECT_EQ(b.category(3), Baht(1200));
    DeleteEntry(b.y.dat(), pay);
    EXPECT_EQ(b.bankBalance(), Baht(4800));
    EXPECT_EQ(b.category(3), Baht(200));
    // One withdrawal is left, posted after the deleted one. Its stored running balance must be
    // worked out again as 5000 - 200 = 4800.
    EXPECT_EQ(ScalarAmount(b.db, "SELECT BALANCE FROM TB_DEPOSIT WHERE PAY<>0"), Baht(4800));
    EXPECT_EQ(ScalarAmount(b.db, "SELECT BANK FROM TB_REGIS1 WHERE ID=1"), Baht(4800));
    b.expectClean();
}

TEST(DeleteEntry, RefundAddsItsAmountBackToTheCategory)
{
    Books b;
    b.payment(100, false, 4);
    TestEntry refund{};
    refund.flags = 5;
    // A refund has a negative match, while r4 holds the plain amount. The category goes 100 - 30 =
    // 70, and deleting takes the -30 off again: 70 - (-30) = 100.
    refund.match = -Baht(30);
    refund.r4 = Baht(30);
    refund.mcode = 4;
    const int id = InsertEntry(b.db, refund);
    b.ledger.PostCategoryAmount(4, -Baht(30));
    b.ledger.RecalcActivity(1, 0, id);   // posted like every saved entry
    EXPECT_EQ(b.category(4), Baht(70));
    DeleteEntry(b.y.dat(), id);
    EXPECT_EQ(b.category(4), Baht(100));
    b.expectClean();
}

// Runs with two documents and with none, since a loan nobody has repaid must be deletable too. In
// both runs the 10000 receipt is the one entry left.
TEST(DeleteEntry, LoanTakesItsRepaymentDocumentsAlong)
{
    for (int documents : {2, 0}) {
        Books b;
        b.receipt(10000, false);
        TestEntry loan{};
        loan.flags = 2;
        loan.debt = loan.r4 = Baht(3000);
        const int loanEntry = InsertEntry(b.db, loan);
        // RESERV ties the loan record to its ledger entry; the deletion starts from that entry and
        // has to find the record and its documents.
        b.db.QueryExecSQL("INSERT INTO TB_DEBT (R1ID, R2ID, RECEIVE, RESERV) VALUES (1, 0, 3000, ?)", {loanEntry});
        const int debt = int(b.db.LastID("TB_DEBT"));
        for (int i = 0; i < documents; ++i) {
            TestEntry doc{};
            doc.flags = 6;
            doc.reserv1 = 1;
            doc.debt = -Baht(1000);
            doc.match = doc.r4 = Baht(1000);
            doc.mcode = 2;
            const int docEntry = InsertEntry(b.db, doc);
            b.ledger.PostCategoryAmount(2, Baht(1000));
            // BID is the document's own ledger entry and DID the loan it repays. With two
            // documents category 2 holds 2000 before the deletion and must return to zero.
            b.db.QueryExecSQL("INSERT INTO TB_DOCUMENT (BID, DID, RECEIVE, FLAGS) VALUES (?, ?, 1000, 1)", {docEntry, debt});
        }
        b.ledger.RecalcActivity(1, 0, -1);
        DeleteEntry(b.y.dat(), loanEntry);
        EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET"), 1) << documents;
        EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DOCUMENT"), 0);
        EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DEBT"), 0);
        EXPECT_TRUE(b.category(2).isZero());
        EXPECT_EQ(b.cash(), Baht(10000));
        b.expectClean();
    }
}

// The opposite direction: deleting the document keeps the loan record and empties what the
// repayment had filled in, here the 500 in CASH and the number C1. RESERV is 0, so no loan entry
// is involved.
TEST(DeleteEntry, RepaymentDocumentClearsItsLoanColumns)
{
    Books b;
    b.db.QueryExecSQL("INSERT INTO TB_DEBT (R1ID, R2ID, RECEIVE, CASH, CNUMB, CDATE, RESERV) VALUES (1, 0, 500, 500, 'C1', '25671002', 0)");
    const int debt = int(b.db.LastID("TB_DEBT"));
    TestEntry doc{};
    doc.flags = 6;
    doc.debt = -Baht(500);
    doc.r4 = Baht(500);
    const int docEntry = InsertEntry(b.db, doc);
    b.db.QueryExecSQL("INSERT INTO TB_DOCUMENT (BID, DID, RECEIVE, FLAGS) VALUES (?, ?, 500, 0)", {docEntry, debt});
    DeleteEntry(b.y.dat(), docEntry);
    EXPECT_TRUE(ScalarAmount(b.db, "SELECT CASH FROM TB_DEBT WHERE ID=?", {debt}).isZero());
    EXPECT_EQ(ScalarText(b.db, "SELECT CNUMB FROM TB_DEBT WHERE ID=?", {debt}), "");
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DOCUMENT"), 0);
}

// Activity 2 lends 800 to activity 1, as a pair of entries sharing one TB_BDDEBT row through
// reserv2. Deleting either half alone would leave the two activities disagreeing, so the pair and
// the row go together.
TEST(DeleteEntry, BorrowingBetweenActivitiesGoesFromBoth)
{
    Books b;
    b.receipt(5000, false, 2);
    b.db.QueryExecSQL("INSERT INTO TB_BDDEBT (R1ID_1, R2ID_1, R1ID_2, R2ID_2, CASH, FLAGS) VALUES (1, 0, 2, 0, 800, 0)");
    const int bd = int(b.db.LastID("TB_BDDEBT"));
    TestEntry in{};
    in.flags = 13;
    in.reserv2 = bd;
    in.receive = in.r4 = Baht(800);
    const int inId = InsertEntry(b.db, in);
    TestEntry out{};
    out.r1 = 2;
    out.flags = 14;
    out.reserv2 = bd;
    out.debt = out.r4 = Baht(800);
    InsertEntry(b.db, out);
    b.ledger.RecalcActivity(1, 0, -1);
    b.ledger.RecalcActivity(2, 0, -1);
    EXPECT_EQ(b.cash(), Baht(800));
    EXPECT_EQ(ScalarAmount(b.db, "SELECT CASH FROM TB_REGIS1 WHERE ID=2"), Baht(4200));
    // Just the receiving half is named here. Activity 2 must still get its 800 back, 4200 + 800 =
    // 5000, so both activities need a new total.
    DeleteEntry(b.y.dat(), inId);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS IN (13, 14)"), 0);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BDDEBT"), 0);
    EXPECT_TRUE(b.cash().isZero());
    EXPECT_EQ(ScalarAmount(b.db, "SELECT CASH FROM TB_REGIS1 WHERE ID=2"), Baht(5000));
    b.expectClean();
}

TEST(DeleteEntry, TheRepaymentOfACarriedBorrowingLeavesTheDebtOwed)
{
    // carried from last year: no lending entries in this year, activity 1 owes activity 2
    Books b;
    b.receipt(5000, false, 1);
    b.db.QueryExecSQL("INSERT INTO TB_BDDEBT (R1ID_1, R2ID_1, R1ID_2, R2ID_2, CASH, PAYNO, PAYDATE, BD1ID, BD2ID, BD3ID, BD4ID, FLAGS) "
                      "VALUES (1, 0, 2, 0, 800, 'P1', '25671101', 0, 0, 0, 0, 1)");
    const int bd = int(b.db.LastID("TB_BDDEBT"));
    TestEntry out{};
    out.flags = 14;
    out.reserv2 = bd;
    // A repayment puts its amount in match, where the lending entry of the test above uses debt.
    out.match = out.r4 = Baht(800);
    const int outId = InsertEntry(b.db, out);
    TestEntry in{};
    in.r1 = 2;
    in.flags = 13;
    in.reserv2 = bd;
    in.receive = in.r4 = Baht(800);
    const int inId = InsertEntry(b.db, in);
    // The repayment entries can be linked only now, as their IDs exist once they are inserted.
    // BD1ID and BD2ID stay 0 because this year has no lending entries.
    b.db.QueryExecSQL("UPDATE TB_BDDEBT SET BD3ID=?, BD4ID=? WHERE ID=?", {outId, inId, bd});
    b.ledger.RecalcActivity(1, 0, -1);
    b.ledger.RecalcActivity(2, 0, -1);
    ASSERT_EQ(b.cash(), Baht(4200));
    DeleteEntry(b.y.dat(), inId);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS IN (13, 14)"), 0);
    // The row must survive as an open debt of 800: FLAGS back from 1 to 0 and both repayment links
    // cleared. Removing it, as in the test above, would lose what activity 1 still owes.
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BDDEBT WHERE FLAGS=0 AND BD3ID=0 AND BD4ID=0 AND CASH=800"), 1);
    EXPECT_EQ(b.cash(), Baht(5000));
    EXPECT_TRUE(ScalarAmount(b.db, "SELECT CASH FROM TB_REGIS1 WHERE ID=2").isZero());
    b.expectClean();
}

TEST(DeleteEntry, AgencyDepositTakesItsWithdrawalsAndTheirBankMovements)
{
    Books b;
    b.receipt(2000, false);
    TestEntry dep{};
    dep.flags = 4;
    dep.r4 = Baht(1500);
    const int depId = InsertEntry(b.db, dep);
    b.db.QueryExecSQL("INSERT INTO TB_GOVEN (R1ID, R2ID, RECEIVE, WITHDRAWAL, FLAGS1, FLAGS2, RESERV) VALUES (1, 0, 1500, 600, 0, 0, ?)", {depId});
    const int goven = int(b.db.LastID("TB_GOVEN"));
    // The deposit entry and its TB_GOVEN row point at each other, through RESERV and RESERV3. Each
    // needs the other's ID, so the second link is set by an update.
    b.db.QueryExecSQL("UPDATE TB_BUDGET SET RESERV3=? WHERE ID=?", {goven, depId});
    // withdrawn back into the bank account
    TestEntry wd{};
    wd.flags = 4;
    wd.reserv1 = 1;
    wd.reserv3 = goven;
    wd.flagx = b.bank;
    wd.r4 = Baht(600);
    wd.date = "25671020";
    const int wdId = InsertEntry(b.db, wd);
    InsertMovement(b.db, b.bank, wd.date, Baht(600), Amount(), wdId);
    b.ledger.PostBankMovement(b.bank, Baht(600));
    b.ledger.RecalcActivity(1, 0, -1);
    // 1500 deposited less 600 withdrawn leaves 900 with the agency.
    EXPECT_EQ(ScalarAmount(b.db, "SELECT GOVEN FROM TB_REGIS1 WHERE ID=1"), Baht(900));
    DeleteEntry(b.y.dat(), depId);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=4"), 0);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_GOVEN"), 0);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DEPOSIT WHERE RESERV=?", {wdId}), 0);
    EXPECT_TRUE(b.bankBalance().isZero());
    EXPECT_EQ(b.cash(), Baht(2000));
    b.expectClean();
}

// Deleting a withdrawal alone keeps the deposit row and lowers its WITHDRAWAL by the entry's
// amount, 600 - 600 = 0.
TEST(DeleteEntry, AgencyWithdrawalGivesBackToItsDeposit)
{
    Books b;
    b.db.QueryExecSQL("INSERT INTO TB_GOVEN (R1ID, R2ID, RECEIVE, WITHDRAWAL, RESERV) VALUES (1, 0, 1500, 600, 0)");
    TestEntry wd{};
    wd.flags = 4;
    wd.reserv1 = 1;
    wd.reserv3 = int(b.db.LastID("TB_GOVEN"));
    wd.r4 = Baht(600);
    const int id = InsertEntry(b.db, wd);
    DeleteEntry(b.y.dat(), id);
    EXPECT_TRUE(ScalarAmount(b.db, "SELECT WITHDRAWAL FROM TB_GOVEN").isZero());
}

TEST(DeleteEntry, AnEntryThatIsGoneIsAMessage)
{
    Books b;
    const int id = b.receipt(10, false);
    DeleteEntry(b.y.dat(), id);
    try {
        DeleteEntry(b.y.dat(), id);
        // Reached when the second deletion does not throw. FAIL returns from the test and throws
        // nothing, so the handler below cannot swallow it.
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QString::number(id)));
    }
    // The spaces around the document number are trimmed before it is put into the question.
    EXPECT_EQ(DeleteQuestion(" 12/2568 "), QStringLiteral("ลบ \"เอกสารเลขที่ 12/2568\" ใช่หรือไม่ ?"));
}
