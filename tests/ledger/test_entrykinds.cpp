// The table of entry kinds: every kind a stored file may hold has a row, and every SQL
// condition made from the table selects, row by row, the same entries as its C++ twin.

#include "entrykinds.h"
#include "tempyear.h"

#include <gtest/gtest.h>
#include <functional>
#include <set>

TEST(EntryKinds, EveryStoredKindHasOneRowInOrder)
{
    std::vector<int> numbers;
    for (const EntryKindInfo &k : EntryKinds()) {
        numbers.push_back(int(k.kind));
        EXPECT_EQ(FindKind(int(k.kind)), &k);
        EXPECT_NE(k.effect, nullptr);
        EXPECT_NE(k.side, nullptr);
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14}));
    for (int unused : {0, 9, 10, 15, -1}) {
        EXPECT_EQ(FindKind(unused), nullptr) << unused;
        Funds f;
        EntryEffect e;
        e.flags = unused;
        e.reserv4 = Amount::fromUnits(10000);
        e.receive = e.reserv4;
        ApplyEntry(f, e);
        EXPECT_EQ(f, Funds()) << unused;
        EXPECT_FALSE(IsListedReceipt(unused, 1) || IsListedPayment(unused, 4) || MovesCategory(unused)) << unused;
    }
}

// One ledger row per kind and per value of RESERV1 (0..2) and RESERV2 (0..5) in a real
// year; each SQL condition must keep exactly the rows whose columns its C++ twin accepts.
TEST(EntryKinds, EachSqlConditionSelectsWhatItsPredicateSelects)
{
    TempYear y;
    struct Row { int id, flags, reserv1, reserv2; };
    std::vector<Row> rows;
    std::vector<int> kinds;
    for (const EntryKindInfo &k : EntryKinds())
        kinds.push_back(int(k.kind));
    kinds.push_back(9);   // a number no kind has
    for (int flags : kinds)
        for (int r1 = 0; r1 <= 2; ++r1)
            for (int r2 = 0; r2 <= 5; ++r2) {
                TestEntry e;
                e.flags = flags;
                e.reserv1 = r1;
                e.reserv2 = r2;
                e.r4 = Baht(1);
                rows.push_back({InsertEntry(y.db(), e), flags, r1, r2});
            }

    struct Twin {
        const char *name;
        QString sql;
        std::function<bool(const Row &)> predicate;
    };
    const Twin twins[] = {
        {"category", CategoryKindsSql(), [](const Row &r) { return MovesCategory(r.flags); }},
        {"receipts", ListedReceiptSql(), [](const Row &r) { return IsListedReceipt(r.flags, r.reserv2); }},
        {"payments", ListedPaymentSql(), [](const Row &r) { return IsListedPayment(r.flags, r.reserv2); }},
        {"bank movements", BankMovementKindsSql(), [](const Row &r) { return HasBankMovements(r.flags); }},
        {"payments, aliased", ListedPaymentSql(QStringLiteral("b")), [](const Row &r) { return IsListedPayment(r.flags, r.reserv2); }},
    };
    for (const Twin &t : twins) {
        SCOPED_TRACE(std::string(t.name) + ": " + t.sql.toStdString());
        std::set<int> bySql;
        QSqlQuery q = y.db().OpenQuery(QStringLiteral("SELECT b.ID FROM TB_BUDGET b WHERE ") + t.sql);
        while (q.next())
            bySql.insert(q.value(0).toInt());
        std::set<int> byPredicate;
        for (const Row &r : rows)
            if (t.predicate(r))
                byPredicate.insert(r.id);
        EXPECT_FALSE(byPredicate.empty());
        for (const Row &r : rows)
            EXPECT_EQ(bySql.count(r.id), byPredicate.count(r.id))
                << "kind " << r.flags << " R1 " << r.reserv1 << " R2 " << r.reserv2;
    }
}

// What the registers have always listed, kind by kind: the table keeps it.
TEST(EntryKinds, RegistersListTheKindsTheyAlwaysListed)
{
    struct Case { int flags, reserv2; bool receipt, payment, category; };
    const Case cases[] = {
        {1, 0, true, false, false},  {2, 0, false, true, true},   {3, 0, true, false, false},
        {4, 0, true, false, false},  {5, 0, false, true, true},   {6, 0, true, false, true},
        {7, 0, true, false, false},  {8, 0, true, false, false},  {11, 1, true, false, false},
        {11, 3, true, false, false}, {11, 4, false, true, false}, {12, 2, true, false, false},
        {12, 4, false, true, false}, {12, 5, false, false, false}, {13, 0, true, false, false},
        {14, 0, false, true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsListedReceipt(c.flags, c.reserv2), c.receipt) << c.flags << "/" << c.reserv2;
        EXPECT_EQ(IsListedPayment(c.flags, c.reserv2), c.payment) << c.flags << "/" << c.reserv2;
        EXPECT_EQ(MovesCategory(c.flags), c.category) << c.flags;
    }
    EXPECT_EQ(CategoryKindsSql(), QStringLiteral("FLAGS IN (2, 5, 6)"));
    EXPECT_EQ(OwnerOf(11), KindOwner::GuaranteeRegister);
    EXPECT_EQ(OwnerOf(12), KindOwner::RevenueRegister);
    EXPECT_EQ(OwnerOf(14), KindOwner::Borrowing);
}
