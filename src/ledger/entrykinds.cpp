/*
 * Answers, for a ledger row's FLAGS number, how its amount moves the cash, bank and parent-agency
 * funds, which cash-book side it falls on, which registers list it, who owns it and which dialog
 * opens it. The answers come from one constant table, kKinds: FindKind turns the number into a
 * row, and the public functions read a column or call the effect or side function stored there.
 * The SQL builders walk the same table, so a query and the matching in-memory test select by the
 * same settings. The only thing modified is the Funds object the caller passes to ApplyEntry, and
 * a number without a row gives a neutral answer.
 */
#include "entrykinds.h"
#include <algorithm>

#include <QStringList>

namespace {

// ---- fund effects --------------------------------------------------------------------

Amount &fundOf(Funds &f, int code)   // 0 cash, 1 bank, 2 parent agency
{
    // Codes other than 1 and 2 fall through to cash, so callers check the range first; without
    // that, a stray code would silently change the cash balance.
    return code == 1 ? f.bank : code == 2 ? f.goven : f.cash;
}

void receiptEffect(Funds &f, const EntryEffect &e)
{
    if (e.reserv1 >= 0 && e.reserv1 <= 2)
        fundOf(f, e.reserv1) += e.receive;
}

// The test is a whole-number division by the scale, so a debt of 0.75 gives 0 and the expense
// amount is used, while a debt of 1500 is taken as it is. The chosen amount leaves the fund named
// by reserv1; a code outside 0 to 2 changes nothing.
void paymentEffect(Funds &f, const EntryEffect &e)
{
    // a loan's amount is in DEBT, an expense's in MATCH; DEBT counts from one baht up
    const Amount amount = (e.debt.units() / Amount::kScale != 0) ? e.debt : e.match;
    if (e.reserv1 >= 0 && e.reserv1 <= 2)
        fundOf(f, e.reserv1) -= amount;
}

// The same amount is added to one fund and taken from the other, so the total stays put. With
// reserv4 = 100, a nonzero reserv1 gives cash +100 and bank -100, and zero gives the reverse.
void bankTransferEffect(Funds &f, const EntryEffect &e)
{
    if (e.reserv1 != 0) {
        f.cash += e.reserv4;
        f.bank -= e.reserv4;
    } else {
        f.cash -= e.reserv4;
        f.bank += e.reserv4;
    }
}

// Two independent choices: flagx picks our side of the transfer (bank when nonzero, otherwise
// cash), and reserv1 picks the direction. For 500 with flagx = 1 and reserv1 = 0, the bank loses
// 500 and the parent agency gains 500.
void agencyTransferEffect(Funds &f, const EntryEffect &e)
{
    Amount &side = e.flagx != 0 ? f.bank : f.cash;
    if (e.reserv1 != 0) {
        side += e.reserv4;
        f.goven -= e.reserv4;
    } else {
        side -= e.reserv4;
        f.goven += e.reserv4;
    }
}

void refundEffect(Funds &f, const EntryEffect &e) { f.cash += e.reserv4; }

// A settlement with a nonzero reserv1 brings in no money, so the funds stay as they are.
// repaymentSide uses the same test, which keeps the cash book in step with the funds.
void repaymentEffect(Funds &f, const EntryEffect &e)
{
    if (e.reserv1 == 0)
        f.cash += e.reserv4;
}

// An opening entry holds balances: the re-total starts from it instead of applying it.
void noEffect(Funds &, const EntryEffect &) {}

// reserv2 is the step in the guarantee's life and reserv1 says where the money is, but steps 2 and
// 4 ignore reserv1. At step 3 the agency always loses the amount; cash gains it only when reserv1
// is 1, otherwise the money has left the funds altogether.
void guaranteeEffect(Funds &f, const EntryEffect &e)
{
    const Amount r4 = e.reserv4;
    switch (e.reserv2) {
    case 1:   // received into cash or the parent agency
        if (e.reserv1 == 1)
            f.cash += r4;
        else if (e.reserv1 == 2)
            f.goven += r4;
        break;
    case 2:   // sent from cash to the parent agency
        f.cash -= r4;
        f.goven += r4;
        break;
    case 3:   // drawn from the parent agency (into cash, or paid straight out)
        if (e.reserv1 == 1)
            f.cash += r4;
        f.goven -= r4;
        break;
    case 4:   // paid back from cash
        f.cash -= r4;
        break;
    default:
        break;
    }
}

// Here reserv1 means 1 for cash and 2 for bank, unlike the receipt and payment codes, where cash
// is 0 and bank is 1. Steps 2 and 3 do not look at it, because the step itself fixes both funds.
void revenueEffect(Funds &f, const EntryEffect &e)
{
    const Amount r4 = e.reserv4;
    switch (e.reserv2) {
    case 1:   // received into cash or bank
        if (e.reserv1 == 1)
            f.cash += r4;
        else if (e.reserv1 == 2)
            f.bank += r4;
        break;
    case 2:   // cash into the bank
        f.cash -= r4;
        f.bank += r4;
        break;
    case 3:   // bank to cash
        f.cash += r4;
        f.bank -= r4;
        break;
    case 4:   // remitted from cash or bank
        if (e.reserv1 == 1)
            f.cash -= r4;
        else if (e.reserv1 == 2)
            f.bank -= r4;
        break;
    default:
        break;
    }
}

void borrowedInEffect(Funds &f, const EntryEffect &e) { (e.reserv1 != 0 ? f.bank : f.cash) += e.reserv4; }
void lentOutEffect(Funds &f, const EntryEffect &e) { (e.reserv1 != 0 ? f.bank : f.cash) -= e.reserv4; }

// ---- cash-book sides -----------------------------------------------------------------

TFlowSide in(const EntryEffect &) { return TFlowSide::In; }
TFlowSide out(const EntryEffect &) { return TFlowSide::Out; }
TFlowSide none(const EntryEffect &) { return TFlowSide::None; }
TFlowSide repaymentSide(const EntryEffect &e) { return e.reserv1 == 0 ? TFlowSide::In : TFlowSide::None; }

// Shows a side only when the combined funds grow or shrink. A step 3 drawn into cash (reserv1 = 1)
// merely changes place and so gives None, as does step 2.
TFlowSide guaranteeSide(const EntryEffect &e)
{
    if (e.reserv2 == 1)
        return TFlowSide::In;
    // paid back, or paid back straight from the parent agency
    if (e.reserv2 == 4 || (e.reserv2 == 3 && e.reserv1 != 1))
        return TFlowSide::Out;
    return TFlowSide::None;
}

TFlowSide revenueSide(const EntryEffect &e)
{
    if (e.reserv2 == 1)
        return TFlowSide::In;
    if (e.reserv2 == 4)
        return TFlowSide::Out;
    return TFlowSide::None;
}

constexpr KindRows kNone{KindRows::None};
constexpr KindRows kAll{KindRows::All};
constexpr KindRows kReceived{KindRows::Movements, 1, 3};   // received, and moved between the funds
constexpr KindRows kPaidOut{KindRows::Movements, 4, 4};

// Rows are filled by position, so the values must follow the field order of EntryKindInfo;
// swapping two neighbouring true/false columns would still compile. The order of the rows does not
// affect look-ups, only the order of the numbers in the generated SQL.
const std::vector<EntryKindInfo> kKinds = {
    // kind                          name                  effect                category side            receipts   payments  movements  names  owner                         dialog
    {EntryKind::Receipt,           "receipt",            receiptEffect,        false, in,            kAll,      kNone,    true,  true,  KindOwner::Ledger,            EntryDialog::Receipt},
    {EntryKind::Payment,           "payment",            paymentEffect,        true,  out,           kNone,     kAll,     true,  true,  KindOwner::Ledger,            EntryDialog::Payment},
    {EntryKind::BankTransfer,      "bank transfer",      bankTransferEffect,   false, none,          kAll,      kNone,    true,  true,  KindOwner::Ledger,            EntryDialog::BankTransfer},
    {EntryKind::AgencyTransfer,    "agency transfer",    agencyTransferEffect, false, none,          kAll,      kNone,    true,  false, KindOwner::Ledger,            EntryDialog::AgencyDeposit},
    {EntryKind::ExpenseRefund,     "expense refund",     refundEffect,         true,  in,            kNone,     kAll,     false, false, KindOwner::Ledger,            EntryDialog::ExpenseRefund},
    {EntryKind::LoanRepayment,     "loan repayment",     repaymentEffect,      true,  repaymentSide, kAll,      kNone,    false, false, KindOwner::Ledger,            EntryDialog::LoanRepayment},
    {EntryKind::OpeningEntry,      "opening entry",      noEffect,             false, none,          kAll,      kNone,    true,  false, KindOwner::OpeningEntries,    EntryDialog::None},
    {EntryKind::CountedReceipt,    "counted receipt",    noEffect,             false, none,          kAll,      kNone,    false, false, KindOwner::Nobody,            EntryDialog::None},
    {EntryKind::GuaranteeMovement, "guarantee movement", guaranteeEffect,      false, guaranteeSide, kReceived, kPaidOut, false, false, KindOwner::GuaranteeRegister, EntryDialog::None},
    {EntryKind::RevenueMovement,   "revenue movement",   revenueEffect,        false, revenueSide,   kReceived, kPaidOut, true,  false, KindOwner::RevenueRegister,   EntryDialog::None},
    {EntryKind::InterActivityIn,   "inter-activity in",  borrowedInEffect,     false, in,            kAll,      kNone,    false, false, KindOwner::Borrowing,         EntryDialog::None},
    {EntryKind::InterActivityOut,  "inter-activity out", lentOutEffect,        false, out,           kNone,     kAll,     false, false, KindOwner::Borrowing,         EntryDialog::None},
};

QString column(const QString &alias, const char *name)
{
    return alias.isEmpty() ? QLatin1String(name) : alias + QLatin1Char('.') + QLatin1String(name);
}

// SQL does not accept an empty IN list, so no kinds becomes a condition that is never true. With
// alias b, the kinds 1 and 2 give "b.FLAGS IN (1, 2)".
QString inList(const QString &alias, const QStringList &kinds)
{
    if (kinds.isEmpty())
        return QStringLiteral("1=0");
    if (kinds.size() == 1)
        return column(alias, "FLAGS") + QLatin1Char('=') + kinds.front();
    return column(alias, "FLAGS") + QStringLiteral(" IN (") + kinds.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The rows a register lists: the kinds listed whole, then each kind listed by its movement.
QString listedSql(const QString &alias, KindRows EntryKindInfo::*rows)
{
    QStringList whole;
    QStringList parts;
    // Kinds sharing a RESERV2 range are gathered under it, so they form one condition instead of
    // one each. The guarantee and revenue kinds share 1 to 3 for receipts, giving a single
    // "RESERV2 BETWEEN 1 AND 3" term, and 4 to 4 for payments, giving "RESERV2=4".
    std::vector<std::pair<std::pair<int, int>, QStringList>> byRange;
    for (const EntryKindInfo &k : kKinds) {
        const KindRows &r = k.*rows;
        if (r.which == KindRows::All) {
            whole << QString::number(int(k.kind));
        } else if (r.which == KindRows::Movements) {
            auto it = std::find_if(byRange.begin(), byRange.end(),
                                   [&](const auto &b) { return b.first == std::make_pair(r.from, r.to); });
            if (it == byRange.end())
                byRange.push_back({{r.from, r.to}, {QString::number(int(k.kind))}});
            else
                it->second << QString::number(int(k.kind));
        }
    }
    if (!whole.isEmpty())
        parts << inList(alias, whole);
    for (const auto &[range, kinds] : byRange) {
        const QString reserv2 = column(alias, "RESERV2");
        const QString movement = range.first == range.second
                                     ? reserv2 + QLatin1Char('=') + QString::number(range.first)
                                     : reserv2 + QStringLiteral(" BETWEEN %1 AND %2").arg(range.first).arg(range.second);
        parts << QLatin1Char('(') + inList(alias, kinds) + QStringLiteral(" AND ") + movement + QLatin1Char(')');
    }
    if (parts.isEmpty())
        return QStringLiteral("1=0");
    // The outer brackets let a caller join this with AND; without them the OR terms would bind
    // wrongly.
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

}  // namespace

const std::vector<EntryKindInfo> &EntryKinds() { return kKinds; }

const EntryKindInfo *FindKind(int flags)
{
    // the re-total asks this for every row it walks: one look-up by number
    static const std::vector<const EntryKindInfo *> byNumber = [] {
        // Slots for numbers that no kind uses stay null. The stored pointers remain valid because
        // kKinds is constant and never reallocates.
        std::vector<const EntryKindInfo *> v;
        for (const EntryKindInfo &k : kKinds) {
            if (size_t(k.kind) >= v.size())
                v.resize(size_t(k.kind) + 1, nullptr);
            v[size_t(k.kind)] = &k;
        }
        return v;
    }();
    return flags >= 0 && size_t(flags) < byNumber.size() ? byNumber[size_t(flags)] : nullptr;
}

void ApplyEntry(Funds &funds, const EntryEffect &e)
{
    if (const EntryKindInfo *k = FindKind(e.flags))
        k->effect(funds, e);
}

// deleteEntryOnce asks this before it takes an entry's amount back out of its category balance.
bool MovesCategory(EntryKind kind)
{
    const EntryKindInfo *k = FindKind(int(kind));
    return k && k->movesCategory;
}

TFlowSide FlowSideOf(const EntryEffect &e)
{
    const EntryKindInfo *k = FindKind(e.flags);
    return k ? k->side(e) : TFlowSide::None;
}

bool IsListedReceipt(int flags, int reserv2)
{
    const EntryKindInfo *k = FindKind(flags);
    return k && k->receiptRegister.has(reserv2);
}

bool IsListedPayment(int flags, int reserv2)
{
    const EntryKindInfo *k = FindKind(flags);
    return k && k->paymentRegister.has(reserv2);
}

bool HasBankMovements(int flags)
{
    const EntryKindInfo *k = FindKind(flags);
    return k && k->bankMovements;
}

bool NamesBankMovement(int flags)
{
    const EntryKindInfo *k = FindKind(flags);
    return k && k->namesMovement;
}

// deleteEntryOnce branches on this: a Borrowing owner makes it remove the entries of both
// activities together.
KindOwner OwnerOf(int flags)
{
    const EntryKindInfo *k = FindKind(flags);
    return k ? k->owner : KindOwner::Nobody;
}

EntryDialog DialogFor(int flags, int reserv1, int reserv3, const Amount &reserv4)
{
    const EntryKindInfo *k = FindKind(flags);
    if (!k)
        return EntryDialog::None;
    // A receipt opens as bank interest only when both reserv4 and reserv3 are nonzero; with either
    // at zero it stays an ordinary receipt.
    if (k->dialog == EntryDialog::Receipt && !reserv4.isZero() && reserv3 != 0)
        return EntryDialog::BankInterest;
    if (k->dialog == EntryDialog::AgencyDeposit && reserv1 != 0)
        return EntryDialog::AgencyWithdrawal;
    return k->dialog;
}

QString KindsSql(const std::function<bool(const EntryKindInfo &)> &pick, const QString &alias)
{
    QStringList kinds;
    for (const EntryKindInfo &k : kKinds)
        if (pick(k))
            kinds << QString::number(int(k.kind));
    return inList(alias, kinds);
}

QString KindIsSql(EntryKind kind, const QString &alias)
{
    return inList(alias, {QString::number(int(kind))});
}

// Also matches numbers that have no row in the table, but not a null FLAGS, since SQL comparisons
// with null are not true.
QString KindIsNotSql(EntryKind kind, const QString &alias)
{
    return column(alias, "FLAGS") + QStringLiteral("<>") + QString::number(int(kind));
}

// Uses the same flag as MovesCategory, so totals computed in SQL cover the same kinds as the code.
QString CategoryKindsSql(const QString &alias)
{
    return KindsSql([](const EntryKindInfo &k) { return k.movesCategory; }, alias);
}

QString ListedReceiptSql(const QString &alias) { return listedSql(alias, &EntryKindInfo::receiptRegister); }
QString ListedPaymentSql(const QString &alias) { return listedSql(alias, &EntryKindInfo::paymentRegister); }

QString BankMovementKindsSql(const QString &alias)
{
    return KindsSql([](const EntryKindInfo &k) { return k.bankMovements; }, alias);
}
