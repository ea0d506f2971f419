// The monthly reconciliation list against the real engine: what is seeded from which
// movements, what survives later loads, marks, bank-only items, deletes and resets, the
// balances and their refusals, and the statement's groups.
#include "config.h"
#include "reconciliation.h"
#include "tempyear.h"

#include <gtest/gtest.h>

namespace {

// January 2568 (Buddhist Era) of fiscal year 2568.
constexpr int kMonth = 1;
// Keys use the Buddhist year, while the QDate values in the tests are Christian: 2568 is 2025.
// December 2567 lies in the same fiscal year, so one TempYear can serve both months.
constexpr int kYear = 2568;

class ReconciliationTest : public ::testing::Test {
protected:
    // Empties the three tables before adding the accounts, so that counts over a whole table see
    // only the test's own rows. The first account starts with 10,000 and the second with nothing,
    // and the default key points at the first.
    void SetUp() override
    {
        TDataUtil &db = year.db();
        for (const char *table : {"TB_CHEQUE", "TB_DEPOSIT", "TB_BANK"})
            db.QueryExecSQL(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        bank = InsertBank(db, QStringLiteral("111-1-11111-1"), Amount::fromBaht(10000));
        other = InsertBank(db, QStringLiteral("222-2-22222-2"), Amount());
        key = {bank, kMonth, kYear};
    }

    // A movement as the entry dialogs write it; cheque null leaves CHECKNO NULL.
    int movement(int bk, const QString &date, const char *receive, const char *pay, const char *cheque, int reserv = 5,
                 const char *balance = "0")
    {
        // The amounts are spliced into the statement as literals, so 0.5 or -20 arrives as
        // written, and the other values are bound. A blank cheque number and a NULL one are
        // different cases here: a movement with a blank is listed, one with NULL is not.
        year.db().QueryExecSQL(QStringLiteral("INSERT INTO TB_DEPOSIT (BKID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, "
                                              "BALANCE, RESERV, CHECKNO, USECHECK, PAYCHECK) VALUES (?, 1, 0, 'B1', ?, 'mv', "
                                              "%1, %2, %3, ?, ?, 0, 0)")
                                   .arg(QLatin1String(receive), QLatin1String(pay), QLatin1String(balance)),
                               {bk, date, reserv, cheque ? QVariant(QString::fromUtf8(cheque)) : QVariant(QMetaType(QMetaType::QString))});
        return int(year.db().LastID(QStringLiteral("TB_DEPOSIT")));
    }

    ReconcileView load()
    {
        // Loading is not a pure read: it also seeds the list with movements that are still
        // missing. A refusal is recorded with EXPECT because an ASSERT cannot be used in a
        // function that returns a value, so the test goes on with the view it has.
        ReconcileView v;
        const SaveResult r = rec.Load(key, &v);
        EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
        return v;
    }

    // Counts over every account and month, which works as a check only because SetUp emptied the
    // table.
    qint64 rows() { return ScalarInt(year.db(), QStringLiteral("SELECT COUNT(*) FROM TB_CHEQUE")); }

    // Returns a pointer into the given list, or null when no item came from that movement. The
    // pointer dies when the list is replaced, so tests look the item up again after each load.
    const ChequeItem *byMovement(const std::vector<ChequeItem> &items, int dpid)
    {
        for (const ChequeItem &c : items)
            if (c.dpid == dpid)
                return &c;
        return nullptr;
    }

    // The year has to come before the reconciliation object, which is built from it. Members are
    // initialised in the order they are declared.
    TempYear year;
    Reconciliation rec{year.dat()};
    int bank = 0, other = 0;
    ReconcileKey key;
};

TEST_F(ReconciliationTest, SeedsTheMonthsMovementsToldApartBySign)
{
    struct Case {
        const char *what;
        QString date;
        const char *receive, *pay, *cheque;
        int reserv;
        bool listed;
        bool receipt;
        const char *price;
    };
    // An item's direction is the sign of received minus paid, and its price is the size of that
    // difference. 100 - 30 gives a receipt of 70, 0 - (-20) a receipt of 20, 0 - 10 a payment of
    // 10, and 5 - 5 moves nothing and is not listed.
    const Case cases[] = {
        {"receipt under one baht", "25680105", "0.5", "0", " ", 5, true, true, "0.5"},
        {"cheque payment", "25680110", "0", "1500", "1234567", 6, true, false, "1500"},
        {"received and paid: the net", "25680111", "100", "30", " ", 7, true, true, "70"},
        {"negative payment moves money in", "25680112", "0", "-20", "77", 8, true, true, "20"},
        {"first day", "25680101", "10", "0", " ", 9, true, true, "10"},
        {"last day", "25680131", "0", "10", "88", 10, true, false, "10"},
        {"opening row", "25680115", "0", "0", " ", -1, false, false, ""},
        {"no cheque column", "25680116", "5", "0", nullptr, 11, false, false, ""},
        {"moves nothing", "25680117", "5", "5", " ", 12, false, false, ""},
        {"month before", "25671231", "5", "0", " ", 13, false, false, ""},
        {"month after", "25680201", "5", "0", " ", 14, false, false, ""},
    };
    // The IDs run parallel to the cases, so the index used in the checks below finds the movement
    // that belongs to each case.
    std::vector<int> ids;
    for (const Case &c : cases)
        ids.push_back(movement(bank, c.date, c.receive, c.pay, c.cheque, c.reserv));
    // A movement of the other account in the same month. It must not be seeded, and the last check
    // of the test makes sure that no list row carries another account.
    movement(other, QStringLiteral("25680110"), "0", "99", "555");

    const ReconcileView v = load();
    EXPECT_EQ(v.seeded, 6);
    EXPECT_EQ(v.items.size(), 6u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const ChequeItem *item = byMovement(v.items, ids[i]);
        // One check covers both kinds of case: a listed movement must have an item and the others
        // must have none. The latter then skip the field checks, which would follow a null
        // pointer.
        ASSERT_EQ(item != nullptr, cases[i].listed);
        if (!item)
            continue;
        EXPECT_EQ(item->receipt, cases[i].receipt);
        EXPECT_EQ(item->price, TextToAmount(QLatin1String(cases[i].price)));
        EXPECT_EQ(item->xflags, int(Recorded::UnitOnly));
        EXPECT_EQ(item->billDate, cases[i].date);
    }
    EXPECT_EQ(ScalarInt(year.db(), QStringLiteral("SELECT COUNT(*) FROM TB_CHEQUE WHERE BKID<>?"), {bank}), 0);
}

TEST_F(ReconciliationTest, LaterLoadsKeepTheListAndAddOnlyNewMovements)
{
    // This movement is entered before the first load, so it is seeded as recorded by the unit
    // only. The test then marks it and watches whether the mark survives.
    const int first = movement(bank, QStringLiteral("25680110"), "0", "1500", "100");
    ReconcileView v = load();
    ASSERT_EQ(v.items.size(), 1u);

    // the user marks it presented; a load must not undo that nor add it twice
    ChequeInput in{QStringLiteral("B1"), QDate(2025, 1, 10), QStringLiteral("100"), QStringLiteral("1500"), false,
                   int(Recorded::Both), QStringLiteral("mv")};
    ASSERT_TRUE(rec.Save(key, v.items[0].id, in).ok);
    v = load();
    EXPECT_EQ(v.seeded, 0);
    ASSERT_EQ(v.items.size(), 1u);
    EXPECT_EQ(v.items[0].xflags, int(Recorded::Both));
    EXPECT_EQ(v.items[0].dpid, first);
    // Marking an item as recorded by both also reaches back to its movement. PAYCHECK was inserted
    // as 0 and becomes 1.
    EXPECT_EQ(ScalarInt(year.db(), QStringLiteral("SELECT PAYCHECK FROM TB_DEPOSIT WHERE ID=?"), {first}), 1);

    // a movement entered after the month was opened joins at the next load
    const int later = movement(bank, QStringLiteral("25680120"), "0", "300", "101");
    // Only the new movement is counted as seeded. The first one already has its item and must be
    // neither replaced nor doubled.
    v = load();
    EXPECT_EQ(v.seeded, 1);
    ASSERT_EQ(v.items.size(), 2u);
    EXPECT_NE(byMovement(v.items, later), nullptr);
    // both-recorded first, then unit-only
    EXPECT_EQ(v.items[0].dpid, first);
}

TEST_F(ReconciliationTest, DeletedItemsStayOffUntilTheListIsReset)
{
    const int seededMove = movement(bank, QStringLiteral("25680110"), "0", "1500", "100");
    ReconcileView v = load();
    const int seededItem = v.items.at(0).id;
    // An ID of -1 asks for a new item, and the result carries the ID it was given. This one is
    // recorded only by the bank and has no movement behind it.
    const SaveResult charge = rec.Save(key, -1, {QString(), QDate(2025, 1, 31), QString(), QStringLiteral("35.50"), false,
                                                 int(Recorded::BankOnly), QStringLiteral("ค่าธรรมเนียม")});
    ASSERT_TRUE(charge.ok);

    ASSERT_TRUE(rec.Delete(seededItem).ok);
    ASSERT_TRUE(rec.Delete(charge.id).ok);
    // The movement is still in the register, so this load has every reason to seed it again. It
    // has to remember the deletion instead.
    v = load();
    EXPECT_TRUE(v.items.empty()) << "a deleted movement came back";
    EXPECT_EQ(ScalarInt(year.db(), QStringLiteral("SELECT COUNT(*) FROM TB_CHEQUE WHERE ID=?"), {charge.id}), 0);
    // Deleting the same item a second time is reported as a failure and does not pass silently.
    EXPECT_FALSE(rec.Delete(charge.id).ok);

    // A reset drops the memory of deletions and seeds the month anew. The movement comes back, but
    // the bank charge does not, since no movement could produce it, and so one row remains.
    ASSERT_TRUE(rec.Reset(key, &v).ok);
    ASSERT_EQ(v.items.size(), 1u);
    EXPECT_EQ(v.items[0].dpid, seededMove);
    EXPECT_EQ(rows(), 1);
}

// What only the unit had recorded by the end of a month is still outstanding in the next:
// the next month's list starts with it, once, and its statement explains the difference
// between the bank's balance and the register's.
TEST_F(ReconciliationTest, OutstandingItemsCarryIntoTheNextMonthOnce)
{
    // RESERV -1 marks the opening row. It moves nothing and is never listed, but its balance of
    // 10,000 is the starting point for the balance at a month's end.
    movement(bank, QStringLiteral("25671001"), "0", "0", nullptr, -1, "10000");   // the opening row
    const int cheque = movement(bank, QStringLiteral("25671215"), "0", "700", "C-1");   // never presented
    const int credited = movement(bank, QStringLiteral("25671220"), "400", "0", " ");
    const int january = movement(bank, QStringLiteral("25680110"), "250", "0", " ");
    const ReconcileKey december{bank, 12, 2567};
    ReconcileView v;
    ASSERT_TRUE(rec.Load(december, &v).ok);
    ASSERT_EQ(v.items.size(), 2u);
    const ChequeItem *deposit = byMovement(v.items, credited);
    ASSERT_NE(deposit, nullptr);
    // The deposit is marked as recorded by both in December, so it is settled and must not show up
    // in January. The cheque stays recorded by the unit only, and that is what makes it carry
    // over.
    ASSERT_TRUE(rec.Save(december, deposit->id, {QStringLiteral("B1"), QDate(2024, 12, 20), QStringLiteral(" "),
                                                 QStringLiteral("400"), true, int(Recorded::Both), QStringLiteral("mv")})
                    .ok);

    v = load();   // January: the cheque of December, then January's own movement
    // The carried cheque counts as seeded just like January's own movement, which makes two.
    EXPECT_EQ(v.seeded, 2);
    ASSERT_EQ(v.items.size(), 2u);
    const ChequeItem *carried = byMovement(v.items, cheque);
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->xflags, int(Recorded::UnitOnly));
    EXPECT_FALSE(carried->receipt);
    EXPECT_EQ(carried->price, Amount::fromBaht(700));
    EXPECT_EQ(carried->chequeNo, QStringLiteral("C-1"));
    // A carried item keeps its December date. The date therefore does not have to lie in the month
    // whose list the item is on.
    EXPECT_EQ(carried->billDate, QStringLiteral("25671215"));
    const ChequeItem *own = byMovement(v.items, january);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(rec.Save(key, own->id, {QStringLiteral("B1"), QDate(2025, 1, 10), QStringLiteral(" "), QStringLiteral("250"),
                                        true, int(Recorded::Both), QStringLiteral("mv")})
                    .ok);

