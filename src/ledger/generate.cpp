#include "generate.h"

#include "changelog.h"
#include "datfrm.h"
#include "format.h"
#include "ledgerwrite.h"
#include "maintenance.h"
#include "posting.h"
#include "progress.h"
#include "rowinsert.h"

#include <QSqlQuery>
#include <map>
#include <random>

namespace {

struct Activity {
    int r1;
    int r2;
    int weight;
};

// One generation run: the random source, the IDs handed out so far and the prepared
// inserts, shared by the steps below. Each step adds one part of the school year; a
// later part (loans, guarantees, parent-agency deposits...) is one more step.
class SampleYear {
public:
    SampleYear(TDatFrm &dat, const GenerateOptions &o, ProgressSink *progress)
        : m_dat(dat), m_db(dat.Util()), m_o(o), m_progress(progress), m_rng(o.seed), m_fy(dat.FiscalYear)
    {
        m_accounts = o.bankAccounts > 0 ? o.bankAccounts : (o.entries >= 10000 ? 10 : 3);
        m_revenueCount = o.revenueMovements >= 0 ? o.revenueMovements : o.entries * 4 / 100;
        m_ledgerCount = qMax(0, o.entries - m_revenueCount);
        m_bankId = maxId("TB_BANK");
        m_depositId = maxId("TB_DEPOSIT");
        m_entryId = maxId("TB_BUDGET");
        m_typeId = maxId("TB_RREWD");
        m_detailId = maxId("TB_RDETAIL");
        if (m_progress) {
            m_progress->setTitle(QStringLiteral("สร้างข้อมูลตัวอย่าง"));
            m_progress->setMax(m_ledgerCount + m_revenueCount);
        }
    }

    void bankAccounts();
    void activities();
    void openingBalances();
    void dailyEntries();
    void stateRevenue();
    void finish();

