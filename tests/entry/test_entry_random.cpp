// Hundreds of random new, edit and delete operations of receipts, interest, bank
// transfers and payments of every variant; afterwards every stored balance must equal
// both a rebuild and an independent sum kept by the test, every bank-side entry must own
// exactly one movement in its account, and every payment exactly its side rows. The
// second run checks every stored balance against the rebuild after each operation, so a
// save that posts by difference and a full re-walk may never disagree.
#include "banktransferentry.h"
#include "deletion.h"
#include "entryfixture.h"
#include "paymententry.h"
#include "receiptentry.h"

#include <map>
#include <random>

namespace {

enum Kind { Receipt, Interest, Transfer, Payment };
enum TaxWay { NoTax, HeldTax, ChequeTax };

struct Model {
    Kind kind;
    int r1, r2;
    int fund;        // receipts: 0 cash, 1 bank, 2 agency; transfers: direction
    int bank;        // 0 when none
    Amount amount;
    // payments
    int type = PayExpense;
    int taxWay = NoTax;
    Amount tax;
    int category = 0;
    bool chequeTax() const { return kind == Payment && fund == PayCheque && taxWay == ChequeTax && !tax.isZero(); }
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
    case Payment:
        // the payment (net) and its remittance (tax) leave together
        (m.fund == PayCheque ? f.bank : f.cash) -= m.amount;
        break;
    }
    return f;
}

// What a payment's held tax adds to the withholding-tax activity.
Funds heldEffect(const Model &m)
{
    Funds f;
    if (m.kind == Payment && m.taxWay == HeldTax && !m.tax.isZero())
        (m.fund == PayCheque ? f.bank : f.cash) += m.tax;
    return f;
}

Amount bankEffect(const Model &m)
{
    if (m.kind == Transfer)
        return m.fund == 1 ? -m.amount : m.amount;
    if (m.kind == Payment)
        return m.fund == PayCheque ? -(m.amount - m.tax) - (m.chequeTax() ? m.tax : Amount()) : Amount();
    return m.bank != 0 ? m.amount : Amount();
}

// The parameter: compare with the rebuild after every operation, not only at the end.
class EntryRandom : public testing::TestWithParam<bool> {};

}  // namespace

