/*
 * Loads and saves the opening balances carried into a fiscal year: an entry per activity, plus the
 * carried state revenue, guarantees, loans and parent-agency deposits. Load reads them in one
 * transaction into an OpeningData; Save checks the date and the amounts, then hands the same
 * structure to write. There, rows are matched to stored ones by ID: known IDs are updated, unknown
 * ones inserted, and stored revenue, guarantee, loan and deposit rows that are not handed back are
 * deleted. So the caller must return what it loaded, not just what changed. The budget entries are
 * written first, because the revenue, guarantee and deposit rows store the ID of their activity's
 * opening entry.
 */
#include "openingentries.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "operation.h"
#include "ledgerwrite.h"

#include <QSqlQuery>
#include <set>
#include <stdexcept>

namespace Opening {

// Selects the carried loans that no payment entry in TB_BUDGET points at through RESERV3. The
// outer table must be TB_DEBT without an alias, since the subquery names TB_DEBT.ID. Load and
// write share this condition: if they differed, write would delete loans that Load had not
// returned.
QString OpeningLoanSql()
{
    return QStringLiteral("RESERV=7 AND NOT EXISTS (SELECT 1 FROM TB_BUDGET B WHERE B.ID=7 AND %1 AND B.RESERV3=TB_DEBT.ID)")
        .arg(KindIsSql(EntryKind::Payment, QStringLiteral("B")));
}

namespace {
// A number outside the list gives an empty text instead of failing, so an unexpected stored value
// shows as blank.
QString labelOf(const QStringList &labels, int n)
{
    return n >= 0 && n < labels.size() ? labels[n] : QString();
}
// The position in the list is the number stored in TBILL, so new kinds may only be added at the
// end.
const QStringList &guaranteeKinds()
{
    static const QStringList l{QStringLiteral("ไม่ได้ระบุ"), QStringLiteral("เงินสด"), QStringLiteral("ตั๋วสัญญาใช้เงิน"),
                               QStringLiteral("เช็คธนาคาร")};
    return l;
}
// The position is the status stored in RESERV. addGuarantee decides by the same numbers where the
// money counts, so reordering this list would make labels and sums disagree.
const QStringList &guaranteeStatuses()
{
    static const QStringList l{QStringLiteral("ไม่ทราบ"), QStringLiteral("ถืออยู่"), QStringLiteral("ฝากต้นสังกัด"),
                               QStringLiteral("ถอนแล้ว")};
    return l;
}
// The position is the number stored in FLAGS1 of TB_GOVEN.
const QStringList &depositKinds()
{
    static const QStringList l{QStringLiteral("เงินสด"), QStringLiteral("เช็คธนาคาร"), QStringLiteral("เอกสาร/ตั๋วสัญญา/ตราสารอื่น")};
    return l;
}
// Builds the choices as "number..label" starting at index `from`. The number is the index in the
// full list, so from 1 the first guarantee kind reads "1..เงินสด".
QStringList items(const QStringList &labels, int from)
{
    QStringList out;
    for (int i = from; i < labels.size(); ++i)
        out << QStringLiteral("%1..%2").arg(i).arg(labels[i]);
    return out;
}
}  // namespace

QString GuaranteeKindLabel(int kind) { return labelOf(guaranteeKinds(), kind); }
QString GuaranteeStatusLabel(int status) { return labelOf(guaranteeStatuses(), status); }
QString DepositKindLabel(int kind) { return labelOf(depositKinds(), kind); }
// Kind 0 (not specified) is left out of the choices, though GuaranteeKindLabel still names it. A
// choice's position is therefore one less than its kind number.
QStringList GuaranteeKindItems() { return items(guaranteeKinds(), 1); }
QStringList GuaranteeStatusItems() { return items(guaranteeStatuses(), 0); }
QStringList DepositKindItems() { return items(depositKinds(), 0); }

// 1 October 2024 becomes "20241001", with the Gregorian year. An invalid date becomes an empty
// key, which rowDate reads back as an invalid date.
QString GridDateKey(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
}

namespace {
// The bank movement of an opening balance held in an account.
MovementRow openingMovement(int bankId, int r1, int r2, const QString &billNo, const QString &dateKey, const QString &script,
                            Amount amount, int entry)
{
    MovementRow m;
    m.bankId = bankId;
    m.r1id = r1;
    m.r2id = r2;
    m.billNo = billNo;
    m.billDate = dateKey;
    m.script = script;
    // The amount goes to the receiving side whatever its sign.
    m.receive = amount;
    // The link back to the opening entry: Load and write find the movement of a budget row by this
    // column.
    m.reserv = entry;
    return m;
}

// An empty or unreadable key gives an invalid date instead of an exception, so callers need only
// test isValid.
QDate keyDate(const QString &key)
{
    if (key.trimmed().isEmpty())
        return QDate();
    try {
        return KeyToDate(key.trimmed());
    } catch (const std::invalid_argument &) {
        return QDate();
    }
}
}  // namespace

// Shows the Buddhist year, 543 ahead of the Gregorian one: 1 October 2024 reads "01/10/2567". A
// key that holds no date shows as empty text.
QString GridDateText(const QString &key)
{
    const QDate d = keyDate(key);
    if (!d.isValid())
        return QString();
    return QStringLiteral("%1/%2/%3").arg(d.day(), 2, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.year() + 543);
}

// The reverse of GridDateText. Years above 2400 are taken as Buddhist, so "01/10/2567" and
// "01/10/2024" both give 1 October 2024. Text without exactly three parts gives an invalid date,
// and so does a part that is not a number, because it is read as 0.
QDate GridTextToDate(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return QDate();
    int year = parts[2].toInt();
    if (year > 2400)
        year -= 543;
    return QDate(year, parts[1].toInt(), parts[0].toInt());
}

// The default description of the opening entries. Load calls it with an empty number when nothing
// has been saved yet.
QString Description(const QString &billNo, const QDate &date)
{
    return QStringLiteral("บันทึกยอดยกมาตามเอกสารเลขที่ ") + billNo + QStringLiteral(" ลว.") + ThaiDateText(true, date);
}

}  // namespace Opening

