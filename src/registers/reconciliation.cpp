/*
 * Matches the movements of one bank account in one Buddhist-Era month against the bank's own
 * balance. Load first completes the month's list in TB_CHEQUE, from open items of the month before
 * and from TB_DEPOSIT, then reads it back with the two balances. Save and Delete change single
 * items, while Reset empties the list and goes through Load again. StoreBalances keeps the
 * balances in the config, and Compose works out the statement from what it is given, without the
 * database. Column values gather on the shared m_db through the AddField calls until the next
 * ExecuteData, so one row's calls must not be mixed with another's.
 */
#include "reconciliation.h"

#include "config.h"
#include "datfrm.h"
#include "ledgerwrite.h"
#include "format.h"
#include "inputrules.h"
#include "operation.h"
#include "operationlog.h"

#include <QSqlQuery>

namespace ReconcileText {

// A value other than 0 and 1 reads as recorded by both sides, which is also how Save treats the
// choice it receives.
QString RecordedText(int xflags)
{
    if (xflags == 0)
        return QStringLiteral("ธ.บันทึก ร.ร.ยังไม่บันทึก");
    if (xflags == 1)
        return QStringLiteral("ร.ร.บันทึก ธ.ยังไม่บันทึก");
    return QStringLiteral("บันทึกทั้ง 2 หน่วยแล้ว");
}

QString NoAccount()
{
    return QStringLiteral("ยังไม่ได้เลือกบัญชีเงินฝากธนาคาร");
}

QString AccountGone()
{
    return QStringLiteral("ไม่พบบัญชีเงินฝากธนาคารที่เลือก อาจถูกลบไปแล้ว เลือกบัญชีใหม่");
}

// checkKey gives this message for a month outside 1 to 12 as well as for a bad year.
QString BadYear()
{
    return QStringLiteral("ปีไม่ถูกต้อง ใส่ปีพุทธศักราช 4 หลัก เช่น 2568");
}

// Serves both a blank amount and one that parses to zero.
QString NoItemAmount()
{
    return QStringLiteral("ยังไม่ได้ใส่จำนวนเงิน หรือจำนวนเงินเป็น 0");
}

// Amounts of items are kept without a sign and the direction sits in FLAGS, so the message sends
// the user to the direction choice instead.
QString NegativeItemAmount()
{
    return QStringLiteral("จำนวนเงินต้องมากกว่า 0 ทิศทางของเงินให้เลือกที่ \"รับเงินเข้าบัญชีธนาคาร\"");
}

QString BadItemAmount(const QString &text)
{
    return QStringLiteral("จำนวนเงิน \"%1\" ไม่ใช่ตัวเลข").arg(text.trimmed());
}

QString NoStatement()
{
    return QStringLiteral("ยังไม่ได้ใส่ยอดคงเหลือจากธนาคาร");
}

QString BadStatement(const QString &text)
{
    return QStringLiteral("ยอดคงเหลือจากธนาคาร \"%1\" ไม่ใช่ตัวเลข").arg(text.trimmed());
}

QString NoRegister()
{
    return QStringLiteral("ยังไม่ได้ใส่ยอดคงเหลือตามทะเบียนบัญชีเงินฝาก");
}

QString BadRegister(const QString &text)
{
    return QStringLiteral("ยอดคงเหลือตามทะเบียนบัญชีเงินฝาก \"%1\" ไม่ใช่ตัวเลข").arg(text.trimmed());
}

QString ItemGone()
{
    return QStringLiteral("ไม่พบรายการที่แก้ไข อาจถูกลบไปแล้ว");
}

QString NoMovements(int month, int year)
{
    return QStringLiteral("ไม่มีรายการเคลื่อนไหวของบัญชีนี้ในเดือน%1 %2").arg(MonthName(month, false)).arg(year);
}

QString DeleteQuestion(const QString &chequeNo)
{
    return QStringLiteral("ลบ \"เช็ค/ใบโอนเลขที่ %1\" ใช่หรือไม่ ?").arg(chequeNo.trimmed());
}

}  // namespace ReconcileText

