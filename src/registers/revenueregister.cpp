/*
 * Keeps the register of state revenue: receipts by type, transfers between cash and bank, and
 * remittances, with the ledger entries and bank movements that go with them. A change checks its
 * typed input first, then runs as one operation that notes old rows before altering them, writes
 * the new ones through a shared RevenueChanges and ends in finish. There the affected types are
 * replayed day by day, and a type that ends a day below zero refuses the change before anything is
 * posted. The replay in held also answers what a type holds and what can be drawn from a given
 * date. It relies on the codes that insertEntry stores in the ledger row, so the writers and the
 * replay have to change together.
 */
#include "revenueregister.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "masterlists.h"
#include "operation.h"
#include "ledgerwrite.h"
#include "posting.h"
#include "readlists.h"
#include "revenueposting.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <optional>

namespace {

// The order is a contract with rowAt, which reads these columns by position from 0 to 14. A column
// added in the middle shifts all those after it.
constexpr const char *kColumns =
    "ID, RID, RNAME, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE, SBALANCE, RESERV1, RESERV2, RESERV3, RESERV4, FLAGS";

// Needs a query already standing on a row. The reserved columns get their meaning here: RESERV1 is
// the ledger entry, RESERV2 where the money is held, RESERV3 the bank account and RESERV4 the bank
// movement.
RevenueDetail rowAt(const QSqlQuery &q)
{
    RevenueDetail r;
    r.id = q.value(0).toInt();
    r.rid = q.value(1).toInt();
    r.rname = q.value(2).toString().trimmed();
    r.billNo = q.value(3).toString().trimmed();
    r.billDate = q.value(4).toString().trimmed();
    r.script = q.value(5).toString().trimmed();
    r.receive = AmountFromDb(q.value(6));
    r.pay = AmountFromDb(q.value(7));
    r.balance = AmountFromDb(q.value(8));
    r.sbalance = AmountFromDb(q.value(9));
    r.entry = q.value(10).toInt();
    r.holding = q.value(11).toInt();
    r.bankId = q.value(12).toInt();
    r.movement = q.value(13).toInt();
    r.flags = q.value(14).toInt();
    return r;
}

// Puts the SQL expression for an amount at each %1; the value itself is bound separately through
// AmountParam. The statement must not use %1 for anything else.
QString amountSql(const char *sql)
{
    return QString::fromLatin1(sql).arg(QLatin1String(kAmountSql));
}

// A typed amount of a grid line: empty is none; text that is no number is refused.
Amount lineAmount(const QString &text)
{
    // Separators are dropped before parsing, so "1,250.50" reads as 1250.50, while the refusal
    // quotes the text as it was typed. Negative amounts are refused because they would turn the
    // direction of a transfer or remittance around. The refusal is thrown, so this is called from
    // inside an operation.
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return Amount();
    Amount a;
    if (!Amount::parse(t, &a))
        throw Refused(RevenueText::BadNumber.arg(text.trimmed()), Field::Amount);
    if (a.isNegative())
        throw Refused(RevenueText::Negative, Field::Amount);
    return a;
}

// A bank movement about to change or go, noted while its account exists (a movement
// left in an account that is gone keeps no balance in line).
void noteMovement(TDataUtil &db, LedgerWrite &write, int movementId)
{
    // The inner join finds a row only when both the movement and its account exist. Call this
    // before the movement is changed or deleted, as the old values are what the later posting
    // compares with.
    if (db.HasRows(QStringLiteral("SELECT 1 FROM TB_DEPOSIT d JOIN TB_BANK b ON b.ID=d.BKID WHERE d.ID=?"), {movementId}))
        write.movementBefore(movementId);
}

}  // namespace

// What one operation of the register writes: its ledger rows, bank movements and revenue
// rows, read before it writes them and posted together by difference.
struct RevenueChanges {
    // Both halves are built from the same TDatFrm, so they write to one database and are posted by
    // the same call to finish.
    explicit RevenueChanges(TDatFrm &dat) : write(dat), rows(dat.Util()) {}
    LedgerWrite write;
    RevenueChangeSet rows;
};

RevenueRegister::RevenueRegister(TDatFrm &dat) : m_dat(dat), m_db(dat.Util()) {}

// Read from the settings at each call and not kept, so a changed setting applies to the next
// operation without rebuilding this object.
int RevenueRegister::Activity() const
{
    return m_dat.Settings.Reward;
}

QString RevenueRegister::ActivityText()
{
    // An activity that does not exist gives no name, and the text then ends after the two dots.
    const QVariant name = m_db.Scalar(QStringLiteral("SELECT RNAME FROM TB_REGIS1 WHERE ID=?"), {Activity()});
    return QStringLiteral("%1..%2").arg(Activity()).arg(name.toString().trimmed());
}

