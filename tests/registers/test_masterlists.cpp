// Master lists without a display: what each save writes, the opening-balance movement of
// a bank account, the delete rules of activities and the length check of names.
#include "maintenance.h"
#include "masterlists.h"
#include "tempyear.h"

#include <gtest/gtest.h>

namespace {

std::string U(const QString &s) { return s.toStdString(); }

// The table name is joined into the text because SQL placeholders stand for values, not for names.
qint64 Count(TDataUtil &db, const QString &table)
{
    return ScalarInt(db, QStringLiteral("SELECT COUNT(*) FROM ") + table);
}

// Adds one failure for each drift CheckBalances returns and lets the test go on, so a wrong
// posting shows its whole list at once.
void ExpectClean(TDatFrm &dat)
{
    for (const Drift &d : CheckBalances(dat))
        ADD_FAILURE() << d.describe().toStdString();
}

}  // namespace

TEST(ActivityList, SavesNamesAndParsedAmounts)
{
    TempYear y;
    ActivityList main(y.dat(), 1, -1);
    EXPECT_EQ(main.Table(), "TB_REGIS1");
    EXPECT_EQ(U(main.ListCaption()), "รายชื่อกิจกรรมหลัก");
    const qint64 before = Count(y.db(), "TB_REGIS1");
    // One save covers several parsing rules: the name loses its outer blanks, "1,234.50" is read
    // with its comma, and "abc" becomes zero instead of being refused.
    const int id = main.Save(-1, {" ค่ายวิชาการ ", "1,234.50", "abc", ""}).id;
    EXPECT_EQ(Count(y.db(), "TB_REGIS1"), before + 1);
    EXPECT_EQ(U(ScalarText(y.db(), "SELECT RNAME FROM TB_REGIS1 WHERE ID=?", {id})), "ค่ายวิชาการ");
    EXPECT_EQ(ScalarAmount(y.db(), "SELECT CASH FROM TB_REGIS1 WHERE ID=?", {id}), Baht(1234.5));
    EXPECT_EQ(ScalarAmount(y.db(), "SELECT BANK FROM TB_REGIS1 WHERE ID=?", {id}), Amount());
    // money is whole satang: a part of a satang is refused and the row keeps its amount
    const SaveResult part = main.Save(id, {"ค่ายวิชาการ 2568", "0.0001", "2", "3"});
    EXPECT_FALSE(part.ok);
    EXPECT_EQ(ScalarAmount(y.db(), "SELECT CASH FROM TB_REGIS1 WHERE ID=?", {id}), Baht(1234.5));
    EXPECT_EQ(main.Save(id, {"ค่ายวิชาการ 2568", "0.25", "2", "3"}).id, id);
    EXPECT_EQ(ScalarAmount(y.db(), "SELECT CASH FROM TB_REGIS1 WHERE ID=?", {id}), Baht(0.25));
    // Still one row more than at the start: a save with an existing ID updates that row, and the
    // refused one added nothing.
    EXPECT_EQ(Count(y.db(), "TB_REGIS1"), before + 1);

    // A main activity's ID followed by 0 opens the list of its sub-activities; the header already
    // carries the name saved a moment ago.
    ActivityList sub(y.dat(), id, 0);
    EXPECT_EQ(U(sub.HeaderText()), QStringLiteral("%1..ค่ายวิชาการ 2568").arg(id).toStdString());
    const int s = sub.Save(-1, {"ย่อย", "5", "", ""}).id;
    // The parent is not among the typed values; the save takes it from the list it was called on.
    EXPECT_EQ(ScalarInt(y.db(), "SELECT R1ID FROM TB_REGIS2 WHERE ID=?", {s}), id);
    ASSERT_EQ(sub.Load().size(), 1u);
    EXPECT_EQ(sub.Load()[0].cash, Baht(5));
}