    GenerateResult result;

private:
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }
    // an amount in satang, rounded to whole baht most of the time
    Amount money(int loBaht, int hiBaht)
    {
        const qint64 baht = uniform(loBaht, hiBaht);
        const int satang = chance(20) ? uniform(1, 99) : 0;
        return Amount::fromUnits(baht * Amount::kScale + satang * 100);
    }
    int maxId(const char *table)
    {
        return m_db.Scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(QLatin1String(table))).toInt();
    }
    QString dateKey(int dayOfYear) const
    {
        // day 0 is 1 October of the year before the fiscal year's number
        return DateToKey(QDate(m_fy - 543 - 1, 10, 1).addDays(dayOfYear));
    }
    QString openingDate() const { return QStringLiteral("%1").arg(m_fy - 1, 4, 10, QLatin1Char('0')) + QStringLiteral("1001"); }
    void step()
    {
        endOperation();
        if (m_progress)
            m_progress->step();
    }
    // The change log row of the operation whose rows were just written, named as its
    // dialog names it; appended in finish(), in the order the operations ran.
    void endOperation()
    {
        if (m_opTouched.isEmpty())
            return;
        const QString touched = m_opTouched.join(QLatin1Char(' ')), changes = m_opLines.join(QLatin1Char('\n'));
        // the first one opens the year's log before anything else is written (its first row
        // says how many entries the year held before: none); the others wait for finish()
        if (!m_logOpened)
            AppendChangeLog(m_dat, m_opName, touched, changes);
        else
            m_log.push_back({m_opName, touched, changes});
        m_logOpened = true;
        m_opTouched.clear();
        m_opLines.clear();
    }
    void logNew(const QString &operation, QChar tag, int id, const std::vector<std::pair<QString, QString>> &columns)
    {
        m_opName = operation;
        const QString name = tag + QString::number(id);
        m_opTouched << name;
        m_opLines << name + QStringLiteral(" เพิ่ม");
        for (const auto &[column, value] : columns)
            m_opLines << QStringLiteral("  %1:  → %2").arg(column, value);
    }
    Activity pickActivity();
    // An account holding at least `amount` now (the rows are written in date order, so
    // now is the entry's date and no later row exists yet), or 0 when none does.
    int accountWith(Amount amount)
    {
        const int n = int(m_bankIds.size());
        const int start = uniform(0, n - 1);
        for (int k = 0; k < n; ++k) {
            const int bk = m_bankIds[size_t((start + k) % n)];
            if (m_accountBalance[bk] >= amount)
                return bk;
        }
        return 0;
    }
    int deposit(int bk, const Activity &a, const QString &no, const QString &date, const QString &script, Amount in, Amount out,
                int reserv, const QString &cheque = QString());
    struct Entry {
        int flags = 0;
        QString no, date, script;
        Amount receive, match;
        int mcode = 0;
        QString matName;
        int reserv1 = 0, reserv2 = 0, reserv3 = 0;
        Amount reserv4;
    };
    int entry(const Activity &a, const Entry &e);
    // writes a whole ledger row under the next ID, noted for the operation's log row
    int writeEntry(const EntryRow &row);
    // the school's own income of the day, in cash
    void receiveCash(const Activity &a, Entry &e, int &receiptNo)
    {
        e.flags = 1;
        e.receive = e.reserv4 = money(100, 8000);
        e.no = QStringLiteral("ร.%1/%2").arg(++receiptNo).arg(m_fy);
        e.script = QStringLiteral("รับเงินรายได้สถานศึกษา");
        entry(a, e);
        m_cash[{a.r1, a.r2}] += e.receive;
    }
    // the ID the next bank movement gets: an entry names its movement from the start
    int nextDeposit() const { return m_depositId + 1; }

    TDatFrm &m_dat;
    TDataUtil &m_db;
    const GenerateOptions &m_o;
    ProgressSink *m_progress;
    std::mt19937 m_rng;
    const int m_fy;
    int m_accounts = 0, m_revenueCount = 0, m_ledgerCount = 0;
    int m_bankId = 0, m_depositId = 0, m_entryId = 0, m_typeId = 0, m_detailId = 0;
    std::vector<int> m_bankIds;
    std::vector<Activity> m_acts;
    int m_totalWeight = 0;
    // cash each activity holds, so that the sample never pays out cash it does not have
    std::map<std::pair<int, int>, Amount> m_cash;
    // Running balances as the rows are written: each row is stored with the balances it
    // will hold, as the entry screens store them. A row written with zeros and filled in
    // later grows on a page already full and is split onto a second page, which every
    // later save of its activity then pays for.
    std::map<std::pair<int, int>, Funds> m_running;
    std::map<int, Amount> m_accountBalance;
    QSqlQuery m_insDeposit, m_insEntry;
    // the change log: the operation being written and those done
    std::vector<ChangeLogOperation> m_log;
    bool m_logOpened = false;
    QString m_opName;
    QStringList m_opTouched, m_opLines;
};

int SampleYear::deposit(int bk, const Activity &a, const QString &no, const QString &date, const QString &script, Amount in,
                        Amount out, int reserv, const QString &cheque)
{
    Amount &balance = m_accountBalance[bk];
    balance += in - out;
    MovementRow row;
    row.bankId = bk;
    row.r1id = a.r1;
    row.r2id = a.r2;
    row.billNo = no;
    row.billDate = date;
    row.script = script;
    row.receive = in;
    row.pay = out;
    row.reserv = reserv;
    if (!cheque.isEmpty())
        row.chequeNo = cheque;
    const RowInsert ins = MovementInsert(row, ++m_depositId, balance);
    if (m_insDeposit.lastQuery().isEmpty())
        m_insDeposit = m_db.Prepare(ins.sql);
    for (const QVariant &v : ins.binds)
        m_insDeposit.addBindValue(v);
    m_db.Exec(m_insDeposit, "GenerateSampleYear");
    ++result.bankMovements;
    DescribeNewMovement(m_depositId, row, m_opTouched, m_opLines);
    return m_depositId;
}