// The rows written in this register carry 1 or 2. Any value without a label, 0 included, gives
// empty text.
QString RevenueRegister::HoldingLabel(int holding)
{
    switch (holding) {
    case 1:
        return QStringLiteral("เงินสด");
    case 2:
        return QStringLiteral("ธนาคาร");
    case 3:
        return QStringLiteral("ส่งคืนคลัง");
    default:
        return QString();
    }
}

QString RevenueRegister::ReceiptScript(const QString &typeName, bool bank, const QString &billNo, const QDate &date)
{
    return QStringLiteral("รับ") + typeName + QStringLiteral("เป็นเงิน") + (bank ? QStringLiteral("ฝากธนาคาร") : QStringLiteral("สด")) +
           QStringLiteral(" ตามเอกสารเลขที่ ") + billNo + QStringLiteral(" ลว.") + ThaiDateText(true, date);
}

// One flag picks both the verb and the preposition, so the two cannot disagree in the sentence.
QString RevenueRegister::TransferScript(bool deposit, const QString &account, const QString &billNo, const QDate &date)
{
    return (deposit ? QStringLiteral("ฝาก") : QStringLiteral("ถอน")) + QStringLiteral("เงินรายได้แผ่นดิน") +
           (deposit ? QStringLiteral("เข้า") : QStringLiteral("จาก")) + QStringLiteral("ธนาคาร") + account +
           QStringLiteral(" เอกสารเลขที่ ") + billNo + QStringLiteral(" ลว.") + ThaiDateText(true, date);
}

QString RevenueRegister::RemitScript(const QString &billNo, const QDate &date)
{
    return QStringLiteral("ส่งรายได้เป็นเงินรายได้แผ่นดิน ตามเอกสารที่ ") + billNo + QStringLiteral(" ลว.") + ThaiDateText(true, date);
}

std::vector<RevenueType> RevenueRegister::Types()
{
    std::vector<RevenueType> types;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, RNAME, BALANCE FROM TB_RREWD ORDER BY ID ASC"));
    while (q.next())
        types.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), AmountFromDb(q.value(2))});
    return types;
}

// Type 0 stands for all types. The ID as second sort key keeps rows of the same date in the order
// they were added.
std::vector<RevenueDetail> RevenueRegister::Load(int typeId)
{
    std::vector<RevenueDetail> rows;
    QSqlQuery q = typeId == 0
                      ? m_db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_RDETAIL ORDER BY BILLDATE ASC, ID ASC").arg(QLatin1String(kColumns)))
                      : m_db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_RDETAIL WHERE RID=? ORDER BY BILLDATE ASC, ID ASC")
                                           .arg(QLatin1String(kColumns)),
                                       {typeId});
    while (q.next())
        rows.push_back(rowAt(q));
    return rows;
}

// A missing row comes back as a default RevenueDetail, and callers recognise it by an ID of 0.
RevenueDetail RevenueRegister::Find(int id)
{
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_RDETAIL WHERE ID=?").arg(QLatin1String(kColumns)), {id});
    return q.next() ? rowAt(q) : RevenueDetail{};
}

// For type 0 this is the balance of the whole activity, its cash, bank and GOVEN columns together,
// and not a sum over the types.
Amount RevenueRegister::Balance(int typeId)
{
    if (typeId == 0)
        return AmountFromDb(m_db.Scalar(QStringLiteral("SELECT CASH+BANK+GOVEN FROM TB_REGIS1 WHERE ID=?"), {Activity()}));
    return AmountFromDb(m_db.Scalar(QStringLiteral("SELECT BALANCE FROM TB_RREWD WHERE ID=?"), {typeId}));
}

std::vector<RevenueHeld> RevenueRegister::Held()
{
    return held(nullptr, nullptr, nullptr);
}

// Gives what can be taken out on that day without leaving a later day short. With 1,000 received
// on the 1st and 700 remitted on the 20th, a draw dated the 10th can use 300, although 1,000 was
// held that day.
std::vector<RevenueHeld> RevenueRegister::Drawable(const QDate &day)
{
    const QString from = DateToKey(day);
    return held(nullptr, nullptr, &from);
}

std::vector<RevenueHeld> RevenueRegister::Held(const std::set<int> &types)
{
    return held(&types, nullptr, nullptr);
}

