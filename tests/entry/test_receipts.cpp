// Transfer receipts and bank interest through their entry classes.
#include "entryfixture.h"
#include "receiptentry.h"

namespace {

// The description is built from the number and date set here, so a test that changes either field
// afterwards keeps the old text unless it rebuilds it. A bank of 0 means no account is chosen,
// which is refused when the fund is FundBank.
ReceiptInput receipt(const QString &amount, int fund, int bank = 0)
{
    ReceiptInput in;
    in.billNo = "R1";
    in.date = QDate(2024, 10, 15);
    in.amountText = amount;
    in.fund = fund;
    in.bankId = bank;
    in.script = ReceiptEntry::Description(fund, in.billNo, in.date);
    return in;
}

}  // namespace

TEST(Receipt, SavesTheLedgerRowAndTheMovement)
{
    EntryBooks b;
    // An id of -1 makes the save add an entry; any other id edits that entry. The second value is
    // the main activity that the amount is booked to.
    ReceiptEntry e(b.dat, {-1, 1, 0});
    ReceiptInput in = receipt("1,234.50", FundBank, 2);
    // A cheque number of spaces counts as none, so USECHECK stays 0 below. The edit test gets 1
    // with "C-77".
    in.chequeNo = "   ";
    const SaveResult r = e.Save(in);
    ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
    QSqlQuery q = b.db.OpenQuery("SELECT FLAGS, RECEIVE, RESERV1, RESERV2, RESERV3, RESERV4, BILLDATE, SCRIPT FROM TB_BUDGET WHERE ID=?", {r.id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(AmountFromDb(q.value(1)), Baht(1234.5));
    EXPECT_EQ(q.value(2).toInt(), 1);
    // RESERV2 holds the ID of the bank movement, and the movement's RESERV points back to the
    // entry. Both directions are checked, because later edits and deletions find one row through
    // the other.
    const int move = q.value(3).toInt();
    EXPECT_EQ(q.value(4).toInt(), 0);
    EXPECT_EQ(AmountFromDb(q.value(5)), Baht(1234.5));
    // Dates are stored as text with the Buddhist year: 2024 + 543 = 2567, giving 25671015. The
    // description shortens the year to 67.
    EXPECT_EQ(q.value(6).toString(), "25671015");
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("รับโอนเงินฝากธนาคาร ตามเอกสารเลขที่ R1 ลว.15 ต.ค.67"));
    EXPECT_EQ(ScalarInt(b.db, "SELECT RESERV FROM TB_DEPOSIT WHERE ID=?", {move}), r.id);
    EXPECT_EQ(ScalarInt(b.db, "SELECT USECHECK FROM TB_DEPOSIT WHERE ID=?", {move}), 0);
    EXPECT_EQ(b.balance(2), Baht(1234.5));
    EXPECT_EQ(b.activity(1), (Funds{Amount(), Baht(1234.5), Amount()}));
    // A new object opened on the saved id has only the database to read from, so this shows the
    // account was stored and not just remembered by e.
    EXPECT_EQ(ReceiptEntry(b.dat, {r.id, 1, 0}).Load().bankId, 2);
    b.expectClean();
}

TEST(Receipt, TheWindowHearsOfASaveOnceAfterItsCommit)
{
    EntryBooks b;
    std::vector<int> heard;
    bool inTransaction = false;
    // Whether a transaction is open is sampled inside the callback, at the moment of the notice.
    // Asking after Save returned would give false even for a notice sent before the commit.
    b.dat.Changed = [&](const ChangeNotice &n) {
        heard.push_back(n.selectId);
        inTransaction = b.db.InTransaction();
    };
    const SaveResult r = ReceiptEntry(b.dat, {-1, 1, 0}).Save(receipt("100", FundBank, 1));
    ASSERT_TRUE(r.ok);
    // Comparing the whole list catches a second notice as well as a missing one.
    EXPECT_EQ(heard, std::vector<int>{r.id});
    EXPECT_FALSE(inTransaction);
    heard.clear();
    // refused before writing, and refused midway (the account is gone): no notice
    EXPECT_FALSE(ReceiptEntry(b.dat, {-1, 1, 0}).Save(receipt("0", FundCash)).ok);
    EXPECT_FALSE(ReceiptEntry(b.dat, {-1, 1, 0}).Save(receipt("10", FundBank, 99)).ok);
    EXPECT_TRUE(heard.empty());
}

TEST(Receipt, RefusalsWriteNothing)
{
    EntryBooks b;
    ReceiptEntry e(b.dat, {-1, 1, 0});
    // offer is true only where no account was chosen at all. An account that is named but does not
    // exist, like 99, is refused on the same field without the offer.
    struct Case { ReceiptInput in; Field focus; bool offer; };
    ReceiptInput longNo = receipt("10", FundCash);
    longNo.billNo = QString(21, QChar(0x0E01));
    ReceiptInput longCheque = receipt("10", FundBank, 1);
    longCheque.chequeNo = QString(21, '9');
    const Case cases[] = {
        {receipt("12a", FundCash), Field::Amount, false},
        {receipt("0.00", FundCash), Field::Amount, false},
        {receipt("10", FundBank), Field::Bank, true},
        {receipt("10", FundBank, 99), Field::Bank, false},
        {longNo, Field::BillNo, false},
        {longCheque, Field::Cheque, false},
    };
    for (const Case &c : cases) {
        const SaveResult r = e.Save(c.in);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.refusal.message.isEmpty());
        EXPECT_EQ(r.refusal.field, c.focus) << r.refusal.message.toStdString();
        EXPECT_EQ(r.refusal.offerList, c.offer);
    }
    EXPECT_EQ(e.Save(receipt("0", FundCash)).refusal.message, QStringLiteral("ยังไม่ได้กำหนดจำนวนเงิน"));
    // These counts must come before the accepted save of -20 below, which uses the same e and adds
    // a row.
    EXPECT_EQ(b.count("TB_BUDGET"), 0);
    EXPECT_EQ(b.count("TB_DEPOSIT"), 0);
    // a negative amount is a correction and is accepted
    EXPECT_TRUE(e.Save(receipt("-20", FundCash)).ok);
}