    // the bank has 10,000 + 400 + 250; the register 700 less, which the cheque explains
    const Amount registerBalance = rec.BalanceAtMonthEnd(key);
    // 10,000 - 700 + 400 + 250 = 9,950. The register counts the cheque from the day it was
    // written, whether or not the bank has paid it.
    EXPECT_EQ(registerBalance, Amount::fromBaht(9950));
    v = load();
    EXPECT_EQ(v.seeded, 0);
    ASSERT_EQ(v.items.size(), 2u);
    // The first group holds payments known only to the unit, here the 700 cheque. Taking it from
    // the bank's 10,650 gives 9,950, the register's balance.
    const ReconcileStatement s = Reconciliation::Compose(v.items, Amount::fromBaht(10650), registerBalance);
    EXPECT_EQ(s.groups[0].sum, Amount::fromBaht(700));
    EXPECT_EQ(s.adjusted, registerBalance);

    // taken off January's list, it stays off
    carried = byMovement(v.items, cheque);
    ASSERT_TRUE(rec.Delete(carried->id).ok);
    v = load();
    // The cheque is still outstanding in December, so a load could carry it over again. The
    // deletion on January's own list must win.
    EXPECT_EQ(v.items.size(), 1u);
    EXPECT_EQ(byMovement(v.items, cheque), nullptr);
}

TEST_F(ReconciliationTest, ItemsAreSavedOrRefusedWithNothingWritten)
{
    // The mark 7 is not a valid one and is stored as recorded by both, not refused. The thousands
    // comma in the amount is accepted as well.
    const ChequeInput good{QStringLiteral("ธ.1"), QDate(2025, 1, 31), QStringLiteral("T-9"), QStringLiteral("1,250.75"), true,
                           7 /* none of the three marks */, QStringLiteral("ดอกเบี้ย")};
    const SaveResult saved = rec.Save(key, -1, good);
    ASSERT_TRUE(saved.ok);
    const std::vector<ChequeItem> items = rec.Items(key);
    ASSERT_EQ(items.size(), 1u);
    // An amount holds 10,000 units to the baht, so 1,250.75 becomes 12,507,500.
    EXPECT_EQ(items[0].price, Amount::fromUnits(12507500));
    EXPECT_EQ(items[0].xflags, int(Recorded::Both));
    EXPECT_TRUE(items[0].receipt);
    // An item typed by hand has no movement, and its movement ID is 0.
    EXPECT_EQ(items[0].dpid, 0);
    EXPECT_EQ(items[0].billDate, QStringLiteral("25680131"));

    struct Case {
        const char *what;
        ReconcileKey key;
        QString amount;
        QString message;
        Field field;
    };
    // Adding an account and deleting it yields an ID that was real once but no longer exists, as
    // when someone removes the account while the dialog is open.
    const int gone = InsertBank(year.db(), QStringLiteral("333"));
    year.db().QueryExecSQL(QStringLiteral("DELETE FROM TB_BANK WHERE ID=?"), {gone});
    const Case cases[] = {
        {"empty amount", key, QString(), ReconcileText::NoItemAmount(), Field::Amount},
        {"zero", key, QStringLiteral("0.00"), ReconcileText::NoItemAmount(), Field::Amount},
        {"not a number", key, QStringLiteral("12x"), ReconcileText::BadItemAmount(QStringLiteral("12x")), Field::Amount},
        {"negative", key, QStringLiteral("-5"), ReconcileText::NegativeItemAmount(), Field::Amount},
        {"no account", {0, kMonth, kYear}, QStringLiteral("5"), ReconcileText::NoAccount(), Field::Bank},
        {"account deleted meanwhile", {gone, kMonth, kYear}, QStringLiteral("5"), ReconcileText::AccountGone(), Field::Bank},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes one thing in an otherwise valid input, the amount or the key, so the
        // refusal can only come from that. The item saved above must keep its price every time.
        ChequeInput in = good;
        in.amountText = c.amount;
        const SaveResult r = rec.Save(c.key, saved.id, in);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.refusal.message, c.message);
        EXPECT_EQ(r.refusal.field, c.field);
        EXPECT_EQ(rec.Items(key)[0].price, Amount::fromUnits(12507500));
        EXPECT_EQ(rows(), 1);
    }
    // an item deleted meanwhile is not written again by its edit
    ASSERT_TRUE(rec.Delete(saved.id).ok);
    // The item's ID is no longer there, so the edit is refused. Falling back to an insert would
    // bring a deleted item back.
    EXPECT_EQ(rec.Save(key, saved.id, good).refusal.message, ReconcileText::ItemGone());
    EXPECT_EQ(rows(), 0);
    ReconcileView v;
    EXPECT_EQ(rec.Load({gone, kMonth, kYear}, &v).refusal.message, ReconcileText::AccountGone());
}

