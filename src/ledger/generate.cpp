#include "generate.h"

#include "datfrm.h"
#include "format.h"
#include "maintenance.h"
#include "posting.h"
#include "progress.h"

#include <QSqlQuery>
#include <map>
#include <random>

namespace {

struct Activity {
    int r1;
    int r2;
    int weight;
};

QString dateKey(int fiscalYear, int dayOfYear)
{
    // day 0 is 1 October of the year before the fiscal year's number
    const QDate start(fiscalYear - 543 - 1, 10, 1);
    return DateToKey(start.addDays(dayOfYear));
}

}  // namespace

GenerateResult GenerateSampleYear(TDatFrm &dat, const GenerateOptions &o, ProgressSink *progress)
{
    TDataUtil &db = dat.Util();
    std::mt19937 rng(o.seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](int percent) { return uniform(1, 100) <= percent; };
    // an amount in satang, rounded to whole baht most of the time
    auto money = [&](int loBaht, int hiBaht) {
        qint64 baht = uniform(loBaht, hiBaht);
        int satang = chance(20) ? uniform(1, 99) : 0;
        return Amount::fromUnits(baht * Amount::kScale + satang * 100);
    };

    GenerateResult result;
    const int accounts = o.bankAccounts > 0 ? o.bankAccounts : (o.entries >= 10000 ? 10 : 3);
    const int revenueCount = o.revenueMovements >= 0 ? o.revenueMovements : o.entries * 4 / 100;
    const int fy = dat.FiscalYear;

    TDataUtil::Transaction tx(db);
    auto maxId = [&](const char *table) {
        return db.Scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(QLatin1String(table))).toInt();
    };

    // bank accounts, each with its opening row
    static const char *const banks[] = {"ธ.กรุงไทย สาขาเมือง", "ธ.ออมสิน สาขาตลาด", "ธ.ก.ส. สาขาอำเภอ", "ธ.กรุงเทพ สาขาถนนหลวง",
                                        "ธ.ไทยพาณิชย์ สาขาห้าแยก"};
    int bankId = maxId("TB_BANK");
    int depositId = maxId("TB_DEPOSIT");
    std::vector<int> bankIds;
    QSqlQuery insBank = db.Prepare(QStringLiteral("INSERT INTO TB_BANK (ID, BACC, BNAME, BALANCE, FLAGS) VALUES (?, ?, ?, 0, 0)"));
    QSqlQuery insDeposit = db.Prepare(QStringLiteral(
        "INSERT INTO TB_DEPOSIT (ID, BKID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE, RESERV, CHECKNO, USECHECK, PAYCHECK) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, %1, %1, %1, ?, ?, ?, 0)").arg(QLatin1String(kAmountSql)));
    auto deposit = [&](int bk, int r1, int r2, const QString &no, const QString &date, const QString &script, Amount in, Amount out,
                       Amount balance, int reserv, const QString &cheque) {
        insDeposit.addBindValue(++depositId);
        insDeposit.addBindValue(bk);
        insDeposit.addBindValue(r1);
        insDeposit.addBindValue(r2);
        insDeposit.addBindValue(no);
        insDeposit.addBindValue(date);
        insDeposit.addBindValue(script);
        insDeposit.addBindValue(AmountParam(in));
        insDeposit.addBindValue(AmountParam(out));
        insDeposit.addBindValue(AmountParam(balance));
        insDeposit.addBindValue(reserv);
        insDeposit.addBindValue(cheque.isEmpty() ? QStringLiteral(" ") : cheque);
        insDeposit.addBindValue(cheque.isEmpty() ? 0 : 1);
        db.Exec(insDeposit, "GenerateSampleYear");
        return depositId;
    };
    for (int i = 0; i < accounts; ++i) {
        insBank.addBindValue(++bankId);
        insBank.addBindValue(QStringLiteral("%1-%2-%3-%4").arg(uniform(100, 999)).arg(uniform(0, 9)).arg(uniform(10000, 99999)).arg(uniform(0, 9)));
        insBank.addBindValue(QString::fromUtf8(banks[i % 5]) + (i >= 5 ? QStringLiteral(" %1").arg(i + 1) : QString()));
        db.Exec(insBank, "GenerateSampleYear");
        bankIds.push_back(bankId);
        deposit(bankId, 0, 0, QStringLiteral(" "), QStringLiteral("%1").arg(fy - 1, 4, 10, QLatin1Char('0')) + QStringLiteral("1001"),
                QStringLiteral("ยอดยกมา"), Amount(), Amount(), money(20000, 300000), -1, QString());
        ++result.bankMovements;
    }
    result.bankAccounts = accounts;

    // activities: the per-head subsidy takes the big share, the rest are spread
    std::vector<Activity> acts;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID FROM TB_REGIS1 ORDER BY ID"));
        std::vector<int> mains;
        while (q.next())
            mains.push_back(q.value(0).toInt());
        const auto &s = dat.Settings;
        for (int id : mains) {
            if (id == s.Insure || id == s.Reward || id == s.TaxID)
                continue;
            QSqlQuery sq = db.OpenQuery(QStringLiteral("SELECT ID FROM TB_REGIS2 WHERE R1ID=? ORDER BY ID"), {id});
            bool any = false;
            while (sq.next()) {
                acts.push_back({id, sq.value(0).toInt(), 1});
                any = true;
            }
            if (!any)
                acts.push_back({id, 0, 3});
        }
    }
    if (acts.empty())
        throw DbError(QStringLiteral("ไม่มีกิจกรรมให้สร้างข้อมูลตัวอย่าง"));
    int totalWeight = 0;
    for (const Activity &a : acts)
        totalWeight += a.weight;
    auto pickActivity = [&]() -> Activity {
        if (std::uniform_real_distribution<double>(0, 1)(rng) < o.bigActivityShare)
            return acts.front();
        int w = uniform(1, totalWeight);
        for (const Activity &a : acts)
            if ((w -= a.weight) <= 0)
                return a;
        return acts.back();
    };

    const QStringList cats = db.FillList(QStringLiteral("SELECT ID, MNAME FROM TB_MATH ORDER BY ID"), {QStringLiteral("ID"), QStringLiteral("MNAME")});
    int entryId = maxId("TB_BUDGET");
    QSqlQuery insEntry = db.Prepare(QStringLiteral(
        "INSERT INTO TB_BUDGET (ID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, DEBT, MCODE, MATCH, CASH, BANK, GOVEN, "
        "RESERV1, RESERV2, RESERV3, RESERV4, MATNAME, TID, FLAGX, FLAGS) "
        "VALUES (?, ?, ?, ?, ?, ?, %1, 0, ?, %1, 0, 0, 0, ?, ?, ?, %1, ?, 0, 0, ?)").arg(QLatin1String(kAmountSql)));
    QSqlQuery linkEntry = db.Prepare(QStringLiteral("UPDATE TB_BUDGET SET RESERV2=? WHERE ID=?"));
    auto entry = [&](const Activity &a, int flags, const QString &no, const QString &date, const QString &script, Amount receive,
                     int mcode, const QString &matName, Amount match, int r1, int r2, int r3, Amount r4) {
        insEntry.addBindValue(++entryId);
        insEntry.addBindValue(a.r1);
        insEntry.addBindValue(a.r2);
        insEntry.addBindValue(no);
        insEntry.addBindValue(date);
        insEntry.addBindValue(script);
        insEntry.addBindValue(AmountParam(receive));
        insEntry.addBindValue(mcode);
        insEntry.addBindValue(AmountParam(match));
        insEntry.addBindValue(r1);
        insEntry.addBindValue(r2);
        insEntry.addBindValue(r3);
        insEntry.addBindValue(AmountParam(r4));
        insEntry.addBindValue(matName.isEmpty() ? QStringLiteral(" ") : matName);
        insEntry.addBindValue(flags);
        db.Exec(insEntry, "GenerateSampleYear");
        ++result.entries;
        return entryId;
    };
    auto link = [&](int entry, int dep) {
        linkEntry.addBindValue(dep);
        linkEntry.addBindValue(entry);
        db.Exec(linkEntry, "GenerateSampleYear");
    };

    // cash each activity holds, so that the sample never pays out cash it does not have
    std::map<std::pair<int, int>, Amount> cashOf;
    // each activity starts the year with what the last one carried over
    {
        QSqlQuery insOpening = db.Prepare(QStringLiteral(
            "INSERT INTO TB_BUDGET (ID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, DEBT, MCODE, MATCH, CASH, BANK, GOVEN, "
            "RESERV1, RESERV2, RESERV3, RESERV4, MATNAME, TID, FLAGX, FLAGS) "
            "VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0, 0, %1, %1, 0, 0, 0, 0, 0, ' ', 0, 0, 7)").arg(QLatin1String(kAmountSql)));
        const QString openingDate = QStringLiteral("%1").arg(fy - 1, 4, 10, QLatin1Char('0')) + QStringLiteral("1001");
        bool first = true;
        for (const Activity &a : acts) {
            insOpening.addBindValue(++entryId);
            insOpening.addBindValue(a.r1);
            insOpening.addBindValue(a.r2);
            insOpening.addBindValue(QStringLiteral("ยกมา"));
            insOpening.addBindValue(openingDate);
            insOpening.addBindValue(QStringLiteral("ยอดยกมา"));
            const Amount openingCash = money(0, 5000);
            cashOf[{a.r1, a.r2}] = openingCash;
            insOpening.addBindValue(AmountParam(openingCash));
            insOpening.addBindValue(AmountParam(first ? money(300000, 900000) : money(5000, 100000)));
            db.Exec(insOpening, "GenerateSampleYear");
            first = false;
        }
    }

    const int ledgerEntries = qMax(0, o.entries - revenueCount);
    if (progress) {
        progress->setTitle(QStringLiteral("สร้างข้อมูลตัวอย่าง"));
        progress->setMax(ledgerEntries + revenueCount);
    }
    int receiptNo = 0, payNo = 0;
    for (int i = 0; i < ledgerEntries; ++i) {
        const Activity a = pickActivity();
        Amount &cash = cashOf[{a.r1, a.r2}];
        const QString date = dateKey(fy, int(qint64(i) * 365 / qMax(1, ledgerEntries)));
        const int bk = bankIds[uniform(0, int(bankIds.size()) - 1)];
        const int roll = uniform(1, 100);
        if (roll <= 25) {
            // money in: subsidies by transfer, school income in cash
            const bool bank = chance(60);
            const Amount amt = bank ? money(5000, 400000) : money(100, 8000);
            const QString no = QStringLiteral("ร.%1/%2").arg(++receiptNo).arg(fy);
            const QString script = bank ? QStringLiteral("รับเงินโอนเงินอุดหนุน") : QStringLiteral("รับเงินรายได้สถานศึกษา");
            const int id = entry(a, 1, no, date, script, amt, 0, QString(), Amount(), bank ? 1 : 0, 0, 0, amt);
            if (!bank)
                cash += amt;
            if (bank) {
                link(id, deposit(bk, a.r1, a.r2, no, date, script, amt, Amount(), Amount(), id, QString()));
                ++result.bankMovements;
            }
        } else if (roll <= 27) {
            // bank interest
            const Amount amt = money(10, 900);
            const int id = entry(a, 1, QStringLiteral("ดบ.%1").arg(i), date, QStringLiteral("ดอกเบี้ยเงินฝากธนาคาร"), amt, 0, QString(),
                                 Amount(), 1, 0, 1, amt);
            link(id, deposit(bk, a.r1, a.r2, QStringLiteral("ดบ.%1").arg(i), date, QStringLiteral("ดอกเบี้ยเงินฝากธนาคาร"), amt, Amount(),
                             Amount(), id, QString()));
            ++result.bankMovements;
        } else if (roll <= 85) {
            // payments for materials and services, mostly by cheque
            const Amount amt = money(200, 30000);
            const bool bank = chance(70) || cash < amt;
            if (!bank)
                cash -= amt;
            const int c = uniform(0, int(cats.size()) - 1);
            const QString no = QStringLiteral("บจ.%1/%2").arg(++payNo).arg(fy);
            const QString script = QStringLiteral("จ่าย%1").arg(ItemName(cats[c]));
            const int id = entry(a, 2, no, date, script, Amount(), ItemID(cats[c]), ItemName(cats[c]), amt, bank ? 1 : 0, 0, 0, amt);
            if (bank) {
                link(id, deposit(bk, a.r1, a.r2, no, date, script, Amount(), amt, Amount(), id,
                                 QStringLiteral("%1").arg(uniform(1000000, 9999999))));
                ++result.bankMovements;
            }
        } else if (roll <= 95) {
            // cash into the bank or withdrawn for small payments
            Amount amt = money(500, 20000);
            const bool withdraw = chance(50) || cash < Amount::fromBaht(500);
            if (!withdraw && amt > cash)
                amt = cash;
            cash += withdraw ? amt : -amt;
            const QString script = withdraw ? QStringLiteral("ถอนเงินฝากธนาคาร") : QStringLiteral("นำเงินสดฝากธนาคาร");
            const int id = entry(a, 3, QStringLiteral("ฝ.%1").arg(i), date, script, Amount(), 0, QString(), Amount(), withdraw ? 1 : 0, 0, 0, amt);
            link(id, deposit(bk, a.r1, a.r2, QStringLiteral("ฝ.%1").arg(i), date, script, withdraw ? Amount() : amt, withdraw ? amt : Amount(),
                             Amount(), id, QString()));
            ++result.bankMovements;
        } else {
            // unspent money returned to its category
            const Amount amt = money(20, 2000);
            cash += amt;
            const int c = uniform(0, int(cats.size()) - 1);
            entry(a, 5, QStringLiteral("คืน.%1").arg(i), date, QStringLiteral("รับคืนเงินเหลือจ่าย"), Amount(), ItemID(cats[c]),
                  ItemName(cats[c]), -amt, 0, 0, 0, amt);
        }
        if (progress)
            progress->step();
    }

    // state revenue: a few types, received in cash, banked, and remitted
    if (revenueCount > 0) {
        static const char *const types[] = {"ค่าขายของเบ็ดเตล็ด", "ค่าเช่าสถานที่", "ดอกเบี้ยเงินฝากคลัง"};
        int typeId = maxId("TB_RREWD");
        std::vector<std::pair<int, QString>> typeIds;
        QSqlQuery insType = db.Prepare(QStringLiteral("INSERT INTO TB_RREWD (ID, RNAME, BALANCE, FLAGS) VALUES (?, ?, 0, 0)"));
        for (const char *t : types) {
            insType.addBindValue(++typeId);
            insType.addBindValue(QString::fromUtf8(t));
            db.Exec(insType, "GenerateSampleYear");
            typeIds.push_back({typeId, QString::fromUtf8(t)});
        }
        int detailId = maxId("TB_RDETAIL");
        QSqlQuery insDetail = db.Prepare(QStringLiteral(
            "INSERT INTO TB_RDETAIL (ID, RID, RNAME, BILLDATE, BILLNO, SCRIPT, RECEIVE, PAY, BALANCE, SBALANCE, RESERV1, RESERV2, "
            "RESERV3, RESERV4, FLAGS) VALUES (?, ?, ?, ?, ?, ?, %1, %1, 0, 0, ?, 0, 0, 0, 0)").arg(QLatin1String(kAmountSql)));
        const Activity reward{dat.Settings.Reward, 0, 1};
        std::vector<Amount> held(typeIds.size());
        for (int i = 0; i < revenueCount; ++i) {
            const size_t t = size_t(uniform(0, int(typeIds.size()) - 1));
            const QString date = dateKey(fy, int(qint64(i) * 365 / revenueCount));
            const bool remit = held[t] > Amount::fromBaht(2000) && chance(30);
            const Amount amt = remit ? held[t] : money(50, 3000);
            const QString no = QStringLiteral("รด.%1").arg(i + 1);
            const QString script = remit ? QStringLiteral("นำส่งเงินรายได้แผ่นดิน") : QStringLiteral("รับเงิน") + typeIds[t].second;
            // receipts come in as cash; remittances go out of cash
            const int id = entry(reward, 12, no, date, script, remit ? Amount() : amt, remit ? 7 : 0,
                                 remit ? QStringLiteral("เงินรายได้แผ่นดิน") : QString(), remit ? amt : Amount(), 1, remit ? 4 : 1, 0, amt);
            insDetail.addBindValue(++detailId);
            insDetail.addBindValue(typeIds[t].first);
            insDetail.addBindValue(typeIds[t].second);
            insDetail.addBindValue(date);
            insDetail.addBindValue(no);
            insDetail.addBindValue(script);
            insDetail.addBindValue(AmountParam(remit ? Amount() : amt));
            insDetail.addBindValue(AmountParam(remit ? amt : Amount()));
            insDetail.addBindValue(id);
            db.Exec(insDetail, "GenerateSampleYear");
            held[t] = remit ? Amount() : held[t] + amt;
            ++result.revenueMovements;
            if (progress)
                progress->step();
        }
        db.SetGenerator(QStringLiteral("TB_RREWD"), typeId);
        db.SetGenerator(QStringLiteral("TB_RDETAIL"), detailId);
    }
    db.SetGenerator(QStringLiteral("TB_BANK"), bankId);
    db.SetGenerator(QStringLiteral("TB_DEPOSIT"), depositId);
    db.SetGenerator(QStringLiteral("TB_BUDGET"), entryId);
    RecalculateBalances(dat, 1, 0, 0, nullptr);
    tx.commit();
    return result;
}
