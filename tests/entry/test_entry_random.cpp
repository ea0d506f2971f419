// Hundreds of random new, edit and delete operations of receipts, interest and bank
// transfers; afterwards every stored balance must equal both a rebuild and an
// independent sum kept by the test, and every bank-side entry must own exactly one
// movement in its account.
#include "banktransferentry.h"
#include "deletion.h"
#include "entryfixture.h"
#include "receiptentry.h"

#include <map>
#include <random>

namespace {

enum Kind { Receipt, Interest, Transfer };

struct Model {
    Kind kind;
    int r1, r2;
    int fund;        // receipts: 0 cash, 1 bank, 2 agency; transfers: direction
    int bank;        // 0 when none
    Amount amount;
};

Funds effect(const Model &m)
{
    Funds f;
    switch (m.kind) {
    case Receipt:
        (m.fund == 0 ? f.cash : m.fund == 1 ? f.bank : f.goven) += m.amount;
        break;
    case Interest:
        f.bank += m.amount;
        break;
    case Transfer:
        f.cash += m.fund == 1 ? m.amount : -m.amount;
        f.bank += m.fund == 1 ? -m.amount : m.amount;
        break;
    }
    return f;
}

Amount bankEffect(const Model &m)
{
    if (m.kind == Transfer)
        return m.fund == 1 ? -m.amount : m.amount;
    return m.bank != 0 ? m.amount : Amount();
}

}  // namespace

TEST(EntryRandom, ManyOperationsLeaveNoDrift)
{
    EntryBooks b;
    std::mt19937 rng(20251);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::pair<int, int> activities[] = {{1, 0}, {2, 0}, {11, 4}, {11, 9}};
    std::map<int, Model> live;
    int saves = 0, edits = 0, deletes = 0;

    for (int op = 0; op < 300; ++op) {
        const int action = live.empty() ? 0 : pick(0, 9);
        if (action <= 4 || action >= 8) {
            // a new entry, or an edit of a random one (possibly to another fund, account, date)
            const bool edit = action >= 8;
            auto it = live.begin();
            if (edit)
                std::advance(it, pick(0, int(live.size()) - 1));
            const auto act = edit ? std::make_pair(it->second.r1, it->second.r2) : activities[pick(0, 3)];
            const Kind kind = edit ? it->second.kind : Kind(pick(0, 2));
            const EntryContext ctx{edit ? it->first : -1, act.first, act.second};
            Model m{kind, act.first, act.second, 0, pick(1, 3), Amount::fromUnits(pick(1, 500000) * 100LL)};
            const QDate date = QDate(2024, 10, 1).addDays(pick(0, 360));
            SaveResult r;
            if (kind == Receipt) {
                m.fund = pick(0, 2);
                if (m.fund != 1)
                    m.bank = 0;
                ReceiptInput in;
                in.date = date;
                in.billNo = QStringLiteral("R%1").arg(op);
                in.amountText = m.amount.toSqlText();
                in.fund = m.fund;
                in.bankId = m.bank;
                in.chequeNo = pick(0, 1) ? QStringLiteral("CHQ%1").arg(op) : QString();
                in.script = ReceiptEntry::Description(m.fund, in.billNo, date);
                r = ReceiptEntry(b.dat, ctx).Save(in);
            } else if (kind == Interest) {
                InterestInput in;
                in.date = date;
                in.billNo = QStringLiteral("I%1").arg(op);
                in.amountText = m.amount.toSqlText();
                in.bankId = m.bank;
                in.script = InterestEntry::Description(b.account(in.bankId));
                r = InterestEntry(b.dat, ctx).Save(in);
            } else {
                m.fund = pick(0, 1);
                BankTransferInput in;
                in.date = date;
                in.billNo = QStringLiteral("T%1").arg(op);
                in.amountText = m.amount.toSqlText();
                in.direction = m.fund;
                in.bankId = m.bank;
                in.script = BankTransferEntry::Description(m.fund, b.account(in.bankId));
                // a new withdrawal may be refused for want of money; then nothing may change
                const QString before = QString::number(b.count("TB_BUDGET")) + "/" + QString::number(b.count("TB_DEPOSIT"));
                r = BankTransferEntry(b.dat, ctx).Save(in);
                if (!r.ok) {
                    ASSERT_EQ(r.refusal.field, Field::Amount) << r.refusal.message.toStdString();
                    ASSERT_EQ(QString::number(b.count("TB_BUDGET")) + "/" + QString::number(b.count("TB_DEPOSIT")), before);
                    continue;
                }
            }
            ASSERT_TRUE(r.ok) << op << " " << r.refusal.message.toStdString();
            live[r.id] = m;
            ++(edit ? edits : saves);
        } else {
            auto it = live.begin();
            std::advance(it, pick(0, int(live.size()) - 1));
            DeleteEntry(b.dat, it->first);
            live.erase(it);
            ++deletes;
        }
    }
    EXPECT_GT(saves, 100);
    EXPECT_GT(edits, 30);
    EXPECT_GT(deletes, 30);

    b.expectClean();
    // independent sums
    std::map<std::pair<int, int>, Funds> perActivity;
    std::map<int, Funds> perMain;
    std::map<int, Amount> perBank;
    for (const auto &[id, m] : live) {
        perActivity[{m.r1, m.r2}] += effect(m);
        perMain[m.r1] += effect(m);
        if (m.bank != 0 && (m.kind != Receipt || m.fund == 1))
            perBank[m.bank] += bankEffect(m);
        // the entry owns exactly one movement, in its account, and points at it
        if (m.kind != Receipt || m.fund == 1) {
            ASSERT_EQ(b.movements(id), 1) << id;
            EXPECT_EQ(ScalarInt(b.db, "SELECT BKID FROM TB_DEPOSIT WHERE RESERV=?", {id}), m.bank) << id;
            EXPECT_EQ(ScalarInt(b.db, "SELECT RESERV2 FROM TB_BUDGET WHERE ID=?", {id}),
                      ScalarInt(b.db, "SELECT ID FROM TB_DEPOSIT WHERE RESERV=?", {id}));
        } else {
            EXPECT_EQ(b.movements(id), 0) << id;
        }
    }
    for (const auto &[act, f] : perActivity)
        EXPECT_EQ(b.activity(act.first, act.second), f) << act.first << "/" << act.second;
    for (int main : {1, 2, 11})
        EXPECT_EQ(b.activity(main), perMain[main]) << main;
    for (int bank : {1, 2, 3})
        EXPECT_EQ(b.balance(bank), perBank[bank]) << bank;
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DEPOSIT d WHERE NOT EXISTS (SELECT 1 FROM TB_BUDGET e WHERE e.ID=d.RESERV)"), 0);
}
