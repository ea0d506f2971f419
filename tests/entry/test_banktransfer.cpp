// Cash into the bank and bank withdrawals through their entry class.
#include "banktransferentry.h"
#include "entryfixture.h"
#include "receiptentry.h"

namespace {

// Builds an input for a new transfer. The description uses a made-up account text, so it works for
// ids without an account, such as 0 in the refusal test.
BankTransferInput transfer(int bank, const QString &amount, int direction, const QDate &date = QDate(2024, 12, 1))
{
    BankTransferInput in;
    in.bankId = bank;
    in.billNo = "B1";
    in.date = date;
    in.amountText = amount;
    in.direction = direction;
    in.script = BankTransferEntry::Description(direction, QStringLiteral("%1 :: ธนาคาร").arg(bank));
    return in;
}

}  // namespace

TEST(BankTransfer, DepositMovesCashIntoTheAccount)
{
    EntryBooks b;
    ReceiptInput cash;
    cash.date = QDate(2024, 10, 2);
    cash.amountText = "2000";
    ASSERT_TRUE(ReceiptEntry(b.dat, {-1, 1, 0}).Save(cash).ok);
    const SaveResult r = BankTransferEntry(b.dat, {-1, 1, 0}).Save(transfer(1, "500", DepositToBank));
    ASSERT_TRUE(r.ok);
    // Of the 2,000 received in cash, 500 moves to the bank. The activity's total does not change.
    EXPECT_EQ(b.activity(1), (Funds{Baht(1500), Baht(500), Amount()}));
    EXPECT_EQ(ScalarAmount(b.db, "SELECT RECEIVE FROM TB_DEPOSIT WHERE RESERV=?", {r.id}), Baht(500));
    EXPECT_EQ(b.balance(1), Baht(500));
    EXPECT_EQ(BankTransferEntry::Description(DepositToBank, b.account(1)), QStringLiteral("นำเงินฝากเข้าบัญชี 111-1 :: ธนาคาร"));

    // edit 500 -> 450
    BankTransferEntry edit(b.dat, {r.id, 1, 0});
    // Load fills in the stored values, so changing one field and saving leaves the rest of the
    // entry as it was.
    BankTransferInput in = edit.Load();
    EXPECT_EQ(in.bankId, 1);
    in.amountText = "450";
    ASSERT_TRUE(edit.Save(in).ok);
    EXPECT_EQ(ScalarAmount(b.db, "SELECT RECEIVE FROM TB_DEPOSIT WHERE RESERV=?", {r.id}), Baht(450));
    // The edit must rewrite the same side of the movement; an amount in PAY would lower the
    // account instead.
    EXPECT_TRUE(ScalarAmount(b.db, "SELECT PAY FROM TB_DEPOSIT WHERE RESERV=?", {r.id}).isZero());
    EXPECT_EQ(b.balance(1), Baht(450));
    b.expectClean();
}

TEST(BankTransfer, WithdrawalBeyondTheBalanceIsRefusedOnlyWhenNew)
{
    EntryBooks b;
    // No cash was received first, so this deposit takes the activity's cash to -700. It is
    // accepted all the same.
    ASSERT_TRUE(BankTransferEntry(b.dat, {-1, 1, 0}).Save(transfer(2, "700", DepositToBank)).ok);
    // A new withdrawal is held to the account's balance, and 800 is more than the 700 there.
    const SaveResult refused = BankTransferEntry(b.dat, {-1, 1, 0}).Save(transfer(2, "800", WithdrawFromBank));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.refusal.message, QStringLiteral("จำนวนเงินที่ถอนมากกว่ายอดคงเหลือในบัญชี"));
    EXPECT_EQ(refused.refusal.field, Field::Amount);
    const SaveResult w = BankTransferEntry(b.dat, {-1, 1, 0}).Save(transfer(2, "300", WithdrawFromBank));
    ASSERT_TRUE(w.ok);
    BankTransferEntry edit(b.dat, {w.id, 1, 0});
    BankTransferInput in = edit.Load();
    EXPECT_EQ(in.direction, WithdrawFromBank);
    in.amountText = "800";
    ASSERT_TRUE(edit.Save(in).ok);
    // The edit to 800 is accepted: the balance is 700 less 800, or -100. Cash goes from -700 to
    // 100.
    EXPECT_EQ(b.balance(2), -Baht(100));
    EXPECT_EQ(b.activity(1), (Funds{Baht(100), -Baht(100), Amount()}));
    b.expectClean();
}