TEST(ActivityList, NameLongerThanItsColumnIsRefusedAndNothingWritten)
{
    TempYear y;
    ActivityList main(y.dat(), 1, -1);
    const qint64 before = Count(y.db(), "TB_REGIS1");
    const QString longName(201, QChar(0x0E01));   // 201 Thai letters; the column holds 200
    const SaveResult e = main.Validate({longName, "", "", ""});
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.refusal.field, Field::Name);
    EXPECT_TRUE(e.refusal.message.contains("200")) << U(e.refusal.message);
    // -1 takes the insert path and 1 the update path; both must repeat the refusal that Validate
    // gave.
    for (int id : {-1, 1}) {
        const SaveResult saved = main.Save(id, {longName, "", "", ""});
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(saved.refusal.message, e.refusal.message);
        EXPECT_EQ(saved.refusal.field, Field::Name);
    }
    EXPECT_EQ(Count(y.db(), "TB_REGIS1"), before);
    // Guards against a name cut to 200 letters being stored in place of a refusal.
    EXPECT_NE(ScalarText(y.db(), "SELECT RNAME FROM TB_REGIS1 WHERE ID=1"), longName.left(200));
    // The limit itself is allowed. At three UTF-8 bytes per Thai letter this name is 600 bytes
    // long, so the limit counts letters and not bytes.
    EXPECT_TRUE(main.Validate({QString(200, QChar(0x0E01)), "", "", ""}).ok);
}

TEST(ActivityList, DeleteRulesFollowTheEntries)
{
    TempYear y;
    TDataUtil &db = y.db();
    // main 1 has an entry of its own; main 11 (seeded sub-activities) has one on its first sub
    TestEntry own;
    own.r1 = 1;
    InsertEntry(db, own);
    const int firstSub = int(ScalarInt(db, "SELECT MIN(ID) FROM TB_REGIS2 WHERE R1ID=11"));
    const int secondSub = int(ScalarInt(db, "SELECT MIN(ID) FROM TB_REGIS2 WHERE R1ID=11 AND ID>?", {firstSub}));
    TestEntry onSub;
    onSub.r1 = 11;
    // The entry names both levels, so this one row blocks the deletion of main activity 11 and of
    // this sub-activity, while its sibling stays free to go.
    onSub.r2 = firstSub;
    InsertEntry(db, onSub);

    ActivityList mains(y.dat(), 1, -1);
    EXPECT_EQ(mains.Delete(1).refusal.message, ActivityList::HasEntriesMessage());
    EXPECT_EQ(mains.Delete(11).refusal.message, ActivityList::HasEntriesMessage());   // its sub-activity has entries
    ActivityList subs(y.dat(), 11, 0);
    EXPECT_EQ(subs.Delete(firstSub).refusal.message, ActivityList::HasEntriesMessage());
    EXPECT_TRUE(subs.Delete(secondSub).ok);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_REGIS2 WHERE ID=?", {secondSub}), 0);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_REGIS1 WHERE ID IN (1, 11)"), 2);

    // a main activity without entries goes, and its sub-activities with it
    const int m = mains.Save(-1, {"ชั่วคราว", "", "", ""}).id;
    ASSERT_TRUE(ActivityList(y.dat(), m, 0).Save(-1, {"ย่อยชั่วคราว", "", "", ""}).ok);
    EXPECT_TRUE(mains.Delete(m).ok);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_REGIS1 WHERE ID=?", {m}), 0);
    // Sub-activities left behind would point through R1ID at a main activity that no longer
    // exists.
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_REGIS2 WHERE R1ID=?", {m}), 0);
}

TEST(ActivityList, BankInputHiddenOnTheGuaranteeActivity)
{
    TempYear y;
    ActivityList mains(y.dat(), 1, -1);
    EXPECT_FALSE(mains.BankInputVisible(y.dat().Settings.Insure));
    EXPECT_TRUE(mains.BankInputVisible(1));
}

namespace {

// A receipt into the bank on activity 1, posted as the receipt entry posts it; returns
// the entry's ID.
int DepositIntoBank(TDatFrm &dat, int bankId, Amount amount, const QString &date = QString())
{
    TDataUtil &db = dat.Util();
    Ledger ledger(dat);
    TestEntry e;
    // Without a date the entry keeps the default of TestEntry, and the movement below follows it.
    if (!date.isEmpty())
        e.date = date;
    e.receive = e.r4 = amount;
    e.reserv1 = 1;
    // The entry comes first because the movement, the link and the recalculation need its ID. The
    // bank balance is posted and the activity recalculated once the rows are there to be counted.
    const int entry = InsertEntry(db, e);
    InsertMovement(db, bankId, e.date, amount, Amount(), entry);
    ledger.LinkLastDeposit(entry);
    ledger.PostBankMovement(bankId, amount);
    ledger.RecalcActivity(1, 0, entry);
    return entry;
}

}  // namespace

