// Payments through their entry class: every variant against the real engine, repeated
// saves, edits, refusals and deletion.
#include "deletion.h"
#include "generate.h"
#include "generatepayments.h"
#include "maintenance.h"
#include "entryfixture.h"
#include "paymententry.h"
#include "receiptentry.h"

namespace {

// ChequeTax means the tax is remitted at once. A cheque is drawn for it only when the payment
// itself is by cheque; in a cash payment the tax is paid in cash and its cheque number is dropped.
enum TaxWay { NoTax, HeldTax, ChequeTax };

// Activity 1 gets 50,000 in cash and 100,000 in each of accounts 1 and 2.
struct PaymentBooks : EntryBooks {
    // The money comes in through real receipts, so balances, movements and entries agree from the
    // start and expectClean can be used in every test. The two bank receipts also leave two
    // deposit rows, which the deletion check counts.
    PaymentBooks()
    {
        fund(FundCash, 0, "50000");
        fund(FundBank, 1, "100000");
        fund(FundBank, 2, "100000");
    }
    void fund(int f, int bankId, const QString &amount)
    {
        ReceiptInput in;
        in.billNo = "IN";
        in.date = QDate(2024, 10, 2);
        in.amountText = amount;
        in.fund = f;
        in.bankId = bankId;
        // The first value is the entry's ID, with -1 for a new one, and the second is the
        // activity.
        const SaveResult r = ReceiptEntry(dat, {-1, 1, 0}).Save(in);
        EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
    }
    Amount category(int id) { return ScalarAmount(db, "SELECT BALANCE FROM TB_MATH WHERE ID=?", {id}); }
    // The condition is pasted into the SQL as it stands, so callers pass fixed text and hand over
    // values through binds.
    int rows(const QString &where, const QVariantList &binds = {})
    {
        return int(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE " + where, binds));
    }
};

// Builds an input that Save accepts, so a test can change one field and know what caused the
// result. Category 4, activity 10 for held tax and account 1 for cheques are rows the books must
// already contain.
PaymentInput payment(int mode, int type, TaxWay tax, const QString &amount = "1000")
{
    PaymentInput in;
    in.billNo = "P1";
    in.date = QDate(2024, 11, 5);
    in.amountText = amount;
    in.categoryId = 4;
    in.mode = mode;
    in.type = type;
    // Account and cheque number are left empty for cash, because the load check expects exactly
    // these values back.
    in.bankId = mode == PayCheque ? 1 : 0;
    in.chequeNo = mode == PayCheque ? "C100" : "";
    in.loanNo = "7";
    in.borrower = type == PayLoan ? QStringLiteral("ครูสมศรี") : QString();
    in.taxWithheld = tax != NoTax;
    in.taxText = tax != NoTax ? "10" : "";
    in.holding = tax == HeldTax;
    in.holdR1 = 10;
    // The number is filled in for cash payments too. The variants test uses this to show that it
    // does not come back after a cash save.
    in.taxChequeNo = tax == ChequeTax ? "C101" : "";
    in.script = PaymentEntry::Description(type, mode, in.billNo, in.date);
    return in;
}

}  // namespace

TEST(Payment, Rules)
{
    // The second argument is a percentage: 1,000 at 1 gives 10.
    EXPECT_EQ(PaymentEntry::TaxFor(Baht(1000), Baht(1)), Baht(10));
    EXPECT_EQ(PaymentEntry::TaxFor(Baht(10700), Baht(1)), Baht(107));
    // to the satang, half a satang up: withheld tax is money like any other
    EXPECT_EQ(PaymentEntry::TaxFor(Baht(0.49), Baht(1)), Amount());     // 0.0049 rounds down
    EXPECT_EQ(PaymentEntry::TaxFor(Baht(0.5), Baht(1)), Baht(0.01));    // 0.005 rounds up
    EXPECT_EQ(PaymentEntry::TaxFor(Baht(333.33), Baht(3)), Baht(10));   // 9.9999
    EXPECT_EQ(PaymentEntry::TaxFor(Baht(99999999), Baht(1.5)), Baht(1499999.99));   // 1,499,999.985
    // Zero amounts are still printed with two decimals, so the text keeps its shape when there is
    // no tax.
    EXPECT_EQ(PaymentEntry::Breakdown(Amount(), Amount()), "(0.00+0.00)");
    EXPECT_EQ(PaymentEntry::Breakdown(Baht(1234.5), Baht(12.35)), "(1,234.50+12.35)");
    // The year is the Buddhist one cut to two digits: 2024 + 543 = 2567, shown as 67.
    EXPECT_EQ(PaymentEntry::Description(PayExpense, PayCash, "12/3", QDate(2024, 11, 5)),
              QStringLiteral("จ่ายค่าใช้จ่ายเป็นเงินสด ตามเอกสารเลขที่ 12/3 ลว.5 พ.ย.67"));
    // An empty document number leaves its place empty, hence the two spaces before the date part.
    EXPECT_EQ(PaymentEntry::Description(PayLoan, PayCheque, "", QDate(2025, 1, 31)),
              QStringLiteral("จ่ายเงินยืมเป็นเงินฝากธนาคาร ตามเอกสารเลขที่  ลว.31 ม.ค.68"));
}

// Every variant: what one save writes, that saving again changes nothing, what the dialog
// gets back, and that deleting it leaves the year as before.
TEST(Payment, EveryVariantSavesResavesLoadsAndDeletes)
{
    // Two modes times three kinds of expense plus one kind of loan make eight variants. Each gets
    // new books, so one variant's rows cannot influence the next.
    for (int mode : {PayCash, PayCheque})
        for (int type : {PayExpense, PayLoan})
            for (TaxWay tax : {NoTax, HeldTax, ChequeTax}) {
                if (type == PayLoan && tax != NoTax)
                    continue;
                SCOPED_TRACE(QStringLiteral("mode %1 type %2 tax %3").arg(mode).arg(type).arg(int(tax)).toStdString());
                PaymentBooks b;
                // This snapshot serves twice: the expected funds after saving are worked out from
                // it, and deletion has to bring them back to it.
                const Funds before = b.activity(1);
                const PaymentInput in = payment(mode, type, tax);
                const bool withTax = tax != NoTax;
                // The 1,000 typed is the whole amount including tax. With 10 withheld the
                // payment's own row carries 990 and the tax row carries the other 10.
                const Amount net = withTax ? Baht(990) : Baht(1000), taxAmount = withTax ? Baht(10) : Amount();
                // the tax leaves the account by cheque only when it is not held and paid by cheque
                const Amount out = net + (tax == ChequeTax && mode == PayCheque ? taxAmount : Amount());

                SaveResult r = PaymentEntry(b.dat, {-1, 1, 0}).Save(in);
                ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
                const int id = r.id;
                // The first pass checks a new save, then loads the payment and saves it unchanged.
                // The second pass repeats the same checks, so a doubled movement, tax row or loan
                // would show up.
                for (int pass = 0; pass < 2; ++pass) {
                    SCOPED_TRACE(pass == 0 ? "first save" : "saved again");
                    // The net amount is in MATCH for an expense or DEBT for a loan, and in RESERV4
                    // for both. RESERV2, RESERV3 and FLAGX hold the IDs of the bank movement, the
                    // loan and the tax remittance.
                    QSqlQuery q = b.db.OpenQuery("SELECT MATCH, DEBT, RESERV4, RESERV1, MCODE, MATNAME, RESERV2, RESERV3, FLAGX FROM TB_BUDGET WHERE ID=?", {id});
                    ASSERT_TRUE(q.next());
                    EXPECT_EQ(AmountFromDb(q.value(0)), type == PayExpense ? net : Amount());
                    EXPECT_EQ(AmountFromDb(q.value(1)), type == PayLoan ? net : Amount());
                    EXPECT_EQ(AmountFromDb(q.value(2)), net);
                    EXPECT_EQ(q.value(3).toInt(), mode);
                    EXPECT_EQ(q.value(4).toInt(), 4);
                    EXPECT_EQ(q.value(5).toString().trimmed(), QStringLiteral("ค่าวัสดุ"));
                    const int move = q.value(6).toInt(), loan = q.value(7).toInt(), remit = q.value(8).toInt();
                    // The links are read out before the query is released, because finish ends
                    // access to its result and further statements follow on the same database.
                    q.finish();
                    // the payment's own movement and the tax cheque
                    EXPECT_EQ(b.movements(id), mode == PayCheque ? (tax == ChequeTax ? 2 : 1) : 0);
                    // The link is checked from both ends: the payment names the movement in
                    // RESERV2 and the movement names the payment in RESERV.
                    if (mode == PayCheque)
                        EXPECT_EQ(ScalarAmount(b.db, "SELECT PAY FROM TB_DEPOSIT WHERE ID=? AND RESERV=?", {move, id}), net);
                    // Account 1 ends at 99,000 without tax or with a tax cheque (990 + 10), and at
                    // 99,010 when the tax is held, since the held 10 has not left the bank.
                    EXPECT_EQ(b.balance(1), Baht(100000) - (mode == PayCheque ? out : Amount()));
                    // the loan
                    EXPECT_EQ(b.count("TB_DEBT"), type == PayLoan ? 1 : 0);
                    if (type == PayLoan) {
                        // The loan row points back to the payment, just as the payment's RESERV3
                        // points to the loan.
                        EXPECT_EQ(ScalarInt(b.db, "SELECT RESERV FROM TB_DEBT WHERE ID=?", {loan}), id);
                        EXPECT_EQ(ScalarText(b.db, "SELECT SCRIPT FROM TB_DEBT WHERE ID=?", {loan}), QStringLiteral("ครูสมศรี"));
                        EXPECT_EQ(ScalarText(b.db, "SELECT BILLNO2 FROM TB_DEBT WHERE ID=?", {loan}), "7");
                    }
                    // the tax rows: one remittance, one holding receipt or tax cheque
                    EXPECT_EQ(b.rows("FLAGS=2 AND FLAGX=?", {id}), withTax ? 1 : 0);
                    EXPECT_EQ(b.rows("FLAGS=1 AND FLAGX=?", {id}), tax == HeldTax ? 1 : 0);
                    EXPECT_EQ(b.rows("R1ID=10"), tax == HeldTax ? 1 : 0);
                    if (withTax) {
                        EXPECT_EQ(ScalarInt(b.db, "SELECT FLAGX FROM TB_BUDGET WHERE ID=?", {remit}), id);
                        EXPECT_EQ(ScalarAmount(b.db, "SELECT MATCH FROM TB_BUDGET WHERE ID=?", {remit}), taxAmount);
                        // Held tax and cash tax have no bank movement of their own, so their
                        // remittance keeps 0 here.
                        const qint64 taxMove = ScalarInt(b.db, "SELECT RESERV2 FROM TB_BUDGET WHERE ID=?", {remit});
                        if (tax == ChequeTax && mode == PayCheque)
                            EXPECT_EQ(ScalarText(b.db, "SELECT CHECKNO FROM TB_DEPOSIT WHERE ID=? AND RESERV=?", {taxMove, id}), "C101");
                        else
                            EXPECT_EQ(taxMove, 0);
                    }
                    // Held tax is received by activity 10 in the form the payment was made: as
                    // cash for a cash payment, as bank money for a cheque.
                    if (tax == HeldTax)
                        EXPECT_EQ(b.activity(10), (Funds{mode == PayCash ? taxAmount : Amount(), mode == PayCheque ? taxAmount : Amount(), Amount()}));
                    // the category carries the payment and its remittance; the activity pays the whole amount
                    EXPECT_EQ(b.category(4), type == PayExpense ? Baht(1000) : Amount());
                    // Only the fund matching the mode goes down. Held tax still reduces activity 1
                    // by the full 1,000, because its 10 now belongs to activity 10.
                    Funds after = before;
                    (mode == PayCheque ? after.bank : after.cash) -= type == PayLoan ? net : Baht(1000);
                    EXPECT_EQ(b.activity(1), after);
                    b.expectClean();
                    if (pass == 0) {
                        // Load has to add the tax back to the stored net amount, 990 + 10 = 1,000.
                        // If it returned 990, every save after a load would shrink the payment by
                        // the tax.
                        PaymentInput again = PaymentEntry(b.dat, {id, 1, 0}).Load();
                        EXPECT_EQ(again.amountText, "1000");
                        EXPECT_EQ(again.taxWithheld, withTax);
                        EXPECT_EQ(again.taxText, withTax ? "10" : "");
                        EXPECT_EQ(again.holding, tax == HeldTax);
                        EXPECT_EQ(again.bankId, in.bankId);
                        EXPECT_EQ(again.chequeNo, in.chequeNo);
                        EXPECT_EQ(again.borrower, in.borrower);
                        EXPECT_EQ(again.type, type);
                        EXPECT_EQ(again.mode, mode);
                        EXPECT_EQ(again.taxChequeNo, tax == ChequeTax && mode == PayCheque ? "C101" : "");
                        // The loaded input is saved, not the original one, so anything Load lost
                        // would be written to the books and caught in the second pass.
                        r = PaymentEntry(b.dat, {id, 1, 0}).Save(again);
                        ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
                        ASSERT_EQ(r.id, id);
                    }
                }
                // One call on the payment must also remove its remittance, holding receipt,
                // movements and loan; the lines below look for leftovers of each.
                DeleteEntry(b.dat, id);
                EXPECT_EQ(b.activity(1), before);
                EXPECT_EQ(b.activity(10), Funds{});
                EXPECT_EQ(b.balance(1), Baht(100000));
                EXPECT_EQ(b.category(4), Amount());
                EXPECT_EQ(b.rows("FLAGS=2"), 0);
                EXPECT_EQ(b.rows("R1ID=10"), 0);
                EXPECT_EQ(b.count("TB_DEBT"), 0);
                // Deposit rows belonging to an entry have its ID in RESERV. Only the receipts made
                // by PaymentBooks may remain.
                EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DEPOSIT WHERE RESERV>0"), 2);   // the two bank receipts
                b.expectClean();
            }
}

TEST(Payment, EditsMoveCategoryAccountAndTaxWay)
{
    PaymentBooks b;
    // The starting point is 1,000 by cheque from account 1 in category 4, with 10 of tax on a
    // second cheque. Each later step edits this same payment.
    const SaveResult r = PaymentEntry(b.dat, {-1, 1, 0}).Save(payment(PayCheque, PayExpense, ChequeTax));
    ASSERT_TRUE(r.ok);
    // another category and account, a larger amount, the tax held instead of paid at once
    PaymentInput in = PaymentEntry(b.dat, {r.id, 1, 0}).Load();
    // Everything is changed in one save, so the old effects on category 4 and account 1 must be
    // undone as the new ones are written.
    in.categoryId = 3;
    in.bankId = 2;
    in.amountText = "2,000";
    in.taxText = "20";
    in.holding = true;
    in.date = QDate(2025, 3, 1);
    ASSERT_TRUE(PaymentEntry(b.dat, {r.id, 1, 0}).Save(in).ok);
    EXPECT_EQ(b.category(4), Amount());
    EXPECT_EQ(b.category(3), Baht(2000));
    EXPECT_EQ(b.balance(1), Baht(100000));
    // The held 20 stays in the bank, so account 2 pays only 2,000 - 20 = 1,980.
    EXPECT_EQ(b.balance(2), Baht(100000) - Baht(1980));
    // The earlier tax cheque's movement is gone, which leaves just the payment's own.
    EXPECT_EQ(b.movements(r.id), 1);
    EXPECT_EQ(b.activity(10).bank, Baht(20));
    // The activity chosen for holding tax is remembered in the configuration.
    EXPECT_EQ(ScalarText(b.db, "SELECT VALS FROM TB_CONFIG WHERE SECTOR='System' AND ITEMS='TaxID'"), "10");
    b.expectClean();

    // the tax emptied: the remittance and the holding receipt go
    in = PaymentEntry(b.dat, {r.id, 1, 0}).Load();
    // The withheld flag is still set from Load; the empty tax text alone is enough to drop the
    // tax.
    in.taxText = "";
    ASSERT_TRUE(PaymentEntry(b.dat, {r.id, 1, 0}).Save(in).ok);
    // Covers both directions at once: no tax row refers to the payment, and the payment no longer
    // refers to a remittance.
    EXPECT_EQ(b.rows("FLAGX<>0"), 0);
    EXPECT_EQ(b.category(3), Baht(2000));
    // With no tax to hold back, the whole 2,000 leaves account 2.
    EXPECT_EQ(b.balance(2), Baht(98000));
    EXPECT_EQ(b.activity(10), Funds{});
    b.expectClean();

    // a remittance deleted from the grid is written again by the next save of the payment
    in = PaymentEntry(b.dat, {r.id, 1, 0}).Load();
    in.taxWithheld = true;
    in.taxText = "20";
    in.holding = false;
    in.taxChequeNo = "T9";
    ASSERT_TRUE(PaymentEntry(b.dat, {r.id, 1, 0}).Save(in).ok);
    // In the payment's own row FLAGX is the ID of its remittance, which is deleted directly below.
    const int remit = int(ScalarInt(b.db, "SELECT FLAGX FROM TB_BUDGET WHERE ID=?", {r.id}));
    EXPECT_EQ(b.movements(r.id), 2);
    DeleteEntry(b.dat, remit);
    EXPECT_EQ(b.movements(r.id), 1);
    // Deleting the remittance has to clear this link too, or the payment would point to a row that
    // no longer exists. Its cheque is taken back with it, so the account rises from 98,000 to
    // 98,020.
    EXPECT_EQ(ScalarInt(b.db, "SELECT FLAGX FROM TB_BUDGET WHERE ID=?", {r.id}), 0);
    EXPECT_EQ(b.balance(2), Baht(98020));
    b.expectClean();
    in = PaymentEntry(b.dat, {r.id, 1, 0}).Load();
    // Without the remittance the payment is worth only its net 1,980. Load returns that figure
    // with no tax, and does not go back to the 2,000 once typed.
    EXPECT_FALSE(in.taxWithheld);
    EXPECT_EQ(in.amountText, "1980");
}

TEST(Payment, RefusalsWriteNothing)
{
    PaymentBooks b;
    // The focus is the field the refusal must name. The offer tells whether the refusal also asks
    // for the list to be shown, which is expected when nothing was chosen and not when the chosen
    // row is gone.
    struct Case { const char *what; PaymentInput in; Field focus; bool offer; };
    // The input is taken by value, so each case changes its own copy and the shared starting
    // inputs stay valid.
    auto with = [](PaymentInput in, auto change) { change(in); return in; };
    const PaymentInput cash = payment(PayCash, PayExpense, NoTax);
    const PaymentInput cheque = payment(PayCheque, PayExpense, ChequeTax);
    // Each case starts from an input that saves and spoils it, so the refusal can be traced to the
    // change. Tax equal to the amount is refused as well as tax above it, since nothing would be
    // left to pay. The balance case asks for one satang more than the 100,000 in account 1.
    const Case cases[] = {
        {"zero", with(cash, [](PaymentInput &i) { i.amountText = "0"; }), Field::Amount, false},
        {"unparseable", with(cash, [](PaymentInput &i) { i.amountText = "12a"; }), Field::Amount, false},
        {"negative", with(cash, [](PaymentInput &i) { i.amountText = "-5"; }), Field::Amount, false},
        {"tax equal", with(cheque, [](PaymentInput &i) { i.taxText = "1000"; }), Field::Tax, false},
        {"tax above", with(cheque, [](PaymentInput &i) { i.taxText = "1500"; }), Field::Tax, false},
        {"negative tax", with(cheque, [](PaymentInput &i) { i.taxText = "-1"; }), Field::Tax, false},
        {"no category", with(cash, [](PaymentInput &i) { i.categoryId = 0; }), Field::Category, true},
        {"category gone", with(cash, [](PaymentInput &i) { i.categoryId = 99; }), Field::Category, false},
        {"no account", with(cheque, [](PaymentInput &i) { i.bankId = 0; }), Field::Bank, true},
        {"account gone", with(cheque, [](PaymentInput &i) { i.bankId = 99; }), Field::Bank, false},
        {"over balance", with(cheque, [](PaymentInput &i) { i.amountText = "100000.01"; }), Field::Amount, false},
        {"no borrower", with(payment(PayCash, PayLoan, NoTax), [](PaymentInput &i) { i.borrower.clear(); }), Field::Borrower, false},
        {"blank borrower", with(payment(PayCash, PayLoan, NoTax), [](PaymentInput &i) { i.borrower = "  "; }), Field::Borrower, false},
        {"holding gone", with(payment(PayCash, PayExpense, HeldTax), [](PaymentInput &i) { i.holdR1 = 99; }), Field::Holding, false},
        {"holding main with subs", with(payment(PayCash, PayExpense, HeldTax), [](PaymentInput &i) { i.holdR1 = 11; }), Field::Holding, false},
        {"long number", with(cash, [](PaymentInput &i) { i.billNo = QString(21, 'x'); }), Field::BillNo, false},
        {"long text", with(cash, [](PaymentInput &i) { i.script = QString(201, QChar(0x0E01)); }), Field::Script, false},
        {"long cheque", with(cheque, [](PaymentInput &i) { i.chequeNo = QString(21, '1'); }), Field::Cheque, false},
        {"long tax cheque", with(cheque, [](PaymentInput &i) { i.taxChequeNo = QString(21, '1'); }), Field::TaxCheque, false},
        {"long loan number", with(payment(PayCash, PayLoan, NoTax), [](PaymentInput &i) { i.borrower = "x"; i.loanNo = QString(21, '1'); }), Field::Number, false},
        {"long borrower", with(payment(PayCash, PayLoan, NoTax), [](PaymentInput &i) { i.borrower = QString(201, 'x'); }), Field::Borrower, false},
    };
    // The receipts of PaymentBooks are already in these tables, so the comparison is with these
    // counts and not with zero. Loans start at none and can be compared with zero.
    const int entries = b.count("TB_BUDGET"), moves = b.count("TB_DEPOSIT");
    // All cases share one set of books, so a case that wrote something would also fail the counts
    // of the cases after it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SaveResult r = PaymentEntry(b.dat, {-1, 1, 0}).Save(c.in);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.refusal.message.isEmpty());
        EXPECT_EQ(r.refusal.field, c.focus);
        // Distinguishes an ID of 0, which offers the list, from an ID such as 99 that matches no
        // row.
        EXPECT_EQ(r.refusal.offerList, c.offer);
        EXPECT_EQ(b.count("TB_BUDGET"), entries);
        EXPECT_EQ(b.count("TB_DEPOSIT"), moves);
        EXPECT_EQ(b.count("TB_DEBT"), 0);
    }
    EXPECT_EQ(PaymentEntry(b.dat, {-1, 1, 0}).Save(with(cash, [](PaymentInput &i) { i.amountText = "0"; })).refusal.message,
              QStringLiteral("ไม่ได้ระบุจำนวนเงินที่จ่าย"));
    // the balance is compared as a number: an overdrawn account refuses any new cheque
    InsertMovement(b.db, 3, "25671003", Amount(), Baht(5), 0, -Baht(5));
    // The account's balance is set to match the movement just inserted; otherwise expectClean at
    // the end would report a difference that this setup had caused.
    b.db.QueryExecSQL("UPDATE TB_BANK SET BALANCE=-5 WHERE ID=3");
    // One baht is far below the size of the overdraft, but still more than a balance of -5.
    PaymentInput overdrawn = with(cash, [](PaymentInput &i) { i.mode = PayCheque; i.bankId = 3; i.amountText = "1"; });
    EXPECT_EQ(PaymentEntry(b.dat, {-1, 1, 0}).Save(overdrawn).refusal.message, QStringLiteral("จำนวนเงินที่จ่ายมากกว่ายอดคงเหลือในทะเบียนบัญชีธนาคาร"));
    b.expectClean();
}

