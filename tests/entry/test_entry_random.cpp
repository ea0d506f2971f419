// Hundreds of random new, edit and delete operations of receipts, interest, bank
// transfers and payments of every variant, mixed with the saves of the state revenue and
// contract guarantee registers (and, in a second run, of the kinds with side
// registers); afterwards every stored balance must equal
// both a rebuild and an independent sum kept by the test, every bank-side entry must own
// exactly one movement in its account, and every payment exactly its side rows. The
// second run checks every stored balance against the rebuild after each operation, so a
// save that posts by difference and a full re-walk may never disagree.
#include "agencyentry.h"
#include "banktransferentry.h"
#include "borrowentry.h"
#include "deletion.h"
#include "entryfixture.h"
#include "guaranteeregister.h"
#include "inputrules.h"
#include "paymententry.h"
#include "receiptentry.h"
#include "refundentry.h"
#include "repaymententry.h"
#include "revenueregister.h"

#include <map>
#include <random>

namespace {

// The numeric values matter: the main loop casts a random 0 to 3 to Kind, with 3 drawn separately
// so that payments come up in two of five new entries. Reordering the names changes which entries
// the fixed seed produces.
enum Kind { Receipt, Interest, Transfer, Payment };
// The value is drawn with pick(0, 2) and is also the last part of the key that counts payment
// variants, so it must stay below 3 to keep the types apart in that key.
enum TaxWay { NoTax, HeldTax, ChequeTax };

// What the test believes one stored entry to be. The save branches fill it from the same random
// values they put into the input, and the three effect functions turn it into expected balances
// without asking the program.
struct Model {
    Kind kind;
    int r1, r2;
    // For payments the same field holds the mode, compared with PayCheque.
    int fund;        // receipts: 0 cash, 1 bank, 2 agency; transfers: direction
    int bank;        // 0 when none
    Amount amount;
    // payments
    int type = PayExpense;
    int taxWay = NoTax;
    // Stays zero unless a tax way is chosen, so a zero here means the payment has no tax rows,
    // whatever taxWay says.
    Amount tax;
    int category = 0;
    // True when the tax leaves the account by a movement of its own, which gives the payment a
    // second TB_DEPOSIT row. A cash payment never qualifies, even with ChequeTax, because it moves
    // no account.
    bool chequeTax() const { return kind == Payment && fund == PayCheque && taxWay == ChequeTax && !tax.isZero(); }
};

// The entry's effect on its own activity. A transfer nets to zero there: with direction 1 an
// amount of 500 gives cash +500 and bank -500. A payment takes its gross amount from one fund, so
// 1000 with 10 tax costs the activity 1000 whichever way the tax goes.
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
    // The tax returns to the fund the payment was made from, but in activity 10, which the payment
    // input names as holdR1. Other tax ways and a zero tax leave the result empty.
    Funds f;
    if (m.kind == Payment && m.taxWay == HeldTax && !m.tax.isZero())
        (m.fund == PayCheque ? f.bank : f.cash) += m.tax;
    return f;
}

// The entry's effect on its account, which differs from the activity's effect when tax is held.
// For a cheque of 1000 with 10 tax, held tax leaves the account at -990, while tax paid by its own
// cheque gives -990 - 10 = -1000. Cash payments and entries without an account give zero.
Amount bankEffect(const Model &m)
{
    if (m.kind == Transfer)
        return m.fund == 1 ? -m.amount : m.amount;
    if (m.kind == Payment)
        return m.fund == PayCheque ? -(m.amount - m.tax) - (m.chequeTax() ? m.tax : Amount()) : Amount();
    return m.bank != 0 ? m.amount : Amount();
}

// The registers beside the ledger: state revenue rows of two types (received in cash or
// into an account, deposited, withdrawn, remitted, edited to another type, date and
// account, deleted) and contract guarantees (received, edited, sent, withdrawn, paid
// back, deleted), all dated anywhere in the year. Each revenue row's effect on the revenue
// activity and on its account is kept; the guarantee activity must hold what the open
// guarantees add up to.
struct RegisterSide {
    // Declared before typeA and typeB because members are initialised in declaration order and
    // both inserts go through b.
    EntryBooks &b;
    // The test's own generator, held by reference, so register steps and ledger entries draw from
    // one sequence and the seed fixes the whole mix.
    std::mt19937 &rng;
    int typeA, typeB;
    // One revenue row as the test expects it. The receipt flag marks the rows that may be edited
    // later; deposits, withdrawals and remittances leave it false and can only be deleted.
    struct Row { Funds effect; int bank = 0; Amount bankEffect; bool receipt = false; };
    // Keyed by row id. A row is entered or replaced after a successful save and erased after a
    // successful delete, so a refusal leaves its expectation as it was.
    std::map<int, Row> rows;
    std::map<std::string, int> done;   // what ran, refusals included