int SampleYear::entry(const Activity &a, const Entry &e)
{
    const EntryEffect effect{e.flags, e.reserv1, e.reserv2, e.reserv4, e.receive, Amount(), e.match, 0};
    Funds &f = m_running[{a.r1, a.r2}];
    ApplyEntry(f, effect);
    EntryRow row;
    row.r1id = a.r1;
    row.r2id = a.r2;
    row.kind = EntryKind(e.flags);
    row.billNo = e.no;
    row.billDate = e.date;
    row.script = e.script;
    row.receive = e.receive;
    row.match = e.match;
    row.mcode = e.mcode;
    if (!e.matName.isEmpty())
        row.matName = e.matName;
    // the activity's running balances after the entry, as posting leaves them
    row.cash = f.cash;
    row.bank = f.bank;
    row.goven = f.goven;
    row.reserv1 = e.reserv1;
    row.reserv2 = e.reserv2;
    row.reserv3 = e.reserv3;
    row.reserv4 = e.reserv4;
    ++result.entries;
    m_opName = QStringLiteral("บันทึก") + KindLogName(row.kind);
    return writeEntry(row);
}

int SampleYear::writeEntry(const EntryRow &row)
{
    const RowInsert ins = EntryInsert(row, ++m_entryId);
    if (m_insEntry.lastQuery().isEmpty())
        m_insEntry = m_db.Prepare(ins.sql);
    for (const QVariant &v : ins.binds)
        m_insEntry.addBindValue(v);
    m_db.Exec(m_insEntry, "GenerateSampleYear");
    DescribeNewEntry(m_entryId, row, m_opTouched, m_opLines);
    return m_entryId;
}

// Bank accounts, empty: every baht in them arrives with an entry of some activity.
void SampleYear::bankAccounts()
{
    static const char *const banks[] = {"ธ.กรุงไทย สาขาเมือง", "ธ.ออมสิน สาขาตลาด", "ธ.ก.ส. สาขาอำเภอ", "ธ.กรุงเทพ สาขาถนนหลวง",
                                        "ธ.ไทยพาณิชย์ สาขาห้าแยก"};
    QSqlQuery ins = m_db.Prepare(QStringLiteral("INSERT INTO TB_BANK (ID, BACC, BNAME, BALANCE, FLAGS) VALUES (?, ?, ?, 0, 0)"));
    for (int i = 0; i < m_accounts; ++i) {
        const QString account =
            QStringLiteral("%1-%2-%3-%4").arg(uniform(100, 999)).arg(uniform(0, 9)).arg(uniform(10000, 99999)).arg(uniform(0, 9));
        const QString name = QString::fromUtf8(banks[i % 5]) + (i >= 5 ? QStringLiteral(" %1").arg(i + 1) : QString());
        ins.addBindValue(++m_bankId);
        ins.addBindValue(account);
        ins.addBindValue(name);
        m_db.Exec(ins, "GenerateSampleYear");
        m_bankIds.push_back(m_bankId);
        // as the list of bank accounts logs an account added with nothing in it
        logNew(QStringLiteral("เพิ่มบัญชีธนาคาร"), QLatin1Char('K'), m_bankId, {{QStringLiteral("BACC"), account}, {QStringLiteral("BNAME"), name}});
        endOperation();
    }
    result.bankAccounts = m_accounts;
}

// The activities that get entries: the per-head subsidy (the first) takes the big share.
void SampleYear::activities()
{
    std::vector<int> mains;
    {
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID FROM TB_REGIS1 ORDER BY ID"));
        while (q.next())
            mains.push_back(q.value(0).toInt());
    }
    const YearSettings &s = m_dat.Settings;
    for (int id : mains) {
        if (id == s.Insure || id == s.Reward || id == s.TaxID)
            continue;
        QSqlQuery sq = m_db.OpenQuery(QStringLiteral("SELECT ID FROM TB_REGIS2 WHERE R1ID=? ORDER BY ID"), {id});
        bool any = false;
        while (sq.next()) {
            m_acts.push_back({id, sq.value(0).toInt(), 1});
            any = true;
        }
        if (!any)
            m_acts.push_back({id, 0, 3});
    }
    if (m_acts.empty())
        throw DbError(QStringLiteral("ไม่มีกิจกรรมให้สร้างข้อมูลตัวอย่าง"));
    for (const Activity &a : m_acts)
        m_totalWeight += a.weight;
}

