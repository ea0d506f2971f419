/*
 * Loads, checks, saves and deletes the rows of four master lists: activities with their
 * sub-activities, bank accounts, expense categories and state revenue types. A save runs Validate
 * first, turns a refusal into a thrown Refused, and then calls the list's private write. Each
 * write or delete opens one transaction, hands the affected rows to a change log, appends that log
 * and commits last, so data and log entry stand or fall together. A currentId of -1 means a new
 * row throughout; any other value is the ID of the row to change. Bank accounts also carry an
 * opening-balance movement in TB_DEPOSIT, which is set and logged in the same transaction.
 */
#include "masterlists.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "operation.h"
#include "operationlog.h"
#include "ledgerwrite.h"
#include "posting.h"

#include <QSqlQuery>

// ---- shared ----------------------------------------------------------------

int TextColumnLength(TDataUtil &db, const QString &table, const QString &column)
{
    // Reads the declared length from Firebird's system tables, which hold unquoted identifiers in
    // upper case; hence the toUpper on both names. Without a match the result is 0, which
    // CheckLength takes as "no known limit".
    const QVariant v = db.Scalar(QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF "
                                                "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                                "WHERE RF.RDB$RELATION_NAME=? AND RF.RDB$FIELD_NAME=?"),
                                 {table.toUpper(), column.toUpper()});
    return v.isValid() ? v.toInt() : 0;
}

SaveResult CheckLength(TDataUtil &db, const QString &table, const QString &column, const QString &label,
                       const QString &text, Field field)
{
    // The limit comes from the live database rather than a constant, so a widened column is
    // honoured without a change here.
    const int max = TextColumnLength(db, table, column);
    // Counts Unicode code points, not UTF-16 units, to match a column length given in characters.
    // Thai vowel signs and tone marks count separately: "กี่" looks like one letter but counts as
    // 3. Spaces at either end are left out of the count.
    const int length = int(text.trimmed().toUcs4().size());
    // A text of exactly max characters still passes; with max 0 nothing is refused.
    if (max > 0 && length > max)
        return SaveResult::refused(QStringLiteral("%1 ยาวเกินไป (%2 ตัวอักษร) ใส่ได้ไม่เกิน %3 ตัวอักษร กรุณาแก้ไขให้สั้นลง")
                                       .arg(label)
                                       .arg(length)
                                       .arg(max),
                                   field);
    return SaveResult::saved(0);
}

QString MasterDeleteQuestion(const QString &name)
{
    return QStringLiteral("ลบ \"") + name.trimmed() + QStringLiteral("\" ใช่หรือไม่ ?");
}

namespace {

Amount amountAt(const QSqlQuery &q, int i)
{
    return AmountFromDb(q.value(i));
}

// Lets a lambda that returns a row ID also report a refusal: the failed check leaves as an
// exception, so the write after it is never reached.
void requireValid(const SaveResult &r)
{
    if (!r.ok)
        throw Refused(r.refusal);
}

// The rows of the master lists as the change log shows them: the columns typed in the
// lists, under their own letters (A main activity, S sub-activity, K bank account,
// M expense category, R state revenue type).
ChangeLogRows activityLogRows(TDataUtil &db, bool sub)
{
    return sub ? ChangeLogRows(db, QLatin1Char('S'), QStringLiteral("TB_REGIS2"), {"R1ID", "RNAME", "CASH", "BANK", "GOVEN"})
               : ChangeLogRows(db, QLatin1Char('A'), QStringLiteral("TB_REGIS1"), {"RNAME", "CASH", "BANK", "GOVEN"});
}

QString activityNoun(bool sub)
{
    return sub ? QStringLiteral("กิจกรรมย่อย") : QStringLiteral("กิจกรรมหลัก");
}

ChangeLogRows bankLogRows(TDataUtil &db)
{
    return ChangeLogRows(db, QLatin1Char('K'), QStringLiteral("TB_BANK"), {"BACC", "BNAME", "BALANCE"});
}

// An account's opening-balance movement, with the amount it holds.
ChangeLogRows openingMovementLogRows(TDataUtil &db)
{
    return ChangeLogRows(db, QLatin1Char('D'), QStringLiteral("TB_DEPOSIT"), {"BKID", "BILLDATE", "SCRIPT", "BALANCE", "RESERV"});
}

int openingMovementOf(TDataUtil &db, int bankId)
{
    // RESERV -1 marks the opening-balance movement. Should an account have several, the lowest ID
    // is taken, so repeated calls agree on the same row. When there is none, the empty result
    // converts to 0.
    return db.Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_DEPOSIT WHERE BKID=? AND RESERV=-1 ORDER BY ID"), {bankId}).toInt();
}

QString saveVerb(int currentId)
{
    return currentId == -1 ? QStringLiteral("เพิ่ม") : QStringLiteral("แก้ไข");
}

}  // namespace