namespace {

// The mark of an item seeded from a movement that the user took off the list.
constexpr int kDismissed = -1;

// readItem takes these columns by position, so a change in their order or number has to be made in
// both places.
const char *const kItemColumns = "ID, DPID, BILLNO, BILLDATE, CHEQUENO, SCRIPT, PRICE, FLAGS, XFLAGS";

ChequeItem readItem(const QSqlQuery &q)
{
    ChequeItem c;
    c.id = q.value(0).toInt();
    c.dpid = q.value(1).toInt();
    c.billNo = q.value(2).toString().trimmed();
    c.billDate = q.value(3).toString().trimmed();
    c.chequeNo = q.value(4).toString().trimmed();
    c.script = q.value(5).toString().trimmed();
    c.price = AmountFromDb(q.value(6));
    // Only FLAGS 1 means money out. A NULL reads as 0 and so counts as a receipt.
    c.receipt = q.value(7).toInt() != 1;
    c.xflags = q.value(8).toInt();
    return c;
}

}  // namespace

Reconciliation::Reconciliation(TDatFrm &dat) : m_dat(dat), m_db(dat.Util())
{
}

// Gives 0 for text that is no usable year: under four characters, not a number, or above 9999. A
// value such as "0999" still passes here as 999 and is turned down later by checkKey, which wants
// at least 1000.
int Reconciliation::YearOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 4 || !IsNumberText(t))
        return 0;
    const int64_t year = TextToInt(t);
    return year > 0 && year <= 9999 ? int(year) : 0;
}

// Keys are year, month and day at fixed width, so comparing them as text also orders them by date.
// Month 2 of 2568 gives "25680201".
QString Reconciliation::FirstKey(int month, int year)
{
    return IntToStrPad(year, 4) + IntToStrPad(month, 2) + QStringLiteral("01");
}

// For February 2567 the calendar year is 2567 - 543 = 2024, a leap year, so the key is "25670229";
// February 2568 ends at "25680228". The month must be 1 to 12, since an invalid date has 0 days.
QString Reconciliation::LastKey(int month, int year)
{
    // the calendar of the Gregorian year the Buddhist-Era year stands for (leap Februaries)
    const int days = QDate(year - 543, month, 1).daysInMonth();
    return IntToStrPad(year, 4) + IntToStrPad(month, 2) + IntToStrPad(days, 2);
}

QString Reconciliation::Sector(int accountId)
{
    return QStringLiteral("Check%1").arg(accountId);
}

// Number 1 is the register balance and 2 the bank's balance. February 2568 gives "M022568_1" and
// "M022568_2". Stored values are found again only by this exact name, so changing its form would
// hide them.
QString Reconciliation::BalanceItem(int month, int year, int which)
{
    return QStringLiteral("M%1%2_%3").arg(IntToStrPad(month, 2)).arg(year).arg(which);
}

// Accepts thousands separators by dropping every comma, so "1,234.50" is parsed as "1234.50".
// Blank text gives false, which lets callers tell it from a typed 0.
bool Reconciliation::ParseTyped(const QString &text, Amount *out)
{
    QString t = text;
    t.remove(QLatin1Char(','));
    t = t.trimmed();
    return !t.isEmpty() && Amount::parse(t, out);
}

bool Reconciliation::AccountExists(int accountId)
{
    return accountId > 0 && m_db.HasRows(QStringLiteral("SELECT 1 FROM TB_BANK WHERE ID=?"), {accountId});
}

// An opening of 1,000 with 500 received and 200 paid by the month's end gives 1,300. The opening
// row counts whatever its date is. A movement with a NULL RESERV reads as 0 and takes the ordinary
// branch.
Amount Reconciliation::BalanceAtMonthEnd(const ReconcileKey &key)
{
    // The opening row carries the opening amount in BALANCE (its RECEIVE and PAY are 0);
    // every other movement up to the month's end adds what it moved.
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT RESERV, RECEIVE, PAY, BALANCE FROM TB_DEPOSIT WHERE BKID=? "
                                                "AND (RESERV=-1 OR BILLDATE<=?)"),
                                 {key.accountId, LastKey(key.month, key.year)});
    Amount balance;
    while (q.next()) {
        if (q.value(0).toInt() == -1)
            balance += AmountFromDb(q.value(3));
        else
            balance += AmountFromDb(q.value(1)) - AmountFromDb(q.value(2));
    }
    return balance;
}