// Replays the register rows in date order and keeps running cash and bank amounts per type. The
// optional arguments change what comes out: types narrows the replay, shortfall receives the first
// day a type ends below zero, and from makes the result the lowest holding from that day on
// instead of the final one.
std::vector<RevenueHeld> RevenueRegister::held(const std::set<int> *types, RevenueShortfall *shortfall, const QString *from)
{
    std::vector<RevenueHeld> held;
    // Maps a type ID to its index in the vector; an index stays valid while the vector grows,
    // which a pointer would not.
    std::map<int, size_t> at;
    for (const RevenueType &t : Types()) {
        if (types && !types->count(t.id))
            continue;
        at[t.id] = held.size();
        held.push_back({t.id, t.name, {}, {}});
    }
    // Without this an empty set of types would build "IN ()", which is not valid SQL.
    if (held.empty())
        return held;
    // by date, the carried rows first, then in the order they were written: what a type
    // holds at the end of each day
    QString sql = QStringLiteral("SELECT D.RID, D.RECEIVE, D.PAY, D.RESERV2, D.FLAGS, B.FLAGS, B.RESERV1, B.RESERV2, B.RESERV4, D.BILLDATE "
                                 "FROM TB_RDETAIL D LEFT JOIN TB_BUDGET B ON B.ID=D.RESERV1");
    QVariantList binds;
    if (types) {
        QStringList marks;
        // One marker and one bound value are added together per type, so their numbers match
        // however many types there are.
        for (const RevenueHeld &h : held) {
            marks << QStringLiteral("?");
            binds << h.rid;
        }
        sql += QStringLiteral(" WHERE D.RID IN (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    // Rows with FLAGS 7 are the carried ones and come first whatever their date, so that later
    // days start from them.
    sql += QStringLiteral(" ORDER BY CASE WHEN D.FLAGS=7 THEN 0 ELSE 1 END, D.BILLDATE, D.ID");
    QSqlQuery q = m_db.OpenQuery(sql, binds);
    // The day being added up. It stays empty during the carried rows, and so they are not tested
    // as a day of their own.
    QString day;
    // with `from`: the least each type holds at the end of that day and of every later one
    std::vector<RevenueHeld> least;
    // The first call copies the holdings as they stand and later calls lower them. Cash and bank
    // take their minimum separately, so the two figures of a type may come from different days.
    auto noteLeast = [&] {
        if (!from)
            return;
        if (least.empty()) {
            least = held;
            return;
        }
        for (size_t i = 0; i < held.size(); ++i) {
            least[i].cash = std::min(least[i].cash, held[i].cash);
            least[i].bank = std::min(least[i].bank, held[i].bank);
        }
    };
    // the first day a type ends below zero in cash or in the bank
    auto noteShort = [&] {
        if (!shortfall || shortfall->rid != 0 || day.isEmpty())
            return;
        for (const RevenueHeld &h : held)
            if (h.cash.isNegative() || h.bank.isNegative()) {
                *shortfall = {h.rid, h.name, day, h.cash.isNegative() ? h.cash : h.bank, h.bank.isNegative() && !h.cash.isNegative()};
                return;
            }
    };
    while (q.next()) {
        const auto it = at.find(q.value(0).toInt());
        // A row whose type is no longer in TB_RREWD, or was not asked for, has no place in the
        // result.
        if (it == at.end())
            continue;
        const int flags = q.value(4).toInt();
        // A carried row gets an empty day in place of its own date, which matches the starting
        // value of day and its place at the front of the order.
        const QString rowDay = flags == 7 ? QString() : q.value(9).toString().trimmed();
        // A change of date means the previous day is complete, and only then may it be judged.
        // Within a day the amounts may dip below zero, for instance when a remittance was written
        // before the receipt it draws on.
        if (rowDay != day) {
            noteShort();
            // The day just finished counts if it is on or after the asked date, or if the next row
            // lies beyond that date. The second case catches the holding at the end of the asked
            // day when it has no rows itself: rows on the 1st and 20th, asked from the 10th, note
            // the state after the 1st.
            if (from && (day >= *from || rowDay > *from))
                noteLeast();
            day = rowDay;
        }
        RevenueHeld &h = held[it->second];
        const Amount receive = AmountFromDb(q.value(1)), pay = AmountFromDb(q.value(2));
        const int holding = q.value(3).toInt();
        // True when the joined ledger row has FLAGS 12 and the register row is not carried. Where
        // the join finds nothing the nulls read as 0, and the row is then counted by its own
        // RESERV2.
        const bool entry = q.value(5).toInt() == 12 && flags != 7;
        const int fund = q.value(6).toInt(), movement = q.value(7).toInt();
        const Amount r4 = AmountFromDb(q.value(8));
        // The code in the ledger row's RESERV2 decides the effect: 1 receipt, 2 cash into the
        // bank, 3 bank into cash, 4 remittance, which reduces the place named by the fund. These
        // are the values insertEntry is given.
        if (!entry || movement == 1) {
            // carried, or received: where the row says the money went
            const int where = entry ? fund : holding;
            (where == 2 ? h.bank : h.cash) += receive - pay;
        } else if (movement == 2) {
            // A transfer row has zero in both RECEIVE and PAY, so its amount has to come from
            // RESERV4 of the entry. Cash and bank change by the same amount and the total stays.
            h.cash -= r4;
            h.bank += r4;
        } else if (movement == 3) {
            h.cash += r4;
            h.bank -= r4;
        } else if (movement == 4) {
            (fund == 2 ? h.bank : h.cash) -= pay;
        }
    }
    // No later row closes the last day, so it is judged after the loop. The second call also fills
    // the lowest holdings when the loop noted none, as with an empty register.
    noteShort();
    noteLeast();
    return from ? least : held;
}

// A result whose type ID is still 0 means that no day of these types ends below zero.
RevenueShortfall RevenueRegister::FirstShortfall(const std::set<int> &types)
{
    RevenueShortfall s;
    held(&types, &s, nullptr);
    return s;
}

// Both columns are checked, and the first failure in the order bill number, then description, is
// returned. The saved(0) at the end merely says that nothing was refused.
SaveResult RevenueRegister::checkTexts(const QString &billNo, const QString &script)
{
    for (const SaveResult &r : {CheckLength(m_db, QStringLiteral("TB_RDETAIL"), QStringLiteral("BILLNO"), QStringLiteral("ที่เอกสาร"),
                                            billNo, Field::BillNo),
                                CheckLength(m_db, QStringLiteral("TB_RDETAIL"), QStringLiteral("SCRIPT"), QStringLiteral("คำอธิบาย"),
                                            script, Field::Script)})
        if (!r.ok)
            return r;
    return SaveResult::saved(0);
}

// Runs before the operation starts and covers the date and fractions of a satang. Text that is no
// number and negative amounts are refused later by lineAmount, inside the operation.
SaveResult RevenueRegister::checkLines(const QDate &date, const std::vector<RevenueLine> &lines)
{
    const SaveResult inYear = CheckDateInYear(m_dat, date);
    if (!inYear.ok)
        return inYear;
    for (const RevenueLine &l : lines) {
        const SaveResult r = CheckWholeSatang({l.amountText, InputText::AmountName, Field::Amount});
        if (!r.ok)
            return r;
    }
    return SaveResult::saved(0);
}

// Called at the start of an operation, because the entries and movements written after it all
// carry this activity's ID.
void RevenueRegister::requireActivity()
{
    if (!m_db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS1 WHERE ID=?"), {Activity()}))
        throw Refused(RevenueText::NoActivity, Field::None);
}

// RESERV1 holds the fund, RESERV2 the kind of movement from 1 to 4 and RESERV4 the amount. The
// replay in held reads these three back, so a different use of them here would change what the
// types seem to hold.
int RevenueRegister::insertEntry(RevenueChanges &changes, const QString &billNo, const QString &dateKey, const QString &script,
                                 int reserv1, int reserv2, Amount amount, Amount receive, bool remittance)
{
    EntryRow row;
    row.r1id = Activity();
    row.kind = EntryKind::RevenueMovement;
    row.billNo = billNo;
    row.billDate = dateKey;
    // The register row keeps the whole description; the ledger row takes its first 200 characters.
    row.script = script.left(200);
    row.receive = receive;
    // A remittance also stores its amount in MATCH, which the other kinds leave at zero. Delete
    // depends on this when it looks for the columns that contain the amount.
    row.mcode = remittance ? 7 : 0;
    row.match = remittance ? amount : Amount();
    row.matName = remittance ? RevenueText::MatName : QStringLiteral(" ");
    row.reserv1 = reserv1;
    row.reserv2 = reserv2;
    row.reserv4 = amount;
    return changes.write.insertEntry(row);
}

int RevenueRegister::insertMovement(RevenueChanges &changes, int bankId, const QString &billNo, const QString &dateKey,
                                    const QString &script, Amount receive, Amount pay, int entry)
{
    MovementRow row;
    row.bankId = bankId;
    row.r1id = Activity();
    row.billNo = billNo;
    row.billDate = dateKey;
    row.script = script.left(200);
    row.receive = receive;
    row.pay = pay;
    // Ties the movement to its entry. Receive and Delete find the movements of an entry through
    // this column.
    row.reserv = entry;
    row.chequeNo = QString();
    return changes.write.insertMovement(row);
}

// The last step of every change here, called after the rows are written or deleted, since the
// check replays the register as it then stands. The set must hold each type the change touches; a
// type left out is not checked.
void RevenueRegister::finish(RevenueChanges &changes, const std::set<int> &types, int entryId)
{
    // what each type holds at the date of every row, not only at the end of the year: a
    // draw dated before the receipts it draws on, or a receipt taken from under later
    // draws, leaves the type short on that day
    const RevenueShortfall s = FirstShortfall(types);
    // The amount held is negative at this point, so it is negated for the message: a holding of
    // -250 is reported as 250 short.
    if (s.rid != 0)
        throw Refused(RevenueText::ShortOn.arg(s.name, KeyToThaiDate(s.day), s.bank ? RevenueText::InBank : RevenueText::InCash,
                                               MoneyText(-s.held)),
                      Field::Amount);
    // Reached only when no type is short. The three postings bring the movements, the revenue rows
    // and the ledger in line with what was written, and the change is then noted under the entry.
    changes.write.postMovements();
    changes.rows.post(m_dat);
    changes.write.post(entryId);
    m_dat.NoteChange(entryId);
}

// A negative currentId adds a receipt, any other changes the one with that ID. Amount, type,
// account and text lengths are refused before the operation begins; whatever needs the database
// rows is checked inside it.
SaveResult RevenueRegister::Receive(int currentId, const RevenueReceiptInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    const Amount amount = TextToAmount(in.amountText);
    if (amount.isZero())
        return SaveResult::refused(RevenueText::NoAmount, Field::Amount);
    if (amount.isNegative())
        return SaveResult::refused(RevenueText::Negative, Field::Amount);
    if (in.typeId < 1)
        return SaveResult::refused(RevenueText::NoType, Field::Category, true);
    if (in.bank && in.bankId < 1)
        return SaveResult::refused(RevenueText::NoBank, Field::Bank, true);
    const SaveResult texts = checkTexts(in.billNo, in.script);
    if (!texts.ok)
        return texts;
    const QString billNo = in.billNo.trimmed(), script = in.script.trimmed(), date = DateToKey(in.date);
    // For cash the account is forced to 0, so an account still selected in the input is not stored
    // with a cash receipt.
    const int fund = in.bank ? 2 : 1, bankId = in.bank ? in.bankId : 0;

    return RunOperation(m_db, [&] {
        requireActivity();
        const QVariant typeName = m_db.Scalar(QStringLiteral("SELECT RNAME FROM TB_RREWD WHERE ID=?"), {in.typeId});
        if (!typeName.isValid())
            throw Refused(RevenueText::TypeGone, Field::Category);
        if (in.bank && !FindBank(m_db, bankId))
            throw Refused(RevenueText::BankGone, Field::Bank);
        const QString name = typeName.toString().trimmed();
        // Starts with the new type and gains the old one on a change. Moving a receipt of 500 from
        // one type to another can leave the first short, so finish has to check both.
        std::set<int> types{in.typeId};
        RevenueChanges changes(m_dat);
        changes.write.setOperation(currentId < 0 ? QStringLiteral("บันทึกรับเงินรายได้แผ่นดิน") : QStringLiteral("แก้ไขรับเงินรายได้แผ่นดิน"));
        int id = currentId, entry = 0, movement = 0;
        if (id < 0) {
            // The entry and the movement do not exist yet, so RESERV1 and RESERV4 go in as 0 and
            // are filled by the UPDATE near the end.
            id = m_db.InsertReturningId(
                amountSql("INSERT INTO TB_RDETAIL (RID, RNAME, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE, SBALANCE, RESERV1, "
                          "RESERV2, RESERV3, RESERV4, FLAGS) VALUES (?, ?, ?, ?, ?, %1, 0, 0, 0, 0, ?, ?, 0, 0) RETURNING ID"),
                {in.typeId, name, billNo, date, script, AmountParam(amount), fund, bankId});
            entry = insertEntry(changes, billNo, date, script, fund, 1, amount, amount, false);
            changes.rows.written(id);
        } else {
            const RevenueDetail old = Find(id);
            if (old.id == 0)
                throw Refused(RevenueText::RowGone, Field::None);
            if (old.opening())
                throw Refused(RevenueText::OpeningRow, Field::None);
            // The row must belong to a revenue entry with movement code 1. A transfer or
            // remittance row is refused, since this path would rewrite it as a receipt.
            if (!m_db.HasRows(QStringLiteral("SELECT 1 FROM TB_BUDGET WHERE ID=? AND %1 AND RESERV2=1").arg(KindIsSql(EntryKind::RevenueMovement)), {old.entry}))
                throw Refused(RevenueText::NotReceipt, Field::None);
            types.insert(old.rid);
            entry = old.entry;
            // The old row and entry have to be noted before the updates below, because posting
            // works by the difference between old and new.
            changes.rows.before(id);
            changes.write.entryBefore(entry);
            // the old bank movement stays only when the money stays in the same account
            std::vector<std::pair<int, int>> oldMovements;
            // The list is read to its end and the query closed before the loop changes rows of the
            // same table.
            QSqlQuery m = m_db.OpenQuery(QStringLiteral("SELECT ID, BKID FROM TB_DEPOSIT WHERE RESERV=?"), {entry});
            while (m.next())
                oldMovements.push_back({m.value(0).toInt(), m.value(1).toInt()});
            m.finish();
            // The first movement already in the chosen account is kept for updating. Those in
            // another account, any further ones, and all of them when the receipt is now cash, are
            // deleted.
            for (const auto &[mid, bk] : oldMovements) {
                noteMovement(m_db, changes.write, mid);
                if (in.bank && bk == bankId && movement == 0)
                    movement = mid;
                else
                    changes.write.deleteMovement(mid);
            }
            m_db.QueryExecSQL(amountSql("UPDATE TB_RDETAIL SET RID=?, RNAME=?, BILLNO=?, BILLDATE=?, SCRIPT=?, RECEIVE=%1, PAY=0, "
                                        "RESERV2=?, RESERV3=? WHERE ID=?"),
                              {in.typeId, name, billNo, date, script, AmountParam(amount), fund, bankId, id});
            EntryRow received;
            received.billNo = billNo;
            received.billDate = date;
            received.script = script.left(200);
            received.reserv4 = amount;
            received.receive = amount;
            received.reserv1 = fund;
            // The mask lists the columns to take from the row. RESERV2 is not among them, so the
            // entry keeps its code as a receipt.
            changes.write.updateEntry(entry, received, ColBill | ColReserv4 | ColReceive | ColReserv1);
            if (movement > 0) {
                MovementRow moved;
                moved.billNo = billNo;
                moved.billDate = date;
                moved.script = script.left(200);
                moved.receive = amount;
                changes.write.updateMovement(movement, moved, MoveBill | MoveAmounts);
            }
        }
        // Covers a new bank receipt as well as a changed one that was cash or lay in a different
        // account before.
        if (in.bank && movement == 0) {
            movement = insertMovement(changes, bankId, billNo, date, script, amount, Amount(), entry);
        }
        // Now that all three rows exist, the register row gets its links. For a cash receipt the
        // movement is 0, which also clears the link to a movement deleted above.
        m_db.QueryExecSQL(QStringLiteral("UPDATE TB_RDETAIL SET RESERV1=?, RESERV4=? WHERE ID=?"), {entry, movement, id});
        finish(changes, types, entry);
        return id;
    });
}

// Moves revenue between cash and one bank account in either direction. The total a type holds is
// unchanged; what changes is where it lies.
SaveResult RevenueRegister::Transfer(const RevenueTransferInput &in)
{
    if (const SaveResult typed = checkLines(in.date, in.lines); !typed.ok)
        return typed;
    const SaveResult texts = checkTexts(in.billNo, in.script);
    if (!texts.ok)
        return texts;
    const QString billNo = in.billNo.trimmed(), script = in.script.trimmed(), date = DateToKey(in.date);
    return RunOperation(m_db, [&] {
        requireActivity();
        std::vector<std::pair<int, Amount>> lines;
        Amount total;
        for (const RevenueLine &l : in.lines) {
            const Amount a = lineAmount(l.amountText);
            // Lines left empty or at zero are skipped, so only the types with an amount get rows.
            if (!a.isZero()) {
                lines.push_back({l.rid, a});
                total += a;
            }
        }
        if (total.isZero())
            throw Refused(RevenueText::NoTotal, Field::Amount);
        if (in.bankId < 1)
            throw Refused(RevenueText::NoBank, Field::Bank, true);
        if (!FindBank(m_db, in.bankId))
            throw Refused(RevenueText::BankGone, Field::Bank);
        std::set<int> types;
        for (const auto &line : lines)
            types.insert(line.first);
        // What the types hold after all their rows, read before this transfer writes anything. It
        // gives a plain refusal when the money is not there at all; the check by date comes in
        // finish.
        const std::vector<RevenueHeld> held = Held(types);
        RevenueChanges changes(m_dat);
        changes.write.setOperation(in.deposit ? QStringLiteral("ฝากเงินรายได้แผ่นดินเข้าธนาคาร") : QStringLiteral("ถอนเงินรายได้แผ่นดินจากธนาคาร"));
        int last = -1;
        // The holding is not reduced from line to line. Two lines of 600 for a type holding 1,000
        // would both pass here, and the replay in finish would then find it 200 short and refuse
        // the transfer.
        for (const auto &[rid, amount] : lines) {
            const auto h = std::find_if(held.begin(), held.end(), [rid = rid](const RevenueHeld &x) { return x.rid == rid; });
            if (h == held.end())
                throw Refused(RevenueText::TypeGone, Field::Amount);
            if ((in.deposit ? h->cash : h->bank) < amount)
                throw Refused(in.deposit ? RevenueText::NoCash : RevenueText::NoDeposit, Field::Amount);
            // each type its own entry and movement: its amount stays its own
            last = insertEntry(changes, billNo, date, script, 0, in.deposit ? 2 : 3, amount, Amount(), false);
            // A deposit is money received by the account and a withdrawal is money paid out of it,
            // so exactly one of the two amounts is set.
            const int movement = insertMovement(changes, in.bankId, billNo, date, script, in.deposit ? amount : Amount(),
                                                in.deposit ? Amount() : amount, last);
            // RECEIVE and PAY stay 0 because the type neither gains nor loses. RESERV2 records
            // where the money ends up: 2 after a deposit, 1 after a withdrawal.
            changes.rows.written(
                m_db.InsertReturningId(QStringLiteral("INSERT INTO TB_RDETAIL (RID, RNAME, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE, "
                                                      "SBALANCE, RESERV1, RESERV2, RESERV3, RESERV4, FLAGS) "
                                                      "VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0, ?, ?, ?, ?, 0) RETURNING ID"),
                                       {rid, h->name, billNo, date, script, last, in.deposit ? 2 : 1, in.bankId, movement}));
        }
        finish(changes, types, last);
        return last;
    });
}

// Pays revenue out of cash, out of the bank or out of both at once. Unlike a transfer, which has
// an entry per type, the lines of one source share a single entry.
SaveResult RevenueRegister::Remit(const RemittanceInput &in)
{
    if (const SaveResult typed = checkLines(in.date, in.lines); !typed.ok)
        return typed;
    const SaveResult texts = checkTexts(in.billNo, in.script);
    if (!texts.ok)
        return texts;
    const QString billNo = in.billNo.trimmed(), script = in.script.trimmed(), date = DateToKey(in.date);
    return RunOperation(m_db, [&] {
        requireActivity();
        struct Line { int rid; Amount amount; bool cash; };
        std::vector<Line> lines;
        // Kept apart because they become separate entries, and because an account is required only
        // when something is paid from the bank.
        Amount cashPart, bankPart;
        for (const RevenueLine &l : in.lines) {
            const Amount a = lineAmount(l.amountText);
            if (a.isZero())
                continue;
            lines.push_back({l.rid, a, l.cash});
            (l.cash ? cashPart : bankPart) += a;
        }
        if ((cashPart + bankPart).isZero())
            throw Refused(RevenueText::NoTotal, Field::Amount);
        if (!bankPart.isZero() && in.bankId < 1)
            throw Refused(RevenueText::RemitNoBank, Field::Bank);
        if (!bankPart.isZero() && !FindBank(m_db, in.bankId))
            throw Refused(RevenueText::BankGone, Field::Bank);
        std::set<int> types;
        for (const Line &l : lines)
            types.insert(l.rid);
        const std::vector<RevenueHeld> held = Held(types);
        // The pointers refer to elements of held, which is const and lives to the end of the
        // operation. The map is used again for the type names when the rows are written.
        std::map<int, const RevenueHeld *> heldOf;
        for (const RevenueHeld &h : held)
            heldOf[h.rid] = &h;
        // All lines are compared before the first write. Each is measured against the full
        // holding, so several lines of one type are added up only by the replay in finish.
        for (const Line &l : lines) {
            const auto it = heldOf.find(l.rid);
            if (it == heldOf.end())
                throw Refused(RevenueText::TypeGone, Field::Amount);
            const Amount available = l.cash ? it->second->cash : it->second->bank;
            if (available < l.amount)
                throw Refused(RevenueText::RemitOver.arg(it->second->name, MoneyText(available)), Field::Amount);
        }
        RevenueChanges changes(m_dat);
        changes.write.setOperation(QStringLiteral("นำส่งเงินรายได้แผ่นดิน"));
        int last = -1;
        // Cash of 300 and 200 for two types and 500 from the bank for the first give two entries:
        // one of 500 for cash with two register rows, and one of 500 for the bank with one row and
        // one movement. A source with no amount is skipped, and the ID returned is that of the
        // last entry written.
        for (const bool cash : {true, false}) {
            const Amount part = cash ? cashPart : bankPart;
            if (part.isZero())
                continue;
            last = insertEntry(changes, billNo, date, script, cash ? 1 : 2, 4, part, Amount(), true);
            int movement = 0;
            // Only the bank part has a movement, and it carries the whole part; its rows all refer
            // to the same movement.
            if (!cash)
                movement = insertMovement(changes, in.bankId, billNo, date, script, Amount(), part, last);
            for (const Line &l : lines) {
                if (l.cash != cash)
                    continue;
                changes.rows.written(m_db.InsertReturningId(amountSql("INSERT INTO TB_RDETAIL (RID, RNAME, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE, "
                                                 "SBALANCE, RESERV1, RESERV2, RESERV3, RESERV4, FLAGS) "
                                                 "VALUES (?, ?, ?, ?, ?, 0, %1, 0, 0, ?, ?, ?, ?, 0) RETURNING ID"),
                                       {l.rid, heldOf[l.rid]->name, billNo, date, script, AmountParam(l.amount), last, cash ? 1 : 2,
                                        cash ? 0 : in.bankId, movement}));
            }
        }
        finish(changes, types, last);
        return last;
    });
}

// Removes one register row. If its entry belongs to it alone, the entry and its movements go too;
// if other rows share the entry, as in a remittance of several types, just this row's amount is
// taken out of them.
SaveResult RevenueRegister::Delete(int id)
{
    return RunOperation(m_db, [&] {
        const RevenueDetail row = Find(id);
        if (row.id == 0)
            throw Refused(RevenueText::RowGone, Field::None);
        if (row.opening())
            throw Refused(RevenueText::OpeningRow, Field::None);
        const bool shared = row.entry > 0 &&
                            m_db.HasRows(QStringLiteral("SELECT 1 FROM TB_RDETAIL WHERE RESERV1=? AND ID<>?"), {row.entry, row.id});
        std::vector<int> movements;
        // The test for RESERV above 0 matters when the row has no entry: a search for 0 would
        // otherwise match the movements that belong to none.
        QSqlQuery m = m_db.OpenQuery(QStringLiteral("SELECT ID FROM TB_DEPOSIT WHERE RESERV=? AND RESERV>0"), {row.entry});
        while (m.next())
            movements.push_back(m.value(0).toInt());
        m.finish();
        // Adds the movement named by the row itself when the search through the entry did not find
        // it, without listing it twice.
        if (row.movement > 0 && std::find(movements.begin(), movements.end(), row.movement) == movements.end())
            movements.push_back(row.movement);
        RevenueChanges changes(m_dat);
        changes.write.setOperation(QStringLiteral("ลบเงินรายได้แผ่นดิน"));
        // Row, entry and movements are all noted before anything is altered, whichever of the two
        // branches follows.
        changes.rows.before(row.id);
        changes.write.entryBefore(row.entry);
        for (int mid : movements)
            noteMovement(m_db, changes.write, mid);
        if (!shared) {
            // the row's own entry and every bank movement of it go with it
            for (int mid : movements)
                changes.write.deleteMovement(mid);
            // The entry is deleted only if it is of the revenue kind, so a link that leads to
            // another kind of ledger row leaves that row in place.
            if (row.entry > 0 && m_db.HasRows(QStringLiteral("SELECT 1 FROM TB_BUDGET WHERE ID=? AND %1").arg(KindIsSql(EntryKind::RevenueMovement)), {row.entry}))
                changes.write.deleteEntry(row.entry);
        } else {
            // one type's part of an entry other types share: the entry and its movement
            // lose this row's amount, the rest stays
            const Amount part = row.receive + row.pay;
            // A receipt has its amount in RECEIVE and a remittance in PAY, so the sum gives
            // whichever is set. A transfer row has neither, and there would be nothing to take out
            // of the shared entry.
            if (part.isZero())
                throw Refused(RevenueText::NotReceipt, Field::None);
            {
                // the columns that hold the entry's amount lose the part
                QSqlQuery e = m_db.OpenQuery(QStringLiteral("SELECT MATCH, RECEIVE FROM TB_BUDGET WHERE ID=?"), {row.entry});
                // RESERV4 holds the amount for all kinds; MATCH and RECEIVE are included only when
                // they are not zero, so an unused column does not turn negative. Taking 200 out of
                // a remittance of 500 leaves 300 in both RESERV4 and MATCH.
                unsigned columns = ColReserv4;
                if (e.next()) {
                    if (!AmountFromDb(e.value(0)).isZero())
                        columns |= ColMatch;
                    if (!AmountFromDb(e.value(1)).isZero())
                        columns |= ColReceive;
                }
                e.finish();
                changes.write.addToEntry(row.entry, columns, -part);
            }
            // The part is taken from the first movement that still exists, and the break prevents
            // it being taken again from a second one. A non-zero RECEIVE tells that the amount is
            // on the receiving side, otherwise the paid side is reduced.
            for (int mid : movements) {
                QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT RECEIVE FROM TB_DEPOSIT WHERE ID=?"), {mid});
                if (!q.next())
                    continue;
                const bool in = !AmountFromDb(q.value(0)).isZero();
                q.finish();
                changes.write.addToMovement(mid, in, -part);
                break;
            }
        }
        // Must come before finish, whose replay has to see the register without this row. Deleting
        // a receipt that later draws depend on is refused there.
        m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_RDETAIL WHERE ID=?"), {row.id});
        // The entry may be gone by now, so -1 is passed in place of its ID. The row's own type is
        // the only one whose holdings change.
        finish(changes, {row.rid}, -1);
        return row.id;
    });
}