using namespace Opening;

namespace {

Amount amountAt(const QSqlQuery &q, int i) { return AmountFromDb(q.value(i)); }
QString textAt(const QSqlQuery &q, int i) { return q.value(i).toString().trimmed(); }
// Stands in a statement where an amount is bound. It takes one bound value, so AmountParam must
// sit at that position in the value list.
const QString kA = QLatin1String(kAmountSql);

// An unreadable stored date becomes an invalid one, so one bad row does not stop the whole load.
QDate rowDate(const QSqlQuery &q, int i)
{
    const QString key = textAt(q, i);
    if (key.isEmpty())
        return QDate();
    try {
        return KeyToDate(key);
    } catch (const std::invalid_argument &) {
        return QDate();
    }
}

// IDs of the marked rows of a table, for updating in place and removing the rest.
std::set<int> idsOf(TDataUtil &db, const QString &sql)
{
    // write erases each ID it updates from the returned set; what is left over are the rows the
    // user removed.
    std::set<int> ids;
    QSqlQuery q = db.OpenQuery(sql);
    while (q.next())
        ids.insert(q.value(0).toInt());
    return ids;
}

// Reads the number as stored, for refusal messages about rows that may be edited or already gone
// from the input. The table name is put into the SQL text, so it must be a fixed name and not user
// input.
QString ScalarBillNo(TDataUtil &db, const QString &table, int id)
{
    return db.Scalar(QStringLiteral("SELECT BILLNO FROM %1 WHERE ID=?").arg(table), {id}).toString().trimmed();
}

}  // namespace

OpeningEntries::OpeningEntries(TDatFrm &dat) : m_dat(dat), m_db(dat.Util())
{
}

QString OpeningEntries::NoBankMessage()
{
    return QStringLiteral("มีการตั้งค่าเงินฝากธนาคาร แต่ยังไม่ได้ระบุบัญชีเงินฝากธนาคาร ข้อมูลไม่สมบูรณ์ไม่สามารถบันทึกได้");
}

QStringList OpeningEntries::BankItems()
{
    return m_db.FillList(QStringLiteral("SELECT ID, BACC, BNAME FROM TB_BANK ORDER BY BACC ASC, ID ASC"),
                         {QStringLiteral("ID"), QStringLiteral("BACC"), QStringLiteral("> :: "), QStringLiteral("BNAME")});
}

QStringList OpeningEntries::RevenueTypeItems()
{
    return m_db.FillList(QStringLiteral("SELECT ID, RNAME FROM TB_RREWD ORDER BY ID ASC"), {QStringLiteral("ID"), QStringLiteral("RNAME")});
}

QStringList OpeningEntries::MainItems()
{
    return m_db.FillList(QStringLiteral("SELECT ID, RNAME FROM TB_REGIS1 ORDER BY ID ASC"), {QStringLiteral("ID"), QStringLiteral("RNAME")});
}

QStringList OpeningEntries::SubItems()
{
    return m_db.FillList(QStringLiteral("SELECT ID, RNAME FROM TB_REGIS2 ORDER BY ID ASC"), {QStringLiteral("ID"), QStringLiteral("RNAME")});
}

bool OpeningEntries::HasSubActivities(int r1)
{
    return m_db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_REGIS2 WHERE R1ID=?"), {r1});
}

// Returns 0 when the activity has no opening entry. If there are several, the lowest ID wins, the
// same one that Load shows and write updates. In write it must run after the budget rows are
// stored, or a newly inserted entry would not be found.
int OpeningEntries::openingEntryOf(int r1, int r2)
{
    const QVariant id = m_db.Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_BUDGET WHERE R1ID=? AND R2ID=? AND %1 ORDER BY ID").arg(KindIsSql(EntryKind::OpeningEntry)), {r1, r2});
    return id.isValid() ? id.toInt() : 0;
}

// Money counts as bank when the row names an account or was carried as bank by a closing,
// otherwise as cash. A row of 500 with an account and one of 200 without give bank 500 and cash
// 200.
Funds OpeningEntries::RevenueFunds(const std::vector<OpeningRevenueRow> &rows) const
{
    Funds f;
    for (const OpeningRevenueRow &r : rows)
        (r.bankId != 0 || r.carriedBank ? f.bank : f.cash) += r.amount;
    return f;
}

namespace {
// Where a carried guarantee's money stood at the opening: cash while held (or unknown),
// the parent agency once sent, nowhere once withdrawn.
void addGuarantee(Funds &f, int status, const Amount &amount)
{
    if (status == 0 || status == 1)
        f.cash += amount;
    else if (status == 2)
        f.goven += amount;
}
}  // namespace