// ---- activities ------------------------------------------------------------

ActivityList::ActivityList(TDatFrm &dat, int mainId, int subId)
    : m_dat(dat), m_db(dat.Util()), m_mainId(mainId), m_subId(subId)
{
}

QString ActivityList::Table() const
{
    // The result is placed into SQL text, since a table name cannot be a bound parameter. It is
    // one of two constants and must never come from input.
    return SubMode() ? QStringLiteral("TB_REGIS2") : QStringLiteral("TB_REGIS1");
}

QString ActivityList::NameLabel() const
{
    return SubMode() ? QStringLiteral("ชื่อกิจกรรมย่อย") : QStringLiteral("ชื่อกิจกรรมหลัก");
}

QString ActivityList::ListCaption() const
{
    // Puts "ราย" in front of the field label, turning "ชื่อกิจกรรมหลัก" into "รายชื่อกิจกรรมหลัก",
    // a list of names. A changed NameLabel therefore changes this caption too.
    return QStringLiteral("ราย") + NameLabel();
}

QString ActivityList::HeaderText() const
{
    const QVariant name = m_db.Scalar(QStringLiteral("SELECT RNAME FROM TB_REGIS1 WHERE ID=?"), {m_mainId});
    // Main activity 12 gives "12.." followed by its name; if the row is gone, only "12.." remains.
    return QStringLiteral("%1..%2").arg(m_mainId).arg(name.toString().trimmed());
}

bool ActivityList::BankInputVisible(int rowId) const
{
    // The guarantee activity keeps its money as cash or with the parent agency, so its row gets no
    // bank input.
    return rowId != m_dat.Settings.Insure;
}

std::vector<ActivityList::Row> ActivityList::Load()
{
    std::vector<Row> rows;
    // Sub mode lists only the children of m_mainId. Both queries must select the same columns in
    // the same order, because the loop below reads them by position.
    QSqlQuery q = SubMode() ? m_db.OpenQuery(QStringLiteral("SELECT ID, RNAME, CASH, BANK, GOVEN FROM TB_REGIS2 WHERE R1ID=? ORDER BY ID ASC"),
                                             {m_mainId})
                            : m_db.OpenQuery(QStringLiteral("SELECT ID, RNAME, CASH, BANK, GOVEN FROM TB_REGIS1 ORDER BY ID ASC"));
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), amountAt(q, 2), amountAt(q, 3), amountAt(q, 4)});
    return rows;
}

SaveResult ActivityList::Validate(const Input &input)
{
    // Amounts are checked before the name, and the first failure is returned, so a form with both
    // errors reports the amount first.
    const SaveResult whole = CheckWholeSatang({{input.cash, QStringLiteral("เงินสด"), Field::Cash},
                                               {input.bank, QStringLiteral("ธนาคาร"), Field::BankFund},
                                               {input.goven, QStringLiteral("ต้นสังกัด"), Field::Goven}});
    if (!whole.ok)
        return whole;
    return CheckLength(m_db, Table(), QStringLiteral("RNAME"), NameLabel(), input.name, Field::Name);
}

SaveResult ActivityList::Save(int currentId, const Input &input)
{
    // Validation happens before write opens its transaction, so a refused input has changed
    // nothing.
    return RunOperation(m_db, [&] {
        requireValid(Validate(input));
        return write(currentId, input);
    });
}

