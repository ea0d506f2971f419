// Hundreds of random operations over both registers with a fixed seed, each checked
// against a model kept beside the program: what every guarantee holds and where, what
// every revenue type holds in cash and in banks, what every account holds; the
// activities' funds equal the registers' sums and the year checks clean throughout.
#include "generateregisters.h"
#include "inputrules.h"
#include "registerfixture.h"

#include <algorithm>
#include <climits>
#include <map>
#include <random>

namespace {

// Runs random operations against the two registers and against a plain model of them, then
// compares the two. RandomBooks keeps the model in maps keyed by the registers' own row ids. A
// step draws an operation, works out from the model whether it must be accepted, calls the
// register, and changes the model to match a success; a refusal leaves the model as it was. The
// check methods then compare rows, funds and accounts with the database. A separate test at the
// end looks at what the sample generator writes.
struct ModelGuarantee {
    // Amount still held. A split-off paid row has zero here, and a guarantee paid in full keeps
    // its last value, so read this only while status is not 3.
    Amount open;
    int status = 1;   // 0 unknown and 1 held are cash, 2 with the parent agency, 3 paid back
    int splitOf = 0;
};

// One revenue row as the model sees it.
struct ModelRevenue {
    enum Kind { Receipt, Deposit, Withdrawal, Remittance } kind;
    int type = 0;
    bool bank = false;   // receipt into / remittance from a bank
    int bankId = 0;
    Amount amount;
    int entry = 0;       // rows of one remittance share it
    QDate date;
};

struct RandomBooks : RegisterBooks {
    // A fixed seed gives the same draws on each run with the same standard library, so a failing
    // step can be repeated. Adding or moving a draw changes those that follow.
    std::mt19937 rng{20250214};
    std::map<int, ModelGuarantee> guarantees;
    std::map<int, ModelRevenue> revs;
    int refusals = 0;

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // any day of the open year: draws are dated before, between and after the receipts
    QDate anyDay() { return QDate(2024, 10, 1).addDays(uniform(0, 364)); }
    // now and then an amount typed with a part of a satang, which is refused
    bool brokenSatang() { return uniform(0, 9) == 0; }
    // lo and hi are in satang, and an Amount has 100 units to the satang: money(100, 5000000) runs
    // from 1 to 50,000 baht.
    Amount money(int lo, int hi) { return Amount::fromUnits(qint64(uniform(lo, hi)) * 100); }   // satang
    // Draws the id of one row that passes ok, or 0 when none does, so callers have to rule out or
    // handle 0.
    template <class Map>
    int pick(const Map &m, const std::function<bool(const typename Map::mapped_type &)> &ok)
    {
        std::vector<int> ids;
        for (const auto &[id, v] : m)
            if (ok(v))
                ids.push_back(id);
        return ids.empty() ? 0 : ids[size_t(uniform(0, int(ids.size()) - 1))];
    }