// The result is the saved opening, minus the stored carried rows, plus the rows handed in; only
// cash and goven are filled. Say two held guarantees of 600 and 400 were saved as cash 1000 and
// the 400 has since been withdrawn: 1000 - 600 + 600 keeps the opening at 1000. Adding a new held
// row of 200 makes it 1200. It compares with the database, so it must run before the rows are
// saved.
Funds OpeningEntries::GuaranteeFunds(const std::vector<OpeningGuaranteeRow> &rows) const
{
    // Paying back, sending and withdrawing in the guarantee register change a carried
    // row's amount and status, and their entries move the activity's money on from the
    // opening. So the opening stays what was saved, changed only by what the tab changes
    // from the rows as they are now (a row with movements cannot be changed or removed).
    Funds f;
    const int insure = m_dat.Settings.Insure;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT FIRST 1 CASH, GOVEN FROM TB_BUDGET WHERE R1ID=? AND R2ID=0 AND %1 ORDER BY ID").arg(KindIsSql(EntryKind::OpeningEntry)),
                                 {insure});
    // Without a saved entry the sum starts from zero.
    if (q.next()) {
        f.cash = amountAt(q, 0);
        f.goven = amountAt(q, 1);
    }
    q.finish();
    QSqlQuery c = m_db.OpenQuery(QStringLiteral("SELECT RESERV, RECEIVE FROM TB_INSURE WHERE RESERV2=7"));
    while (c.next()) {
        Funds was;
        addGuarantee(was, c.value(0).toInt(), amountAt(c, 1));
        f.cash -= was.cash;
        f.goven -= was.goven;
    }
    // The same test as in write: a row with neither date nor number is blank and will not be
    // stored, so its amount must not count.
    for (const OpeningGuaranteeRow &r : rows)
        if (r.date.isValid() || !r.billNo.trimmed().isEmpty())
            addGuarantee(f, r.status, r.amount);
    return f;
}

// Sums by activity and sub-activity: rows of 100 and 50 on the pair (3, 0) give one total of 150.
// Pairs without a row are absent from the map, not zero.
std::map<std::pair<int, int>, Amount> OpeningEntries::DepositTotals(const std::vector<OpeningDepositRow> &rows) const
{
    std::map<std::pair<int, int>, Amount> totals;
    for (const OpeningDepositRow &r : rows)
        totals[{r.r1, r.r2}] += r.amount;
    return totals;
}