Activity SampleYear::pickActivity()
{
    if (std::uniform_real_distribution<double>(0, 1)(m_rng) < m_o.bigActivityShare)
        return m_acts.front();
    int w = uniform(1, m_totalWeight);
    for (const Activity &a : m_acts)
        if ((w -= a.weight) <= 0)
            return a;
    return m_acts.back();
}

// What each activity carried over, as the opening entries write it: the opening entry
// with its cash and bank parts, and the bank part paid into one account by a movement
// that names the entry.
void SampleYear::openingBalances()
{
    const QString date = openingDate();
    const QString no = QStringLiteral("ยกมา");
    const QString script = QStringLiteral("บันทึกยอดยกมา");
    bool first = true;
    for (const Activity &a : m_acts) {
        const Amount cash = money(0, 5000);
        const Amount bank = first ? money(300000, 900000) : money(5000, 100000);
        m_cash[{a.r1, a.r2}] = cash;
        m_running[{a.r1, a.r2}] = {cash, bank, Amount()};
        EntryRow row;
        row.r1id = a.r1;
        row.r2id = a.r2;
        row.kind = EntryKind::OpeningEntry;
        row.billNo = no;
        row.billDate = date;
        row.script = script;
        row.cash = cash;
        row.bank = bank;
        m_opName = QStringLiteral("บันทึกยอดยกมา");
        writeEntry(row);
        deposit(m_bankIds[size_t(uniform(0, int(m_bankIds.size()) - 1))], a, no, date, script, bank, Amount(), m_entryId);
        endOperation();
        first = false;
    }
}