    RegisterSide(EntryBooks &books, std::mt19937 &r)
        : b(books), rng(r),
          typeA(b.db.InsertReturningId("INSERT INTO TB_RREWD (RNAME, BALANCE, FLAGS) VALUES ('ค่าขายของ', 0, 0) RETURNING ID")),
          typeB(b.db.InsertReturningId("INSERT INTO TB_RREWD (RNAME, BALANCE, FLAGS) VALUES ('ค่าเช่า', 0, 0) RETURNING ID"))
    {
    }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    QDate date() { return QDate(2024, 10, 1).addDays(pick(0, 360)); }
    // Amounts count in units of a hundredth of a satang: pick draws whole satang and the factor
    // 100 turns them into units. For 20000 baht the top draw is 2000000 satang, or 200000000
    // units.
    Amount money(int maxBaht) { return Amount::fromUnits(pick(1, maxBaht * 100) * 100LL); }
    // Gives 0 for an empty list, which no caller may pass on as a real id: the receipt step turns
    // it into a new entry, and the other callers make sure their list has something in it.
    int anyOf(const std::vector<int> &ids) { return ids.empty() ? 0 : ids[size_t(pick(0, int(ids.size()) - 1))]; }
    static Funds funds(Amount cash, Amount bank) { return {cash, bank, Amount()}; }
    // Finds what the last save wrote by taking the ids above a mark from lastRow. The mark must be
    // read before the save, since transfers and remittances are recognised by their new rows and
    // not by the returned id.
    std::vector<int> newRows(int lastId)
    {
        std::vector<int> ids;
        QSqlQuery q = b.db.OpenQuery("SELECT ID FROM TB_RDETAIL WHERE ID>? ORDER BY ID", {lastId});
        while (q.next())
            ids.push_back(q.value(0).toInt());
        return ids;
    }
    // COALESCE turns the NULL of an empty table into 0, so that newRows(0) then returns the whole
    // table.
    int lastRow() { return int(ScalarInt(b.db, "SELECT COALESCE(MAX(ID), 0) FROM TB_RDETAIL")); }
    // a refusal for want of money writes nothing
    void refused(const SaveResult &r, const char *what, const QString &counts)
    {
        // The list of reasons a register may refuse for. Any other message, such as one about a
        // missing field, means the step built a bad input or the register misjudged a good one,
        // and fails the test.
        ASSERT_TRUE(r.refusal.message.startsWith(QStringLiteral("เงินรายได้แผ่นดินประเภท")) || r.refusal.message == RevenueText::NoCash ||
                    r.refusal.message == RevenueText::NoDeposit || r.refusal.message.startsWith(QStringLiteral("จำนวนส่งคลังของ")) ||
                    r.refusal.message == GuaranteeText::SplitOfPaid)
            << what << ": " << r.refusal.message.toStdString();
        // The parameter hides the method of the same name, hence this->. The caller took its
        // counts before the save, so a half-written refusal shows up as a changed row count.
        ASSERT_EQ(this->counts(), counts) << what;
        // Refusals get a key of their own, so they don't help an operation reach the minimum of
        // successful runs asked for at the end.
        ++done[std::string(what) + " refused"];
    }
    QString counts()
    {
        QStringList c;
        // The tables behind both registers and the ledger, joined into one string so that a single
        // comparison covers them.
        for (const char *t : {"TB_BUDGET", "TB_DEPOSIT", "TB_RDETAIL", "TB_INSURE"})
            c << QString::number(b.count(t));
        return c.join('/');
    }

    // One random operation on the state revenue register: 0 and 1 save a receipt, 2 deposits, 3
    // withdraws, 4 remits and 5 deletes. With no rows yet it must be a receipt, as the others need
    // money or a row to work on.
    void revenueStep(int op)
    {
        RevenueRegister reg(b.dat);
        const int type = pick(0, 1) ? typeA : typeB;
        const int bank = pick(0, 1) ? pick(1, 3) : 0;
        const int action = rows.empty() ? 0 : pick(0, 5);
        const QString before = counts();
        if (action <= 1) {
            // a receipt, new or an edit of one (to another type, date, account or cash)
            std::vector<int> receipts;
            for (const auto &[id, r] : rows)
                if (r.receipt)
                    receipts.push_back(id);
            // Action 1 edits a receipt if one is left. When deletions have taken them all, anyOf
            // gives 0 and the step falls back to a new receipt.
            const int id = action == 1 ? anyOf(receipts) : 0;
            RevenueReceiptInput in;
            in.billNo = QStringLiteral("ร%1").arg(op);
            in.date = date();
            in.typeId = type;
            in.amountText = money(20000).toSqlText();
            in.bank = bank != 0;
            in.bankId = bank;
            in.script = RevenueRegister::ReceiptScript("x", in.bank, in.billNo, in.date);
            const SaveResult r = reg.Receive(id > 0 ? id : -1, in);
            if (!r.ok)
                return refused(r, "receipt", before);
            const Amount a = TextToAmount(in.amountText);
            // Assigning by id serves both cases: a new receipt adds a row, and an edit replaces
            // the whole former effect, including a change from account to cash or to another
            // account.
            rows[r.id] = {bank ? funds({}, a) : funds(a, {}), bank, bank ? a : Amount(), true};
            ++done[id > 0 ? "receipt edited" : "receipt"];
        } else if (action <= 3) {
            // cash into an account, or from an account into cash: some of what the type holds
            // dated anywhere in the year: what the type can spare from that day on
            const bool deposit = action == 2;
            const QDate day = date();
            // Stays at zero when the type is not among the drawable ones on that day, which leads
            // to the early return below or to an attempt at one satang.
            RevenueHeld h;
            for (const RevenueHeld &x : reg.Drawable(day))
                if (x.rid == type)
                    h = x;
            const Amount available = deposit ? h.cash : h.bank;
            // One time in six the amount is one satang more than the type can spare, to provoke a
            // refusal; otherwise it is one to four quarters of it. With 10.00 available, a draw of
            // 3 gives 7.50 and a draw of 4 empties it.
            const Amount a = pick(0, 5) == 0 ? available + Amount::fromUnits(100) : ShareToSatang(available, pick(1, 4), 4);
            // Nothing to move, so the step ends without a save and is counted neither as done nor
            // as refused.
            if (a.isZero())
                return;
            RevenueTransferInput in;
            in.deposit = deposit;
            in.billNo = QStringLiteral("ฝ%1").arg(op);
            in.date = day;
            in.bankId = pick(1, 3);
            in.lines = {{type, a.toSqlText(), false}};
            const int last = lastRow();
            const SaveResult r = reg.Transfer(in);
            if (!r.ok)
                return refused(r, "transfer", before);
            // The transfer has a single line, so each row found is booked with the full amount.
            // Should a save write more than one row, the expected sums would no longer match the
            // books.
            for (int id : newRows(last))
                rows[id] = {deposit ? funds(-a, a) : funds(a, -a), in.bankId, deposit ? a : -a};
            ++done[deposit ? "deposit" : "withdrawal"];
        } else if (action == 4) {
            // both types at once, each from cash or from its account
            RemittanceInput in;
            in.billNo = QStringLiteral("ส%1").arg(op);
            in.date = date();
            in.bankId = pick(1, 3);
            std::map<int, std::pair<Amount, bool>> lines;
            // Each type gives nothing, half or all of its cash or of its bank money. A zero share
            // is left out, so the remittance may carry one type, both or none; with none the step
            // ends without a save.
            for (const RevenueHeld &h : reg.Drawable(in.date)) {
                const bool cash = pick(0, 1);
                const Amount a = ShareToSatang(cash ? h.cash : h.bank, pick(0, 2), 2);
                if (a.isZero())
                    continue;
                in.lines.push_back({h.rid, a.toSqlText(), cash});
                // Remembers by type what was asked for, because the rows the save writes can be
                // told apart only through their type.
                lines[h.rid] = {a, cash};
            }
            if (lines.empty())
                return;
            const int last = lastRow();
            const SaveResult r = reg.Remit(in);
            if (!r.ok)
                return refused(r, "remittance", before);
            for (int id : newRows(last)) {
                // Looks up the request through the stored row's type. lines.at throws for a type
                // that was not asked for, so an unexpected row can't pass unnoticed.
                const auto [a, cash] = lines.at(reg.Find(id).rid);
                rows[id] = {cash ? funds(-a, {}) : funds({}, -a), cash ? 0 : in.bankId, cash ? Amount() : -a};
            }
            ++done["remittance"];
        } else {
            // Unlike an edit, a delete may hit rows of any sort, among them receipts whose money
            // has since been deposited or remitted. Such a delete may be refused, and then the row
            // stays in the model.
            std::vector<int> ids;
            for (const auto &[id, r] : rows)
                ids.push_back(id);
            const int id = anyOf(ids);
            const SaveResult r = reg.Delete(id);
            if (!r.ok)
                return refused(r, "revenue delete", before);
            rows.erase(id);
            ++done["revenue delete"];
        }
    }

