/*
 * Fills a fiscal year with random payments that come out the same for the same seed and the same
 * data. GeneratePayments takes its activities from SampleActivities, saves five payees, then tries
 * one variant after another, skipping a try whose activity or account could not cover it. A loan
 * form or tax certificate is saved before its payment, because the payment input carries their
 * IDs; when the payment is then refused, they are discarded again and the counts taken back.
 */
#include "generatepayments.h"

#include "certificateentry.h"
#include "datfrm.h"
#include "format.h"
#include "holdings.h"
#include "loanformentry.h"
#include "paymententry.h"
#include "posting.h"
#include "readlists.h"

#include <QSqlQuery>
#include <random>
#include <vector>

std::vector<SampleActivity> SampleActivities(TDatFrm &dat)
{
    std::vector<SampleActivity> acts;
    const YearSettings &s = dat.Settings;
    // The outer join yields one row per sub-activity and a single row with sub-activity 0 for a
    // main activity without any: main 3 with subs 7 and 8 gives (3,7) and (3,8), main 4 without
    // subs gives (4,0).
    QSqlQuery q = dat.Util().OpenQuery(QStringLiteral("SELECT m.ID, COALESCE(s.ID, 0) FROM TB_REGIS1 m LEFT OUTER JOIN TB_REGIS2 s "
                                                      "ON s.R1ID=m.ID ORDER BY m.ID, s.ID"));
    while (q.next()) {
        const int r1 = q.value(0).toInt();
        if (r1 != s.TaxID && r1 != s.Insure && r1 != s.Reward)
            acts.push_back({r1, q.value(1).toInt()});
    }
    return acts;
}