// Collects the five lists and the header. The budget list gets a row for each activity, with or
// without a saved entry, while the other lists hold just the stored carried rows.
OpeningData OpeningEntries::Load()
{
    OpeningData d;
    TDataUtil::Transaction tx(m_db);
    const int reward = m_dat.Settings.Reward;

    // header, and the opening entries with their own bank movement
    struct Entry { int id; Funds funds; int bankId = 0; };
    // Keyed by main and sub-activity. The query runs in ID order and emplace keeps the first, so
    // with duplicates the lowest ID counts, as in openingEntryOf.
    std::map<std::pair<int, int>, Entry> entries;
    {
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, R1ID, R2ID, CASH, BANK, GOVEN, BILLNO, BILLDATE, SCRIPT "
                                                    "FROM TB_BUDGET WHERE %1 ORDER BY ID ASC").arg(KindIsSql(EntryKind::OpeningEntry)));
        bool first = true;
        while (q.next()) {
            // The header is not stored on its own: it is taken from the opening entry with the
            // lowest ID.
            if (first) {
                d.header.billNo = textAt(q, 6);
                d.header.date = rowDate(q, 7);
                d.header.script = textAt(q, 8);
                first = false;
            }
            entries.emplace(std::make_pair(q.value(1).toInt(), q.value(2).toInt()),
                            Entry{q.value(0).toInt(), {amountAt(q, 3), amountAt(q, 4), amountAt(q, 5)}});
        }
        // Nothing saved yet: propose a date inside the fiscal year and the standard description.
        if (first) {
            d.header.date = NearestDayInYear(m_dat, QDate::currentDate());
            d.header.script = Description(QString(), d.header.date);
        } else if (!d.header.date.isValid()) {
            // The stored date could not be read. Only the date is replaced; the saved number and
            // description stay.
            d.header.date = NearestDayInYear(m_dat, QDate::currentDate());
        }
    }
    // Opening entry ID to bank account, from the movement whose RESERV holds the entry's ID. The
    // first movement wins here too.
    std::map<int, int> bankOfEntry;
    {
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT RESERV, BKID FROM TB_DEPOSIT WHERE RESERV IN "
                                                    "(SELECT ID FROM TB_BUDGET WHERE %1) ORDER BY ID ASC").arg(KindIsSql(EntryKind::OpeningEntry)));
        while (q.next())
            bankOfEntry.emplace(q.value(0).toInt(), q.value(1).toInt());
    }
    std::map<int, std::vector<std::pair<int, QString>>> subs;
    {
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, R1ID, RNAME FROM TB_REGIS2 ORDER BY ID ASC"));
        while (q.next())
            subs[q.value(1).toInt()].push_back({q.value(0).toInt(), textAt(q, 2)});
    }
    // Appends one budget row. An activity without an opening entry still gets its row, with no
    // amounts and no account, so that the user can fill it in.
    auto budgetRow = [&](int r1, int r2, const QString &name) {
        OpeningBudgetRow row;
        row.r1 = r1;
        row.r2 = r2;
        row.name = name;
        const auto it = entries.find({r1, r2});
        if (it != entries.end()) {
            row.cash = it->second.funds.cash;
            row.bank = it->second.funds.bank;
            row.goven = it->second.funds.goven;
            const auto bank = bankOfEntry.find(it->second.id);
            // The revenue activity can have several movements on one entry, one for each revenue
            // row held in a bank. No single account describes it, so its row shows none.
            if (bank != bankOfEntry.end() && r1 != reward)
                row.bankId = bank->second;
        }
        d.budget.push_back(row);
    };
    {
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, RNAME FROM TB_REGIS1 ORDER BY ID ASC"));
        while (q.next()) {
            const int id = q.value(0).toInt();
            const auto s = subs.find(id);
            // A main activity without sub-activities carries its own amounts under sub-activity 0.
            if (s == subs.end()) {
                budgetRow(id, 0, textAt(q, 1));
                continue;
            }
            OpeningBudgetRow header;
            header.r1 = id;
            // Marks a heading: the amounts are on the sub-activities, and write skips rows with a
            // negative r2. Main activity 4 with sub-activities 7 and 8 gives the rows (4, -1), (4,
            // 7) and (4, 8).
            header.r2 = -1;
            header.name = textAt(q, 1);
            d.budget.push_back(header);
            for (const auto &[subId, subName] : s->second)
                budgetRow(id, subId, QStringLiteral("   - ") + subName);
        }
    }

    {
        // the bank of a revenue row is the movement linked to it (RESERV4)
        QSqlQuery q = m_db.OpenQuery(QStringLiteral(
            "SELECT R.ID, R.RID, R.BILLDATE, R.BILLNO, R.SCRIPT, R.RECEIVE, D.BKID, R.RESERV2 FROM TB_RDETAIL R "
            "LEFT OUTER JOIN TB_DEPOSIT D ON D.ID=R.RESERV4 AND R.RESERV4>0 WHERE R.FLAGS=7 ORDER BY R.RID ASC, R.ID ASC"));
        // Without a linked movement the joined account is null and reads as 0. RESERV2 then tells
        // the two cases apart: 2 means bank money carried by a closing, anything else means cash.
        while (q.next())
            d.revenue.push_back({q.value(0).toInt(), rowDate(q, 2), textAt(q, 3), q.value(1).toInt(), textAt(q, 4), amountAt(q, 5),
                                 q.value(6).toInt(), q.value(6).toInt() == 0 && q.value(7).toInt() == 2});
    }
    {
        // RESERV2=7 marks the carried guarantees. TBILL holds the kind and RESERV the status.
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, BILLDATE, BILLNO, SCRIPT, RECEIVE, EDATE, TBILL, RESERV FROM TB_INSURE "
                                                    "WHERE RESERV2=7 ORDER BY R1ID ASC, R2ID ASC, ID ASC"));
        while (q.next())
            d.guarantees.push_back({q.value(0).toInt(), rowDate(q, 1), textAt(q, 2), textAt(q, 3), amountAt(q, 4), rowDate(q, 5),
                                    q.value(6).toInt(), q.value(7).toInt()});
    }
    {
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, BILLDATE, BILLNO, SCRIPT, RECEIVE, R1ID, R2ID FROM TB_DEBT WHERE %1 "
                                                    "ORDER BY ID ASC").arg(OpeningLoanSql()));
        while (q.next())
            d.loans.push_back({q.value(0).toInt(), rowDate(q, 1), textAt(q, 2), textAt(q, 3), amountAt(q, 4), q.value(5).toInt(),
                               q.value(6).toInt()});
    }
    {
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, BILLDATE, BILLNO, SCRIPT, RECEIVE, FLAGS1, R1ID, R2ID FROM TB_GOVEN "
                                                    "WHERE FLAGS2=7 ORDER BY ID ASC"));
        while (q.next())
            d.deposits.push_back({q.value(0).toInt(), rowDate(q, 1), textAt(q, 2), textAt(q, 3), amountAt(q, 4), q.value(5).toInt(),
                                  q.value(6).toInt(), q.value(7).toInt()});
    }
    tx.commit();
    return d;
}

// Returns the first refusal found, before anything is written. An invalid header date is not
// refused, since write then uses today's date.
SaveResult OpeningEntries::Save(const OpeningData &data)
{
    if (data.header.date.isValid())
        if (const SaveResult inYear = CheckDateInYear(m_dat, data.header.date); !inYear.ok)
            return inYear;
    // every carried amount is whole satang, as every other input of money
    auto whole = [](Amount a, const QString &name, Field field) {
        return CheckWholeSatang({a.toSqlText(), name, field});
    };
    // The checks are gathered in the order of the lists, so with several bad amounts the user is
    // pointed at the budget rows first, then revenue, guarantees, loans and deposits.
    std::vector<SaveResult> checks;
    for (const OpeningBudgetRow &r : data.budget)
        checks.insert(checks.end(), {whole(r.cash, QStringLiteral("เงินสดยกมาของ ") + r.name, Field::Cash),
                                     whole(r.bank, QStringLiteral("เงินฝากธนาคารยกมาของ ") + r.name, Field::BankFund),
                                     whole(r.goven, QStringLiteral("เงินฝากต้นสังกัดยกมาของ ") + r.name, Field::Goven)});
    for (const OpeningRevenueRow &r : data.revenue)
        checks.push_back(whole(r.amount, QStringLiteral("เงินรายได้แผ่นดินยกมา ") + r.billNo, Field::Amount));
    for (const OpeningGuaranteeRow &r : data.guarantees)
        checks.push_back(whole(r.amount, QStringLiteral("เงินประกันสัญญายกมา ") + r.billNo, Field::Amount));
    for (const OpeningLoanRow &r : data.loans)
        checks.push_back(whole(r.amount, QStringLiteral("ลูกหนี้เงินยืมยกมา ") + r.billNo, Field::Amount));
    for (const OpeningDepositRow &r : data.deposits)
        checks.push_back(whole(r.amount, QStringLiteral("เงินฝากต้นสังกัดยกมา ") + r.billNo, Field::Amount));
    for (const SaveResult &c : checks)
        if (!c.ok)
            return c;
    // write can throw Refused after it has already changed rows, so it must run inside the
    // operation and not be called on its own.
    return RunOperation(m_db, [&] { return write(data); });
}