    // ---- guarantees ----
    void guaranteeStep()
    {
        GuaranteeRegister reg(dat);
        const int op = uniform(0, 5);
        const int id = pick(guarantees, [](const ModelGuarantee &g) { return g.status != 3; });
        if (op == 0 || id == 0) {
            const int action = uniform(0, 2);
            const Amount a = money(100, 5000000);
            const SaveResult r = reg.Save(-1, guarantee(a.toSqlText(), action, QStringLiteral("ส.%1").arg(guarantees.size())));
            ASSERT_TRUE(r.ok);
            // The action passed to Save, 0 to 2, is also the status the row must end up with.
            guarantees[r.id] = {a, action, 0};
        } else if (op == 1) {
            ASSERT_TRUE(reg.SendOrWithdraw(id).ok);
            guarantees[id].status = guarantees[id].status == 2 ? 1 : 2;
        } else if (op == 2) {
            ModelGuarantee &g = guarantees[id];
            // One draw in three pays the whole; the others pay from a half down to a fifth, but at
            // least one satang. On a very small rest that minimum can be the whole amount, which
            // is why the next branch compares amounts and not the draw.
            const Amount a = uniform(0, 2) == 0 ? g.open : std::max(Amount::fromUnits(100), ShareToSatang(g.open, 1, uniform(2, 5)));
            const SaveResult r = reg.PayBack(id, {"ถ", QDate(2025, 1, 5), a.toSqlText()});
            ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
            if (a == g.open) {
                g.status = 3;
            } else {
                // A part payment leaves the guarantee open with less and adds a paid row: 4,000
                // out of 10,000 leaves 6,000 under id, and r.id is the new row.
                g.open -= a;
                guarantees[r.id] = {Amount(), 3, id};
            }
        } else if (op == 3) {
            // an amount over what is held is refused and changes nothing
            const Amount over = guarantees[id].open + Amount::fromUnits(100);
            EXPECT_EQ(reg.PayBack(id, {"ถ", QDate(2025, 1, 5), over.toSqlText()}).refusal.message, GuaranteeText::PayBackOver);
            ++refusals;
        } else if (op == 4) {
            const Amount a = money(100, 5000000);
            // Saving over an open guarantee changes its amount. The model keeps the status, so
            // checkGuarantees would notice an edit that moved the money.
            ASSERT_TRUE(reg.Save(id, guarantee(a.toSqlText())).ok);
            guarantees[id].open = a;
        } else {
            const int any = pick(guarantees, [](const ModelGuarantee &) { return true; });
            const ModelGuarantee g = guarantees[any];
            // Read before the delete, since the row is gone afterwards.
            const Amount paid = paidOf(any);
            const SaveResult r = reg.Delete(any);
            // A paid part belongs to the guarantee it was split from. Once that one is itself paid
            // in full, the register must refuse to delete the part.
            const bool originPaid = g.splitOf > 0 && guarantees.count(g.splitOf) && guarantees[g.splitOf].status == 3;
            ASSERT_EQ(r.ok, !originPaid) << r.refusal.message.toStdString();
            if (!r.ok) {
                ++refusals;
                return;
            }
            // Undoes the split: with 6,000 left of 10,000, deleting the paid 4,000 brings the
            // origin back to 10,000.
            if (g.splitOf > 0 && guarantees.count(g.splitOf))
                guarantees[g.splitOf].open += paid;
            // Deleting an origin takes its paid parts along. One pass is enough because a paid
            // part is not split again, and erase returns the next iterator, so the walk stays
            // valid.
            for (auto it = guarantees.begin(); it != guarantees.end();)
                it = it->first == any || it->second.splitOf == any ? guarantees.erase(it) : std::next(it);
        }
    }
    Amount paidOf(int id) { return ScalarAmount(db, "SELECT PAY FROM TB_INSURE WHERE ID=?", {id}); }
    void checkGuarantees()
    {
        Amount cash, goven;
        for (const auto &[id, g] : guarantees) {
            const std::optional<GuaranteeRow> row = GuaranteeRegister(dat).Find(id);
            ASSERT_TRUE(row) << id;
            EXPECT_EQ(row->status, g.status) << id;
            if (g.status != 3)
                EXPECT_EQ(row->receive, g.open) << id;
            if (g.status == 2)
                goven += g.open;
            else if (g.status != 3)
                cash += g.open;
        }
        EXPECT_EQ(count("TB_INSURE"), int(guarantees.size()));
        EXPECT_EQ(activity(insure()), (Funds{cash, {}, goven}));
    }

