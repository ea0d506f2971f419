/*
 * Fills a year with sample guarantees and state revenue by calling GuaranteeRegister and
 * RevenueRegister. One random generator, seeded in GenerateRegisters, feeds the amounts and the
 * choice of bank, while the kind of each step follows from its index. Guarantees run before
 * revenue and draw from the same sequence, so swapping them would change the amounts for a given
 * seed.
 */
#include "generateregisters.h"

#include "datfrm.h"
#include "guaranteeregister.h"
#include "holdings.h"
#include "inputrules.h"
#include "readlists.h"
#include "revenueregister.h"

#include <algorithm>
#include <random>

namespace {

struct Sample {
    TDatFrm &dat;
    std::mt19937 rng;
    // First day of the fiscal year. day adds whole days to it: step 6 of 12 gives 6 * 330 / 12 =
    // 165 days.
    QDate first;
    int count;
    RegisterSampleResult result;

    // Both ends are included. Each call moves the generator on, so an added call shifts the values
    // drawn later.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    QString baht(int lo, int hi) { return QString::number(uniform(lo, hi)); }
    // The day of step i of n, spread over the year up to August.
    QDate day(int i, int n) const { return first.addDays(qint64(i) * 330 / qMax(1, n)); }

    void guarantees()
    {
        static const char *const owners[] = {"หจก.ก่อสร้างดี", "บริษัท รุ่งเรืองวัสดุ จำกัด", "ร้านสมใจพาณิชย์", "หจก.เจริญการช่าง"};
        GuaranteeRegister reg(dat);
        // At least four, so that each remainder of i % 4 occurs.
        const int n = qMax(4, count);
        for (int i = 0; i < n; ++i) {
            GuaranteeInput in;
            in.billNo = QStringLiteral("สป.%1/%2").arg(i + 1).arg(dat.FiscalYear);
            in.date = day(i, n);
            in.since = in.date;
            in.end = in.date.addYears(1);
            in.script = QString::fromUtf8(owners[i % 4]);
            in.amountText = baht(2000, 60000);
            in.kind = 1 + i % 3;
            in.action = i % 4 == 1 ? GuaranteeDeposited : GuaranteeHeld;
            const SaveResult r = reg.Save(-1, in);
            if (!r.ok)
                continue;
            ++result.guarantees;
            const std::optional<GuaranteeRow> row = reg.Find(r.id);
            // every state: held, with the parent agency, part and whole paid back
            switch (i % 4) {
            case 2:
                reg.SendOrWithdraw(r.id);
                break;
            case 3: {
                // Paying a quarter splits off a second row, hence the extra count: 8000 becomes
                // 6000 open and 2000 paid.
                const Amount part = ShareToSatang(row->receive, 1, 4);
                if (reg.PayBack(r.id, {QStringLiteral("ถ.%1").arg(i + 1), in.date.addDays(20), part.toSqlText()}).ok)
                    ++result.guarantees;
                break;
            }
            default:
                break;
            }
            // Guarantees 7, 15 and so on were split above, so the open rest is read afresh. Paying
            // exactly that closes the row without adding one, and nothing is counted.
            if (i % 8 == 7)
                reg.PayBack(r.id, {QStringLiteral("ถค.%1").arg(i + 1), in.date.addDays(40), reg.Find(r.id)->receive.toSqlText()});
        }
    }

    void revenue()
    {
        RevenueRegister reg(dat);
        TDataUtil &db = dat.Util();
        if (reg.Types().empty())
            for (const char *t : {"ค่าขายของเบ็ดเตล็ด", "ค่าเช่าสถานที่", "ดอกเบี้ยเงินฝากคลัง"})
                db.QueryExecSQL(QStringLiteral("INSERT INTO TB_RREWD (RNAME, BALANCE, FLAGS) VALUES (?, 0, 0)"), {QString::fromUtf8(t)});
        const std::vector<RevenueType> types = reg.Types();
        const std::vector<BankRow> banks = BankRows(db);
        // Without a type the modulo below would divide by zero, and without a bank the random
        // index would have no valid range.
        if (types.empty() || banks.empty())
            return;
        const int n = qMax(6, count);
        auto rows = [&] { return int(reg.Load().size()); };
        // One operation can write several rows, so the total is taken as a difference instead of
        // being counted per call.
        const int before = rows();
        for (int i = 0; i < n; ++i) {
            const RevenueType &t = types[size_t(i) % types.size()];
            const int bank = banks[size_t(uniform(0, int(banks.size()) - 1))].id;
            const QDate d = day(i, n);
            const QString no = QStringLiteral("รด.%1").arg(i + 1);
            // Six steps make a round: cash receipt, bank receipt, deposit, cash receipt,
            // withdrawal, remittance. Receipts come first so that the later steps have money to
            // move.
            switch (i % 6) {
            case 0:
            case 1:
            case 3: {
                RevenueReceiptInput in{no, d, t.id, baht(50, 5000), QString(), i % 6 == 1, bank};
                in.script = RevenueRegister::ReceiptScript(t.name, in.bank, no, d);
                reg.Receive(-1, in);
                break;
            }
            case 2:
            case 4: {
                // half of what a type can spare in cash on the day (and every later day) goes
                // to the bank, or back from it
                const bool deposit = i % 6 == 2;
                std::vector<RevenueLine> lines;
                // a withdrawal takes no more than the account holds from the day on
                Amount room = deposit ? Amount() : LeastBankBalanceFrom(db, bank, d);
                for (const RevenueHeld &h : reg.Drawable(d)) {
                    Amount half = ShareToSatang(deposit ? h.cash : h.bank, 1, 2);
                    if (!deposit) {
                        // Types share the room in turn. With room for 300 and halves of 200 and
                        // 250, the first takes 200 and the second 100; a third gets zero and no
                        // line.
                        half = std::min(half, room);
                        room -= half;
                    }
                    if (half > Amount())
                        lines.push_back({h.rid, half.toSqlText(), false});
                }
                const QString account = AccountText(*FindBank(db, bank));
                reg.Transfer({deposit, no, d, RevenueRegister::TransferScript(deposit, account, no, d), bank, lines});
                break;
            }
            default: {
                // all the cash a type can spare on the day is remitted
                std::vector<RevenueLine> lines;
                for (const RevenueHeld &h : reg.Drawable(d))
                    if (h.cash > Amount())
                        lines.push_back({h.rid, h.cash.toSqlText(), true});
                reg.Remit({no, d, RevenueRegister::RemitScript(no, d), bank, lines});
                break;
            }
            }
        }
        result.revenueRows = rows() - before;
    }
};

}  // namespace

RegisterSampleResult GenerateRegisters(TDatFrm &dat, unsigned seed, int count)
{
    // FiscalYear counts in the Buddhist era and begins the October before: 2567 gives 1 October
    // 2023.
    Sample s{dat, std::mt19937(seed ^ 0x5eed11u), QDate(dat.FiscalYear - 543 - 1, 10, 1), count, {}};
    s.guarantees();
    s.revenue();
    return s.result;
}