TEST(Payment, FormsAndCertificatesAreLinkedOrDiscarded)
{
    PaymentBooks b;
    // Rows are inserted directly, in the state left by a form printed before its payment is saved:
    // BDID is 0 here and -1 for certificates, neither of which is a payment's ID.
    auto insertForm = [&] {
        b.db.QueryExecSQL("INSERT INTO TB_8500 (R1ID, R2ID, BDID, BLNO, NAME, PRICE) VALUES (1, 0, 0, 7, 'x', 100)");
        return int(b.db.LastID("TB_8500"));
    };
    auto insertCertificate = [&] {
        b.db.QueryExecSQL("INSERT INTO TB_TAX (BDID, R1ID, R2ID, VEID, PRICE, TAX, XDATE) VALUES (-1, 1, 0, 1, 1000, 10, '20241105')");
        return int(b.db.LastID("TB_TAX"));
    };
    // a loan takes its form; an expense does not keep one, but takes its certificate
    PaymentInput loan = payment(PayCash, PayLoan, NoTax);
    loan.formId = insertForm();
    const SaveResult l = PaymentEntry(b.dat, {-1, 1, 0}).Save(loan);
    ASSERT_TRUE(l.ok);
    // Saving the payment is what links the form, by writing the payment's ID into BDID.
    EXPECT_EQ(ScalarInt(b.db, "SELECT BDID FROM TB_8500 WHERE ID=?", {loan.formId}), l.id);
    PaymentInput expense = payment(PayCash, PayExpense, HeldTax);
    // The form stands for a user who printed it as a loan and then switched to an expense. Save
    // deletes it, as the count below shows, while the certificate is kept and linked.
    expense.formId = insertForm();
    expense.certificateId = insertCertificate();
    const SaveResult e = PaymentEntry(b.dat, {-1, 1, 0}).Save(expense);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_8500 WHERE ID=?", {expense.formId}), 0);
    EXPECT_EQ(ScalarInt(b.db, "SELECT BDID FROM TB_TAX WHERE ID=?", {expense.certificateId}), e.id);
    // a dialog cancelled after printing leaves nothing behind; linked rows stay
    const int strayForm = insertForm(), strayCertificate = insertCertificate();
    PaymentEntry(b.dat, {-1, 1, 0}).DiscardUnlinked(strayForm, strayCertificate);
    PaymentEntry(b.dat, {-1, 1, 0}).DiscardUnlinked(loan.formId, expense.certificateId);
    // One row in each table means the strays went and the linked ones stayed, even though their
    // IDs were passed to DiscardUnlinked as well.
    EXPECT_EQ(b.count("TB_8500"), 1);
    EXPECT_EQ(b.count("TB_TAX"), 1);
    // deleting the payments takes their form and certificate
    DeleteEntry(b.dat, l.id);
    DeleteEntry(b.dat, e.id);
    EXPECT_EQ(b.count("TB_8500"), 0);
    EXPECT_EQ(b.count("TB_TAX"), 0);
    b.expectClean();
}