// Reports the first problem found, with the field it belongs to. The saved(0) at the end only
// means that the key passed; nothing has been written. The year range also keeps the year - 543 of
// LastKey above zero.
SaveResult Reconciliation::checkKey(const ReconcileKey &key)
{
    if (key.accountId < 1)
        return SaveResult::refused(ReconcileText::NoAccount(), Field::Bank);
    if (!AccountExists(key.accountId))
        return SaveResult::refused(ReconcileText::AccountGone(), Field::Bank);
    if (key.year < 1000 || key.year > 9999 || key.month < 1 || key.month > 12)
        return SaveResult::refused(ReconcileText::BadYear(), Field::Date);
    return SaveResult::saved(0);
}

// Adds the item as a new row of the given month. The id in the item is not used, so a carried item
// gets a row of its own, while its DPID goes along unchanged. ACCEPT 0 makes it visible on the
// list.
void Reconciliation::insertItem(const ReconcileKey &key, const ChequeItem &c)
{
    m_db.AddFieldInt(QStringLiteral("BKID"), key.accountId);
    m_db.AddField(QStringLiteral("BILLNO"), c.billNo);
    m_db.AddField(QStringLiteral("BILLDATE"), c.billDate);
    m_db.AddField(QStringLiteral("CHEQUENO"), c.chequeNo);
    m_db.AddField(QStringLiteral("SCRIPT"), c.script);
    m_db.AddFieldCurr(QStringLiteral("PRICE"), c.price);
    m_db.AddFieldInt(QStringLiteral("XMONTH"), key.month);
    m_db.AddFieldInt(QStringLiteral("XYEAR"), key.year);
    m_db.AddFieldInt(QStringLiteral("ACCEPT"), 0);
    m_db.AddFieldInt(QStringLiteral("XFLAGS"), c.xflags);
    m_db.AddFieldInt(QStringLiteral("DPID"), c.dpid);
    m_db.AddFieldInt(QStringLiteral("FLAGS"), c.receipt ? 0 : 1);
    m_db.ExecuteData(QStringLiteral("TB_CHEQUE"), QString());
}

// Returns how many items were copied. Rows that were taken off the list count as rows too, so a
// month whose items were all dismissed does not start over.
int Reconciliation::carry(const ReconcileKey &key)
{
    // What the unit had recorded and the bank had not by the end of the month before
    // (cheques not yet presented, deposits not yet credited) is still outstanding: a month's
    // list starts with those items of the month before, once, when it is first made.
    if (m_db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_CHEQUE WHERE BKID=? AND XYEAR=? AND XMONTH=?"),
                     {key.accountId, key.year, key.month}))
        return 0;
    // January 2568 looks back to December 2567. Only this one month is read: an item open for
    // longer arrives here because the month before had carried it as well.
    const int month = key.month == 1 ? 12 : key.month - 1, year = key.month == 1 ? key.year - 1 : key.year;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_CHEQUE WHERE BKID=? AND XYEAR=? AND XMONTH=? AND XFLAGS=? "
                                                "AND (ACCEPT IS NULL OR ACCEPT<>%2) ORDER BY ID")
                                     .arg(QLatin1String(kItemColumns))
                                     .arg(kDismissed),
                                 {key.accountId, year, month, int(Recorded::UnitOnly)});
    // The rows are read in full before the first insert, because the inserts go into the same
    // table the query reads.
    std::vector<ChequeItem> items;
    while (q.next())
        items.push_back(readItem(q));
    q.finish();
    for (const ChequeItem &c : items)
        insertItem(key, c);   // its movement still gets marked when it is presented
    return int(items.size());
}