TEST_F(ReconciliationTest, RegisterBalanceDefaultsToTheBalanceAtTheMonthsEnd)
{
    movement(bank, QStringLiteral("25671001"), "0", "0", " ", -1, "1000");   // opening amount
    movement(bank, QStringLiteral("25671215"), "200", "0", " ");
    movement(bank, QStringLiteral("25680131"), "0", "50.25", "9");
    movement(bank, QStringLiteral("25680201"), "0", "400", "10");   // after the month
    // 1,000 + 200 - 50.25 = 1,149.75. The payment on the last day of January counts and the one on
    // 1 February does not. The 10,000 given to the account in SetUp plays no part, so the figure
    // follows the movements.
    EXPECT_EQ(rec.BalanceAtMonthEnd(key), TextToAmount(QStringLiteral("1149.75")));
    EXPECT_EQ(rec.BalanceAtMonthEnd({bank, 12, 2567}), Amount::fromBaht(1200));
    EXPECT_EQ(rec.BalanceAtMonthEnd({other, kMonth, kYear}), Amount());

    ReconcileView v = load();
    // Until something is stored, the register field is filled with the computed balance, and the
    // statement field stays empty because only the bank can supply that figure.
    EXPECT_EQ(v.registerText, QStringLiteral("1149.75"));
    EXPECT_EQ(v.statementText, QString());
    EXPECT_EQ(v.bankName, QStringLiteral("ธนาคาร"));

    // stored by printing, read back for the same month only; a stored 0 stays 0
    ASSERT_TRUE(rec.StoreBalances(key, QStringLiteral("กรุงไทย สาขาเมือง"), QStringLiteral("0"), QStringLiteral("1,300.5")).ok);
    v = load();
    // A stored 0 must not be taken for a missing value, or the computed 1,149.75 would replace
    // what was entered.
    EXPECT_EQ(v.registerText, QStringLiteral("0"));
    EXPECT_EQ(v.statementText, QStringLiteral("1300.5"));
    EXPECT_EQ(v.bankName, QStringLiteral("กรุงไทย สาขาเมือง"));
    // Balances are kept in a section for each account, under a name built from the two-digit
    // month, the year and a number, where 2 is the statement balance. The value is stored without
    // its thousands comma.
    EXPECT_EQ(year.dat().Config().ReadString(QStringLiteral("Check%1").arg(bank), QStringLiteral("M012568_2"), QString()),
              QStringLiteral("1300.5"));
    ReconcileView december;
    ASSERT_TRUE(rec.Load({bank, 12, 2567}, &december).ok);
    // December has nothing stored under its own name, so it still shows its computed 1,200.
    EXPECT_EQ(december.registerText, QStringLiteral("1200"));
}

