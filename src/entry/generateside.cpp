/*
 * Adds random events around the payments of a sample year: agency deposits and withdrawals,
 * refunds, loan settlements and borrowing between activities. The rounds take the kinds in turn,
 * and a break inside the switch gives up just the rest of that round. Money going out is first
 * measured against the least funds held from its day on, then saved through the entry class, and
 * the result counts successful saves. Follow-up events take their date from the event they belong
 * to and use what its save returned or stored.
 */
#include "generateside.h"

#include "agencyentry.h"
#include "borrowentry.h"
#include "datfrm.h"
#include "format.h"
#include "generatepayments.h"
#include "holdings.h"
#include "readlists.h"
#include "refundentry.h"
#include "repaymententry.h"

#include <QSqlQuery>
#include <algorithm>
#include <random>
#include <vector>

SideSampleResult GenerateSideEntries(TDatFrm &dat, unsigned seed, int count)
{
    SideSampleResult result;
    TDataUtil &db = dat.Util();
    // The offset gives a different random sequence from GeneratePayments run with the same seed.
    std::mt19937 rng(seed + 13);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    using Act = SampleActivity;
    const std::vector<Act> acts = SampleActivities(dat);
    const std::vector<BankRow> banks = BankRows(db);
    if (acts.empty() || count <= 0)
        return result;
    const QDate start(dat.FiscalYear - 543 - 1, 10, 1);
    // A day 1 to 40 days after the given date key, or after 1 October when the key is empty, but
    // no later than 30 September. In fiscal year 2567 a key for 20 September 2024 plus 25 days is
    // cut back to 30 September 2024, so a follow-up near the end of the year can share the day of
    // its first event.
    auto dateAfter = [&](const QString &key) {
        const QDate from = key.isEmpty() ? start : std::max(start, KeyToDate(key));
        const QDate last(dat.FiscalYear - 543, 9, 30);
        return std::min(last, from.addDays(uniform(1, 40)));
    };

    for (int i = 0; i < count; ++i) {
        const Act a = acts[size_t(uniform(0, int(acts.size()) - 1))];
        const QString no = QString::number(i + 1);
        // Two of the five cases settle loans, so they get twice the rounds of the other kinds.
        switch (i % 5) {
        case 0: {
            // a deposit with the parent agency from cash or an account; often part of it drawn back
            // from whichever of its cash and its bank money is larger on the day (and every
            // later day), a part of it in thousands
            const QDate day = dateAfter(QString());
            const Funds f = LeastFundsFrom(db, a.r1, a.r2, day);
            // Bank 0 means the deposit is paid from cash; an account is drawn when the activity's
            // bank money exceeds its cash.
            const int bank = !banks.empty() && f.bank > f.cash ? banks[size_t(uniform(0, int(banks.size()) - 1))].id : 0;
            // A cheque is bounded twice, by the activity's share of bank money and by what the
            // drawn account itself holds.
            const Amount room = bank ? std::min(f.bank, LeastBankBalanceFrom(db, bank, day)) : f.cash;
            // Integer divisions from left to right: whole baht, then a third to an eighth, then
            // cut to thousands. 50,000 baht divided by 6 is 8,333 and becomes 8,000; a share below
            // 1,000 becomes 0 and ends the round below.
            const Amount amount = Amount::fromBaht(room.units() / Amount::kScale / uniform(3, 8) / 1000 * 1000);
            if (amount < Amount::fromBaht(1000))
                break;
            AgencyDepositInput in;
            in.billNo = QStringLiteral("ฝ.") + no;
            in.date = day;
            in.amountText = amount.toSqlText();
            in.bankId = bank;
            in.chequeNo = bank ? QString::number(uniform(1000000, 9999999)) : QString();
            in.kind = bank ? AgencyCheque : uniform(0, 1) ? AgencyCash : AgencyDocuments;
            in.script = AgencyDepositEntry::Description(in.kind, in.billNo, in.date);
            const SaveResult d = AgencyDepositEntry(dat, {-1, a.r1, a.r2}).Save(in);
            if (!d.ok)
                break;
            ++result.deposits;
            // One deposit in four, on average, is left without a withdrawal.
            if (uniform(0, 3) == 0)
                break;
            AgencyWithdrawalInput w;
            // The withdrawal refers to the deposit by the ID kept in RESERV3 of its ledger row,
            // not by the ledger ID that Save returned.
            w.depositRowId = int(db.Scalar(QStringLiteral("SELECT RESERV3 FROM TB_BUDGET WHERE ID=?"), {d.id}).toInt());
            w.billNo = QStringLiteral("ถ.") + no;
            w.date = dateAfter(DateToKey(in.date));
            // Either the whole deposit or a random number of thousands up to it; 8,000 allows 1 to
            // 8. The 1,000 minimum above keeps the upper bound at 1 or more.
            w.amountText = (uniform(0, 1) ? amount : Amount::fromBaht(uniform(1, int(amount.units() / Amount::kScale / 1000)) * 1000)).toSqlText();
            w.bankId = bank;
            w.script = AgencyWithdrawalEntry::Description(w.billNo, w.date);
            result.withdrawals += AgencyWithdrawalEntry(dat, {-1, a.r1, a.r2}).Save(w).ok;
            break;
        }
        case 1: {
            // unspent money back from one of the activity's expenses
            const std::vector<RefundRow> rows = RefundEntry(dat, {-1, a.r1, a.r2}).Rows();
            if (rows.empty())
                break;
            const RefundRow &p = rows[size_t(uniform(0, int(rows.size()) - 1))];
            RefundInput in;
            in.paymentId = p.id;
            in.billNo = QStringLiteral("คืน.") + no;
            in.date = dateAfter(p.billDate);
            // A quarter to a twentieth of the expense, cut to whole satang, which are 100 units.
            // 500 baht is 5,000,000 units; divided by 7 and cut it is 714,200 units, or 71.42
            // baht.
            in.amountText = Amount::fromUnits(p.amount.units() / uniform(4, 20) / 100 * 100).toSqlText();
            in.categoryId = p.mcode;
            in.script = RefundEntry::Description(p);
            result.refunds += RefundEntry(dat, {-1, a.r1, a.r2}).Save(in).ok;
            break;
        }
        case 2:
        case 3: {
            // an open loan settled: part in cash, the rest by documents
            const QVariant open = db.Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_DEBT WHERE RECEIVE>CASH+DOCU ORDER BY ID"));
            if (!open.isValid())
                break;
            const LoanRow l = *FindLoan(db, open.toInt());
            QString last = l.billDate;
            Amount left = l.balance();
            // Half to a sixth of the balance, cut to whole baht: 2,500 divided by 3 gives 833 in
            // cash and leaves 1,667 for documents.
            const Amount cash = Amount::fromUnits(left.units() / uniform(2, 6) / 10000 * 10000);
            // Cash has to come first, since the document part is whatever remains in left after
            // it.
            for (int kind : {RepayCash, RepayDocuments}) {
                const Amount amount = kind == RepayCash ? cash : left;
                // A balance too small for one baht of cash skips that part and is settled wholly
                // by documents.
                if (amount <= Amount())
                    continue;
                RepaymentInput in;
                in.loanId = l.id;
                in.billNo = QStringLiteral("ส.%1-%2").arg(no).arg(kind);
                in.date = dateAfter(last);
                in.amountText = amount.toSqlText();
                in.kind = kind;
                in.script = LoanRepaymentEntry::Description(l.borrower, kind, in.billNo, in.date);
                // Leaves the inner loop, so a refused cash part also drops the document part,
                // whose amount and date build on it.
                if (!LoanRepaymentEntry(dat, {-1, l.r1, l.r2}).Save(in).ok)
                    break;
                (kind == RepayCash ? result.cashSettlements : result.documentSettlements) += 1;
                left -= amount;
                last = DateToKey(in.date);
            }
            break;
        }
        default: {
            // borrowing from another activity that has the money, most of it paid back later
            const Act lender = acts[size_t(uniform(0, int(acts.size()) - 1))];
            // An activity cannot be its own lender, so drawing the same pair twice leaves the
            // round out.
            if (lender.r1 == a.r1 && lender.r2 == a.r2)
                break;
            const QDate day = dateAfter(QString());
            const Funds f = LeastFundsFrom(db, lender.r1, lender.r2, day);
            // Borrows from the larger of the lender's two funds; the repayment later uses the same
            // one.
            const int fund = f.bank > f.cash ? BorrowBank : BorrowCash;
            const Amount room = fund == BorrowBank ? f.bank : f.cash;
            // 45,000 baht divided by 4 is 11,250 and becomes 11,000.
            const Amount amount = Amount::fromBaht(room.units() / Amount::kScale / uniform(3, 10) / 1000 * 1000);
            if (amount < Amount::fromBaht(1000))
                break;
            BorrowInput in;
            in.lenderR1 = lender.r1;
            in.lenderR2 = lender.r2;
            in.billNo = QStringLiteral("ย.") + no;
            in.date = day;
            in.amountText = amount.toSqlText();
            in.fund = fund;
            in.script = BorrowText::BorrowDescription(ActivityName(db, 1, lender.r1), ActivityName(db, 2, lender.r2));
            const SaveResult r = BorrowEntry(dat, {-1, a.r1, a.r2}).Save(in);
            if (!r.ok)
                break;
            ++result.borrowings;
            if (uniform(0, 3) == 0)
                break;
            BorrowInput back;
            back.mode = BorrowRepay;
            // The repayment names the saved borrowing by its row and sets no amount of its own;
            // the funds check below asks for the full amount borrowed.
            back.loanRowId = r.id;
            back.billNo = QStringLiteral("ยค.") + no;
            back.date = dateAfter(DateToKey(in.date));
            back.fund = fund;
            // paid back only from what the borrower still holds then and later
            const Funds left = LeastFundsFrom(db, a.r1, a.r2, back.date);
            // Too little money left keeps the borrowing open; it has already been counted.
            if ((fund == BorrowBank ? left.bank : left.cash) < amount)
                break;
            back.script = BorrowText::RepayDescription(ActivityName(db, 1, lender.r1), ActivityName(db, 2, lender.r2));
            result.borrowingsRepaid += BorrowEntry(dat, {-1, a.r1, a.r2}).Save(back).ok;
            break;
        }
        }
    }
    return result;
}