int ActivityList::write(int currentId, const Input &input)
{
    const QString name = input.name.trimmed();
    const Amount cash = TextToAmount(input.cash), bank = TextToAmount(input.bank), goven = TextToAmount(input.goven);
    // An SQL fragment that stands for one amount value in the statements below. QString::arg
    // replaces every occurrence of a marker, so a single arg call fills all three amount columns,
    // and the parameter list must still supply three amounts.
    const QString a = QLatin1String(kAmountSql);
    TDataUtil::Transaction tx(m_db);
    ChangeLogRows logged = activityLogRows(m_db, SubMode());
    // Has to precede the update, because the old values are gone afterwards.
    logged.before(currentId);
    int id = currentId;
    if (currentId == -1) {
        if (SubMode())
            id = m_db.InsertReturningId(
                QStringLiteral("INSERT INTO TB_REGIS2 (R1ID, RNAME, CASH, BANK, GOVEN) VALUES (?, ?, %1, %1, %1) RETURNING ID").arg(a),
                {m_mainId, name, AmountParam(cash), AmountParam(bank), AmountParam(goven)});
        else
            id = m_db.InsertReturningId(
                QStringLiteral("INSERT INTO TB_REGIS1 (RNAME, CASH, BANK, GOVEN) VALUES (?, %1, %1, %1) RETURNING ID").arg(a),
                {name, AmountParam(cash), AmountParam(bank), AmountParam(goven)});
    } else {
        // Here %1 is the table and %2 the amount fragment, unlike the inserts above. R1ID is not
        // set, so an edit never moves a sub-activity to another main activity.
        m_db.QueryExecSQL(QStringLiteral("UPDATE %1 SET RNAME=?, CASH=%2, BANK=%2, GOVEN=%2 WHERE ID=?").arg(Table(), a),
                          {name, AmountParam(cash), AmountParam(bank), AmountParam(goven), currentId});
    }
    // A new row has no ID until the insert returns it, so it can join the log only now.
    if (currentId == -1)
        logged.inserted(id);
    AppendRowsLog(m_dat, saveVerb(currentId) + activityNoun(SubMode()), {&logged});
    tx.commit();
    return id;
}

QString ActivityList::HasEntriesMessage()
{
    return QStringLiteral("ตรวจพบกิจกรรมที่ต้องการลบมีการบันทึกรายการรับ/จ่ายไว้ก่อนแล้ว ควรกลับไปลบรายการต่าง ๆ ในกิจกรรมนี้ก่อน");
}

SaveResult ActivityList::Delete(int id)
{
    return RunSave(m_db, [&] {
        TDataUtil::Transaction tx(m_db);
        // The check sits inside the same transaction as the delete. A sub-activity is matched on
        // both R1ID and R2ID, a main activity on R1ID alone, so an entry under any of its
        // sub-activities also blocks it.
        const bool used = SubMode()
                              ? m_db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_BUDGET WHERE R1ID=? AND R2ID=?"), {m_mainId, id})
                              : m_db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_BUDGET WHERE R1ID=?"), {id});
        if (used)
            return SaveResult::refused(HasEntriesMessage(), Field::None);
        // The second set of rows stays empty when a sub-activity is deleted; only a main activity
        // fills it.
        ChangeLogRows logged = activityLogRows(m_db, SubMode()), subs = activityLogRows(m_db, true);
        logged.before(id);
        m_db.QueryExecSQL(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(Table()), {id});
        // A main activity without entries takes its sub-activities with it; nothing else
        // could ever reach them again.
        if (!SubMode()) {
            // Each sub-activity is logged before the single DELETE removes them all. Deleting main
            // activity 5 with sub-activities 8 and 9 logs three rows under one log entry.
            for (int sub : SelectIds(m_db, QStringLiteral("SELECT ID FROM TB_REGIS2 WHERE R1ID=? ORDER BY ID"), {id}))
                subs.before(sub);
            m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_REGIS2 WHERE R1ID=?"), {id});
        }
        AppendRowsLog(m_dat, QStringLiteral("ลบ") + activityNoun(SubMode()), {&logged, &subs});
        tx.commit();
        return SaveResult::saved(id);
    });
}

// ---- bank accounts ---------------------------------------------------------