TEST_F(ReconciliationTest, BalancesThatAreNoNumbersAreRefusedAndNothingIsStored)
{
    struct Case {
        const char *what;
        QString reg, statement;
        Field field;
    };
    const Case cases[] = {
        {"empty statement", QStringLiteral("10"), QStringLiteral("  "), Field::Balance},
        {"statement not a number", QStringLiteral("10"), QStringLiteral("หนึ่งพัน"), Field::Balance},
        {"statement with two points", QStringLiteral("10"), QStringLiteral("1.2.3"), Field::Balance},
        {"empty register", QString(), QStringLiteral("10"), Field::BankFund},
        {"register not a number", QStringLiteral("abc"), QStringLiteral("10"), Field::BankFund},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The bank name is given and one balance is wrong in each case. The section must stay
        // empty all the same, so both balances have to be checked before the name or the good
        // balance is written.
        const SaveResult r = rec.StoreBalances(key, QStringLiteral("X"), c.reg, c.statement);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.refusal.field, c.field);
        EXPECT_FALSE(r.refusal.message.isEmpty());
        EXPECT_EQ(ScalarInt(year.db(), QStringLiteral("SELECT COUNT(*) FROM TB_CONFIG WHERE SECTOR=?"),
                            {QStringLiteral("Check%1").arg(bank)}),
                  0);
    }
}