// Safe to repeat: a movement already listed for this account and month is skipped through its
// DPID. That test ignores ACCEPT on purpose, so a dismissed row still blocks its movement from
// coming back.
int Reconciliation::seed(const ReconcileKey &key)
{
    // Every movement of the month that is not on the list yet (nor taken off it): the
    // opening row is no movement, and a movement without a cheque column (NULL) was
    // written by no dialog that deals in cheques.
    QSqlQuery q = m_db.OpenQuery(
        QStringLiteral("SELECT d.ID, d.BILLNO, d.BILLDATE, d.SCRIPT, d.CHECKNO, d.RECEIVE, d.PAY FROM TB_DEPOSIT d "
                       "WHERE d.BKID=? AND d.CHECKNO IS NOT NULL AND d.BILLDATE>=? AND d.BILLDATE<=? "
                       "AND (d.RESERV IS NULL OR d.RESERV<>-1) "
                       "AND NOT EXISTS (SELECT 1 FROM TB_CHEQUE c WHERE c.DPID=d.ID AND c.BKID=? AND c.XYEAR=? AND c.XMONTH=?) "
                       "ORDER BY d.PAY ASC, d.CHECKNO ASC, d.ID ASC"),
        {key.accountId, FirstKey(key.month, key.year), LastKey(key.month, key.year), key.accountId, key.year, key.month});
    struct Move {
        int id;
        QString billNo, billDate, script, cheque;
        Amount net;
    };
    std::vector<Move> moves;
    while (q.next())
        moves.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                         q.value(3).toString().trimmed(), q.value(4).toString().trimmed(),
                         AmountFromDb(q.value(5)) - AmountFromDb(q.value(6))});
    q.finish();
    int added = 0;
    // A movement with RECEIVE 0 and PAY 250 has a net of -250 and becomes an item of 250 with
    // receipt false. One whose net is zero changed nothing in the balance and gets no item.
    for (const Move &m : moves) {
        // Told apart by what the movement did to the balance: in (even under 1 baht) or out.
        if (m.net.isZero())
            continue;
        ChequeItem c;
        c.dpid = m.id;
        c.billNo = m.billNo;
        c.billDate = m.billDate;
        c.chequeNo = m.cheque;
        c.script = m.script;
        c.price = m.net.abs();
        c.receipt = !m.net.isNegative();
        // The register already holds the movement, so the item starts as known to the school alone
        // until the user says the bank has it too.
        c.xflags = int(Recorded::UnitOnly);
        insertItem(key, c);
        ++added;
    }
    return added;
}

std::vector<ChequeItem> Reconciliation::Items(const ReconcileKey &key)
{
    std::vector<ChequeItem> items;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_CHEQUE WHERE BKID=? AND XYEAR=? AND XMONTH=? "
                                                "AND (ACCEPT IS NULL OR ACCEPT<>%2) ORDER BY XFLAGS DESC, CHEQUENO ASC, ID ASC")
                                     .arg(QLatin1String(kItemColumns))
                                     .arg(kDismissed),
                                 {key.accountId, key.year, key.month});
    while (q.next())
        items.push_back(readItem(q));
    return items;
}

// The result tells only whether the bank's balance was stored. The register balance gets a value
// either way: the stored one, or the month-end figure computed from the movements. A stored value
// wins over the computed one, so movements added later do not alter it. Stored text that does not
// parse is treated as missing.
bool Reconciliation::StoredBalances(const ReconcileKey &key, Amount *registerBalance, Amount *statement)
{
    TConfig &config = m_dat.Config();
    const QString sector = Sector(key.accountId);
    Amount value;
    if (config.Lookup(sector, BalanceItem(key.month, key.year, 1)) == TConfig::Found && ParseTyped(config.Value(), &value))
        *registerBalance = value;
    else
        *registerBalance = BalanceAtMonthEnd(key);
    if (config.Lookup(sector, BalanceItem(key.month, key.year, 2)) == TConfig::Found && ParseTyped(config.Value(), &value)) {
        *statement = value;
        return true;
    }
    *statement = Amount();
    return false;
}