TEST(BankList, OpeningMovementFollowsTheTypedAmount)
{
    // Fiscal year 2557 of the Buddhist calendar begins on 1 October 2556, so the opening key
    // carries the year before: 2557 - 1, then 1001.
    TempYear y(2557);
    TDataUtil &db = y.db();
    BankList banks(y.dat());
    EXPECT_EQ(banks.OpeningDateKey(), "25561001");
    const int id = banks.Save(-1, {"123-4-56789-0", "ออมทรัพย์", "500"}).id;
    // RESERV=-1 marks the opening movement, where a posted deposit has the ID of its entry. This
    // is a lambda because the count is taken again after later saves.
    auto openingRows = [&] { return ScalarInt(db, "SELECT COUNT(*) FROM TB_DEPOSIT WHERE BKID=? AND RESERV=-1", {id}); };
    EXPECT_EQ(openingRows(), 1);
    EXPECT_EQ(U(ScalarText(db, "SELECT SCRIPT FROM TB_DEPOSIT WHERE BKID=?", {id})), "ยอดยกมา");
    EXPECT_EQ(ScalarText(db, "SELECT BILLDATE FROM TB_DEPOSIT WHERE BKID=?", {id}), "25561001");
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE BKID=?", {id}), Baht(500));
    EXPECT_EQ(ScalarInt(db, "SELECT FLAGS FROM TB_BANK WHERE ID=?", {id}), 0);

    ASSERT_TRUE(banks.Save(id, {"123-4-56789-0", "ออมทรัพย์", "750"}).ok);   // updated, not a second row
    EXPECT_EQ(openingRows(), 1);
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE BKID=?", {id}), Baht(750));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {id}), Baht(750));

    // Typing zero removes the opening movement instead of keeping one of 0.00, so the account ends
    // up like one made without a balance.
    ASSERT_TRUE(banks.Save(id, {"123-4-56789-0", "ออมทรัพย์", "0"}).ok);
    EXPECT_EQ(openingRows(), 0);
    const int empty = banks.Save(-1, {"999", "กระแสรายวัน", ""}).id;
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_DEPOSIT WHERE BKID=?", {empty}), 0);

    ASSERT_EQ(banks.Load().size(), 2u);
    EXPECT_EQ(banks.Load()[0].account, "123-4-56789-0");   // by account number
}

TEST(BankList, EditingAnAccountWithMovementsKeepsTheBooksConsistent)
{
    // Opening 500, a deposit of 100 posted: the account shows 600. Saving the account
    // again (a new name, the shown 600) must not turn 600 into the opening amount.
    TempYear y;
    TDataUtil &db = y.db();
    BankList banks(y.dat());
    const int id = banks.Save(-1, {"001", "ออมทรัพย์", "500"}).id;
    DepositIntoBank(y.dat(), id, Baht(100));
    ASSERT_EQ(banks.Load()[0].balance, Baht(600));

    // The opening amount comes out as the typed balance less the posted movements: 600 - 100 gives
    // the 500 already stored, so a mere change of name leaves it alone.
    ASSERT_TRUE(banks.Save(id, {"001", "ออมทรัพย์ (ใหม่)", "600"}).ok);
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE BKID=? AND RESERV=-1", {id}), Baht(500));
    ExpectClean(y.dat());

    ASSERT_TRUE(banks.Save(id, {"001", "ออมทรัพย์ (ใหม่)", "650"}).ok);   // a correction of the balance moves the opening amount
    // With 650 typed the same sum gives 650 - 100 = 550, while TB_BANK takes the typed 650.
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE BKID=? AND RESERV=-1", {id}), Baht(550));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {id}), Baht(650));
    ExpectClean(y.dat());
}