TEST_F(ReconciliationTest, NothingInTheLedgerOrTheBalancesChanges)
{
    const int move = movement(bank, QStringLiteral("25680110"), "0", "1500", "100", 5, "8500");
    // Captures amounts and balances of the movements and accounts plus the number of budget
    // entries. PAYCHECK is left out on purpose, since marking an item as recorded by both is meant
    // to change it.
    const auto snapshot = [&] {
        return ScalarText(year.db(), QStringLiteral("SELECT LIST(ID || ':' || BALANCE || ':' || RECEIVE || ':' || PAY, ',') FROM TB_DEPOSIT")) +
               ScalarText(year.db(), QStringLiteral("SELECT LIST(ID || ':' || BALANCE, ',') FROM TB_BANK")) +
               QString::number(ScalarInt(year.db(), QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET")));
    };
    const QString before = snapshot();
    ReconcileView v = load();
    ASSERT_TRUE(rec.Save(key, v.items[0].id, {QString(), QDate(2025, 1, 10), QStringLiteral("100"), QStringLiteral("1500"), false,
                                              int(Recorded::Both), QString()}).ok);
    ASSERT_TRUE(rec.StoreBalances(key, QString(), QStringLiteral("8500"), QStringLiteral("8500")).ok);
    ASSERT_TRUE(rec.Reset(key, &v).ok);
    EXPECT_EQ(snapshot(), before);
    // The query expects a single row. After the reset the list holds just the item seeded from the
    // one movement, still linked to it.
    EXPECT_EQ(ScalarInt(year.db(), QStringLiteral("SELECT DPID FROM TB_CHEQUE")), move);
}

TEST(ReconciliationRules, YearIsTakenOnlyOnceComplete)
{
    // The year counts only when four digits form a positive number, with blanks around it allowed.
    // Everything else gives 0, so a half-typed year such as 256 is not taken for a real one.
    const std::pair<const char *, int> cases[] = {{"", 0},       {"2", 0},        {"256", 0},      {"2568", 2568},
                                                  {" 2568 ", 2568}, {"25a8", 0},   {"0000", 0},     {"-256", 0}};
    for (const auto &[text, year] : cases)
        EXPECT_EQ(Reconciliation::YearOf(QString::fromUtf8(text)), year) << text;
    EXPECT_EQ(Reconciliation::LastKey(2, 2567), QStringLiteral("25670229"));   // 2024 is a leap year
    EXPECT_EQ(Reconciliation::LastKey(2, 2568), QStringLiteral("25680228"));
    // The month is padded to two digits, so September gives M09. Without the padding the name
    // would not match the one used for storing.
    EXPECT_EQ(Reconciliation::BalanceItem(9, 2557, 1), QStringLiteral("M092557_1"));
}

TEST(ReconciliationRules, StatementGroupsExplainTheDifference)
{
    // Builds an item from the three fields that decide its group and sum. The raw marks in the
    // cases are 0 for bank only, 1 for unit only and 2 for both.
    auto item = [](int xflags, bool receipt, int baht) {
        ChequeItem c;
        c.xflags = xflags;
        c.receipt = receipt;
        c.price = Amount::fromBaht(baht);
        return c;
    };
    struct Case {
        const char *what;
        std::vector<ChequeItem> items;
        std::vector<int> sums;   // per group
        int adjusted;            // statement 10,000
    };
    // The first two groups are taken off the statement balance and the last two are added to it.
    // The last case gives 10,000 - 1,000 - 250 + 400 + 35 = 9,185. Items marked as recorded by
    // both, or with an unknown mark, enter no group and change nothing.
    const Case cases[] = {
        {"no items", {}, {0, 0, 0, 0}, 10000},
        {"unpresented cheque", {item(1, false, 700)}, {700, 0, 0, 0}, 9300},
        {"transfer in the school has not recorded", {item(0, true, 250)}, {0, 250, 0, 0}, 9750},
        {"deposit in transit", {item(1, true, 400)}, {0, 0, 400, 0}, 10400},
        {"bank charge the school has not recorded", {item(0, false, 35)}, {0, 0, 0, 35}, 10035},
        {"recorded by both, or by no known mark", {item(2, true, 5), item(2, false, 6), item(9, false, 7)}, {0, 0, 0, 0}, 10000},
        {"everything", {item(1, false, 700), item(1, false, 300), item(0, true, 250), item(1, true, 400), item(0, false, 35)},
         {1000, 250, 400, 35}, 9185},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The register balance of 1 has nothing to do with the cases. It should come back
        // unchanged, which shows that the adjusted figure is worked out from the statement and the
        // items alone.
        const ReconcileStatement s = Reconciliation::Compose(c.items, Amount::fromBaht(10000), Amount::fromBaht(1));
        ASSERT_EQ(s.groups.size(), 4u);
        for (size_t g = 0; g < 4; ++g)
            EXPECT_EQ(s.groups[g].sum, Amount::fromBaht(c.sums[g])) << "group " << g + 1;
        EXPECT_EQ(s.adjusted, Amount::fromBaht(c.adjusted));
        EXPECT_EQ(s.registerBalance, Amount::fromBaht(1));
    }
}

}  // namespace