TEST(Receipt, ASaveIntoRowsThatAreGoneFailsWholeAndNamesWhatIsGone)
{
    EntryBooks b;
    const SaveResult first = ReceiptEntry(b.dat, {-1, 1, 0}).Save(receipt("100", FundBank, 2));
    ASSERT_TRUE(first.ok);
    // The first case edits an entry that does not exist and the second adds to a missing activity.
    // The third edits the real receipt and moves it from account 2 to 3 under a missing activity,
    // so a half-done save would show up in the two balances checked at the end.
    struct Case { EntryContext ctx; int bank; QString named; };
    const Case cases[] = {
        {{first.id + 50, 1, 0}, 2, QStringLiteral("ไม่พบรายการที่แก้ไข (รหัส %1)").arg(first.id + 50)},
        {{-1, 999, 0}, 2, QStringLiteral("ไม่พบกิจกรรมหลัก รหัส 999")},
        {{first.id, 999, 0}, 3, QStringLiteral("ไม่พบกิจกรรมหลัก รหัส 999")},
    };
    for (const Case &c : cases) {
        EntryContext ctx = c.ctx;
        // A missing entry or activity arrives as a DbError and not as a refusal in the result, so
        // getting past Save without an exception is the failure.
        try {
            ReceiptEntry(b.dat, ctx).Save(receipt("10", FundBank, c.bank));
            ADD_FAILURE() << "saved into " << c.named.toStdString();
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
        }
    }
    // a gone account is a refusal on its field, whatever else the save names
    EntryContext edit{first.id, 1, 0};
    const SaveResult gone = ReceiptEntry(b.dat, edit).Save(receipt("10", FundBank, 99));
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.refusal.field, Field::Bank);
    EXPECT_EQ(b.count("TB_BUDGET"), 1);
    EXPECT_EQ(b.count("TB_DEPOSIT"), 1);
    EXPECT_EQ(b.balance(2), Baht(100));
    EXPECT_EQ(b.balance(3), Amount());
    b.expectClean();
}

TEST(Receipt, EditKeepsOneMovementInTheRightAccount)
{
    EntryBooks b;
    ReceiptEntry first(b.dat, {-1, 1, 0});
    const int id = first.Save(receipt("1000", FundBank, 1)).id;
    // a later movement in the same account gets its running balance rewritten
    ReceiptInput later = receipt("50", FundBank, 1);
    // The later date puts this movement after the first one, so its running balance depends on the
    // first amount: 1000 + 50 before the edit, 1200 + 50 = 1250 after it.
    later.date = QDate(2024, 11, 1);
    const int laterId = ReceiptEntry(b.dat, {-1, 1, 0}).Save(later).id;

    ReceiptEntry edit(b.dat, {id, 1, 0});
    ReceiptInput in = edit.Load();
    EXPECT_EQ(in.amountText, "1000");
    in.amountText = "1200";
    in.chequeNo = "C-77";
    ASSERT_TRUE(edit.Save(in).ok);
    EXPECT_EQ(b.balance(1), Baht(1250));
    EXPECT_EQ(ScalarAmount(b.db, "SELECT BALANCE FROM TB_DEPOSIT WHERE RESERV=?", {laterId}), Baht(1250));
    EXPECT_EQ(ScalarInt(b.db, "SELECT USECHECK FROM TB_DEPOSIT WHERE RESERV=?", {id}), 1);

    // to another account: the row moves and both accounts follow
    in.bankId = 3;
    ASSERT_TRUE(edit.Save(in).ok);
    // Only the later receipt of 50 is left in account 1; the full 1200 has gone to account 3.
    EXPECT_EQ(b.balance(1), Baht(50));
    EXPECT_EQ(b.balance(3), Baht(1200));
    EXPECT_EQ(b.movements(id), 1);
    // to cash: the movement goes
    in.fund = FundCash;
    // bankId is still 3 here, so it is the fund that decides whether a movement is kept.
    ASSERT_TRUE(edit.Save(in).ok);
    EXPECT_EQ(b.movements(id), 0);
    EXPECT_TRUE(b.balance(3).isZero());
    EXPECT_EQ(ScalarInt(b.db, "SELECT RESERV2 FROM TB_BUDGET WHERE ID=?", {id}), 0);
    // to the parent agency: no movement, GOVEN rises
    in.fund = FundAgency;
    ASSERT_TRUE(edit.Save(in).ok);
    // The bank figure of 50 belongs to the later receipt, which shares activity 1; the edited 1200
    // now counts in the third amount.
    EXPECT_EQ(b.activity(1), (Funds{Amount(), Baht(50), Baht(1200)}));
    // back to a bank: a movement is created and linked
    in.fund = FundBank;
    in.bankId = 2;
    ASSERT_TRUE(edit.Save(in).ok);
    EXPECT_EQ(b.movements(id), 1);
    EXPECT_EQ(ScalarInt(b.db, "SELECT RESERV2 FROM TB_BUDGET WHERE ID=?", {id}),
              ScalarInt(b.db, "SELECT ID FROM TB_DEPOSIT WHERE RESERV=?", {id}));
    EXPECT_EQ(b.balance(2), Baht(1200));
    b.expectClean();
}

