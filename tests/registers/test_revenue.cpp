// The state revenue register against the real engine: receipts in cash and into a bank,
// edits between them, deposits, withdrawals and remittances over several types,
// deletion, opening rows and the refusals.
#include "registerfixture.h"

#include "format.h"
#include "inputrules.h"

namespace {

// RegisterBooks supplies the year, its two revenue types and the check helpers. As a base class it
// is constructed before the members, so dat is ready when reg is built from it.
struct RevenueTest : RegisterBooks, ::testing::Test {
    RevenueRegister reg{dat};
    // Builds a transfer between cash and an account: deposit true moves cash into the bank, false
    // takes it back out. The fixed date, 5 December, lies after the 1 December of the plain
    // receipts, so their money is already held on that day.
    RevenueTransferInput transfer(bool deposit, int bankId, std::vector<RevenueLine> lines)
    {
        RevenueTransferInput in;
        in.deposit = deposit;
        in.billNo = "ฝ.1";
        in.date = QDate(2024, 12, 5);
        in.bankId = bankId;
        // The description is composed from the number and the date, so it is filled in after both.
        in.script = RevenueRegister::TransferScript(deposit, account(bankId), in.billNo, in.date);
        in.lines = std::move(lines);
        return in;
    }
    // Dated 10 December, after the receipts and the transfers, so that it can draw on both. An
    // account of 0 serves for lines paid from cash only; a line paid from the bank is refused
    // without an account.
    RemittanceInput remittance(int bankId, std::vector<RevenueLine> lines)
    {
        RemittanceInput in;
        in.billNo = "ส.1";
        in.date = QDate(2024, 12, 10);
        in.bankId = bankId;
        in.script = RevenueRegister::RemitScript(in.billNo, in.date);
        in.lines = std::move(lines);
        return in;
    }
    static RevenueReceiptInput dated(RevenueReceiptInput in, const QDate &day)
    {
        in.date = day;
        return in;
    }
    // Used as a difference before and after an operation, so entries already present do not
    // matter.
    int kind12() { return int(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=12")); }
    // Run after each successful step, not just at the end, so that a balance left wrong is caught
    // at the step that caused it.
    void expectAllInLine()
    {
        expectRevenueInLine();
        expectYearClean();
    }
};

TEST_F(RevenueTest, BankReceiptWritesRowEntryAndMovementAndAnEditToCashTakesTheMovementAway)
{
    const int id = receiveRevenue(typeA, "1000", 1);
    const RevenueDetail row = reg.Find(id);
    EXPECT_EQ(row.holding, 2);
    EXPECT_EQ(row.bankId, 1);
    EXPECT_GT(row.movement, 0);
    // The entry carries the same 2 as the row's holding, the value for money in the bank. The next
    // check follows the link back, from the movement to the entry that owns it.
    EXPECT_EQ(ScalarInt(db, "SELECT RESERV1 FROM TB_BUDGET WHERE ID=? AND FLAGS=12 AND RESERV2=1", {row.entry}), 2);
    EXPECT_EQ(ScalarInt(db, "SELECT RESERV FROM TB_DEPOSIT WHERE ID=?", {row.movement}), row.entry);
    EXPECT_EQ(balance(1), Amount::fromBaht(1000));
    EXPECT_EQ(activity(reward()).bank, Amount::fromBaht(1000));
    expectAllInLine();

    // to another account, then to cash, then to the other type
    ASSERT_TRUE(reg.Receive(id, revenue(typeA, "1200", 2)).ok);
    // Passing an existing id edits the receipt where -1 would add one. The first account must lose
    // its full 1000 and the second gain the new 1200, not just the difference of 200.
    EXPECT_EQ(balance(1), Amount());
    EXPECT_EQ(balance(2), Amount::fromBaht(1200));
    expectAllInLine();
    // Leaving out the account makes it a cash receipt, so the second account has to drop back to
    // zero.
    ASSERT_TRUE(reg.Receive(id, revenue(typeA, "1200")).ok);
    EXPECT_EQ(balance(2), Amount());
    EXPECT_EQ(movements(row.entry), 0);
    // The funds are listed as cash, bank and deposits with the agency: the 1200 is now all cash,
    // with nothing left behind in the other two.
    EXPECT_EQ(activity(reward()), (Funds{Amount::fromBaht(1200), {}, {}}));
    ASSERT_TRUE(reg.Receive(id, revenue(typeB, "1200")).ok);
    // Changing the type moves the whole amount: type A falls to zero and type B holds the 1200.
    EXPECT_EQ(reg.Balance(typeA), Amount());
    EXPECT_EQ(reg.Balance(typeB), Amount::fromBaht(1200));
    expectAllInLine();
}

TEST_F(RevenueTest, DepositsAndWithdrawalsKeepEachTypesAmountAndRemoveOnlyTheirOwn)
{
    receiveRevenue(typeA, "500");
    receiveRevenue(typeB, "800");
    // One transfer with two lines: 300 of type A's 500 and all 800 of type B. The account receives
    // the sum, 1100, while each type keeps its own split between cash and bank.
    ASSERT_TRUE(reg.Transfer(transfer(true, 1, {{typeA, "300"}, {typeB, "800"}})).ok);
    EXPECT_EQ(held(typeA).cash, Amount::fromBaht(200));
    EXPECT_EQ(held(typeA).bank, Amount::fromBaht(300));
    EXPECT_EQ(held(typeB).bank, Amount::fromBaht(800));
    EXPECT_EQ(balance(1), Amount::fromBaht(1100));
    expectAllInLine();

    // removing type B's deposit takes back its 800 only
    int rowB = 0;
    // Type B has its receipt in cash and the row of the deposit in the bank. Holding 2 picks the
    // deposit; deleting the receipt instead would be a different case.
    for (const RevenueDetail &r : reg.Load(typeB))
        if (r.holding == 2)
            rowB = r.id;
    ASSERT_TRUE(reg.Delete(rowB).ok);
    EXPECT_EQ(balance(1), Amount::fromBaht(300));
    EXPECT_EQ(held(typeB).cash, Amount::fromBaht(800));
    EXPECT_EQ(held(typeA).bank, Amount::fromBaht(300));
    expectAllInLine();

    // A withdrawal of 100 from type A's 300 in the bank: its cash goes from 200 to 300 and the
    // account from 300 to 200.
    ASSERT_TRUE(reg.Transfer(transfer(false, 1, {{typeA, "100"}})).ok);
    EXPECT_EQ(held(typeA).cash, Amount::fromBaht(300));
    EXPECT_EQ(balance(1), Amount::fromBaht(200));
    expectAllInLine();
}

TEST_F(RevenueTest, RemittanceWritesOneEntryPerFundAndARemovedRowLowersOnlyItsPart)
{
    receiveRevenue(typeA, "500");
    receiveRevenue(typeB, "700", 1);
    const int before = kind12();
    // The third value of a line tells where the money is taken from: true for cash, false for the
    // bank. With one line of each, two entries are expected.
    ASSERT_TRUE(reg.Remit(remittance(1, {{typeA, "500", true}, {typeB, "700", false}})).ok);
    EXPECT_EQ(kind12(), before + 2);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=12 AND RESERV2=4 AND MCODE=7 AND MATCH=RESERV4"), 2);
    // Only the part held in the bank leaves through the account: 700, not the 1200 remitted in
    // all.
    EXPECT_EQ(ScalarAmount(db, "SELECT SUM(PAY) FROM TB_DEPOSIT WHERE BKID=1"), Amount::fromBaht(700));
    EXPECT_EQ(balance(1), Amount());
    EXPECT_EQ(activity(reward()), Funds());
    expectAllInLine();

    // two types remitted from cash share one entry; removing one keeps the other
    receiveRevenue(typeA, "400");
    receiveRevenue(typeB, "600");
    ASSERT_TRUE(reg.Remit(remittance(0, {{typeA, "400", true}, {typeB, "600", true}})).ok);
    int rowA = 0, entry = 0;
    // Type A already has a row paying 500 from the first remittance, so the amount of 400
    // identifies the row of the second.
    for (const RevenueDetail &r : reg.Load(typeA))
        if (r.pay == Amount::fromBaht(400))
            rowA = r.id, entry = r.entry;
    // The shared entry holds 400 + 600 = 1000. After type A's row is deleted, both of its amounts
    // must read 600, and the 400 is back in type A's cash.
    EXPECT_EQ(ScalarAmount(db, "SELECT RESERV4 FROM TB_BUDGET WHERE ID=?", {entry}), Amount::fromBaht(1000));
    ASSERT_TRUE(reg.Delete(rowA).ok);
    EXPECT_EQ(ScalarAmount(db, "SELECT RESERV4 FROM TB_BUDGET WHERE ID=?", {entry}), Amount::fromBaht(600));
    EXPECT_EQ(ScalarAmount(db, "SELECT MATCH FROM TB_BUDGET WHERE ID=?", {entry}), Amount::fromBaht(600));
    EXPECT_EQ(held(typeA).cash, Amount::fromBaht(400));
    expectAllInLine();
}

TEST_F(RevenueTest, OpeningRowsAreCountedButNeitherEditedNorDeleted)
{
    // an opening entry with 300 in cash and 200 in account 1, and its two revenue rows
    TestEntry opening;
    opening.r1 = reward();
    opening.flags = 7;
    opening.cash = Amount::fromBaht(300);
    opening.bank = Amount::fromBaht(200);
    const int entry = InsertEntry(db, opening);
    // The bank part needs a movement owned by the opening entry and a matching posting, or the
    // balance of account 1 would not agree with its movements.
    InsertMovement(db, 1, "25671001", Amount::fromBaht(200), Amount(), entry);
    Ledger(dat).PostBankMovement(1, Amount::fromBaht(200));
    // RESERV1 ties the row to the opening entry, and RESERV2 is 1 for the cash row and 2 for the
    // bank row below, which also names account 1 in RESERV3. FLAGS 7 marks both as opening rows.
    const int cashRow = db.InsertReturningId(
        "INSERT INTO TB_RDETAIL (RID, RNAME, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE, SBALANCE, RESERV1, RESERV2, RESERV3, "
        "RESERV4, FLAGS) VALUES (?, 'ค่าขายของ', 'ยก', '25671001', 'ยกมา', 300, 0, 0, 0, ?, 1, 0, 0, 7) RETURNING ID",
        {typeA, entry});
    db.InsertReturningId(
        "INSERT INTO TB_RDETAIL (RID, RNAME, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE, SBALANCE, RESERV1, RESERV2, RESERV3, "
        "RESERV4, FLAGS) VALUES (?, 'ค่าขายของ', 'ยก', '25671001', 'ยกมา', 200, 0, 0, 0, ?, 2, 1, 0, 7) RETURNING ID",
        {typeA, entry});
    // The rows were inserted by plain SQL with balances of 0, so the type and its activity have to
    // be recalculated before anything is read from them or drawn on them.
    Ledger(dat).RecalcRevenue(typeA);
    Ledger(dat).RecalcActivity(reward(), 0, -1);
    EXPECT_EQ(held(typeA).cash, Amount::fromBaht(300));
    EXPECT_EQ(held(typeA).bank, Amount::fromBaht(200));

    EXPECT_EQ(reg.Delete(cashRow).refusal.message, RevenueText::OpeningRow);
    EXPECT_EQ(reg.Receive(cashRow, revenue(typeA, "1")).refusal.message, RevenueText::OpeningRow);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE ID=?", {entry}), 1);

    // the carried money can be deposited and remitted
    ASSERT_TRUE(reg.Transfer(transfer(true, 1, {{typeA, "300"}})).ok);
    // The deposit brought the bank part to 200 + 300 = 500, and this sends all of it on, so both
    // the type and the activity must end at zero.
    ASSERT_TRUE(reg.Remit(remittance(1, {{typeA, "500", false}})).ok);
    EXPECT_EQ(reg.Balance(typeA), Amount());
    EXPECT_EQ(activity(reward()), Funds());
    expectAllInLine();
}

// A draw is tested against what its type holds on its own date and on every later one;
// a receipt that later draws depend on cannot shrink, move later or go.
TEST_F(RevenueTest, MoneyIsDrawnOnlyFromWhatTheTypeHoldsAtTheDrawsDateAndAfter)
{
    receiveRevenue(typeA, "500");   // 1 December
    const SaveResult january = reg.Receive(-1, dated(revenue(typeA, "300"), QDate(2025, 1, 10)));
    ASSERT_TRUE(january.ok);
    // Counts taken before the refused draws; they must be unchanged after them, in all three
    // tables a draw could write to.
    const int budget = count("TB_BUDGET"), details = count("TB_RDETAIL"), deposits = count("TB_DEPOSIT");
    auto remitOn = [&](const QDate &day, const char *amount, bool cash = true) {
        RemittanceInput in = remittance(1, {{typeA, amount, cash}});
        in.date = day;
        return reg.Remit(in);
    };
    // Builds the expected refusal from the type's name, the day on which money is short, where it
    // is short, and by how much.
    auto shortOn = [](const QDate &day, const QString &where, const char *missing) {
        return RevenueText::ShortOn.arg("ค่าขายของ", ThaiDateText(true, day), where, missing);
    };
    // 800 in all by the year's end, but only 500 on 10 December
    const SaveResult early = remitOn(QDate(2024, 12, 10), "600");
    // The January receipt of 300 does not count yet on 10 December: 600 - 500 leaves 100 missing.
    EXPECT_EQ(early.refusal.message, shortOn(QDate(2024, 12, 10), RevenueText::InCash, "100.00"));
    // before the first receipt nothing is held, in cash or in the bank
    RevenueTransferInput before = transfer(true, 1, {{typeA, "100"}});
    before.date = QDate(2024, 11, 30);
    EXPECT_EQ(reg.Transfer(before).refusal.message, shortOn(QDate(2024, 11, 30), RevenueText::InCash, "100.00"));
    // The date is late enough here, but this type has nothing in the bank, so a withdrawal of 100
    // has to be refused as well.
    RevenueTransferInput back = transfer(false, 1, {{typeA, "100"}});
    EXPECT_FALSE(reg.Transfer(back).ok);
    EXPECT_EQ(count("TB_BUDGET"), budget);
    EXPECT_EQ(count("TB_RDETAIL"), details);
    EXPECT_EQ(count("TB_DEPOSIT"), deposits);

    // after the January receipt it is all there
    ASSERT_TRUE(remitOn(QDate(2025, 1, 15), "600").ok);
    // the January receipt now carries 100 of the remittance: it cannot fall below that,
    // be moved after the remittance or be deleted, and the refusal names the day
    EXPECT_EQ(reg.Receive(january.id, dated(revenue(typeA, "50"), QDate(2025, 1, 10))).refusal.message,
              shortOn(QDate(2025, 1, 15), RevenueText::InCash, "50.00"));
    // Moved to 1 February, the receipt no longer stands behind the draw of 15 January: 600 against
    // 500 is 100 short. Deleting it leaves the same gap. Lowered to 50 in place, as above, it
    // would leave 550 and be 50 short.
    EXPECT_EQ(reg.Receive(january.id, dated(revenue(typeA, "300"), QDate(2025, 2, 1))).refusal.message,
              shortOn(QDate(2025, 1, 15), RevenueText::InCash, "100.00"));
    EXPECT_EQ(reg.Delete(january.id).refusal.message, shortOn(QDate(2025, 1, 15), RevenueText::InCash, "100.00"));
    // nor can the money go to the bank in between
    EXPECT_EQ(reg.Receive(january.id, dated(revenue(typeA, "300", 1), QDate(2025, 1, 10))).refusal.message,
              shortOn(QDate(2025, 1, 15), RevenueText::InCash, "100.00"));
    // what is beyond the draw can go
    ASSERT_TRUE(reg.Receive(january.id, dated(revenue(typeA, "100"), QDate(2025, 1, 12))).ok);
    // With 100 on 12 January the type holds exactly the 600 that is remitted on the 15th. The
    // receipt could move later because it still comes before the draw.
    EXPECT_EQ(held(typeA).cash, Amount());
    expectAllInLine();
}

TEST_F(RevenueTest, BadInputIsRefusedAndWritesNothing)
{
    receiveRevenue(typeA, "200");
    receiveRevenue(typeB, "100", 1);
    // Taken before the table of cases is built, because the refused calls run while the array is
    // being initialised, not in the loop below.
    const int budget = count("TB_BUDGET"), details = count("TB_RDETAIL"), deposits = count("TB_DEPOSIT");

    struct Case { SaveResult result; QString message; Field field; };
    RevenueReceiptInput tooLong = revenue(typeA, "10");
    tooLong.billNo = QString(21, QChar('1'));
    // The calls run in the order listed, against type A with 200 in cash and type B with 100 in
    // the bank. Several go just past a limit: 100.01 of 100, 200.01 of 200, and 1 October 2025,
    // the first day after the open year.
    const Case cases[] = {
        {reg.Receive(-1, revenue(typeA, "0")), RevenueText::NoAmount, Field::Amount},
        {reg.Receive(-1, revenue(typeA, "x")), RevenueText::NoAmount, Field::Amount},
        {reg.Receive(-1, revenue(0, "10")), RevenueText::NoType, Field::Category},
        {reg.Receive(-1, revenue(999, "10")), RevenueText::TypeGone, Field::Category},
        {reg.Receive(-1, revenue(typeA, "10", 99)), RevenueText::BankGone, Field::Bank},
        {reg.Receive(-1, tooLong), QString(), Field::BillNo},
        {reg.Transfer(transfer(true, 1, {{typeA, "300"}})), RevenueText::NoCash, Field::Amount},
        {reg.Transfer(transfer(false, 1, {{typeB, "100.01"}})), RevenueText::NoDeposit, Field::Amount},
        {reg.Transfer(transfer(true, 0, {{typeA, "100"}})), RevenueText::NoBank, Field::Bank},
        {reg.Transfer(transfer(true, 1, {{typeA, ""}})), RevenueText::NoTotal, Field::Amount},
        {reg.Transfer(transfer(true, 1, {{typeA, "1o0"}})), RevenueText::BadNumber.arg("1o0"), Field::Amount},
        // money is whole satang, and every date lies in the open year
        {reg.Receive(-1, revenue(typeA, "10.005")), InputText::NotWholeSatang.arg(InputText::AmountName, "10.005"), Field::Amount},
        {reg.Transfer(transfer(true, 1, {{typeA, "100"}, {typeB, "0.001"}})),
         InputText::NotWholeSatang.arg(InputText::AmountName, "0.001"), Field::Amount},
        {reg.Remit(remittance(0, {{typeA, "1,000.125", true}})), InputText::NotWholeSatang.arg(InputText::AmountName, "1,000.125"),
         Field::Amount},
        {reg.Receive(-1, dated(revenue(typeA, "10"), QDate(2025, 10, 1))), OutsideYearMessage(QDate(2025, 10, 1), dat.FiscalYear),
         Field::Date},
        {reg.Remit(remittance(1, {{typeA, "200.01", true}})), RevenueText::RemitOver.arg("ค่าขายของ", "200.00"), Field::Amount},
        {reg.Remit(remittance(1, {{typeA, "50", false}})), RevenueText::RemitOver.arg("ค่าขายของ", ""), Field::Amount},
        {reg.Remit(remittance(0, {{typeB, "50", false}})), RevenueText::RemitNoBank, Field::Bank},
        {reg.Remit(remittance(1, {{typeA, "0", true}})), RevenueText::NoTotal, Field::Amount},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(c.result.ok);
        // An empty message means that only the refusal and the field it points to are checked, as
        // for the document number of 21 characters.
        if (!c.message.isEmpty())
            EXPECT_EQ(c.result.refusal.message, c.message);
        EXPECT_EQ(c.result.refusal.field, c.field) << c.result.refusal.message.toStdString();
    }
    // a receipt whose money was remitted cannot shrink below it, nor be removed
    ASSERT_TRUE(reg.Remit(remittance(0, {{typeA, "150", true}})).ok);
    // The receipt is the first of type A's rows, ahead of the remittance that draws on it.
    const int receipt = reg.Load(typeA).front().id;
    // Lowered to 100 against a remittance of 150, the type would be 50 short on 10 December, the
    // day of the remittance.
    EXPECT_EQ(reg.Receive(receipt, revenue(typeA, "100")).refusal.message,
              RevenueText::ShortOn.arg("ค่าขายของ", ThaiDateText(true, QDate(2024, 12, 10)), RevenueText::InCash, "50.00"));
    EXPECT_FALSE(reg.Delete(receipt).ok);
    // One more entry and one more row, both from the single remittance that succeeded. It was paid
    // from cash, so the movements are unchanged. The same figures show that the refused cases
    // wrote nothing.
    EXPECT_EQ(count("TB_BUDGET"), budget + 1);
    EXPECT_EQ(count("TB_RDETAIL"), details + 1);
    EXPECT_EQ(count("TB_DEPOSIT"), deposits);
    expectAllInLine();
}

}  // namespace