TEST(BankList, OpeningTypedAfterAMovementOfTheSameDateStaysTheOpeningAmount)
{
    // An account made without a balance, a deposit of 100 posted on 1 October, then the
    // officer types the balance the account really holds (600): the opening row comes
    // after the deposit by ID, yet it carries the opening amount, which every later
    // posting and a full recalculation keep.
    TempYear y;
    TDataUtil &db = y.db();
    BankList banks(y.dat());
    const int id = banks.Save(-1, {"002", "กระแสรายวัน", ""}).id;
    // Posted on the opening date itself, so the date alone cannot decide which of the two rows
    // comes first.
    const int entry = DepositIntoBank(y.dat(), id, Baht(100), banks.OpeningDateKey());
    Ledger ledger(y.dat());

    ASSERT_TRUE(banks.Save(id, {"002", "กระแสรายวัน", "600"}).ok);
    const auto openingBalance = [&] {
        return ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE BKID=? AND RESERV=-1", {id});
    };
    EXPECT_EQ(openingBalance(), Baht(500));
    ExpectClean(y.dat());
    // A walk purely by ID would reach the deposit first and leave 100 on it and 600 on the opening
    // row. The balances wanted are 500 on the opening row and 600 after the deposit.
    ledger.RefreshBankMovements(id);   // the posting primitive's walk
    EXPECT_EQ(openingBalance(), Baht(500));
    const int movement = ScalarInt(db, "SELECT ID FROM TB_DEPOSIT WHERE RESERV=?", {entry});
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE ID=?", {movement}), Baht(600));   // after the opening
    ExpectClean(y.dat());
    // A second route to the same balances: the bank must stay at 600 and the opening row at 500.
    RecalculateBalances(y.dat(), 1, 0, 0);
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {id}), Baht(600));
    EXPECT_EQ(openingBalance(), Baht(500));
}

TEST(BankList, LongAccountNumberOrNameRefused)
{
    TempYear y;
    BankList banks(y.dat());
    // The name "x" is fine, so the number of 31 digits is what gets refused; the next line turns
    // this round with a good number and a long name.
    EXPECT_EQ(banks.Validate({QString(31, '1'), "x", ""}).refusal.field, Field::Account);
    EXPECT_EQ(banks.Validate({"1", QString(151, QChar(0x0E02)), ""}).refusal.field, Field::Name);
    // The 100 matters: an accepted save would write a bank row and an opening movement, so both
    // tables are checked for leftovers.
    const SaveResult saved = banks.Save(-1, {"1", QString(151, QChar(0x0E02)), "100"});
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.refusal.field, Field::Name);
    EXPECT_EQ(Count(y.db(), "TB_BANK"), 0);
    EXPECT_EQ(Count(y.db(), "TB_DEPOSIT"), 0);
}

TEST(CategoryList, TwoTablesByKind)
{
    TempYear y;
    struct Case { int kind; const char *table; const char *caption; const char *label; int max; };
    // Kind 1 goes to TB_MATH; kinds 0 and 2 share TB_RREWD, with the same captions and the shorter
    // limit of 100 letters.
    const Case cases[] = {
        {1, "TB_MATH", "ประเภทหมวดรายจ่าย", "ชื่อหมวดรายจ่าย", 150},
        {0, "TB_RREWD", "ประเภทรายได้แผ่นดิน", "ชื่อรายได้แผ่นดิน", 100},
        {2, "TB_RREWD", "ประเภทรายได้แผ่นดิน", "ชื่อรายได้แผ่นดิน", 100},
    };
    for (const Case &c : cases) {
        CategoryList list(y.dat(), c.kind);
        EXPECT_EQ(list.Table(), c.table);
        EXPECT_EQ(U(list.Caption()), c.caption);
        EXPECT_EQ(U(list.NameLabel()), c.label);
        const qint64 before = Count(y.db(), c.table);
        const int id = list.Save(-1, {"รายการทดสอบ", "1,000.25"}).id;
        EXPECT_EQ(Count(y.db(), c.table), before + 1);
        // "x" is not a number and is saved as zero, so the earlier 1,000.25 is replaced rather
        // than kept.
        ASSERT_TRUE(list.Save(id, {"รายการแก้ไข", "x"}).ok);
        const auto rows = list.Load();
        ASSERT_EQ(rows.back().id, id);
        EXPECT_EQ(U(rows.back().name), "รายการแก้ไข");
        EXPECT_EQ(rows.back().balance, Amount());
        // One letter over the limit fails and the limit itself passes: 151 and 150 for TB_MATH,
        // 101 and 100 for TB_RREWD.
        EXPECT_FALSE(list.Validate({QString(c.max + 1, QChar(0x0E03)), ""}).ok);
        EXPECT_TRUE(list.Validate({QString(c.max, QChar(0x0E03)), ""}).ok);
        // Brings the table back to its earlier row count, so kind 2 does not start with a row left
        // over from kind 0.
        list.Delete(id);
        EXPECT_EQ(Count(y.db(), c.table), before);
    }
}