TEST_P(EntryRandom, ManyOperationsLeaveNoDrift)
{
    const bool checkEach = GetParam();
    EntryBooks b;
    std::mt19937 rng(20251);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::pair<int, int> activities[] = {{1, 0}, {2, 0}, {11, 4}, {11, 9}};
    std::map<int, Model> live;
    int saves = 0, edits = 0, deletes = 0;
    std::map<int, int> paymentVariants;   // mode * 10 + type * 3 + tax way -> saves

    for (int op = 0; op < 400; ++op) {
        const int action = live.empty() ? 0 : pick(0, 9);
        if (action <= 4 || action >= 8) {
            // a new entry, or an edit of a random one (possibly to another fund, account, date)
            const bool edit = action >= 8;
            auto it = live.begin();
            if (edit)
                std::advance(it, pick(0, int(live.size()) - 1));
            const auto act = edit ? std::make_pair(it->second.r1, it->second.r2) : activities[pick(0, 3)];
            const Kind kind = edit ? it->second.kind : Kind(pick(0, 4) >= 3 ? 3 : pick(0, 2));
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
            } else if (kind == Payment) {
                // an edit keeps the payment's type and mode
                m.fund = edit ? it->second.fund : pick(0, 1);
                m.type = edit ? it->second.type : (pick(0, 3) == 0 ? PayLoan : PayExpense);
                m.taxWay = m.type == PayLoan ? NoTax : pick(0, 2);
                m.bank = m.fund == PayCheque ? pick(1, 3) : 0;
                m.category = pick(1, 7);
                if (m.taxWay != NoTax)
                    m.tax = PaymentEntry::TaxFor(m.amount, Amount::fromBaht(pick(1, 5)));
                PaymentInput in;
                in.date = date;
                in.billNo = QStringLiteral("P%1").arg(op);
                in.amountText = m.amount.toSqlText();
                in.categoryId = m.category;
                in.mode = m.fund;
                in.type = m.type;
                in.bankId = m.bank;
                in.chequeNo = QStringLiteral("C%1").arg(op);
                in.borrower = QStringLiteral("ผู้ยืม %1").arg(op);
                in.loanNo = QString::number(op);
                in.taxWithheld = m.taxWay != NoTax;
                in.taxText = m.tax.toSqlText();
                in.holding = m.taxWay == HeldTax;
                in.holdR1 = 10;
                in.taxChequeNo = QStringLiteral("X%1").arg(op);
                in.script = PaymentEntry::Description(m.type, m.fund, in.billNo, date);
                const QString before = QString::number(b.count("TB_BUDGET")) + "/" + QString::number(b.count("TB_DEPOSIT"));
                r = PaymentEntry(b.dat, ctx).Save(in);
                if (!r.ok) {
                    // only a new cheque beyond the account's balance may be refused
                    ASSERT_EQ(r.refusal.message, PaymentText::OverBalance) << op;
                    ASSERT_EQ(QString::number(b.count("TB_BUDGET")) + "/" + QString::number(b.count("TB_DEPOSIT")), before);
                    continue;
                }
                ++paymentVariants[m.fund * 10 + m.type * 3 + m.taxWay];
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
        if (checkEach) {
            const std::vector<Drift> drifts = CheckBalances(b.dat);
            for (const Drift &d : drifts)
                ADD_FAILURE() << "after operation " << op << " (action " << action << "): " << d.describe().toStdString();
            ASSERT_TRUE(drifts.empty());
        }
    }
    EXPECT_GT(saves, 100);
    EXPECT_GT(edits, 30);
    EXPECT_GT(deletes, 30);
    EXPECT_EQ(paymentVariants.size(), 8u);   // cash/cheque x expense (three tax ways) or loan
    for (const auto &v : paymentVariants)
        EXPECT_GE(v.second, 2) << v.first;

    b.expectClean();
    // independent sums
    std::map<std::pair<int, int>, Funds> perActivity;
    std::map<int, Funds> perMain;
    std::map<int, Amount> perBank, perCategory;
    Funds held;
    for (const auto &[id, m] : live) {
        perActivity[{m.r1, m.r2}] += effect(m);
        perMain[m.r1] += effect(m);
        held += heldEffect(m);
        if (m.bank != 0 && (m.kind != Receipt || m.fund == 1))
            perBank[m.bank] += bankEffect(m);
        if (m.kind == Payment) {
            if (m.type == PayExpense)
                perCategory[m.category] += m.amount;
            // exactly the side rows of its variant
            const bool withTax = !m.tax.isZero();
            EXPECT_EQ(b.movements(id), m.fund == PayCheque ? (m.chequeTax() ? 2 : 1) : 0) << id;
            EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DEBT WHERE RESERV=?", {id}), m.type == PayLoan ? 1 : 0) << id;
            EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=2 AND FLAGX=?", {id}), withTax ? 1 : 0) << id;
            EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=1 AND FLAGX=?", {id}), withTax && m.taxWay == HeldTax ? 1 : 0) << id;
            if (m.fund == PayCheque)
                EXPECT_EQ(ScalarInt(b.db, "SELECT BKID FROM TB_DEPOSIT WHERE ID=(SELECT RESERV2 FROM TB_BUDGET WHERE ID=?)", {id}), m.bank) << id;
            if (m.chequeTax())
                EXPECT_EQ(ScalarAmount(b.db, "SELECT d.PAY FROM TB_DEPOSIT d JOIN TB_BUDGET t ON d.ID=t.RESERV2 WHERE t.FLAGX=? AND t.FLAGS=2", {id}), m.tax) << id;
            continue;
        }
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
    EXPECT_EQ(b.activity(10), held);
    for (int category = 1; category <= 7; ++category)
        EXPECT_EQ(ScalarAmount(b.db, "SELECT BALANCE FROM TB_MATH WHERE ID=?", {category}), perCategory[category]) << category;
    // no payment rows without their payment
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET t WHERE t.FLAGX<>0 AND NOT EXISTS (SELECT 1 FROM TB_BUDGET p WHERE p.ID=t.FLAGX)"), 0);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DEBT d WHERE NOT EXISTS (SELECT 1 FROM TB_BUDGET e WHERE e.ID=d.RESERV)"), 0);
    for (int bank : {1, 2, 3})
        EXPECT_EQ(b.balance(bank), perBank[bank]) << bank;
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DEPOSIT d WHERE NOT EXISTS (SELECT 1 FROM TB_BUDGET e WHERE e.ID=d.RESERV)"), 0);
}

INSTANTIATE_TEST_SUITE_P(Check, EntryRandom, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "AfterEveryOperation" : "AtTheEnd"; });