BankList::BankList(TDatFrm &dat) : m_dat(dat), m_db(dat.Util())
{
}

QString BankList::OpeningDateKey() const
{
    // The date key of 1 October in the year before the fiscal year: FiscalYear 2567 gives
    // "25661001". The year is padded to four digits so that the key keeps its fixed width.
    return QStringLiteral("%1").arg(m_dat.FiscalYear - 1, 4, 10, QLatin1Char('0')) + QStringLiteral("1001");
}

std::vector<BankList::Row> BankList::Load()
{
    std::vector<Row> rows;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, BACC, BNAME, BALANCE FROM TB_BANK ORDER BY BACC ASC, ID ASC"));
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(), amountAt(q, 3)});
    return rows;
}

SaveResult BankList::Validate(const Input &input)
{
    // Checks run in the order balance, account number, account name, and the first refusal ends
    // them.
    const SaveResult whole = CheckWholeSatang({input.balance, QStringLiteral("ยอดคงเหลือ"), Field::Balance});
    if (!whole.ok)
        return whole;
    const SaveResult r =
        CheckLength(m_db, QStringLiteral("TB_BANK"), QStringLiteral("BACC"), QStringLiteral("เลขบัญชี"), input.account, Field::Account);
    if (!r.ok)
        return r;
    return CheckLength(m_db, QStringLiteral("TB_BANK"), QStringLiteral("BNAME"), QStringLiteral("ชื่อบัญชี"), input.name, Field::Name);
}

SaveResult BankList::Save(int currentId, const Input &input)
{
    return RunOperation(m_db, [&] {
        requireValid(Validate(input));
        return write(currentId, input);
    });
}

int BankList::write(int currentId, const Input &input)
{
    const Amount balance = TextToAmount(input.balance);
    TDataUtil::Transaction tx(m_db);
    ChangeLogRows logged = bankLogRows(m_db), opening = openingMovementLogRows(m_db);
    // Both the account and its opening movement are noted before anything changes; a new account
    // has neither yet.
    if (currentId != -1) {
        logged.before(currentId);
        opening.before(openingMovementOf(m_db, currentId));
    }
    // The AddField calls collect column values that the following ExecuteData writes, so nothing
    // else may use m_db to write in between.
    m_db.AddFieldCurr(QStringLiteral("BALANCE"), balance);
    m_db.AddField(QStringLiteral("BACC"), input.account);
    m_db.AddField(QStringLiteral("BNAME"), input.name);
    int id = currentId;
    if (currentId == -1) {
        // FLAGS is set only on insert; an edit leaves the stored value as it is.
        m_db.AddFieldInt(QStringLiteral("FLAGS"), 0);
        id = m_db.ExecuteData(QStringLiteral("TB_BANK"), QString());
    } else {
        m_db.ExecuteData(QStringLiteral("TB_BANK"), QStringLiteral("ID=?"), {currentId});
    }

    // Must follow the insert, because the movement refers to the account by its ID. The balance is
    // passed with the opening date key, tying it to the start of the fiscal year.
    SetAccountHolding(m_db, id, balance, OpeningDateKey());
    if (currentId == -1)
        logged.inserted(id);
    // Looked up again rather than reused, since a new account's movement can only be found once
    // the account has its ID. This runs for edits too, unlike the account row above.
    opening.inserted(openingMovementOf(m_db, id));
    AppendRowsLog(m_dat, saveVerb(currentId) + QStringLiteral("บัญชีธนาคาร"), {&logged, &opening});
    tx.commit();
    return id;
}

void BankList::Delete(int id)
{
    // The transaction and log rows are created inside the lambda, so each run of it starts with
    // fresh ones.
    RunRetried(m_db, [&] {
        TDataUtil::Transaction tx(m_db);
        ChangeLogRows logged = bankLogRows(m_db);
        logged.before(id);
        m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_BANK WHERE ID=?"), {id});
        AppendRowsLog(m_dat, QStringLiteral("ลบบัญชีธนาคาร"), {&logged});
        tx.commit();
    });
}

// ---- categories ------------------------------------------------------------