    // One random operation on the guarantee register. No model is kept here: which guarantees
    // exist and which are open is read from the register each time, and the final check uses the
    // register's own open sums.
    void guaranteeStep(int op)
    {
        GuaranteeRegister reg(b.dat);
        std::vector<int> open, any;
        for (const GuaranteeRow &g : reg.Load()) {
            any.push_back(g.id);
            if (g.open())
                open.push_back(g.id);
        }
        // The numbers are new, edit, send or withdraw, pay back and delete. With nothing open it
        // must be a new guarantee, which also keeps the 0 that anyOf returns for an empty list
        // from reaching the register.
        const int action = open.empty() ? 0 : pick(0, 4);
        const int id = anyOf(open);
        GuaranteeInput in;
        in.billNo = QStringLiteral("ป%1").arg(op);
        // The input is built on each step, even though just the new and edit actions use it.
        in.date = in.since = date();
        in.end = in.date.addYears(1);
        in.script = QStringLiteral("หจก.ทดสอบ");
        in.amountText = money(50000).toSqlText();
        in.action = pick(0, 2);
        const QString before = counts();
        SaveResult r;
        if (action == 0) {
            r = reg.Save(-1, in);
        } else if (action == 1) {
            r = reg.Save(id, in);
        } else if (action == 2) {
            r = reg.SendOrWithdraw(id);
        } else if (action == 3) {
            // Read before the call, as the repayment is a part of what was received: half of it or
            // the whole, so both split and full repayments occur.
            const Amount held = reg.Find(id)->receive;
            r = reg.PayBack(id, {QStringLiteral("ถ%1").arg(op), date(), ShareToSatang(held, pick(1, 2), 2).toSqlText()});
        } else {
            // Chosen from closed guarantees too, so that deleting one already paid back is
            // covered.
            r = reg.Delete(anyOf(any));
        }
        // The order must follow the action numbers, since action is the index. The same strings
        // are the keys checked at the end of the test.
        static const char *const names[] = {"guarantee", "guarantee edited", "guarantee sent or withdrawn", "guarantee paid back",
                                            "guarantee delete"};
        if (!r.ok)
            return refused(r, names[action], before);
        ++done[names[action]];
    }

    // what the revenue rows moved, in total and per account
    void addTo(std::map<int, Amount> &perBank, Funds &reward) const
    {
        for (const auto &[id, r] : rows) {
            reward += r.effect;
            if (r.bank)
                perBank[r.bank] += r.bankEffect;
        }
    }
};

// The parameter: compare with the rebuild after every operation, not only at the end.
class EntryRandom : public testing::TestWithParam<bool> {};

}  // namespace