// Opening a month can write rows. The view is filled only after the operation succeeds, so a
// refused key leaves it untouched. The id in the result is the number of items added, not a row
// ID.
SaveResult Reconciliation::Load(const ReconcileKey &key, ReconcileView *view)
{
    const SaveResult r = RunOperation(m_db, [&] {
        const SaveResult ok = checkKey(key);
        if (!ok.ok)
            throw Refused(ok.refusal);
        // carry has to run before seed. It acts only on a month without rows, so items added by
        // seed first would stop the open ones of the month before from coming over.
        const int carried = carry(key);
        return carried + seed(key);
    });
    if (!r.ok)
        return r;
    view->seeded = r.id;
    view->items = Items(key);
    view->bankName = m_dat.Config().ReadString(Sector(key.accountId), QStringLiteral("BName"), QStringLiteral("ธนาคาร"));
    Amount reg, statement;
    const bool stored = StoredBalances(key, &reg, &statement);
    view->registerText = reg.toSqlText();
    // Left empty when no bank balance was stored, so the user does not mistake a default zero for
    // a figure from the bank.
    view->statementText = stored ? statement.toSqlText() : QString();
    return SaveResult::saved(r.id);
}

namespace {

// What the change log calls an item of a reconciliation.
QString ReconcileLogNoun()
{
    return QStringLiteral("รายการกระทบยอดเงินฝากธนาคาร");
}

// The items of a reconciliation (tag Q) as the change log shows them.
ChangeLogRows chequeLogRows(TDataUtil &db)
{
    return ChangeLogRows(db, QLatin1Char('Q'), QStringLiteral("TB_CHEQUE"),
                         {"BKID", "XMONTH", "XYEAR", "BILLNO", "BILLDATE", "CHEQUENO", "SCRIPT", "PRICE", "ACCEPT", "XFLAGS", "FLAGS"});
}

}  // namespace

// A currentId of -1 adds an item entered by hand; another value changes that row. The checks on
// key and amount come first, and no refusal follows the first AddField, so a refused item leaves
// no half-gathered values on m_db.
SaveResult Reconciliation::Save(const ReconcileKey &key, int currentId, const ChequeInput &in)
{
    return RunOperation(m_db, [&] {
        ChangeLogRows items = chequeLogRows(m_db), moves = MovementLogRows(m_db);
        const SaveResult ok = checkKey(key);
        if (!ok.ok)
            throw Refused(ok.refusal);
        Amount price;
        if (in.amountText.trimmed().isEmpty())
            throw Refused(ReconcileText::NoItemAmount(), Field::Amount);
        if (!ParseTyped(in.amountText, &price))
            throw Refused(ReconcileText::BadItemAmount(in.amountText), Field::Amount);
        if (const SaveResult whole = CheckWholeSatang({in.amountText, InputText::AmountName, Field::Amount}); !whole.ok)
            throw Refused(whole.refusal);
        if (price.isZero())
            throw Refused(ReconcileText::NoItemAmount(), Field::Amount);
        if (price.isNegative())
            throw Refused(ReconcileText::NegativeItemAmount(), Field::Amount);
        // A choice other than 0 and 1 is stored as recorded by both.
        const int xflags = in.recorded == 0 || in.recorded == 1 ? in.recorded : int(Recorded::Both);
        int id = currentId;
        if (currentId != -1) {
            const QVariant dpid = m_db.Scalar(QStringLiteral("SELECT DPID FROM TB_CHEQUE WHERE ID=?"), {currentId});
            if (!dpid.isValid())
                throw Refused(ReconcileText::ItemGone(), Field::None);
            // The old values are noted for the change log here and must be taken before the row is
            // written. The same holds for the movement, which is noted before its mark changes.
            items.before(currentId);
            if (dpid.toInt() > 0) {
                moves.before(dpid.toInt());
                // An item tied to a movement passes its state back to it. Changing the item from
                // both sides to one side passes false, so the mark follows the item in either
                // direction.
                MarkChequeCleared(m_db, dpid.toInt(), xflags == int(Recorded::Both));
            }
        }
        m_db.AddFieldInt(QStringLiteral("BKID"), key.accountId);
        m_db.AddField(QStringLiteral("BILLNO"), in.billNo.trimmed());
        // A missing or invalid date is replaced by today's.
        m_db.AddField(QStringLiteral("BILLDATE"), DateToKey(in.date.isValid() ? in.date : QDate::currentDate()));
        m_db.AddField(QStringLiteral("CHEQUENO"), in.chequeNo.trimmed());
        m_db.AddField(QStringLiteral("SCRIPT"), in.script.trimmed());
        m_db.AddFieldCurr(QStringLiteral("PRICE"), price);
        m_db.AddFieldInt(QStringLiteral("XMONTH"), key.month);
        m_db.AddFieldInt(QStringLiteral("XYEAR"), key.year);
        m_db.AddFieldInt(QStringLiteral("ACCEPT"), 0);
        m_db.AddFieldInt(QStringLiteral("XFLAGS"), xflags);
        m_db.AddFieldInt(QStringLiteral("FLAGS"), in.receipt ? 0 : 1);
        // DPID 0 marks an item with no movement behind it, which Delete may really remove. On a
        // change DPID is not among the written columns, so the link to the movement stays as it
        // was.
        if (currentId == -1) {
            m_db.AddFieldInt(QStringLiteral("DPID"), 0);
            id = m_db.ExecuteData(QStringLiteral("TB_CHEQUE"), QString());
            items.inserted(id);
        } else {
            m_db.ExecuteData(QStringLiteral("TB_CHEQUE"), QStringLiteral("ID=?"), {currentId});
        }
        AppendRowsLog(m_dat, (currentId == -1 ? QStringLiteral("เพิ่ม") : QStringLiteral("แก้ไข")) + ReconcileLogNoun(),
                      {&items, &moves});
        return id;
    });
}