TEST(Payment, NewPaymentProposesTheNextLoanNumberAndTheTaxActivity)
{
    PaymentBooks b;
    // The setting holds the last number used, so the proposal is one higher: 41 gives 42.
    b.dat.Settings.BudNo = 41;
    const PaymentInput in = PaymentEntry(b.dat, {-1, 1, 0}).Load();
    EXPECT_EQ(in.loanNo, "42");
    // Activity 10 is proposed for held tax without any earlier payment having chosen it.
    EXPECT_EQ(in.holdR1, 10);
    EXPECT_EQ(in.mode, PayCash);
    EXPECT_EQ(in.type, PayExpense);
    EXPECT_EQ(in.date, QDate::currentDate());
}

TEST(Payment, SampleYearPaymentsCoverEveryVariantAndStayExact)
{
    TempYear y;
    GenerateOptions g;
    // The generated year is the base for the payments. The minimum numbers of loans and taxed
    // payments below were set for this size and seed, so changing either may shift the mix.
    g.entries = 300;
    g.seed = 7;
    GenerateSampleYear(y.dat(), g);
    const PaymentSampleResult r = GeneratePayments(y.dat(), 7, 40);
    // The number of payments is exact because it was asked for; loans and taxed payments only have
    // a lower limit.
    EXPECT_EQ(r.payments, 40);
    EXPECT_GE(r.loans, 4);
    EXPECT_GE(r.withTax, 8);
    // Each loan comes with a form and each taxed payment with a certificate, so the counts have to
    // match exactly.
    EXPECT_EQ(r.forms, r.loans);
    EXPECT_EQ(r.certificates, r.withTax);
    TDataUtil &db = y.db();
    // RESERV1 is the mode, RESERV3 the loan and FLAGX the tax link. The four conditions are
    // untaxed expenses in cash and by cheque, then loans in cash and by cheque.
    for (const char *variant : {"RESERV1=0 AND RESERV3=0 AND FLAGX=0", "RESERV1=1 AND RESERV3=0 AND FLAGX=0", "RESERV1=0 AND RESERV3<>0",
                                "RESERV1=1 AND RESERV3<>0"})
        EXPECT_GT(ScalarInt(db, QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=2 AND ") + variant), 0) << variant;
    EXPECT_GT(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=1 AND FLAGX<>0"), 0);      // held tax
    EXPECT_GT(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET t WHERE t.FLAGS=2 AND t.FLAGX<>0 AND t.RESERV2<>0"), 0);   // tax cheques
    // Unlinked rows hold 0 or -1 in BDID, so testing for zero or less finds both kinds.
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_TAX WHERE BDID<=0"), 0);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_8500 WHERE BDID<=0"), 0);
    // balances and links alike: a tax cheque belongs to its remittance, a held tax moves
    // no account
    const YearCheck c = CheckYear(y.dat());
    // Every drift and fault is reported as its own failure, so one run lists them all instead of
    // stopping at the first.
    for (const Drift &d : c.drifts)
        ADD_FAILURE() << d.describe().toStdString();
    for (const QString &fault : c.faults)
        ADD_FAILURE() << fault.toStdString();
    EXPECT_TRUE(c.warnings.isEmpty()) << c.warnings.join('\n').toStdString();
}