PaymentSampleResult GeneratePayments(TDatFrm &dat, unsigned seed, int count)
{
    PaymentSampleResult result;
    TDataUtil &db = dat.Util();
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    using Act = SampleActivity;
    const std::vector<Act> acts = SampleActivities(dat);
    const YearSettings &s = dat.Settings;
    const std::vector<BankRow> banks = BankRows(db);
    // Leaves before the payees are saved, so a year without usable activities gets no stray
    // payees.
    if (acts.empty() || count <= 0)
        return result;

    PayeeRegister payees(dat);
    std::vector<int> payeeIds;
    const char *const names[] = {"ร้านรุ่งเรืองพาณิชย์", "หจก.ศึกษาภัณฑ์การค้า", "บริษัท ไฟฟ้าบริการ จำกัด", "นายสมชาย ขายดี", "ร้านเครื่องเขียนสุขใจ"};
    for (int i = 0; i < 5; ++i) {
        // For i = 2 this makes house number 24, village 3 and the 13-digit tax ID 0405550115838.
        Payee p{-1, QString::fromUtf8(names[i]), QStringLiteral("%1 หมู่ %2 ตำบลในเมือง").arg(10 + i * 7).arg(i + 1),
                QStringLiteral("0405550%1").arg(100000 + i * 7919), i < 3 ? 1 : 0};
        if (payees.Save(p).ok)
            payeeIds.push_back(p.id);
    }

    const QDate start(dat.FiscalYear - 543 - 1, 10, 1);
    // i and tries advance together, also after a skip, so a variant that was left out is not
    // retried and bill numbers can have gaps. With count 10 the loop gives up after 40 tries.
    for (int i = 0, tries = 0; result.payments < count && tries < count * 4; ++tries, ++i) {
        // the variants in turn: mode, type, tax way
        const int variant = i % 8;
        // Variants 0 to 3 are cash and 4 to 7 cheque; 3 and 7 are loans. Variant 5, for example,
        // is an expense by cheque with the tax held, variant 6 the same with the tax paid by its
        // own cheque.
        const int mode = variant < 4 ? PayCash : PayCheque;
        const int type = variant % 4 == 3 ? PayLoan : PayExpense;
        const int taxWay = type == PayLoan ? 0 : variant % 4;   // 0 none, 1 held, 2 by cheque at once
        const Act a = acts[size_t(uniform(0, int(acts.size()) - 1))];
        // Multiples of 500 baht: 5,000 to 30,000 with tax, 500 to 10,000 without.
        const Amount amount = Amount::fromBaht(uniform(taxWay ? 10 : 1, taxWay ? 60 : 20) * 500);
        // 360 days from 1 October still ends in late September, inside the fiscal year.
        const QDate date = start.addDays(uniform(0, 360));
        // paid from what the activity (and the account) hold on the day and every later day
        const Funds have = LeastFundsFrom(db, a.r1, a.r2, date);
        // The test for an empty bank list has to come before the account is drawn below, where the
        // range would otherwise run from 0 to -1.
        if ((mode == PayCash ? have.cash : have.bank) < amount || (mode == PayCheque && banks.empty()))
            continue;
        const int bankId = mode == PayCheque ? banks[size_t(uniform(0, int(banks.size()) - 1))].id : 0;
        if (bankId > 0 && LeastBankBalanceFrom(db, bankId, date) < amount)
            continue;
        const Amount tax = taxWay ? PaymentEntry::TaxFor(amount, s.TaxRate) : Amount();

        PaymentInput in;
        in.billNo = QStringLiteral("จ.%1").arg(i + 1);
        in.date = date;
        in.amountText = amount.toSqlText();
        in.categoryId = uniform(1, 5);
        in.mode = mode;
        in.type = type;
        in.bankId = bankId;
        in.chequeNo = mode == PayCheque ? QString::number(uniform(1000000, 9999999)) : QString();
        in.taxWithheld = taxWay != 0;
        in.taxText = tax.toSqlText();
        in.holding = taxWay == 1;
        in.holdR1 = s.TaxID;
        // MIN over no rows is null and becomes 0, the value for a holding activity without
        // sub-activities.
        in.holdR2 = int(db.Scalar(QStringLiteral("SELECT MIN(ID) FROM TB_REGIS2 WHERE R1ID=?"), {s.TaxID}).toInt());
        in.taxChequeNo = taxWay == 2 && mode == PayCheque ? QString::number(uniform(1000000, 9999999)) : QString();
        in.script = PaymentEntry::Description(type, mode, in.billNo, date);
        if (type == PayLoan) {
            in.borrower = QStringLiteral("ครูผู้ยืม %1").arg(i + 1);
            // Saving the form below stores this number as BudNo, so the next loan gets the one
            // after it.
            in.loanNo = QString::number(dat.Settings.BudNo + 1);
            LoanFormEntry formEntry(dat, {-1, -1, a.r1, a.r2, in.loanNo, in.borrower});
            LoanFormRow form = formEntry.Load();
            form.purpose = QStringLiteral("พานักเรียนไปแข่งขันทักษะวิชาการ");
            // Index 1 is the travel expense line among the five that Load proposes for a new form;
            // its amount makes the form's total equal the payment.
            form.lines[1].amountText = amount.toSqlText();
            form.date = date;
            form.dueDate = date.addDays(15);
            if (formEntry.Save(form).ok) {
                in.formId = form.id;
                ++result.forms;
            }
        }
        if (taxWay != 0 && !payeeIds.empty()) {
            CertificateEntry cert(dat, {-1, -1, a.r1, a.r2, tax, amount, date});
            CertificateInput c = cert.Load();
            c.payeeId = payeeIds[size_t(uniform(0, int(payeeIds.size()) - 1))];
            const SaveResult r = cert.Save(c);
            if (r.ok) {
                in.certificateId = r.id;
                ++result.certificates;
            }
        }
        const SaveResult r = PaymentEntry(dat, {-1, a.r1, a.r2}).Save(in);
        if (!r.ok) {
            PaymentEntry(dat, {-1, a.r1, a.r2}).DiscardUnlinked(in.formId, in.certificateId);
            // The comparison counts as 1 when a form had been saved for this payment, else 0; the
            // next line does the same for certificates.
            result.forms -= in.formId > 0;
            result.certificates -= in.certificateId > 0;
            continue;
        }
        ++result.payments;
        result.loans += type == PayLoan;
        result.withTax += taxWay != 0;
    }
    return result;
}