// An item tied to a movement is only marked as dismissed, because removing its row would let seed
// add it again at the next Load. An item without a movement is deleted outright. A dismissed item
// is also left out when the following month is first made.
SaveResult Reconciliation::Delete(int id)
{
    return RunOperation(m_db, [&] {
        const QVariant dpid = m_db.Scalar(QStringLiteral("SELECT DPID FROM TB_CHEQUE WHERE ID=?"), {id});
        if (!dpid.isValid())
            throw Refused(ReconcileText::ItemGone(), Field::None);
        ChangeLogRows items = chequeLogRows(m_db);
        items.before(id);
        if (dpid.toInt() > 0)
            m_db.QueryExecSQL(QStringLiteral("UPDATE TB_CHEQUE SET ACCEPT=? WHERE ID=?"), {kDismissed, id});
        else
            m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_CHEQUE WHERE ID=?"), {id});
        AppendRowsLog(m_dat, QStringLiteral("ลบ") + ReconcileLogNoun(), {&items});
        return id;
    });
}

// Removes the dismissed rows along with the rest, so their movements return to the list. The month
// is then without rows, which makes carry run again too. Items entered by hand in this month are
// lost.
SaveResult Reconciliation::Reset(const ReconcileKey &key, ReconcileView *view)
{
    const SaveResult r = RunOperation(m_db, [&] {
        const SaveResult ok = checkKey(key);
        if (!ok.ok)
            throw Refused(ok.refusal);
        ChangeLogRows items = chequeLogRows(m_db);
        {
            // Notes every row for the change log before the delete. The inner block ends the query
            // before the rows it reads are removed.
            QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID FROM TB_CHEQUE WHERE BKID=? AND XYEAR=? AND XMONTH=? ORDER BY ID"),
                                         {key.accountId, key.year, key.month});
            while (q.next())
                items.before(q.value(0).toInt());
        }
        m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_CHEQUE WHERE BKID=? AND XYEAR=? AND XMONTH=?"),
                          {key.accountId, key.year, key.month});
        AppendRowsLog(m_dat, QStringLiteral("ล้าง") + ReconcileLogNoun(), {&items});
        return 0;
    });
    if (!r.ok)
        return r;
    // Runs as a second operation after the delete has finished, so a failure here does not bring
    // the old list back. The returned id is Load's count of added items.
    return Load(key, view);
}