// Brings the stored opening in line with `data` and returns the ID of the revenue activity's
// opening entry, or 0 when there is none. Lists other than the budget are treated as complete, so
// a missing row is deleted. A budget row that is missing leaves its entry untouched, and one set
// to zero keeps its entry with zero amounts.
int OpeningEntries::write(const OpeningData &data)
{
    const int reward = m_dat.Settings.Reward, insure = m_dat.Settings.Insure;
    const OpeningHeader &h = data.header;
    // The date of the budget entries and their movements. The movements of revenue rows use the
    // date of their own row instead.
    const QString dateKey = DateToKey(h.date.isValid() ? h.date : QDate::currentDate());
    Ledger ledger(m_dat);
    // the rows go through the ledger's writer; the balances are posted below, activity by
    // activity and account by account
    LedgerWrite rows(m_dat, QStringLiteral("บันทึกยอดยกมา"));
    std::map<int, int> mains;   // main activity -> a sub-activity of it (0: none)

    // ---- budget tab ---------------------------------------------------------------
    struct Existing { int id = 0; Amount carried; int moveId = 0; int moveBank = 0; Amount moveAmount; };
    // Reads what is stored for one activity: its opening entry, the carried bank part and its
    // movement. All fields stay zero when there is no entry.
    auto existing = [&](int r1, int r2) {
        Existing e;
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT FIRST 1 ID, RESERV4 FROM TB_BUDGET WHERE R1ID=? AND R2ID=? AND %1 ORDER BY ID").arg(KindIsSql(EntryKind::OpeningEntry)),
                                     {r1, r2});
        if (!q.next())
            return e;
        e.id = q.value(0).toInt();
        // the bank part a closing carried in the accounts' opening balances: it has no movement
        e.carried = amountAt(q, 1);
        q.finish();
        // Movements linked to the revenue activity's entry belong to single revenue rows and are
        // handled in the revenue section. Picking one up here would change or delete a revenue
        // row's movement. The guarantee activity gets no movement from the budget tab either.
        if (r1 == reward || r1 == insure)
            return e;
        QSqlQuery m = m_db.OpenQuery(QStringLiteral("SELECT FIRST 1 ID, BKID, RECEIVE FROM TB_DEPOSIT WHERE RESERV=? ORDER BY ID"), {e.id});
        if (m.next()) {
            e.moveId = m.value(0).toInt();
            e.moveBank = m.value(1).toInt();
            e.moveAmount = amountAt(m, 2);
        }
        return e;
    };
    // checked before anything is written
    for (const OpeningBudgetRow &row : data.budget) {
        if (row.r2 < 0 || row.r1 == reward || row.r1 == insure || row.bankId != 0)
            continue;
        const Existing e = existing(row.r1, row.r2);
        // Only the bank part above the carried one needs an account. With 1000 carried, a bank
        // amount of 1000 passes without one, while 1200 is refused unless a movement already
        // exists whose account can be kept.
        if (row.bank - e.carried != Amount() && e.moveId == 0)
            throw Refused(NoBankMessage(), Field::Bank);
    }
    for (const OpeningBudgetRow &row : data.budget) {
        if (row.r2 < 0)
            continue;
        const Existing e = existing(row.r1, row.r2);
        const bool empty = row.cash.isZero() && row.bank.isZero() && row.goven.isZero();
        // An untouched row without an entry creates none. An existing entry goes on even when all
        // is zero, so that its old amounts are cleared.
        if (e.id == 0 && empty)
            continue;
        EntryRow opening;
        opening.r1id = row.r1;
        opening.r2id = row.r2;
        opening.kind = EntryKind::OpeningEntry;
        opening.billNo = h.billNo;
        opening.billDate = dateKey;
        opening.script = h.script;
        opening.cash = row.cash;
        opening.bank = row.bank;
        opening.goven = row.goven;
        int id = e.id;
        // Updating in place keeps the entry's ID, which movements, revenue, guarantee and deposit
        // rows refer to.
        if (id != 0)
            rows.updateEntry(id, opening, ColBill | ColFunds);
        else
            id = rows.insertEntry(opening);
        // Recorded only for rows that were written, so activities without an opening are not
        // recalculated. Later sub-activities overwrite earlier ones, leaving one recalculation for
        // each main activity.
        mains[row.r1] = row.r2;
        if (row.r1 == reward || row.r1 == insure)
            continue;
        // The part that needs a movement: a bank amount of 1500 with 1000 carried moves 500.
        const Amount moved = row.bank - e.carried;
        if (e.moveId != 0) {
            // No account chosen means the movement stays in the account it is in.
            const int account = row.bankId != 0 ? row.bankId : e.moveBank;
            // Nothing is left to move, so the movement goes and its amount is taken back from the
            // account it was posted to, not from the one now chosen.
            if (moved.isZero()) {
                rows.deleteMovement(e.moveId);
                ledger.PostBankMovement(e.moveBank, -e.moveAmount);
                continue;
            }
            rows.updateMovement(e.moveId, openingMovement(account, row.r1, row.r2, h.billNo, dateKey, h.script, moved, id),
                                MoveAccount | MoveBill | MoveAmounts);
            // The account already holds the old amount, so only the difference is posted: from 500
            // to 700 posts 200. With an equal amount the movements are still refreshed, since the
            // number or date may have changed.
            if (account == e.moveBank) {
                if (moved != e.moveAmount)
                    ledger.PostBankMovement(account, moved - e.moveAmount);
                else
                    ledger.RefreshBankMovements(account);
            } else {
                // The movement changed accounts: the old account gives back the old amount, and
                // the new one receives the full new amount.
                ledger.PostBankMovement(e.moveBank, -e.moveAmount);
                ledger.PostBankMovement(account, moved);
            }
        } else if (!moved.isZero()) {
            // bankId is not 0 here: the check before the first write has refused rows with an
            // amount to move but neither an account nor a movement.
            rows.insertMovement(openingMovement(row.bankId, row.r1, row.r2, h.billNo, dateKey, h.script, moved, id));
            ledger.PostBankMovement(row.bankId, moved);
        }
    }

    // ---- state revenue -----------------------------------------------------------
    const int rewardEntry = openingEntryOf(reward, 0);
    {
        // carriedBank: a closing's bank part, held in the accounts' carried balances (no movement)
        struct Old { int rid = 0; int moveId = 0; int moveBank = 0; Amount moveAmount; bool carriedBank = false; Amount amount; };
        // The stored carried revenue rows by ID, as they were before this save. The balances are
        // corrected from these amounts, so they must be read before any row is changed.
        std::map<int, Old> old;
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT R.ID, R.RID, D.ID, D.BKID, D.RECEIVE, R.RESERV2, R.RECEIVE FROM TB_RDETAIL R "
                                                    "LEFT OUTER JOIN TB_DEPOSIT D ON D.ID=R.RESERV4 AND R.RESERV4>0 WHERE R.FLAGS=7"));
        while (q.next())
            old[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), amountAt(q, 4),
                                       q.value(2).toInt() == 0 && q.value(5).toInt() == 2, amountAt(q, 6)};
        q.finish();
        // Types whose balance may have changed, recalculated once each after all rows are in
        // place.
        std::set<int> types;
        std::set<int> kept;
        for (const OpeningRevenueRow &r : data.revenue) {
            // A row without date and number counts as blank. If it was stored before, it is not
            // added to `kept`, so the loop over `old` deletes it with its movement.
            if (!r.date.isValid() && r.billNo.trimmed().isEmpty())
                continue;
            const QString typeName = m_db.Scalar(QStringLiteral("SELECT RNAME FROM TB_RREWD WHERE ID=?"), {r.typeId}).toString().trimmed();
            const QString key = GridDateKey(r.date);
            const auto o = old.find(r.id);
            // A new row gets an empty `before`, so the branches below treat it as having no
            // movement yet.
            const Old before = o != old.end() ? o->second : Old();
            int moveId = before.moveId;
            if (o != old.end() && before.carriedBank) {
                // its money is already in the accounts' carried balances: no movement, and its amount stays
                if (r.amount != before.amount)
                    throw Refused(QStringLiteral("เงินรายได้แผ่นดินเลขที่ \"%1\" ยกมาเป็นเงินฝากธนาคารจากการปิดบัญชี ไม่สามารถแก้ไขจำนวนเงินได้")
                                      .arg(r.billNo.trimmed()),
                                  Field::Amount);
            } else if (before.moveId != 0 && r.bankId != 0) {
                // MoveEntry also renews the link to the opening entry, which may have been
                // inserted only now by the budget section.
                rows.updateMovement(before.moveId, openingMovement(r.bankId, reward, 0, r.billNo, key, h.script, r.amount, rewardEntry),
                                    MoveAccount | MoveBill | MoveAmounts | MoveEntry);
                // As on the budget tab: the difference in the same account, or a full take-back
                // and a full posting when the account changed.
                if (r.bankId == before.moveBank) {
                    if (r.amount != before.moveAmount)
                        ledger.PostBankMovement(r.bankId, r.amount - before.moveAmount);
                    else
                        ledger.RefreshBankMovements(r.bankId);
                } else {
                    ledger.PostBankMovement(before.moveBank, -before.moveAmount);
                    ledger.PostBankMovement(r.bankId, r.amount);
                }
            } else if (before.moveId != 0) {
                // The row no longer names an account and becomes cash. Its movement is removed,
                // and moveId is cleared so that the stored row does not point at a deleted
                // movement.
                rows.deleteMovement(before.moveId);
                ledger.PostBankMovement(before.moveBank, -before.moveAmount);
                moveId = 0;
            } else if (r.bankId != 0) {
                moveId = rows.insertMovement(openingMovement(r.bankId, reward, 0, r.billNo, key, h.script, r.amount, rewardEntry));
                ledger.PostBankMovement(r.bankId, r.amount);
            }
            // A row carried by a closing is stored again with RESERV2 2 and no account or
            // movement. That combination is how Load recognizes it next time.
            const bool carried = o != old.end() && before.carriedBank;
            // The order matches the placeholders of both statements below; the UPDATE appends the
            // row's ID.
            const QVariantList values{r.typeId, typeName, key, r.billNo, r.script, AmountParam(r.amount), rewardEntry,
                                      r.bankId != 0 || carried ? 2 : 1, carried ? 0 : r.bankId, moveId};
            if (o != old.end()) {
                m_db.QueryExecSQL(QStringLiteral("UPDATE TB_RDETAIL SET RID=?, RNAME=?, BILLDATE=?, BILLNO=?, SCRIPT=?, RECEIVE=%1, "
                                                 "RESERV1=?, RESERV2=?, RESERV3=?, RESERV4=? WHERE ID=?").arg(kA),
                                  QVariantList(values) << r.id);
                kept.insert(r.id);
                // If the row moved to another type, the type it left needs a new balance as well.
                types.insert(before.rid);
            } else {
                m_db.QueryExecSQL(QStringLiteral("INSERT INTO TB_RDETAIL (RID, RNAME, BILLDATE, BILLNO, SCRIPT, RECEIVE, PAY, RESERV1, "
                                                 "RESERV2, RESERV3, RESERV4, FLAGS) VALUES (?, ?, ?, ?, ?, %1, 0, ?, ?, ?, ?, 7)").arg(kA),
                                  values);
            }
            types.insert(r.typeId);
        }
        // Stored rows that were not handed back: delete them and undo their bank postings.
        for (const auto &[id, before] : old) {
            if (kept.count(id))
                continue;
            m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_RDETAIL WHERE ID=?"), {id});
            if (before.moveId != 0) {
                rows.deleteMovement(before.moveId);
                ledger.PostBankMovement(before.moveBank, -before.moveAmount);
            }
            types.insert(before.rid);
        }
        for (int rid : types) {
            QSqlQuery t = m_db.OpenQuery(QStringLiteral("SELECT BALANCE, RNAME FROM TB_RREWD WHERE ID=?"), {rid});
            if (!t.next())
                continue;
            // Must be read before RecalcRevenue, as the check below compares the old balance with
            // the new one.
            const Amount before = amountAt(t, 0);
            const QString name = textAt(t, 1);
            t.finish();
            ledger.RecalcRevenue(rid);
            // what was sent on or spent from a type stays covered by what it took in
            const Amount after = AmountFromDb(m_db.Scalar(QStringLiteral("SELECT BALANCE FROM TB_RREWD WHERE ID=?"), {rid}));
            // Refuses only a save that makes things worse. From 30 to -20 is refused, while a type
            // already at -50 may go to -20.
            if (after.isNegative() && after < before)
                throw Refused(QStringLiteral("รายได้แผ่นดินประเภท \"%1\" มีรายการนำส่ง/จ่ายไปแล้ว ถ้าลบหรือลดรายการยกมานี้ยอดคงเหลือจะติดลบ (%2) "
                                             "ไม่สามารถบันทึกได้")
                                  .arg(name, MoneyText(after)),
                              Field::Amount);
        }
    }

    // ---- guarantees ----------------------------------------------------------------
    {
        // Read after the budget section, so an entry inserted there is found.
        const int insureEntry = openingEntryOf(insure, 0);
        std::set<int> old = idsOf(m_db, QStringLiteral("SELECT ID FROM TB_INSURE WHERE RESERV2=7"));
        // A guarantee paid back, sent or withdrawn in the register since keeps its amount
        // and status: the entries of those movements start from them.
        auto moved = [&](int id) {
            // Two traces count as a movement: an entry in TB_BUDGET that refers to the guarantee,
            // or another row in TB_INSURE that does. The test on ID keeps a row that refers to
            // itself from counting.
            return m_db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_BUDGET WHERE %1 AND R1ID=? AND RESERV3=?").arg(KindIsSql(EntryKind::GuaranteeMovement)), {insure, id}) ||
                   m_db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_INSURE WHERE RESERV3=? AND ID<>?"), {id, id});
        };
        // Ends by throwing, so the callers do not go on to the write that follows. The refusal
        // stops the whole save, not just this row.
        auto refuseMoved = [&](int id, const QString &what) {
            throw Refused(QStringLiteral("เงินประกันสัญญาเลขที่ \"%1\" มีรายการถอนคืน/นำฝาก/ถอนจากต้นสังกัดในทะเบียนเงินประกันสัญญาแล้ว "
                                         "ไม่สามารถ%2ได้ ควรลบรายการในทะเบียนก่อน")
                              .arg(ScalarBillNo(m_db, QStringLiteral("TB_INSURE"), id), what),
                          Field::Amount);
        };
        for (const OpeningGuaranteeRow &r : data.guarantees) {
            if (!r.date.isValid() && r.billNo.trimmed().isEmpty())
                continue;
            const QString key = GridDateKey(r.date);
            // The document date is bound twice, for BILLDATE and for SDATE.
            const QVariantList values{insure, insureEntry, r.billNo, key, r.owner, AmountParam(r.amount), key, GridDateKey(r.endDate),
                                      r.kind, r.status};
            if (old.count(r.id)) {
                QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT RECEIVE, RESERV FROM TB_INSURE WHERE ID=?"), {r.id});
                // Only the amount and status are compared. Number, dates, owner and kind can still
                // be corrected on a guarantee that has movements.
                const bool changed = q.next() && (amountAt(q, 0) != r.amount || q.value(1).toInt() != r.status);
                q.finish();
                if (changed && moved(r.id))
                    refuseMoved(r.id, QStringLiteral("แก้ไขจำนวนเงินหรือสถานะ"));
            }
            // erase returns 1 for a stored ID, which means update and also takes it off the list
            // of rows to delete. For an unknown ID it returns 0, which means insert.
            if (old.erase(r.id))
                m_db.QueryExecSQL(QStringLiteral("UPDATE TB_INSURE SET R1ID=?, R2ID=0, BID=?, BILLNO=?, BILLDATE=?, SCRIPT=?, RECEIVE=%1, "
                                                 "SDATE=?, EDATE=?, TBILL=?, RESERV=? WHERE ID=?").arg(kA),
                                  QVariantList(values) << r.id);
            else
                m_db.QueryExecSQL(QStringLiteral("INSERT INTO TB_INSURE (R1ID, R2ID, BID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, SDATE, EDATE, "
                                                 "TBILL, RESERV, RESERV2) VALUES (?, 0, ?, ?, ?, ?, %1, 0, ?, ?, ?, ?, 7)").arg(kA),
                                  values);
        }
        // What is left was removed by the user or handed in blank.
        for (int id : old) {
            if (moved(id))
                refuseMoved(id, QStringLiteral("ลบ"));
            m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_INSURE WHERE ID=?"), {id});
        }
    }

    // ---- loans ---------------------------------------------------------------------
    {
        // Loans with a payment entry are outside this set, as they are in Load, so they are not
        // deleted for being absent from `data`.
        std::set<int> old = idsOf(m_db, QStringLiteral("SELECT ID FROM TB_DEBT WHERE %1").arg(OpeningLoanSql()));
        for (const OpeningLoanRow &r : data.loans) {
            // Both date and number are required here, unlike for revenue and guarantees, where one
            // is enough. A stored loan that lacks either stays in `old` and is treated as removed.
            if (!r.date.isValid() || r.billNo.trimmed().isEmpty())
                continue;
            const QVariantList values{r.r1, r.r2, r.billNo, GridDateKey(r.date), r.borrower, AmountParam(r.amount)};
            if (old.erase(r.id))
                m_db.QueryExecSQL(QStringLiteral("UPDATE TB_DEBT SET R1ID=?, R2ID=?, BILLNO=?, BILLDATE=?, SCRIPT=?, RECEIVE=%1 WHERE ID=?").arg(kA),
                                  QVariantList(values) << r.id);
            else
                m_db.QueryExecSQL(QStringLiteral("INSERT INTO TB_DEBT (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, CASH, DOCU, RESERV) "
                                                 "VALUES (?, ?, ?, ?, ?, %1, 0, 0, 7)").arg(kA),
                                  values);
        }
        for (int id : old) {
            // a loan the borrower has begun to settle keeps its documents
            if (m_db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_DOCUMENT WHERE DID=?"), {id}))
                throw Refused(QStringLiteral("ลูกหนี้เงินยืมเลขที่ \"%1\" มีรายการส่งใช้เงินยืมแล้ว ไม่สามารถลบได้ ควรลบรายการส่งใช้ก่อน")
                                  .arg(ScalarBillNo(m_db, QStringLiteral("TB_DEBT"), id)),
                              Field::Borrower);
            m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DEBT WHERE ID=?"), {id});
        }
    }

    // ---- parent-agency deposits ----------------------------------------------------
    {
        std::set<int> old = idsOf(m_db, QStringLiteral("SELECT ID FROM TB_GOVEN WHERE FLAGS2=7"));
        for (const OpeningDepositRow &r : data.deposits) {
            // As for loans, a row needs both date and number to be kept.
            if (!r.date.isValid() || r.billNo.trimmed().isEmpty())
                continue;
            // The last value links the deposit to the opening entry of its activity, or is 0 when
            // that activity has none.
            const QVariantList values{r.r1, r.r2, r.billNo, GridDateKey(r.date), r.script, AmountParam(r.amount), r.kind,
                                      openingEntryOf(r.r1, r.r2)};
            if (old.erase(r.id))
                m_db.QueryExecSQL(QStringLiteral("UPDATE TB_GOVEN SET R1ID=?, R2ID=?, BILLNO=?, BILLDATE=?, SCRIPT=?, RECEIVE=%1, FLAGS1=?, "
                                                 "RESERV=? WHERE ID=?").arg(kA),
                                  QVariantList(values) << r.id);
            else
                m_db.QueryExecSQL(QStringLiteral("INSERT INTO TB_GOVEN (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, WITHDRAWAL, FLAGS1, "
                                                 "FLAGS2, RESERV) VALUES (?, ?, ?, ?, ?, %1, 0, ?, 7, ?)").arg(kA),
                                  values);
        }
        for (int id : old) {
            // a deposit drawn on keeps the withdrawals recorded against it
            if (m_db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_BUDGET WHERE %1 AND RESERV1<>0 AND RESERV3=?").arg(KindIsSql(EntryKind::AgencyTransfer)), {id}))
                throw Refused(QStringLiteral("เงินฝากต้นสังกัดเลขที่ \"%1\" มีรายการถอนคืนแล้ว ไม่สามารถลบได้")
                                  .arg(ScalarBillNo(m_db, QStringLiteral("TB_GOVEN"), id)),
                              Field::BillNo);
            m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_GOVEN WHERE ID=?"), {id});
        }
    }

    // Runs after all rows are written, so the balances are computed from the final entries.
    for (const auto &[r1, r2] : mains)
        ledger.RecalcActivity(r1, r2, -1);
    // Comes after the last point where this method refuses, so changes are logged only for a save
    // that passed its checks.
    rows.logChanges();
    m_dat.NoteChange(-1);
    return rewardEntry;
}