    // ---- revenue ----
    struct TypeHeld { Amount cash, bank; };
    std::map<int, TypeHeld> modelHeld(const std::map<int, ModelRevenue> &rows)
    {
        // Both types are present from the start, so held.at(type) works before the first receipt
        // and checkRevenue compares a zero balance too.
        std::map<int, TypeHeld> h{{typeA, {}}, {typeB, {}}};
        for (const auto &[id, r] : rows) {
            TypeHeld &t = h[r.type];
            // Deposits and withdrawals move money between cash and bank and leave the type's total
            // alone: 100 in cash with 40 deposited gives 60 and 40.
            switch (r.kind) {
            case ModelRevenue::Receipt: (r.bank ? t.bank : t.cash) += r.amount; break;
            case ModelRevenue::Deposit: t.cash -= r.amount; t.bank += r.amount; break;
            case ModelRevenue::Withdrawal: t.cash += r.amount; t.bank -= r.amount; break;
            case ModelRevenue::Remittance: (r.bank ? t.bank : t.cash) -= r.amount; break;
            }
        }
        return h;
    }
    std::map<int, Amount> modelAccounts()
    {
        std::map<int, Amount> a;
        for (const auto &[id, r] : revs) {
            if (r.kind == ModelRevenue::Receipt && r.bank)
                a[r.bankId] += r.amount;
            else if (r.kind == ModelRevenue::Deposit)
                a[r.bankId] += r.amount;
            else if (r.kind == ModelRevenue::Withdrawal || (r.kind == ModelRevenue::Remittance && r.bank))
                a[r.bankId] -= r.amount;
        }
        return a;
    }
    static bool negative(const std::map<int, TypeHeld> &h)
    {
        for (const auto &[t, x] : h)
            if (x.cash.isNegative() || x.bank.isNegative())
                return true;
        return false;
    }
    // True when some type holds less than nothing at the end of some day: the rows in
    // date order, then in the order they were written.
    bool shortOnSomeDay(const std::map<int, ModelRevenue> &rows)
    {
        std::vector<std::pair<std::pair<QDate, int>, int>> order;
        for (const auto &[id, r] : rows)
            order.push_back({{r.date, id}, id});
        std::sort(order.begin(), order.end());
        std::map<int, ModelRevenue> upTo;
        for (size_t i = 0; i < order.size(); ++i) {
            upTo[order[i].second] = rows.at(order[i].second);
            // Balances count at the end of a day, so money in and out on one date may come in
            // either order. A receipt of 100 on 5 November with a deposit of 100 on 3 November
            // fails: cash is -100 at the end of the 3rd, though it comes to zero later.
            const bool dayEnds = i + 1 == order.size() || order[i + 1].first.first != order[i].first.first;
            if (dayEnds && negative(modelHeld(upTo)))
                return true;
        }
        return false;
    }
    // Finds what Transfer or Remit wrote by comparing the register with the ids known before the
    // call. Those ids come from the model, so a row the model lacks would count as new.
    std::vector<int> newRows(const std::set<int> &before)
    {
        std::vector<int> out;
        for (const RevenueDetail &r : RevenueRegister(dat).Load())
            if (!before.count(r.id))
                out.push_back(r.id);
        return out;
    }
    std::set<int> rowIds()
    {
        std::set<int> ids;
        for (const auto &[id, r] : revs)
            ids.insert(id);
        return ids;
    }
    void revenueStep()
    {
        RevenueRegister reg(dat);
        const int op = uniform(0, 5);
        // Totals over all dates, not the balance on the day drawn later. An amount that fits here
        // can still be short on an early day, and shortOnSomeDay decides that.
        const std::map<int, TypeHeld> held = modelHeld(revs);
        const int type = uniform(0, 1) ? typeA : typeB;
        const int bank = uniform(1, 3);
        if (op == 0 || revs.empty()) {
            const bool inBank = uniform(0, 1);
            const Amount a = money(100, 500000);
            RevenueReceiptInput in = revenue(type, a.toSqlText(), inBank ? bank : 0);
            in.date = anyDay();
            if (brokenSatang()) {
                // toFixed2 ends the text at the satang, so the added digit is a third decimal:
                // 12.50 becomes 12.505. The refusal must come before anything is written, hence
                // the row count.
                in.amountText = a.toFixed2() + "5";
                const int rows = count("TB_RDETAIL");
                EXPECT_EQ(reg.Receive(-1, in).refusal.message, InputText::NotWholeSatang.arg(InputText::AmountName, in.amountText));
                EXPECT_EQ(count("TB_RDETAIL"), rows);
                ++refusals;
                return;
            }
            const SaveResult r = reg.Receive(-1, in);
            ASSERT_TRUE(r.ok);
            revs[r.id] = {ModelRevenue::Receipt, type, inBank, inBank ? bank : 0, a, 0, in.date};
        } else if (op == 1 || op == 2) {
            const bool deposit = op == 1;
            const TypeHeld &t = held.at(type);
            const Amount available = deposit ? t.cash : t.bank;
            // the whole of it, a part, or one satang too much
            const int how = uniform(0, 3);
            // With 0 it asks for one satang too much, with 1 for everything, with 2 or 3 for half.
            // When the type holds nothing, everything and half come to zero, which must be
            // refused.
            const Amount a = how == 0 ? available + Amount::fromUnits(100) : how == 1 ? available
                                                                                      : ShareToSatang(available, 1, 2);
            RevenueTransferInput in;
            in.deposit = deposit;
            in.billNo = "ฝ";
            in.date = anyDay();
            in.bankId = bank;
            in.lines = {{type, a.toSqlText(), false}};
            // accepted when the type holds it on its day and every later day
            std::map<int, ModelRevenue> after = revs;
            // The planned row has no id yet. INT_MAX keeps it apart from the real rows, and since
            // balances are taken at the day's end, its place within the day makes no difference.
            after[INT_MAX] = {deposit ? ModelRevenue::Deposit : ModelRevenue::Withdrawal, type, true, bank, a, 0, in.date};
            const std::set<int> before = rowIds();
            const SaveResult r = reg.Transfer(in);
            if (a.isZero() || shortOnSomeDay(after)) {
                EXPECT_FALSE(r.ok);
                ++refusals;
                return;
            }
            ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
            const std::vector<int> rows = newRows(before);
            ASSERT_EQ(rows.size(), 1u);
            revs[rows[0]] = after[INT_MAX];
        } else if (op == 3) {
            // both types, each from cash or from its bank money, the amount all of it or a part
            RemittanceInput in;
            in.billNo = "คล";
            in.date = anyDay();
            in.bankId = bank;
            std::map<int, ModelRevenue> lines;
            for (const int t : {typeA, typeB}) {
                const bool cash = uniform(0, 1);
                const Amount available = cash ? held.at(t).cash : held.at(t).bank;
                const Amount a = uniform(0, 1) ? available : ShareToSatang(available, 1, 3);
                if (a.isZero())
                    continue;
                in.lines.push_back({t, a.toSqlText(), cash});
                lines[t] = {ModelRevenue::Remittance, t, !cash, cash ? 0 : bank, a, 0, in.date};
            }
            std::map<int, ModelRevenue> after = revs;
            for (const auto &[t, m] : lines)
                after[INT_MAX - t] = m;
            const bool broken = !in.lines.empty() && brokenSatang();
            // Going through toFixed2 matters: a bare 250 with 1 added would read as 2501, while
            // 250.00 becomes 250.001.
            if (broken)
                in.lines.back().amountText = TextToAmount(in.lines.back().amountText).toFixed2() + "1";
            const std::set<int> before = rowIds();
            const SaveResult r = reg.Remit(in);
            if (lines.empty() || broken || shortOnSomeDay(after)) {
                EXPECT_FALSE(r.ok);
                if (broken)
                    EXPECT_EQ(r.refusal.message, InputText::NotWholeSatang.arg(InputText::AmountName, in.lines.back().amountText));
                EXPECT_EQ(rowIds(), before);
                ++refusals;
                return;
            }
            ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
            for (int id : newRows(before)) {
                const RevenueDetail d = reg.Find(id);
                // A type has at most one line in a remittance, so the row's rid finds the planned
                // line; the entry number comes from the register.
                ModelRevenue m = lines.at(d.rid);
                m.entry = d.entry;
                revs[id] = m;
            }
        } else if (op == 4) {
            const int id = pick(revs, [](const ModelRevenue &r) { return r.kind == ModelRevenue::Receipt; });
            if (id == 0)
                return;
            std::map<int, ModelRevenue> after = revs;
            const bool inBank = uniform(0, 1);
            // An edited receipt keeps its id while type, place, amount and date may all change.
            // Money already sent on can depend on the old receipt, so the edit must be refused if
            // some day would then end short.
            after[id] = {ModelRevenue::Receipt, type, inBank, inBank ? bank : 0, money(100, 500000), 0, anyDay()};
            RevenueReceiptInput in = revenue(type, after[id].amount.toSqlText(), inBank ? bank : 0);
            in.date = after[id].date;
            const SaveResult r = reg.Receive(id, in);
            ASSERT_EQ(r.ok, !shortOnSomeDay(after)) << r.refusal.message.toStdString();
            if (r.ok)
                revs = after;
            else
                ++refusals;
        } else {
            const int id = pick(revs, [](const ModelRevenue &) { return true; });
            // The row can be of any kind. Deleting a deposit, for example, gives the cash back but
            // can leave a later withdrawal without bank money, and must then be refused.
            std::map<int, ModelRevenue> after = revs;
            after.erase(id);
            const SaveResult r = reg.Delete(id);
            ASSERT_EQ(r.ok, !shortOnSomeDay(after)) << r.refusal.message.toStdString();
            if (r.ok)
                revs = after;
            else
                ++refusals;
        }
    }
    void checkRevenue()
    {
        Amount cash, bank;
        for (const auto &[t, h] : modelHeld(revs)) {
            cash += h.cash;
            bank += h.bank;
            EXPECT_EQ(RevenueRegister(dat).Balance(t), h.cash + h.bank) << t;
        }
        EXPECT_EQ(activity(reward()), (Funds{cash, bank, {}}));
        const std::map<int, Amount> accounts = modelAccounts();
        for (int b = 1; b <= 3; ++b)
            EXPECT_EQ(balance(b), accounts.count(b) ? accounts.at(b) : Amount()) << "account " << b;
        EXPECT_EQ(count("TB_RDETAIL"), int(revs.size()));
    }
};

TEST(RegistersRandom, ManyOperationsFollowTheModelAndLeaveTheYearClean)
{
    RandomBooks b;
    const int steps = 240;
    for (int i = 0; i < steps; ++i) {
        SCOPED_TRACE(i);
        // A fatal assertion inside a step ends just that step. The wrapper stops the test as well,
        // since later steps would run on a model that no longer matches.
        if (i % 2 == 0)
            ASSERT_NO_FATAL_FAILURE(b.guaranteeStep());
        else
            ASSERT_NO_FATAL_FAILURE(b.revenueStep());
        // Checks after steps 19, 39 and so on up to 239, which is the last, so the final state is
        // covered.
        if (i % 20 == 19) {
            ASSERT_NO_FATAL_FAILURE(b.checkGuarantees());
            ASSERT_NO_FATAL_FAILURE(b.checkRevenue());
            b.expectGuaranteesInLine();
            b.expectRevenueInLine();
            b.expectYearClean();
        }
    }
    // a second opening of the guarantee register finds nothing to balance
    EXPECT_EQ(GuaranteeRegister(b.dat).Settle(), 0);
    // every kind of operation ran, refusals included
    EXPECT_GT(b.guarantees.size(), 10u);
    EXPECT_GT(b.revs.size(), 10u);
    EXPECT_GT(b.refusals, 5);
    std::set<int> kinds;
    for (const auto &[id, r] : b.revs)
        kinds.insert(r.kind);
    EXPECT_EQ(kinds.size(), 4u);
}

}  // namespace

namespace {

// Uses lower limits and not exact counts, so the generator may write more. What matters is that
// each state and movement listed has at least one row and that the books still balance.
TEST(RegistersSample, WritesGuaranteesInEveryStateAndRevenueInEveryMovement)
{
    RegisterBooks b;
    const RegisterSampleResult r = GenerateRegisters(b.dat, 3, 16);
    EXPECT_GE(r.guarantees, 16);
    EXPECT_GT(r.revenueRows, 10);
    for (const char *state : {"RESERV=1", "RESERV=2", "RESERV=3 AND RESERV3>0", "RESERV=3 AND RESERV3=0"})
        EXPECT_GT(ScalarInt(b.db, QStringLiteral("SELECT COUNT(*) FROM TB_INSURE WHERE %1").arg(QLatin1String(state))), 0) << state;
    for (const char *movement : {"RESERV2=1 AND RESERV1=1", "RESERV2=1 AND RESERV1=2", "RESERV2=2", "RESERV2=3", "RESERV2=4"})
        EXPECT_GT(ScalarInt(b.db, QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=12 AND %1").arg(QLatin1String(movement))), 0)
            << movement;
    b.expectGuaranteesInLine();
    b.expectRevenueInLine();
    b.expectYearClean();
}

}  // namespace