CategoryList::CategoryList(TDatFrm &dat, int kind)
    : m_dat(dat), m_db(dat.Util()), m_kind(kind),
      m_table(kind == 1 ? QStringLiteral("TB_MATH") : QStringLiteral("TB_RREWD")),
      m_nameColumn(kind == 1 ? QStringLiteral("MNAME") : QStringLiteral("RNAME"))
{
}

// Kind 1 is the expense categories; every other value falls to state revenue types, matching the
// table and column chosen in the constructor.
QString CategoryList::Noun() const
{
    return m_kind == 1 ? QStringLiteral("หมวดรายจ่าย") : QStringLiteral("รายได้แผ่นดิน");
}

QString CategoryList::Caption() const
{
    return QStringLiteral("ประเภท") + Noun();
}

QString CategoryList::NameLabel() const
{
    return QStringLiteral("ชื่อ") + Noun();
}

QString CategoryList::ListCaption() const
{
    return QStringLiteral("ราย") + NameLabel();
}

std::vector<CategoryList::Row> CategoryList::Load()
{
    std::vector<Row> rows;
    // Table and name column differ by kind, so both are filled into the text. They come from the
    // constructor's constants, while row values elsewhere are bound as parameters.
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, %1, BALANCE FROM %2 ORDER BY ID ASC").arg(m_nameColumn, m_table));
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), amountAt(q, 2)});
    return rows;
}

SaveResult CategoryList::Validate(const Input &input)
{
    const SaveResult whole = CheckWholeSatang({input.balance, QStringLiteral("ยอดคงเหลือ"), Field::Balance});
    if (!whole.ok)
        return whole;
    return CheckLength(m_db, m_table, m_nameColumn, NameLabel(), input.name, Field::Name);
}

SaveResult CategoryList::Save(int currentId, const Input &input)
{
    return RunOperation(m_db, [&] {
        requireValid(Validate(input));
        return write(currentId, input);
    });
}

int CategoryList::write(int currentId, const Input &input)
{
    const Amount balance = TextToAmount(input.balance);
    const QString a = QLatin1String(kAmountSql);
    TDataUtil::Transaction tx(m_db);
    ChangeLogRows logged = logRows();
    logged.before(currentId);
    int id = currentId;
    if (currentId == -1) {
        // The three-argument arg fills all markers in one pass, so text put in for one is not
        // searched for the next. The name and amount remain bound parameters.
        id = m_db.InsertReturningId(QStringLiteral("INSERT INTO %1 (%2, BALANCE) VALUES (?, %3) RETURNING ID").arg(m_table, m_nameColumn, a),
                                    {input.name.trimmed(), AmountParam(balance)});
    } else {
        m_db.QueryExecSQL(QStringLiteral("UPDATE %1 SET %2=?, BALANCE=%3 WHERE ID=?").arg(m_table, m_nameColumn, a),
                          {input.name.trimmed(), AmountParam(balance), currentId});
    }
    if (currentId == -1)
        logged.inserted(id);
    AppendRowsLog(m_dat, saveVerb(currentId) + LogNoun(), {&logged});
    tx.commit();
    return id;
}

QString CategoryList::LogNoun() const
{
    // The log wording differs from Noun only for state revenue types, which gain the prefix
    // "ประเภท".
    return m_kind == 1 ? Noun() : QStringLiteral("ประเภทรายได้แผ่นดิน");
}

ChangeLogRows CategoryList::logRows()
{
    // Built from the same table and name column as the statements, so the logged columns follow
    // the kind.
    return ChangeLogRows(m_db, m_kind == 1 ? QLatin1Char('M') : QLatin1Char('R'), m_table, {m_nameColumn, QStringLiteral("BALANCE")});
}

void CategoryList::Delete(int id)
{
    RunRetried(m_db, [&] {
        TDataUtil::Transaction tx(m_db);
        ChangeLogRows logged = logRows();
        // The row must be noted while it still exists; after the DELETE there would be nothing
        // left to log.
        logged.before(id);
        m_db.QueryExecSQL(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(m_table), {id});
        AppendRowsLog(m_dat, QStringLiteral("ลบ") + LogNoun(), {&logged});
        tx.commit();
    });
}