// Runs one random sequence of 640 steps while keeping live as the expected state, then compares
// sums built from live with the stored balances and counts the side rows of each surviving entry.
TEST_P(EntryRandom, ManyOperationsLeaveNoDrift)
{
    const bool checkEach = GetParam();
    EntryBooks b;
    // The fixed seed makes a failure repeatable. The check after each operation draws no numbers,
    // so both parameter values go through the same sequence.
    std::mt19937 rng(20251);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Main and sub activity. Main 11 appears with two subs, so its total must equal the sum of
    // both, which the check per main activity relies on.
    const std::pair<int, int> activities[] = {{1, 0}, {2, 0}, {11, 4}, {11, 9}};
    std::map<int, Model> live;
    int saves = 0, edits = 0, deletes = 0, satangRefusals = 0;
    // For example mode 1, type 0 and tax way 2 give the key 12. Accepted edits are counted as well
    // as new payments.
    std::map<int, int> paymentVariants;   // mode * 10 + type * 3 + tax way -> saves
    RegisterSide registers(b, rng);

    for (int op = 0; op < 640; ++op) {
        // Of 14 equally likely draws, 0 to 4 make a new entry, 5 to 7 delete, 8 and 9 edit, 10 and
        // 11 go to the revenue register and 12 and 13 to guarantees. An empty model forces a new
        // entry, so edits and deletes never pick from an empty map.
        const int action = live.empty() ? 0 : pick(0, 13);
        if (action >= 10) {
            // A fatal assertion inside a helper returns from that helper alone. The macro passes
            // the failure on and ends the test, so no further steps run on books already known to
            // be wrong.
            if (action <= 11)
                ASSERT_NO_FATAL_FAILURE(registers.revenueStep(op));
            else
                ASSERT_NO_FATAL_FAILURE(registers.guaranteeStep(op));
        } else if (action <= 4 || action >= 8) {
            // a new entry, or an edit of a random one (possibly to another fund, account, date)
            const bool edit = action >= 8;
            auto it = live.begin();
            if (edit)
                std::advance(it, pick(0, int(live.size()) - 1));
            // An edit keeps the activity and the kind; amount, date, account and, for receipts and
            // transfers, the fund or direction are drawn afresh.
            const auto act = edit ? std::make_pair(it->second.r1, it->second.r2) : activities[pick(0, 3)];
            const Kind kind = edit ? it->second.kind : Kind(pick(0, 4) >= 3 ? 3 : pick(0, 2));
            const EntryContext ctx{edit ? it->first : -1, act.first, act.second};
            // The amount runs from 0.01 to 5000.00 baht. The account is a first draw that the
            // receipt and payment branches clear or replace when the entry touches none.
            Model m{kind, act.first, act.second, 0, pick(1, 3), Amount::fromUnits(pick(1, 500000) * 100LL)};
            const QDate date = QDate(2024, 10, 1).addDays(pick(0, 360));
            SaveResult r;
            if (pick(0, 24) == 0) {
                // an amount typed past the satang is refused by every kind, naming the
                // amount, and nothing is written
                const QString typed = m.amount.toFixed2() + "5";
                const QString before = QString::number(b.count("TB_BUDGET")) + "/" + QString::number(b.count("TB_DEPOSIT"));
                if (kind == Receipt) {
                    ReceiptInput in; in.date = date; in.amountText = typed;
                    r = ReceiptEntry(b.dat, ctx).Save(in);
                } else if (kind == Interest) {
                    InterestInput in; in.date = date; in.amountText = typed; in.bankId = m.bank;
                    r = InterestEntry(b.dat, ctx).Save(in);
                } else if (kind == Payment) {
                    PaymentInput in; in.date = date; in.amountText = typed;
                    r = PaymentEntry(b.dat, ctx).Save(in);
                } else {
                    BankTransferInput in; in.date = date; in.amountText = typed; in.bankId = m.bank;
                    r = BankTransferEntry(b.dat, ctx).Save(in);
                }
                ASSERT_EQ(r.refusal.message, InputText::NotWholeSatang.arg(InputText::AmountName, typed)) << op;
                ASSERT_EQ(r.refusal.field, Field::Amount);
                ASSERT_EQ(QString::number(b.count("TB_BUDGET")) + "/" + QString::number(b.count("TB_DEPOSIT")), before);
                ++satangRefusals;
                // The refused save leaves live alone, including the model of an entry that was
                // being edited.
                continue;
            }
            if (kind == Receipt) {
                m.fund = pick(0, 2);
                // Cash and agency receipts must have no account in the model, or the final loop
                // would expect a balance and a movement they don't have.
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
                // The tax way is drawn again on an edit, as are account and category. An edit may
                // therefore have to add, change or remove the tax rows and the second movement,
                // which the side-row counts at the end verify.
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
                // Activity 10 lies outside the activities used for entries, so its balance can be
                // compared with the held tax alone.
                in.holdR1 = 10;
                in.taxChequeNo = QStringLiteral("X%1").arg(op);
                in.script = PaymentEntry::Description(m.type, m.fund, in.billNo, date);
                const QString before = QString::number(b.count("TB_BUDGET")) + "/" + QString::number(b.count("TB_DEPOSIT"));
                r = PaymentEntry(b.dat, ctx).Save(in);
                if (!r.ok) {
                    // only a new cheque beyond the account's balance may be refused
                    ASSERT_EQ(r.refusal.message, PaymentText::OverBalance) << op;
                    ASSERT_EQ(QString::number(b.count("TB_BUDGET")) + "/" + QString::number(b.count("TB_DEPOSIT")), before);
                    // Nothing was stored, so neither the model nor the variant count may change.
                    continue;
                }
                ++paymentVariants[m.fund * 10 + m.type * 3 + m.taxWay];
            } else {
                // Direction 1 takes money from the account into cash and 0 puts cash into the
                // account, as effect and bankEffect assume.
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
            // For an edit this replaces the old model. If the save came back with a different id,
            // the old model would remain and the final sums would disagree.
            live[r.id] = m;
            ++(edit ? edits : saves);
        } else {
            auto it = live.begin();
            std::advance(it, pick(0, int(live.size()) - 1));
            // The program's delete comes first because erasing from the map invalidates the
            // iterator that holds the id.
            DeleteEntry(b.dat, it->first);
            live.erase(it);
            ++deletes;
        }
        if (checkEach) {
            // Each drift is reported before the fatal assertion stops the run, so the output shows
            // the first operation that broke a balance together with all the balances it broke.
            const std::vector<Drift> drifts = CheckBalances(b.dat);
            for (const Drift &d : drifts)
                ADD_FAILURE() << "after operation " << op << " (action " << action << "): " << d.describe().toStdString();
            ASSERT_TRUE(drifts.empty());
        }
    }
    // Lower limits that keep the test from passing after doing too little. By the odds above, 640
    // steps give about 229 new saves, 91 edits and 137 deletes before refusals are taken off, so
    // the limits leave ample room.
    EXPECT_GT(saves, 100);
    EXPECT_GT(edits, 30);
    EXPECT_GT(deletes, 30);
    EXPECT_GT(satangRefusals, 3);
    // Reading done with [] makes a missing name count as 0, so an operation that never succeeded
    // fails here instead of being overlooked.
    for (const char *what : {"receipt", "receipt edited", "deposit", "withdrawal", "remittance", "revenue delete", "guarantee",
                             "guarantee edited", "guarantee sent or withdrawn", "guarantee paid back", "guarantee delete"})
        EXPECT_GE(registers.done[what], 2) << what;
    EXPECT_EQ(paymentVariants.size(), 8u);   // cash/cheque x expense (three tax ways) or loan
    for (const auto &v : paymentVariants)
        EXPECT_GE(v.second, 2) << v.first;

    b.expectClean();
    // independent sums
    std::map<std::pair<int, int>, Funds> perActivity;
    std::map<int, Funds> perMain;
    std::map<int, Amount> perBank, perCategory;
    Funds held;
    // One pass does two jobs: it sums the surviving entries by activity, main activity, account
    // and category, and it checks the rows that belong to each one. The sums are compared after
    // the loop, when they are complete.
    for (const auto &[id, m] : live) {
        perActivity[{m.r1, m.r2}] += effect(m);
        perMain[m.r1] += effect(m);
        held += heldEffect(m);
        if (m.bank != 0 && (m.kind != Receipt || m.fund == 1))
            perBank[m.bank] += bankEffect(m);
        if (m.kind == Payment) {
            // The category takes the gross amount, tax included. Loans move no category.
            if (m.type == PayExpense)
                perCategory[m.category] += m.amount;
            // exactly the side rows of its variant
            const bool withTax = !m.tax.isZero();
            // A cheque gives one movement, plus a second when the tax has its own cheque; cash
            // gives none.
            EXPECT_EQ(b.movements(id), m.fund == PayCheque ? (m.chequeTax() ? 2 : 1) : 0) << id;
            EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DEBT WHERE RESERV=?", {id}), m.type == PayLoan ? 1 : 0) << id;
            // Tax of either way leaves one FLAGS=2 row pointing at the payment through FLAGX. Held
            // tax adds a FLAGS=1 row, so an edit from held to cheque tax must remove that one and
            // keep the other.
            EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=2 AND FLAGX=?", {id}), withTax ? 1 : 0) << id;
            EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=1 AND FLAGX=?", {id}), withTax && m.taxWay == HeldTax ? 1 : 0) << id;
            if (m.fund == PayCheque)
                EXPECT_EQ(ScalarInt(b.db, "SELECT BKID FROM TB_DEPOSIT WHERE ID=(SELECT RESERV2 FROM TB_BUDGET WHERE ID=?)", {id}), m.bank) << id;
            // The tax row has its own link to a movement, which must carry the tax and not the net
            // amount.
            if (m.chequeTax())
                EXPECT_EQ(ScalarAmount(b.db, "SELECT d.PAY FROM TB_DEPOSIT d JOIN TB_BUDGET t ON d.ID=t.RESERV2 WHERE t.FLAGX=? AND t.FLAGS=2", {id}), m.tax) << id;
            continue;
        }
        // the entry owns exactly one movement, in its account, and points at it
        if (m.kind != Receipt || m.fund == 1) {
            // Fatal, because the queries that follow read the entry's movement as a single row.
            ASSERT_EQ(b.movements(id), 1) << id;
            EXPECT_EQ(ScalarInt(b.db, "SELECT BKID FROM TB_DEPOSIT WHERE RESERV=?", {id}), m.bank) << id;
            // The link must hold both ways: the movement names the entry in RESERV and the entry
            // names the movement in RESERV2.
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
    // A category without surviving payments reads as zero from the map, so leftovers of deleted or
    // edited payments are caught too.
    for (int category = 1; category <= 7; ++category)
        EXPECT_EQ(ScalarAmount(b.db, "SELECT BALANCE FROM TB_MATH WHERE ID=?", {category}), perCategory[category]) << category;
    // no payment rows without their payment
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET t WHERE t.FLAGX<>0 AND NOT EXISTS (SELECT 1 FROM TB_BUDGET p WHERE p.ID=t.FLAGX)"), 0);
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DEBT d WHERE NOT EXISTS (SELECT 1 FROM TB_BUDGET e WHERE e.ID=d.RESERV)"), 0);
    Funds reward;
    // Must come before the account check, as the register rows move the same three accounts as the
    // entries.
    registers.addTo(perBank, reward);
    EXPECT_EQ(b.activity(b.dat.Settings.Reward), reward);
    const GuaranteeRegister::Held guaranteed = GuaranteeRegister(b.dat).OpenSums();
    // The bank part is expected to be zero: open guarantees count as cash or agency money only.
    EXPECT_EQ(b.activity(b.dat.Settings.Insure), (Funds{guaranteed.cash, Amount(), guaranteed.goven}));
    for (int bank : {1, 2, 3})
        EXPECT_EQ(b.balance(bank), perBank[bank]) << bank;
    // Covers the movements of the revenue register as well, so each of these must also belong to a
    // ledger row.
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_DEPOSIT d WHERE NOT EXISTS (SELECT 1 FROM TB_BUDGET e WHERE e.ID=d.RESERV)"), 0);
}

// The generator gives the two runs readable names in place of the default index.
INSTANTIATE_TEST_SUITE_P(Check, EntryRandom, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "AfterEveryOperation" : "AtTheEnd"; });

// The kinds that keep side registers, among receipts and payments that give them money,
// loans and expenses: parent-agency deposits and withdrawals, refunds, loan repayments
// and borrowing between activities. The test keeps each live entry's effect and what it
// hangs on; deletions take what hangs on an entry with it, as the program does.
namespace {

// The values times ten are the keys in done, so a withdrawal is counted under 30 when new, 31 when
// edited and 32 when refused.
enum SideKind { SReceipt, SPayment, SDeposit, SWithdrawal, SRefund, SRepayment, SBorrow };

// The expected state of one entry, with its effects stored ready to sum. Borrowings are built by
// listing the members in order, so moving or inserting a field before amount changes what those
// lists mean.
struct SideModel {
    SideKind kind;
    int r1, r2;
    Funds effect;
    int bank = 0;           // the account it moves, 0 for none
    Amount bankEffect;
    int category = 0;       // the category it moves, 0 for none
    Amount categoryEffect;
    // For withdrawals and repayments this is a key of live. For borrowings it is a TB_BDDEBT id,
    // shared by the rows of the loan and those of its repayment. The two must not be mixed.
    int owner = 0;          // what it hangs on: a deposit, a loan payment, a borrowing row
    Amount amount;
    bool loan = false;      // a payment that made a loan
    bool docs = false;      // a repayment by documents
    int depositRow = 0;     // a deposit's TB_GOVEN row
    int loanId = 0;         // a loan payment's TB_DEBT row
};

}  // namespace

// Builds a random year of linked entries, predicts for each save whether it must succeed, compares
// the books with the model, and then deletes everything step by step.
TEST(EntryRandomSide, SideRegisterKindsLeaveNoDrift)
{
    EntryBooks b;
    std::mt19937 rng(4713);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto money = [&](int maxBaht) { return Amount::fromUnits(pick(1, maxBaht * 100) * 100LL); };
    auto date = [&] { return QDate(2024, 10, 1).addDays(pick(0, 360)); };
    const std::pair<int, int> activities[] = {{1, 0}, {2, 0}, {11, 4}, {11, 9}};
    std::map<int, SideModel> live;
    std::map<int, int> done;   // kind * 10 + (0 new, 1 edit, 2 refused) -> count
    int deletes = 0;

    // Lists ids in ascending order, as the map holds them, so a random index picks the same entry
    // on each run.
    auto livingOf = [&](auto pred) {
        std::vector<int> ids;
        for (const auto &[id, m] : live)
            if (pred(m))
                ids.push_back(id);
        return ids;
    };
    // What has already been drawn from a deposit or settled on a loan, taken from the model and
    // not from the program's columns.
    auto owned = [&](int owner, SideKind kind) {
        Amount sum;
        for (const auto &[id, m] : live)
            if (m.kind == kind && m.owner == owner)
                sum += m.amount;
        return sum;
    };
    // What an activity holds according to the model, whatever the dates of its entries. It serves
    // to predict whether a borrowing must be refused.
    auto fundsOf = [&](int r1, int r2) {
        Funds f;
        for (const auto &[id, m] : live)
            if (m.r1 == r1 && m.r2 == r2)
                f += m.effect;
        return f;
    };
    // Zero means cash and anything else bank money, so it takes an account id as well as the fund
    // number 0 or 1 of a borrowing.
    auto side = [](int bank, Amount a) { return bank ? Funds{Amount(), a, Amount()} : Funds{a, Amount(), Amount()}; };
    // deletes a random entry; what hangs on it goes with it
    auto deleteAny = [&] {
        auto it = live.begin();
        std::advance(it, pick(0, int(live.size()) - 1));
        const int id = it->first;
        // A copy, because the entry is erased below while its kind and owner are still needed to
        // find what goes with it.
        const SideModel m = it->second;
        DeleteEntry(b.dat, id);
        std::vector<int> gone{id};
        for (const auto &[other, o] : live)
            if ((m.kind == SBorrow && o.kind == SBorrow && o.owner == m.owner) || (m.kind == SDeposit && o.kind == SWithdrawal && o.owner == id) ||
                (m.kind == SPayment && o.kind == SRepayment && o.owner == id))
                gone.push_back(other);
        // Erased after the search, since removing elements inside the loop over live would
        // invalidate its iterator.
        for (int g : gone)
            live.erase(g);
    };
    // an amount within a limit, or just above it
    auto within = [&](Amount limit, bool over) {
        // With a limit of 250.00 a draw of 40 gives 100.00, and the excess case gives 250.01. A
        // zero or very small limit can give zero, which the callers treat as an amount that must
        // be refused.
        return over ? limit + Amount::fromUnits(100) : ShareToSatang(limit, pick(1, 100), 100);
    };
    auto rows = [&](const char *table) { return QString::number(b.count("TB_BUDGET")) + "/" + QString::number(b.count(table)); };

    for (int op = 0; op < 500; ++op) {
        // Draws 0 and 1 make receipts, 2 and 3 payments, 4 and 5 deposits, 6 and 7 withdrawals, 8
        // a refund, 9 and 10 repayments, 11 and 12 borrowings and 13 a delete. An empty model
        // starts with a receipt.
        const int action = live.empty() ? 0 : pick(0, 13);
        const auto act = activities[pick(0, 3)];
        if (action == 13) {
            deleteAny();
            ++deletes;
            continue;
        }
        if (action <= 1) {
            SideModel m{SReceipt, act.first, act.second, {}, pick(0, 1) ? pick(1, 3) : 0};
            m.amount = money(50000);
            ReceiptInput in;
            in.date = date();
            in.billNo = QStringLiteral("R%1").arg(op);
            in.amountText = m.amount.toSqlText();
            in.fund = m.bank ? FundBank : FundCash;
            in.bankId = m.bank;
            const SaveResult r = ReceiptEntry(b.dat, {-1, m.r1, m.r2}).Save(in);
            ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
            m.effect = side(m.bank, m.amount);
            // Set even for cash, where it has no effect: expectBooks looks at bankEffect only when
            // bank is not 0. Deposits and withdrawals do the same.
            m.bankEffect = m.amount;
            live[r.id] = m;
            ++done[SReceipt * 10];
        } else if (action <= 3) {
            SideModel m{SPayment, act.first, act.second};
            m.amount = money(5000);
            m.loan = pick(0, 1) == 1;
            m.category = pick(1, 7);
            PaymentInput in;
            in.date = date();
            in.billNo = QStringLiteral("P%1").arg(op);
            in.amountText = m.amount.toSqlText();
            in.categoryId = m.category;
            in.type = m.loan ? PayLoan : PayExpense;
            in.borrower = QStringLiteral("ผู้ยืม %1").arg(op);
            const SaveResult r = PaymentEntry(b.dat, {-1, m.r1, m.r2}).Save(in);
            // The payment must be accepted whether or not the activity holds that much cash, so a
            // balance may go below zero.
            ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
            m.effect = side(0, -m.amount);
            if (m.loan) {
                // a loan moves no category; its settlements by documents move this one
                m.loanId = int(ScalarInt(b.db, "SELECT RESERV3 FROM TB_BUDGET WHERE ID=?", {r.id}));
            } else {
                m.categoryEffect = m.amount;
            }
            live[r.id] = m;
            ++done[SPayment * 10];
        } else if (action <= 5) {
            // a deposit, new or edited (never below what was drawn from it)
            const std::vector<int> deposits = livingOf([](const SideModel &m) { return m.kind == SDeposit; });
            const bool edit = !deposits.empty() && pick(0, 2) == 0;
            const int id = edit ? deposits[size_t(pick(0, int(deposits.size()) - 1))] : -1;
            SideModel m = edit ? live[id] : SideModel{SDeposit, act.first, act.second};
            m.bank = pick(0, 1) ? pick(1, 3) : 0;
            // An edit starts from what is already drawn, so with 800 withdrawn and a draw of 50
            // the deposit becomes 850 and the save has no reason to refuse.
            m.amount = (edit ? owned(id, SWithdrawal) : Amount()) + money(3000);
            AgencyDepositInput in;
            in.date = date();
            in.billNo = QStringLiteral("D%1").arg(op);
            in.amountText = m.amount.toSqlText();
            in.bankId = m.bank;
            in.chequeNo = m.bank ? QStringLiteral("Q%1").arg(op) : QString();
            in.kind = pick(0, 2);
            const SaveResult r = AgencyDepositEntry(b.dat, {id, m.r1, m.r2}).Save(in);
            ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
            m.effect = side(m.bank, -m.amount);
            // The money changes fund but stays with the activity: it leaves cash or bank and
            // appears under goven, so the total is zero. A withdrawal mirrors this.
            m.effect.goven = m.amount;
            m.bankEffect = -m.amount;
            m.depositRow = int(ScalarInt(b.db, "SELECT RESERV3 FROM TB_BUDGET WHERE ID=?", {r.id}));
            live[r.id] = m;
            ++done[SDeposit * 10 + (edit ? 1 : 0)];
        } else if (action <= 7) {
            // a withdrawal within what its deposit holds, new or edited
            const std::vector<int> withdrawals = livingOf([](const SideModel &m) { return m.kind == SWithdrawal; });
            const bool edit = !withdrawals.empty() && pick(0, 2) == 0;
            int id = -1, deposit = 0;
            SideModel m{SWithdrawal, 0, 0};
            if (edit) {
                id = withdrawals[size_t(pick(0, int(withdrawals.size()) - 1))];
                m = live[id];
                deposit = m.owner;
            } else {
                // Deposits that are fully drawn remain eligible. Their limit is zero, so the
                // attempt must be refused.
                const std::vector<int> open = livingOf([&](const SideModel &d) { return d.kind == SDeposit; });
                if (open.empty())
                    continue;
                deposit = open[size_t(pick(0, int(open.size()) - 1))];
                m.r1 = live[deposit].r1;
                m.r2 = live[deposit].r2;
                m.owner = deposit;
            }
            // An edit gets its own former amount back. With a deposit of 1000 and withdrawals of
            // 300 and 200, editing the second allows 1000 - 500 + 200 = 700.
            const Amount held = live[deposit].amount - owned(deposit, SWithdrawal) + (edit ? m.amount : Amount());
            AgencyWithdrawalInput in;
            in.depositRowId = live[deposit].depositRow;
            in.date = date();
            in.billNo = QStringLiteral("W%1").arg(op);
            in.bankId = pick(0, 1) ? pick(1, 3) : 0;
            const bool over = pick(0, 5) == 0;
            const Amount amount = within(held, over);
            in.amountText = amount.toSqlText();
            const QString before = rows("TB_DEPOSIT");
            const SaveResult r = AgencyWithdrawalEntry(b.dat, {id, m.r1, m.r2}).Save(in);
            if (over || amount.isZero()) {
                ASSERT_FALSE(r.ok);
                ASSERT_EQ(rows("TB_DEPOSIT"), before);
                ++done[SWithdrawal * 10 + 2];
                // m is a copy, so a refused edit leaves the stored model with its old amount.
                continue;
            }
            ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
            m.amount = amount;
            m.bank = in.bankId;
            m.effect = side(m.bank, amount);
            m.effect.goven = -amount;
            m.bankEffect = amount;
            live[r.id] = m;
            ++done[SWithdrawal * 10 + (edit ? 1 : 0)];
        } else if (action <= 8) {
            // a refund against an expense payment, new or edited (possibly to another category)
            const std::vector<int> refunds = livingOf([](const SideModel &m) { return m.kind == SRefund; });
            const bool edit = !refunds.empty() && pick(0, 2) == 0;
            int id = -1;
            SideModel m{SRefund, 0, 0};
            RefundInput in;
            if (edit) {
                id = refunds[size_t(pick(0, int(refunds.size()) - 1))];
                m = live[id];
                // An edit passes the refund's own id here, where a new refund passes the id of the
                // expense.
                in.paymentId = id;
            } else {
                const std::vector<int> expenses = livingOf([](const SideModel &p) { return p.kind == SPayment && !p.loan; });
                if (expenses.empty())
                    continue;
                in.paymentId = expenses[size_t(pick(0, int(expenses.size()) - 1))];
                m.r1 = live[in.paymentId].r1;
                m.r2 = live[in.paymentId].r2;
            }
            // Drawn without regard to the expense's amount, and the save must still accept it.
            m.amount = money(500);
            m.category = pick(1, 7);
            in.date = date();
            in.billNo = QStringLiteral("F%1").arg(op);
            in.amountText = m.amount.toSqlText();
            in.categoryId = m.category;
            const SaveResult r = RefundEntry(b.dat, {id, m.r1, m.r2}).Save(in);
            ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
            m.effect = side(0, m.amount);
            m.categoryEffect = -m.amount;
            // The owner stays 0, so the model expects a refund to survive when its expense is
            // deleted.
            live[r.id] = m;
            ++done[SRefund * 10 + (edit ? 1 : 0)];
        } else if (action <= 10) {
            // a settlement of a loan by cash or documents, new or edited, within what is owed
            const std::vector<int> repayments = livingOf([](const SideModel &m) { return m.kind == SRepayment; });
            const bool edit = !repayments.empty() && pick(0, 2) == 0;
            int id = -1;
            SideModel m{SRepayment, 0, 0};
            if (edit) {
                id = repayments[size_t(pick(0, int(repayments.size()) - 1))];
                m = live[id];
            } else {
                const std::vector<int> loans = livingOf([](const SideModel &p) { return p.kind == SPayment && p.loan; });
                if (loans.empty())
                    continue;
                m.owner = loans[size_t(pick(0, int(loans.size()) - 1))];
                m.r1 = live[m.owner].r1;
                m.r2 = live[m.owner].r2;
            }
            const SideModel &payment = live[m.owner];
            // The same rule as for withdrawals: cash and document settlements both count against
            // the loan, and an edit frees its own former amount first.
            const Amount owed = payment.amount - owned(m.owner, SRepayment) + (edit ? m.amount : Amount());
            const bool over = pick(0, 5) == 0;
            const Amount amount = within(owed, over);
            RepaymentInput in;
            in.loanId = payment.loanId;
            in.date = date();
            in.billNo = QStringLiteral("S%1").arg(op);
            in.amountText = amount.toSqlText();
            in.kind = pick(0, 1) ? RepayDocuments : RepayCash;
            const QString before = rows("TB_DOCUMENT");
            const SaveResult r = LoanRepaymentEntry(b.dat, {id, m.r1, m.r2}).Save(in);
            if (over || amount.isZero()) {
                ASSERT_FALSE(r.ok);
                ASSERT_EQ(rows("TB_DOCUMENT"), before);
                ++done[SRepayment * 10 + 2];
                continue;
            }
            ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
            m.amount = amount;
            m.docs = in.kind == RepayDocuments;
            // Documents bring no money back. They turn the loan into spending, so 600 settled by
            // documents adds 600 to the loan's category, while 600 in cash adds 600 to the
            // activity and leaves the category alone. An edit may switch between the two.
            m.effect = side(0, m.docs ? Amount() : amount);
            m.category = m.docs ? payment.category : 0;
            m.categoryEffect = m.docs ? amount : Amount();
            live[r.id] = m;
            ++done[SRepayment * 10 + (edit ? 1 : 0)];
        } else {
            // borrowing from another activity, or paying an open borrowing back whole
            const int fund = pick(0, 1);
            BorrowInput in;
            in.date = date();
            in.billNo = QStringLiteral("B%1").arg(op);
            in.fund = fund;
            std::vector<int> open;
            // A positive effect picks the borrower's side of a loan. Once repaid, the lender's
            // repayment row is positive too, and the FLAGS test keeps such loans out.
            for (const auto &[id, m] : live)
                if (m.kind == SBorrow && m.effect.total() > Amount() &&
                    !ScalarInt(b.db, "SELECT FLAGS FROM TB_BDDEBT WHERE ID=?", {m.owner}))
                    open.push_back(id);
            const bool repay = !open.empty() && pick(0, 1) == 0;
            int r1 = act.first, r2 = act.second, lr1 = 0, lr2 = 0;
            Amount amount;
            if (repay) {
                const SideModel &mine = live[open[size_t(pick(0, int(open.size()) - 1))]];
                in.mode = BorrowRepay;
                in.loanRowId = mine.owner;
                r1 = mine.r1;
                r2 = mine.r2;
                // Lender and amount come from the stored loan, since a repayment input carries
                // neither; the loan is paid back whole.
                QSqlQuery q = b.db.OpenQuery("SELECT R1ID_2, R2ID_2, CASH FROM TB_BDDEBT WHERE ID=?", {mine.owner});
                q.next();
                lr1 = q.value(0).toInt();
                lr2 = q.value(1).toInt();
                amount = AmountFromDb(q.value(2));
            } else {
                const auto lender = activities[pick(0, 3)];
                // An activity can't lend to itself here, so the step is dropped when both draws
                // agree.
                if (lender == act)
                    continue;
                lr1 = in.lenderR1 = lender.first;
                lr2 = in.lenderR2 = lender.second;
                amount = money(20000);
                in.amountText = amount.toSqlText();
            }
            // The side that pays must have the money: the borrower when repaying, the lender
            // otherwise. The fund is drawn anew, so a loan taken in cash may be repaid from the
            // bank.
            const Funds source = repay ? fundsOf(r1, r2) : fundsOf(lr1, lr2);
            const bool enough = (fund ? source.bank : source.cash) >= amount;
            const SaveResult r = BorrowEntry(b.dat, {-1, r1, r2}).Save(in);
            // Checked in both directions: a save must succeed when the fund covers the amount,
            // down to the last satang, and must be refused when it does not.
            ASSERT_EQ(r.ok, enough) << op << " " << r.refusal.message.toStdString();
            if (!r.ok) {
                ASSERT_EQ(r.refusal.message, BorrowText::OverFund(amount));
                ++done[SBorrow * 10 + 2];
                continue;
            }
            // A loan row names the ids of the entries it created, one pair for the borrowing and
            // one for the repayment, with the borrower's entry first.
            QSqlQuery q = b.db.OpenQuery(repay ? "SELECT BD3ID, BD4ID FROM TB_BDDEBT WHERE ID=?" : "SELECT BD1ID, BD2ID FROM TB_BDDEBT WHERE ID=?",
                                         {r.id});
            ASSERT_TRUE(q.next());
            const Amount in1 = repay ? -amount : amount;
            // The account is 0 even for bank money, because a borrowing shifts funds between
            // activities and leaves the account balances alone. Borrowing 500 gives +500 here and
            // -500 on the lender's side; a repayment reverses both.
            live[q.value(0).toInt()] = SideModel{SBorrow, r1, r2, side(fund, in1), 0, {}, 0, {}, r.id, amount};
            live[q.value(1).toInt()] = SideModel{SBorrow, lr1, lr2, side(fund, -in1), 0, {}, 0, {}, r.id, amount};
            // The edit place in the key counts repayments, as borrowings are not edited in this
            // test.
            ++done[SBorrow * 10 + (repay ? 1 : 0)];
        }
    }
    // every kind was saved new and (but borrowing) edited; refusals happened and wrote nothing
    for (int k : {SReceipt * 10, SPayment * 10, SDeposit * 10, SDeposit * 10 + 1, SWithdrawal * 10, SWithdrawal * 10 + 1,
                  SWithdrawal * 10 + 2, SRefund * 10, SRefund * 10 + 1, SRepayment * 10, SRepayment * 10 + 1, SRepayment * 10 + 2,
                  SBorrow * 10, SBorrow * 10 + 1})
        EXPECT_GE(done[k], 2) << k;
    EXPECT_GT(deletes, 20);

    // Compares the program's own check and each stored balance with sums over live. It reads the
    // model afresh on each call, so it can run at any point between operations.
    auto expectBooks = [&] {
        const YearCheck c = CheckYear(b.dat);
        for (const Drift &d : c.drifts)
            ADD_FAILURE() << d.describe().toStdString();
        for (const QString &f : c.faults)
            ADD_FAILURE() << f.toStdString();
        std::map<std::pair<int, int>, Funds> perActivity;
        std::map<int, Amount> perBank, perCategory;
        std::map<int, Amount> withdrawn, settledCash, settledDocs;
        for (const auto &[id, m] : live) {
            perActivity[{m.r1, m.r2}] += m.effect;
            if (m.bank)
                perBank[m.bank] += m.bankEffect;
            if (m.category)
                perCategory[m.category] += m.categoryEffect;
            if (m.kind == SWithdrawal)
                withdrawn[live[m.owner].depositRow] += m.amount;
            if (m.kind == SRepayment)
                (m.docs ? settledDocs : settledCash)[live[m.owner].loanId] += m.amount;
        }
        for (const auto &a : activities)
            EXPECT_EQ(b.activity(a.first, a.second), perActivity[a]) << a.first << "/" << a.second;
        for (int bank : {1, 2, 3})
            EXPECT_EQ(b.balance(bank), perBank[bank]) << bank;
        for (int category = 1; category <= 7; ++category)
            EXPECT_EQ(ScalarAmount(b.db, "SELECT BALANCE FROM TB_MATH WHERE ID=?", {category}), perCategory[category]) << category;
        for (const auto &[id, m] : live) {
            if (m.kind == SDeposit)
                EXPECT_EQ(ScalarAmount(b.db, "SELECT WITHDRAWAL FROM TB_GOVEN WHERE ID=?", {m.depositRow}), withdrawn[m.depositRow]) << id;
            if (m.kind == SPayment && m.loan) {
                EXPECT_EQ(ScalarAmount(b.db, "SELECT CASH FROM TB_DEBT WHERE ID=?", {m.loanId}), settledCash[m.loanId]) << id;
                EXPECT_EQ(ScalarAmount(b.db, "SELECT DOCU FROM TB_DEBT WHERE ID=?", {m.loanId}), settledDocs[m.loanId]) << id;
            }
        }
        // One ledger row per model holds because payments here withhold no tax, which would add
        // rows of its own, and because a borrowing is kept as two models.
        EXPECT_EQ(b.count("TB_BUDGET"), int(live.size()));
    };
    expectBooks();

    // everything deleted in random order: every balance back at its opening value (nothing)
    while (!live.empty() && !HasFailure()) {
        deleteAny();
        // One delete may remove several entries and jump over a multiple of 25, so these checks
        // are samples; the call after the loop covers the end state.
        if (live.size() % 25 == 0)
            expectBooks();
    }
    expectBooks();
    // With no entries left, the side tables must be empty as well, which shows that deletes leave
    // no rows behind.
    for (const char *t : {"TB_BUDGET", "TB_DEPOSIT", "TB_GOVEN", "TB_DEBT", "TB_DOCUMENT", "TB_BDDEBT"})
        EXPECT_EQ(b.count(t), 0) << t;
}