// The year's receipts, payments, bank movements and refunds, spread over its days.
void SampleYear::dailyEntries()
{
    int receiptNo = 0, payNo = 0;
    const QStringList cats = m_db.FillList(QStringLiteral("SELECT ID, MNAME FROM TB_MATH ORDER BY ID"),
                                           {QStringLiteral("ID"), QStringLiteral("MNAME")});
    for (int i = 0; i < m_ledgerCount; ++i) {
        const Activity a = pickActivity();
        Amount &cash = m_cash[{a.r1, a.r2}];
        const QString date = dateKey(int(qint64(i) * 365 / qMax(1, m_ledgerCount)));
        const int bk = m_bankIds[size_t(uniform(0, int(m_bankIds.size()) - 1))];
        const int roll = uniform(1, 100);
        Entry e;
        e.date = date;
        if (roll <= 25) {
            // money in: subsidies by transfer, school income in cash
            const bool bank = chance(60);
            e.flags = 1;
            e.receive = e.reserv4 = bank ? money(5000, 400000) : money(100, 8000);
            e.no = QStringLiteral("ร.%1/%2").arg(++receiptNo).arg(m_fy);
            e.script = bank ? QStringLiteral("รับเงินโอนเงินอุดหนุน") : QStringLiteral("รับเงินรายได้สถานศึกษา");
            e.reserv1 = bank ? 1 : 0;
            e.reserv2 = bank ? nextDeposit() : 0;
            const int id = entry(a, e);
            if (bank)
                deposit(bk, a, e.no, date, e.script, e.receive, Amount(), id);
            else
                cash += e.receive;
        } else if (roll <= 27) {
            // bank interest
            e.flags = 1;
            e.receive = e.reserv4 = money(10, 900);
            e.no = QStringLiteral("ดบ.%1").arg(i);
            e.script = QStringLiteral("ดอกเบี้ยเงินฝากธนาคาร");
            e.reserv1 = 1;
            e.reserv3 = 1;
            e.reserv2 = nextDeposit();
            const int id = entry(a, e);
            deposit(bk, a, e.no, date, e.script, e.receive, Amount(), id);
        } else if (roll <= 85) {
            // payments for materials and services, mostly by cheque, from money the
            // activity and the account hold on the day
            const Amount amt = money(200, 30000);
            const Funds &f = m_running[{a.r1, a.r2}];
            const int payFrom = f.bank >= amt ? accountWith(amt) : 0;
            const bool bank = payFrom > 0 && (chance(70) || cash < amt);
            if (!bank && cash < amt) {
                // nothing to pay it with: the school's cash income of the day instead
                receiveCash(a, e, receiptNo);
                step();
                continue;
            }
            const QString &cat = cats[uniform(0, int(cats.size()) - 1)];
            e.flags = 2;
            e.match = e.reserv4 = amt;
            e.mcode = ItemID(cat);
            e.matName = ItemName(cat);
            e.no = QStringLiteral("บจ.%1/%2").arg(++payNo).arg(m_fy);
            e.script = QStringLiteral("จ่าย%1").arg(e.matName);
            e.reserv1 = bank ? 1 : 0;
            e.reserv2 = bank ? nextDeposit() : 0;
            const int id = entry(a, e);
            if (bank)
                deposit(payFrom, a, e.no, date, e.script, Amount(), amt, id, QStringLiteral("%1").arg(uniform(1000000, 9999999)));
            else
                cash -= amt;
        } else if (roll <= 95) {
            // cash into the bank or withdrawn for small payments: a withdrawal only from
            // what the activity and the account hold
            Amount amt = money(500, 20000);
            const int from = m_running[{a.r1, a.r2}].bank >= amt ? accountWith(amt) : 0;
            const bool withdraw = from > 0 && (chance(50) || cash < Amount::fromBaht(500));
            if (!withdraw && cash.isZero()) {
                receiveCash(a, e, receiptNo);
                step();
                continue;
            }
            if (!withdraw && amt > cash)
                amt = cash;
            cash += withdraw ? amt : -amt;
            e.flags = 3;
            e.reserv4 = amt;
            e.no = QStringLiteral("ฝ.%1").arg(i);
            e.script = withdraw ? QStringLiteral("ถอนเงินฝากธนาคาร") : QStringLiteral("นำเงินสดฝากธนาคาร");
            e.reserv1 = withdraw ? 1 : 0;
            e.reserv2 = nextDeposit();
            const int id = entry(a, e);
            deposit(withdraw ? from : bk, a, e.no, date, e.script, withdraw ? Amount() : amt, withdraw ? amt : Amount(), id);
        } else {
            // unspent money returned to its category
            const Amount amt = money(20, 2000);
            cash += amt;
            const QString &cat = cats[uniform(0, int(cats.size()) - 1)];
            e.flags = 5;
            e.match = -amt;
            e.reserv4 = amt;
            e.mcode = ItemID(cat);
            e.matName = ItemName(cat);
            e.no = QStringLiteral("คืน.%1").arg(i);
            e.script = QStringLiteral("รับคืนเงินเหลือจ่าย");
            entry(a, e);
        }
        step();
    }
}