TEST(BankTransfer, ChangingDirectionAccountOrDateKeepsAccountsWithTheirMovements)
{
    EntryBooks b;
    ASSERT_TRUE(BankTransferEntry(b.dat, {-1, 2, 0}).Save(transfer(1, "1000", DepositToBank, QDate(2024, 10, 5))).ok);
    const SaveResult r = BankTransferEntry(b.dat, {-1, 2, 0}).Save(transfer(1, "200", DepositToBank, QDate(2024, 10, 20)));
    BankTransferEntry edit(b.dat, {r.id, 2, 0});
    BankTransferInput in = edit.Load();
    in.direction = WithdrawFromBank;
    ASSERT_TRUE(edit.Save(in).ok);
    // Turning the 200 from a deposit into a withdrawal moves the account from 1,200 to 800, twice
    // the amount.
    EXPECT_EQ(b.balance(1), Baht(800));
    in.bankId = 3;
    ASSERT_TRUE(edit.Save(in).ok);
    // The movement leaves account 1, which returns to 1,000, and account 3 takes the 200
    // withdrawal from zero.
    EXPECT_EQ(b.balance(1), Baht(1000));
    EXPECT_EQ(b.balance(3), -Baht(200));
    // moved to before the other movement of its first account and back: running balances follow
    in.bankId = 1;
    in.date = QDate(2024, 10, 1);
    ASSERT_TRUE(edit.Save(in).ok);
    // Dated 1 October, it now comes before the 1,000 deposited on 5 October, so its running
    // balance is 0 less 200.
    EXPECT_EQ(ScalarAmount(b.db, "SELECT BALANCE FROM TB_DEPOSIT WHERE RESERV=?", {r.id}), -Baht(200));
    in.amountText = "200";
    in.date = QDate(2024, 10, 25);
    ASSERT_TRUE(edit.Save(in).ok);
    // On 25 October it follows that deposit again: 1,000 less 200 is 800.
    EXPECT_EQ(ScalarAmount(b.db, "SELECT BALANCE FROM TB_DEPOSIT WHERE RESERV=?", {r.id}), Baht(800));
    EXPECT_EQ(b.activity(2), (Funds{-Baht(800), Baht(800), Amount()}));
    b.expectClean();
}

TEST(BankTransfer, RefusesMissingAccountsAndAmounts)
{
    EntryBooks b;
    BankTransferEntry e(b.dat, {-1, 1, 0});
    // Text that is not a number gets the message for a missing amount.
    EXPECT_EQ(e.Save(transfer(1, "abc", DepositToBank)).refusal.message, QStringLiteral("ยังไม่ได้ระบุจำนวนเงิน"));
    const SaveResult noBank = e.Save(transfer(0, "10", DepositToBank));
    EXPECT_TRUE(noBank.refusal.offerList);
    EXPECT_EQ(noBank.refusal.field, Field::Bank);
    // Removing the account leaves an id that points at nothing, which must be refused like no
    // account at all.
    b.db.QueryExecSQL("DELETE FROM TB_BANK WHERE ID=3");
    EXPECT_EQ(e.Save(transfer(3, "10", DepositToBank)).refusal.field, Field::Bank);
    // The counts cover the three refused saves together: neither an entry nor a movement was
    // written.
    EXPECT_EQ(b.count("TB_BUDGET"), 0);
    EXPECT_EQ(b.count("TB_DEPOSIT"), 0);
}