// Unlike an item's amount, a balance may be zero or negative; only blank or unreadable text and
// amounts failing the satang check are refused. All checks come before the first config write.
SaveResult Reconciliation::StoreBalances(const ReconcileKey &key, const QString &bankName, const QString &registerText,
                                         const QString &statementText)
{
    return RunOperation(m_db, [&] {
        const SaveResult ok = checkKey(key);
        if (!ok.ok)
            throw Refused(ok.refusal);
        Amount statement, reg;
        if (statementText.trimmed().isEmpty())
            throw Refused(ReconcileText::NoStatement(), Field::Balance);
        if (!ParseTyped(statementText, &statement))
            throw Refused(ReconcileText::BadStatement(statementText), Field::Balance);
        if (registerText.trimmed().isEmpty())
            throw Refused(ReconcileText::NoRegister(), Field::BankFund);
        if (!ParseTyped(registerText, &reg))
            throw Refused(ReconcileText::BadRegister(registerText), Field::BankFund);
        if (const SaveResult whole = CheckWholeSatang({{statementText, QStringLiteral("ยอดคงเหลือจากธนาคาร"), Field::Balance},
                                                       {registerText, QStringLiteral("ยอดคงเหลือตามทะเบียน"), Field::BankFund}});
            !whole.ok)
            throw Refused(whole.refusal);
        TConfig &config = m_dat.Config();
        const QString sector = Sector(key.accountId);
        // The name belongs to the account and not to the month, so storing it for one month
        // changes what Load shows for the others.
        config.WriteString(sector, QStringLiteral("BName"), bankName.trimmed());
        config.WriteFloat(sector, BalanceItem(key.month, key.year, 1), reg);
        config.WriteFloat(sector, BalanceItem(key.month, key.year, 2), statement);
        return key.accountId;
    });
}

// The groups point at the elements of items instead of copying them, so the caller must keep that
// vector alive and unchanged while the result is in use.
ReconcileStatement Reconciliation::Compose(const std::vector<ChequeItem> &items, Amount statement, Amount registerBalance)
{
    ReconcileStatement s;
    s.statement = statement;
    s.registerBalance = registerBalance;
    // The loop below picks groups by position: 0 and 3 are money out, 1 and 2 money in. Moving an
    // entry means changing those numbers as well.
    s.groups = {
        {QStringLiteral("1.  เช็คสั่งจ่ายที่ยังไม่ได้นำไปขึ้นธนาคาร"), QStringLiteral("หัก"), true, {}, {}},
        {QStringLiteral("         2.  เงินที่โอนเข้าบัญชีธนาคารแต่โรงเรียนยังไม่บันทึกรับ"), QString(), true, {}, {}},
        {QStringLiteral("เงินที่โรงเรียนบันทึกรับแล้วแต่ธนาคารยังไม่ได้บันทึกรับ"), QStringLiteral("บวก"), false, {}, {}},
        // What the bank took out that the school has not recorded (charges, fees) is
        // added back: the statement is short of it, the register is not.
        {QStringLiteral("         เงินที่ธนาคารหักจากบัญชีแต่โรงเรียนยังไม่บันทึกจ่าย"), QString(), false, {}, {}},
    };
    for (const ChequeItem &c : items) {
        // An item recorded by both sides keeps -1 and is left out, since it causes no difference
        // between the two balances.
        int group = -1;
        if (c.xflags == int(Recorded::UnitOnly))
            group = c.receipt ? 2 : 0;
        else if (c.xflags == int(Recorded::BankOnly))
            group = c.receipt ? 1 : 3;
        if (group < 0)
            continue;
        s.groups[size_t(group)].items.push_back(&c);
        s.groups[size_t(group)].sum += c.price;
    }
    // Prices carry no sign, so the group decides it. With a statement of 10,000, an unpresented
    // cheque of 2,000, an unrecorded transfer in of 300, an uncredited deposit of 500 and a bank
    // fee of 50, the result is 10,000 - 2,000 - 300 + 500 + 50 = 8,250. That is the figure to hold
    // against registerBalance; no comparison is made here.
    s.adjusted = statement;
    for (const StatementGroup &g : s.groups)
        s.adjusted += g.subtract ? -g.sum : g.sum;
    return s;
}