// State revenue of a few types, received in cash and remitted from cash, each movement
// with its detail row as the revenue register writes them.
void SampleYear::stateRevenue()
{
    if (m_revenueCount <= 0)
        return;
    static const char *const types[] = {"ค่าขายของเบ็ดเตล็ด", "ค่าเช่าสถานที่", "ดอกเบี้ยเงินฝากคลัง"};
    std::vector<std::pair<int, QString>> typeIds;
    QSqlQuery insType = m_db.Prepare(QStringLiteral("INSERT INTO TB_RREWD (ID, RNAME, BALANCE, FLAGS) VALUES (?, ?, 0, 0)"));
    for (const char *t : types) {
        insType.addBindValue(++m_typeId);
        insType.addBindValue(QString::fromUtf8(t));
        m_db.Exec(insType, "GenerateSampleYear");
        typeIds.push_back({m_typeId, QString::fromUtf8(t)});
        logNew(QStringLiteral("เพิ่มประเภทรายได้แผ่นดิน"), QLatin1Char('R'), m_typeId, {{QStringLiteral("RNAME"), QString::fromUtf8(t)}});
        endOperation();
    }
    QSqlQuery insDetail = m_db.Prepare(QStringLiteral(
        "INSERT INTO TB_RDETAIL (ID, RID, RNAME, BILLDATE, BILLNO, SCRIPT, RECEIVE, PAY, BALANCE, SBALANCE, RESERV1, RESERV2, "
        "RESERV3, RESERV4, FLAGS) VALUES (?, ?, ?, ?, ?, ?, %1, %1, 0, 0, ?, 1, 0, 0, 0)").arg(QLatin1String(kAmountSql)));
    const Activity reward{m_dat.Settings.Reward, 0, 1};
    std::vector<Amount> held(typeIds.size());
    for (int i = 0; i < m_revenueCount; ++i) {
        const size_t t = size_t(uniform(0, int(typeIds.size()) - 1));
        const bool remit = held[t] > Amount::fromBaht(2000) && chance(30);
        Entry e;
        e.flags = 12;
        e.date = dateKey(int(qint64(i) * 365 / m_revenueCount));
        e.no = QStringLiteral("รด.%1").arg(i + 1);
        e.reserv1 = 1;   // cash
        e.reserv4 = remit ? held[t] : money(50, 3000);
        if (remit) {
            e.script = QStringLiteral("นำส่งเงินรายได้แผ่นดิน");
            e.reserv2 = 4;
            e.mcode = 7;
            e.matName = QStringLiteral("เงินรายได้แผ่นดิน");
            e.match = e.reserv4;
        } else {
            e.script = QStringLiteral("รับเงิน") + typeIds[t].second;
            e.reserv2 = 1;
            e.receive = e.reserv4;
        }
        const int id = entry(reward, e);
        // named as the state revenue register names its receipts and remittances
        m_opName = remit ? QStringLiteral("นำส่งเงินรายได้แผ่นดิน") : QStringLiteral("บันทึกรับเงินรายได้แผ่นดิน");
        for (const QVariant &v : {QVariant(++m_detailId), QVariant(typeIds[t].first), QVariant(typeIds[t].second), QVariant(e.date),
                                  QVariant(e.no), QVariant(e.script), QVariant(AmountParam(e.receive)), QVariant(AmountParam(e.match)),
                                  QVariant(id)})
            insDetail.addBindValue(v);
        m_db.Exec(insDetail, "GenerateSampleYear");
        held[t] = remit ? Amount() : held[t] + e.reserv4;
        ++result.revenueMovements;
        step();
    }
}

// The ID generators move past the new rows before anything is committed (a rolled-back
// run leaves a gap, never a generator behind its rows); then every balance is rebuilt,
// which leaves the rows as they were written and sets the totals.
void SampleYear::finish()
{
    for (const auto &[table, id] : {std::pair<const char *, int>{"TB_BANK", m_bankId}, {"TB_DEPOSIT", m_depositId},
                                    {"TB_BUDGET", m_entryId}, {"TB_RREWD", m_typeId}, {"TB_RDETAIL", m_detailId}})
        m_db.AdvanceGenerator(QLatin1String(table), id);
    endOperation();
    AppendChangeLogRows(m_dat, m_log);
    m_log.clear();
    if (m_o.rebuildTotals)
        RecalculateBalances(m_dat, 1, 0, 0, nullptr);
}

}  // namespace

GenerateResult GenerateSampleYear(TDatFrm &dat, const GenerateOptions &o, ProgressSink *progress)
{
    TDataUtil::Transaction tx(dat.Util());
    // A sample year is a whole year: written over entries it would bring a second set of
    // opening balances that no activity counts.
    if (dat.Util().HasRows(QStringLiteral("SELECT FIRST 1 ID FROM TB_BUDGET")))
        throw DbError(QStringLiteral("ปีงบประมาณ %1 มีรายการบัญชีอยู่แล้ว จึงสร้างข้อมูลตัวอย่างทับไม่ได้ "
                                     "(ใช้กับปีที่ยังไม่มีรายการเท่านั้น)").arg(dat.FiscalYear));
    SampleYear year(dat, o, progress);
    using Step = void (SampleYear::*)();
    static const Step steps[] = {&SampleYear::bankAccounts, &SampleYear::activities,   &SampleYear::openingBalances,
                                 &SampleYear::dailyEntries, &SampleYear::stateRevenue, &SampleYear::finish};
    for (Step step : steps)
        (year.*step)();
    tx.commit();
    return year.result;
}