TEST(Receipt, DescriptionFollowsFundNumberAndDate)
{
    EXPECT_EQ(ReceiptEntry::Description(FundCash, "12/2568", QDate(2025, 1, 5)), QStringLiteral("รับโอนเงินสด ตามเอกสารเลขที่ 12/2568 ลว.5 ม.ค.68"));
    // An empty number is not skipped: the text keeps both surrounding spaces, hence the double
    // space before the date.
    EXPECT_EQ(ReceiptEntry::Description(FundAgency, "", QDate(2024, 10, 1)), QStringLiteral("รับโอนเงินฝากต้นสังกัด ตามเอกสารเลขที่  ลว.1 ต.ค.67"));
    EXPECT_EQ(ReceiptEntry::StatusText(-1), "Tag: 1, ID: -1");
}

TEST(Interest, SavesMarkedReceiptAndMovesWithItsAccount)
{
    EntryBooks b;
    InterestEntry e(b.dat, {-1, 11, 3});
    InterestInput in;
    in.bankId = 1;
    in.billNo = "INT-1";
    in.date = QDate(2025, 3, 31);
    in.amountText = "123.45";
    in.script = InterestEntry::Description(b.account(in.bankId));
    EXPECT_EQ(in.script, QStringLiteral("รับดอกเบี้ยเงินฝากจากบัญชี 111-1 :: ธนาคาร เข้าบัญชี"));
    const SaveResult r = e.Save(in);
    ASSERT_TRUE(r.ok);
    // One number checks two columns: RESERV1 = 1 and RESERV3 = 1 give 1 * 10 + 1 = 11. The
    // ordinary receipt in the first test has RESERV3 = 0.
    EXPECT_EQ(ScalarInt(b.db, "SELECT RESERV1 * 10 + RESERV3 FROM TB_BUDGET WHERE ID=?", {r.id}), 11);
    EXPECT_EQ(b.activity(11, 3).bank, Baht(123.45));
    // The interest is booked under 11 and 3, and the total for 11 alone must include it.
    EXPECT_EQ(b.activity(11).bank, Baht(123.45));

    InterestEntry edit(b.dat, {r.id, 11, 3});
    InterestInput loaded = edit.Load();
    EXPECT_EQ(loaded.bankId, 1);
    EXPECT_EQ(loaded.amountText, "123.45");
    loaded.bankId = 2;
    ASSERT_TRUE(edit.Save(loaded).ok);
    EXPECT_TRUE(b.balance(1).isZero());
    EXPECT_EQ(b.balance(2), Baht(123.45));
    // the stored description is replaced by the generated one when shown again
    b.db.QueryExecSQL("UPDATE TB_DEPOSIT SET SCRIPT='typed' WHERE RESERV=?", {r.id});
    // The account is now 2, so the generated text must name that one and not the account the
    // interest was first saved with.
    EXPECT_EQ(edit.Load().script, InterestEntry::Description(b.account(2)));

    InterestInput none = loaded;
    none.bankId = 0;
    const SaveResult refused = InterestEntry(b.dat, {-1, 11, 3}).Save(none);
    EXPECT_TRUE(refused.refusal.offerList);
    EXPECT_EQ(refused.refusal.message, QStringLiteral("ยังไม่ได้กำหนดบัญชีธนาคาร ต้องการเพิ่มบัญชีธนาคารก่อนหรือไม่ ?"));
    b.expectClean();
}
