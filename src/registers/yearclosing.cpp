/*
 * Closes the open fiscal year by building a new year's database that starts from its balances and
 * still-open rows. Close checks the header, builds the new year in a work file beside the final
 * name, and puts it in place once the build has been committed. Inside, RowCopier moves rows
 * between the two databases by the columns they share, and Closer runs the tables in a fixed
 * order: activities come first, because they produce the old-to-new ID maps by which later rows
 * and settings find their activity. Load lists what would be carried, both for the preview and for
 * the counts in the new year's first log row, so its row filters have to match the Closer's.
 */
#include "yearclosing.h"

#include "yearmove.h"

#include "datfrm.h"
#include "format.h"
#include "masterlists.h"
#include "openingentries.h"
#include "operationlog.h"
#include "progress.h"
#include "revenueregister.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <map>
#include <memory>
#include <set>
#include <cstdio>
#include <unistd.h>

namespace {

Amount amountAt(const QSqlQuery &q, int i) { return AmountFromDb(q.value(i)); }
QString textAt(const QSqlQuery &q, int i) { return q.value(i).toString().trimmed(); }
// Zero comes out as a blank cell instead of "0.00", so the preview columns show figures just where
// there is money.
QString money(Amount a) { return a.isZero() ? QString() : FormatMoney(QStringLiteral("###,###,###,##0.00"), a); }

// Decides which AddField call a copied value goes through, so that money travels as Amount and not
// as text or a bare integer.
enum class ColumnKind { Text, Integer, Amount };
struct Column {
    QString name;
    ColumnKind kind;
};

// The columns of a table (ID left out), in position order, with how each is written.
std::vector<Column> columnsOf(TDataUtil &db, const QString &table)
{
    std::vector<Column> cols;
    // Reads Firebird's own catalogue, which stores unquoted names in upper case, so the table name
    // has to be passed in upper case to match.
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE "
                                              "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME=RF.RDB$FIELD_SOURCE "
                                              "WHERE RF.RDB$RELATION_NAME=? ORDER BY RF.RDB$FIELD_POSITION"),
                               {table});
    while (q.next()) {
        const QString name = q.value(0).toString().trimmed().toUpper();
        // The ID is not copied because the insert gives the row a new one. References to old IDs
        // are therefore translated through the Closer's maps.
        if (name == QLatin1String("ID"))
            continue;
        const int type = q.value(1).toInt(), scale = q.value(2).toInt();
        const bool numeric = type == 7 || type == 8 || type == 16;   // smallint, integer, bigint
        // Firebird keeps a NUMERIC as a scaled integer, so a negative scale tells money from a
        // plain number: a bigint with scale -2 is an Amount, a bigint with scale 0 is an Integer.
        // Types outside these three, such as characters, are copied as text. A NULL scale reads as
        // 0.
        cols.push_back({name, numeric ? (scale < 0 ? ColumnKind::Amount : ColumnKind::Integer) : ColumnKind::Text});
    }
    return cols;
}

// Copies rows of one table from the closing year into the new one, column by column
// (those both have), each value of its own kind; named columns can be given new values.
class RowCopier {
public:
    // Keeps the columns found on both sides, in the closing year's order. A column that just the
    // new schema has is not set by the copy, and one that just the old year has is dropped, so the
    // two schemas may differ. The copier does not run the source query itself; the caller opens it
    // with selectList().
    RowCopier(TDataUtil &from, TDataUtil &to, const QString &table) : m_to(to), m_table(table)
    {
        std::set<QString> target;
        for (const Column &c : columnsOf(to, table))
            target.insert(c.name);
        for (const Column &c : columnsOf(from, table))
            if (target.count(c.name))
                m_cols.push_back(c);
    }
    // Fixes the layout that read() depends on: ID at position 0, then the shared columns in m_cols
    // order. A query with another order or extra leading columns would put values under the wrong
    // names.
    QString selectList() const
    {
        QStringList names{QStringLiteral("ID")};
        for (const Column &c : m_cols)
            names << c.name;
        return names.join(QStringLiteral(", "));
    }
    // Reads one row of a query opened with selectList().
    void read(const QSqlQuery &q)
    {
        m_row.clear();
        // Column i of m_cols sits at i + 1 in the query, because the ID takes position 0.
        for (size_t i = 0; i < m_cols.size(); ++i)
            m_row[m_cols[i].name] = q.value(int(i) + 1);
        m_id = q.value(0).toInt();
    }
    int id() const { return m_id; }
    // This and the two getters below use at(), so asking for a column the two tables do not share
    // throws instead of returning zero. A NULL reads as 0.
    qint64 integer(const QString &c) const { return m_row.at(c).toLongLong(); }
    Amount amount(const QString &c) const { return AmountFromDb(m_row.at(c)); }
    QString text(const QString &c) const { return m_row.at(c).toString().trimmed(); }
    bool has(const QString &c) const { return m_row.count(c) > 0; }

    // The three setters replace a column's value for the next write() alone. A name outside the
    // shared columns is ignored, since write() walks m_cols.
    void setInt(const QString &c, qint64 v) { m_ints[c] = v; }
    void setAmount(const QString &c, Amount v) { m_amounts[c] = v; }
    void setText(const QString &c, const QString &v) { m_texts[c] = v; }

    // Inserts the row last read and returns the new ID. For each column a set value wins over the
    // one read, even when the one read is NULL. The row itself stays loaded, so id() and the
    // getters still answer for the old row after the write; activities() depends on that.
    int write()
    {
        for (const Column &c : m_cols) {
            if (m_ints.count(c.name)) {
                m_to.AddFieldInt(c.name, m_ints[c.name]);
                continue;
            }
            if (m_amounts.count(c.name)) {
                m_to.AddFieldCurr(c.name, m_amounts[c.name]);
                continue;
            }
            if (m_texts.count(c.name)) {
                m_to.AddField(c.name, m_texts[c.name]);
                continue;
            }
            const QVariant &v = m_row[c.name];
            // A NULL is left out of the insert, not turned into 0 or an empty text.
            if (v.isNull())
                continue;
            switch (c.kind) {
            case ColumnKind::Integer: m_to.AddFieldInt(c.name, v.toLongLong()); break;
            case ColumnKind::Amount: m_to.AddFieldCurr(c.name, AmountFromDb(v)); break;
            case ColumnKind::Text: m_to.AddField(c.name, v.toString()); break;
            }
        }
        // Replacements must not outlive their row: without this, one row's translated activity or
        // reduced amount would also be written into the next.
        m_ints.clear();
        m_amounts.clear();
        m_texts.clear();
        return m_to.ExecuteData(m_table, QString());
    }

private:
    TDataUtil &m_to;
    QString m_table;
    std::vector<Column> m_cols;
    std::map<QString, QVariant> m_row;
    int m_id = 0;
    // Pending replacements by column name. write() looks at integers first, then amounts, then
    // texts.
    std::map<QString, qint64> m_ints;
    std::map<QString, Amount> m_amounts;
    std::map<QString, QString> m_texts;
};

// One activity that can carry entries, old and new.
struct Mapping {
    // Zero here means that no activity was found for the row.
    int newMain = 0;
    int newSub = 0;
    int entry = -1;   // its opening entry in the new year, -1 none
};

// Carries one closing from the open year into the new database. Its reads go to m_from and its
// writes to m_to. It opens no transaction and catches nothing: the caller holds both transactions,
// and an exception in any step abandons the whole build.
class Closer {
public:
    // The header is kept by reference, so it has to outlive the closer.
    Closer(TDatFrm &dat, TDataUtil &to, const ClosingHeader &h, ProgressSink *progress)
        : m_dat(dat), m_from(dat.Util()), m_to(to), m_h(h), m_progress(progress)
    {
        // A missing or invalid date falls back to today. The key is worked out once so that the
        // opening entries, the revenue rows and the first bank movements share one date.
        m_dateKey = DateToKey(h.date.isValid() ? h.date : QDate::currentDate());
    }

    ClosingResult run()
    {
        ClosingResult r;
        if (m_progress) {
            m_progress->setTitle(QStringLiteral("ปิดบัญชีประจำปี"));
            m_progress->setMax(stepCount());
        }
        // This has to come first. It fills m_map and m_mainMap, without which place() would find
        // no activity and revenue() and guarantees() no opening entry to link to.
        activities(r);
        revenue();
        guarantees(r);
        loans(r);
        deposits(r);
        banks();
        borrowings(r);
        // Translates the settings through m_mainMap, so it too depends on activities() having run.
        masters();
        r.warnings = m_warnings;
        return r;
    }

private:
    int count(const QString &sql) { return m_from.Scalar(sql).toInt(); }
    // Counts whole tables without the filters of the carrying methods, so the result is an upper
    // limit: a row that a filter leaves out is counted here but takes no step. The settings,
    // categories and payees copied by masters() are not counted.
    int stepCount()
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM TB_REGIS1")) + count(QStringLiteral("SELECT COUNT(*) FROM TB_REGIS2"))
               + count(QStringLiteral("SELECT COUNT(*) FROM TB_RREWD")) + count(QStringLiteral("SELECT COUNT(*) FROM TB_INSURE"))
               + count(QStringLiteral("SELECT COUNT(*) FROM TB_DEBT")) + count(QStringLiteral("SELECT COUNT(*) FROM TB_GOVEN"))
               + count(QStringLiteral("SELECT COUNT(*) FROM TB_BANK")) + count(QStringLiteral("SELECT COUNT(*) FROM TB_BDDEBT"));
    }
    void step()
    {
        if (m_progress)
            m_progress->step();
    }

    // The new place of a carried row's activity. A main activity with sub-activities named
    // without one goes to the main activity itself (no opening entry), and is reported.
    Mapping place(int r1, int r2, const QString &what, const QString &billNo)
    {
        // An exact match covers sub-activities and main activities that have no subs. A main
        // activity with subs has no {r1, 0} key, and that is how the next case recognises it. Say
        // old activity 4 has subs 1 and 2: a row at (4, 1) maps directly, while (4, 0) and (4, 9)
        // both land on the new main activity with a warning.
        const auto it = m_map.find({r1, r2});
        if (it != m_map.end())
            return it->second;
        const auto main = m_mainMap.find(r1);
        const QString name = m_mainNames.count(r1) ? m_mainNames[r1] : QString::number(r1);
        if (main != m_mainMap.end() && r2 == 0) {
            m_warnings << QStringLiteral("%1 เลขที่ %2 อยู่ในกิจกรรม \"%3\" ซึ่งมีกิจกรรมย่อย แต่ไม่ได้ระบุกิจกรรมย่อย "
                                         "จึงยกไปไว้ที่กิจกรรมหลัก").arg(what, billNo, name);
            return {main->second, 0, -1};
        }
        if (main != m_mainMap.end()) {
            m_warnings << QStringLiteral("%1 เลขที่ %2 อ้างถึงกิจกรรมย่อยรหัส %3 ที่ไม่มีในกิจกรรม \"%4\" จึงยกไปไว้ที่กิจกรรมหลัก")
                              .arg(what, billNo).arg(r2).arg(name);
            return {main->second, 0, -1};
        }
        // The activity does not exist at all. The row is still carried, under activity 0, so its
        // money is not lost from the new year, and the warning names it.
        m_warnings << QStringLiteral("%1 เลขที่ %2 อ้างถึงกิจกรรมรหัส %3 ที่ไม่มีอยู่ จึงยกไปโดยไม่มีกิจกรรม").arg(what, billNo).arg(r1);
        return {0, 0, -1};
    }

    // Writes the entry that gives one activity its starting balances and returns its ID, or -1
    // when there is nothing to carry. An activity with no money but with an outstanding debt still
    // gets one.
    int openingEntry(int r1, int r2, const Funds &f, Amount debt)
    {
        if (f.cash.isZero() && f.bank.isZero() && f.goven.isZero() && debt.isZero())
            return -1;
        m_to.AddFieldInt(QStringLiteral("R1ID"), r1);
        m_to.AddFieldInt(QStringLiteral("R2ID"), r2);
        m_to.AddField(QStringLiteral("BILLNO"), m_h.billNo);
        m_to.AddField(QStringLiteral("BILLDATE"), m_dateKey);
        m_to.AddField(QStringLiteral("SCRIPT"), m_h.script);
        // Nothing was received in the new year yet, so these stay at zero; the carried sums sit in
        // the balance columns below.
        for (const char *c : {"RECEIVE", "MATCH"})
            m_to.AddFieldCurr(QLatin1String(c), Amount());
        m_to.AddFieldCurr(QStringLiteral("DEBT"), debt);
        m_to.AddFieldCurr(QStringLiteral("CASH"), f.cash);
        m_to.AddFieldCurr(QStringLiteral("BANK"), f.bank);
        m_to.AddFieldCurr(QStringLiteral("GOVEN"), f.goven);
        // the whole bank part is held in the accounts' carried balances, not in movements
        m_to.AddFieldCurr(QStringLiteral("RESERV4"), f.bank);
        for (const char *c : {"MCODE", "RESERV1", "RESERV2", "RESERV3", "TID", "FLAGX"})
            m_to.AddFieldInt(QLatin1String(c), 0);
        m_to.AddField(QStringLiteral("MATNAME"), QStringLiteral(" "));
        // Marks the entry as an opening one, the same value the carried revenue rows get.
        m_to.AddFieldInt(QStringLiteral("FLAGS"), 7);
        return m_to.ExecuteData(QStringLiteral("TB_BUDGET"), QString());
    }

    // Copies main activities and their subs under new IDs and writes an opening entry for each one
    // that can carry entries: the main activity when it has no subs, otherwise each sub. Fills the
    // maps that the later steps read.
    void activities(ClosingResult &r)
    {
        // Debt is summed from the entries, whereas cash, bank and deposit balances are taken from
        // the activity rows themselves.
        std::map<std::pair<int, int>, Amount> debt;
        std::map<int, Amount> mainDebt;
        {
            QSqlQuery q = m_from.OpenQuery(QStringLiteral("SELECT R1ID, R2ID, COALESCE(SUM(DEBT), 0) FROM TB_BUDGET GROUP BY R1ID, R2ID"));
            while (q.next()) {
                debt[{q.value(0).toInt(), q.value(1).toInt()}] = amountAt(q, 2);
                // The total per main activity takes in every sub ID. A main activity without subs
                // uses it, so entries naming a sub that is gone still count: 100 at (4, 0) and 50
                // at (4, 9) give activity 4 a debt of 150.
                mainDebt[q.value(0).toInt()] += amountAt(q, 2);
            }
        }
        RowCopier mains(m_from, m_to, QStringLiteral("TB_REGIS1"));
        RowCopier subs(m_from, m_to, QStringLiteral("TB_REGIS2"));
        // Tells beforehand which main activities have subs, which decides where the opening entry
        // goes.
        std::map<int, std::vector<int>> subsOf;
        {
            QSqlQuery q = m_from.OpenQuery(QStringLiteral("SELECT ID, R1ID FROM TB_REGIS2 ORDER BY ID ASC"));
            while (q.next())
                subsOf[q.value(1).toInt()].push_back(q.value(0).toInt());
        }
        QSqlQuery q = m_from.OpenQuery(QStringLiteral("SELECT %1 FROM TB_REGIS1 ORDER BY ID ASC").arg(mains.selectList()));
        while (q.next()) {
            mains.read(q);
            const int oldMain = mains.id();
            const int newMain = mains.write();
            m_mainMap[oldMain] = newMain;
            m_mainNames[oldMain] = mains.text(QStringLiteral("RNAME"));
            step();
            const auto s = subsOf.find(oldMain);
            if (s == subsOf.end()) {
                // The balances come from the row read before the write; they are still loaded in
                // the copier.
                const Funds f{mains.amount(QStringLiteral("CASH")), mains.amount(QStringLiteral("BANK")), mains.amount(QStringLiteral("GOVEN"))};
                const int entry = openingEntry(newMain, 0, f, mainDebt[oldMain]);
                m_map[{oldMain, 0}] = {newMain, 0, entry};
                // Adds 1 when an entry was written and 0 for the -1 of an activity with nothing to
                // carry.
                r.openingEntries += entry > 0;
                continue;
            }
            // A main activity with subs gets no entry and no {oldMain, 0} key of its own; its
            // money is carried by its subs.
            QSqlQuery sq = m_from.OpenQuery(QStringLiteral("SELECT %1 FROM TB_REGIS2 WHERE R1ID=? ORDER BY ID ASC").arg(subs.selectList()),
                                            {oldMain});
            while (sq.next()) {
                subs.read(sq);
                // The sub must point at the main activity's new ID, so the main row has to be
                // written before its subs.
                subs.setInt(QStringLiteral("R1ID"), newMain);
                const int newSub = subs.write();
                const Funds f{subs.amount(QStringLiteral("CASH")), subs.amount(QStringLiteral("BANK")), subs.amount(QStringLiteral("GOVEN"))};
                const int entry = openingEntry(newMain, newSub, f, debt[{oldMain, subs.id()}]);
                m_map[{oldMain, subs.id()}] = {newMain, newSub, entry};
                r.openingEntries += entry > 0;
                step();
            }
        }
        // sub-activities whose main activity is gone are not carried: nothing can reach them
    }

    // Each type that holds money gets one carried row per place it is held (cash, bank),
    // so the new year knows how much of it can be sent on from where.
    void revenue()
    {
        // The entry is -1 when the Reward activity has no opening entry, be it because it was not
        // mapped without a sub or because it held nothing.
        const auto rec = m_map.find({m_dat.Settings.Reward, 0});
        const int entry = rec != m_map.end() ? rec->second.entry : -1;
        std::map<int, Amount> bankPart;
        // The split between cash and banks is not stored on the type, so the register works it out
        // from the closing year.
        for (const RevenueHeld &h : RevenueRegister(m_dat).Held())
            bankPart[h.rid] = h.bank;
        // Two running balances go on the carried rows: this one over all types, typeSoFar within
        // one type. Say type A holds 300, of which 100 in banks, and type B holds 50 in cash. A's
        // cash row gets BALANCE 200 and SBALANCE 200, its bank row 300 and 300, and B's row 350
        // and 50.
        Amount all;
        QSqlQuery q = m_from.OpenQuery(QStringLiteral("SELECT ID, RNAME, BALANCE FROM TB_RREWD ORDER BY ID ASC"));
        while (q.next()) {
            const QString name = textAt(q, 1);
            const Amount balance = amountAt(q, 2);
            m_to.AddField(QStringLiteral("RNAME"), name);
            m_to.AddFieldCurr(QStringLiteral("BALANCE"), balance);
            m_to.AddFieldInt(QStringLiteral("FLAGS"), 0);
            const int rid = m_to.ExecuteData(QStringLiteral("TB_RREWD"), QString());
            step();
            // A type that Held() did not return reads as zero here, so its whole balance counts as
            // cash.
            const Amount bank = bankPart[q.value(0).toInt()];
            Amount typeSoFar;
            // Cash is what remains of the balance after the bank part, so the two rows add up to
            // exactly the type's BALANCE. The first number goes to RESERV2: 1 for cash, 2 for a
            // bank.
            for (const auto &[holding, part] : {std::pair<int, Amount>{1, balance - bank}, std::pair<int, Amount>{2, bank}}) {
                if (part.isZero())
                    continue;
                all += part;
                typeSoFar += part;
                m_to.AddFieldInt(QStringLiteral("RID"), rid);
                m_to.AddField(QStringLiteral("RNAME"), name);
                m_to.AddField(QStringLiteral("BILLDATE"), m_dateKey);
                m_to.AddField(QStringLiteral("BILLNO"), m_h.billNo);
                m_to.AddField(QStringLiteral("SCRIPT"), m_h.script);
                m_to.AddFieldCurr(QStringLiteral("RECEIVE"), part);
                m_to.AddFieldCurr(QStringLiteral("PAY"), Amount());
                m_to.AddFieldCurr(QStringLiteral("BALANCE"), all);
                m_to.AddFieldCurr(QStringLiteral("SBALANCE"), typeSoFar);
                m_to.AddFieldInt(QStringLiteral("RESERV1"), entry);
                m_to.AddFieldInt(QStringLiteral("RESERV2"), holding);
                // no account and no bank movement: the bank part is in the accounts' carried balances
                for (const char *c : {"RESERV3", "RESERV4"})
                    m_to.AddFieldInt(QLatin1String(c), 0);
                // Makes it an opening row, which the revenue register counts but neither edits nor
                // removes.
                m_to.AddFieldInt(QStringLiteral("FLAGS"), 7);
                m_to.ExecuteData(QStringLiteral("TB_RDETAIL"), QString());
            }
        }
    }

    // Carries the guarantees except those with RESERV 3; a NULL there counts as 0 and is carried.
    void guarantees(ClosingResult &)
    {
        const auto rec = m_map.find({m_dat.Settings.Insure, 0});
        const int entry = rec != m_map.end() ? rec->second.entry : -1;
        RowCopier c(m_from, m_to, QStringLiteral("TB_INSURE"));
        QSqlQuery q = m_from.OpenQuery(QStringLiteral("SELECT %1 FROM TB_INSURE WHERE COALESCE(RESERV, 0)<>3 ORDER BY ID ASC").arg(c.selectList()));
        while (q.next()) {
            c.read(q);
            const Mapping m = place(int(c.integer(QStringLiteral("R1ID"))), int(c.integer(QStringLiteral("R2ID"))),
                                    QStringLiteral("เงินประกันสัญญา"), c.text(QStringLiteral("BILLNO")));
            c.setInt(QStringLiteral("R1ID"), m.newMain);
            c.setInt(QStringLiteral("R2ID"), m.newSub);
            // The link goes to the opening entry of the Insure setting's activity, the same for
            // each row, while R1ID and R2ID follow the row's own activity.
            c.setInt(QStringLiteral("BID"), entry);
            // Like the other 7s this closing writes, it marks the row as carried over.
            c.setInt(QStringLiteral("RESERV2"), 7);
            c.write();
            step();
        }
    }

    void loans(ClosingResult &)
    {
        RowCopier c(m_from, m_to, QStringLiteral("TB_DEBT"));
        QSqlQuery q = m_from.OpenQuery(QStringLiteral("SELECT %1 FROM TB_DEBT ORDER BY ID ASC").arg(c.selectList()));
        while (q.next()) {
            c.read(q);
            // what is still owed; the repayments of the closing year stay there
            const Amount owed = c.amount(QStringLiteral("RECEIVE")) - c.amount(QStringLiteral("CASH")) - c.amount(QStringLiteral("DOCU"));
            // Counted before the test below, so that settled loans move the progress too.
            step();
            // The test is for zero and not for the sign, so a loan settled beyond its amount is
            // carried with a negative remainder.
            if (owed.isZero())
                continue;
            const Mapping m = place(int(c.integer(QStringLiteral("R1ID"))), int(c.integer(QStringLiteral("R2ID"))),
                                    QStringLiteral("ลูกหนี้เงินยืม"), c.text(QStringLiteral("BILLNO")));
            c.setInt(QStringLiteral("R1ID"), m.newMain);
            c.setInt(QStringLiteral("R2ID"), m.newSub);
            // The remainder becomes the new amount and both settlement columns start again. A loan
            // of 1,000 with 300 in CASH and 200 in DOCU is carried as RECEIVE 500, CASH 0, DOCU 0.
            // Keeping the old settlements would subtract them twice.
            c.setAmount(QStringLiteral("RECEIVE"), owed);
            c.setAmount(QStringLiteral("CASH"), Amount());
            c.setAmount(QStringLiteral("DOCU"), Amount());
            c.setInt(QStringLiteral("RESERV"), 7);
            c.write();
        }
    }

    void deposits(ClosingResult &)
    {
        RowCopier c(m_from, m_to, QStringLiteral("TB_GOVEN"));
        QSqlQuery q = m_from.OpenQuery(QStringLiteral("SELECT %1 FROM TB_GOVEN WHERE COALESCE(FLAGS2, 0)<>1 ORDER BY ID ASC").arg(c.selectList()));
        while (q.next()) {
            c.read(q);
            // What has not been withdrawn yet: 800 received less 300 withdrawn is carried as a new
            // deposit of 500 with nothing withdrawn. A row at zero is left behind.
            const Amount held = c.amount(QStringLiteral("RECEIVE")) - c.amount(QStringLiteral("WITHDRAWAL"));
            step();
            if (held.isZero())
                continue;
            const Mapping m = place(int(c.integer(QStringLiteral("R1ID"))), int(c.integer(QStringLiteral("R2ID"))),
                                    QStringLiteral("เงินฝากต้นสังกัด"), c.text(QStringLiteral("BILLNO")));
            c.setInt(QStringLiteral("R1ID"), m.newMain);
            c.setInt(QStringLiteral("R2ID"), m.newSub);
            c.setAmount(QStringLiteral("RECEIVE"), held);
            c.setAmount(QStringLiteral("WITHDRAWAL"), Amount());
            c.setInt(QStringLiteral("FLAGS2"), 7);
            // Unlike a guarantee, a deposit links to the opening entry of its own activity. It is
            // -1 when that activity had none or when place() had to fall back.
            c.setInt(QStringLiteral("RESERV"), m.entry);
            c.write();
        }
    }

    // Copies the accounts with their balances and gives each a first movement showing that
    // balance.
    void banks()
    {
        RowCopier c(m_from, m_to, QStringLiteral("TB_BANK"));
        QSqlQuery q = m_from.OpenQuery(QStringLiteral("SELECT %1 FROM TB_BANK ORDER BY BACC ASC, ID ASC").arg(c.selectList()));
        while (q.next()) {
            c.read(q);
            const Amount balance = c.amount(QStringLiteral("BALANCE"));
            const int id = c.write();
            // The pending fields from here on belong to the movement, so the account has to be
            // written first: its new ID is needed, and its own insert must be finished before
            // these fields are added.
            m_to.AddFieldInt(QStringLiteral("BKID"), id);
            m_to.AddFieldInt(QStringLiteral("R1ID"), 0);
            m_to.AddFieldInt(QStringLiteral("R2ID"), 0);
            m_to.AddField(QStringLiteral("BILLNO"), m_h.billNo);
            m_to.AddField(QStringLiteral("BILLDATE"), m_dateKey);
            m_to.AddField(QStringLiteral("SCRIPT"), m_h.script);
            // Receipt and payment stay at zero and just the balance is stated, so the carried
            // money does not look like income of the new year.
            m_to.AddFieldCurr(QStringLiteral("RECEIVE"), Amount());
            m_to.AddFieldCurr(QStringLiteral("PAY"), Amount());
            m_to.AddFieldCurr(QStringLiteral("BALANCE"), balance);
            // A movement's RESERV names its entry; -1 says there is none behind this one.
            m_to.AddFieldInt(QStringLiteral("RESERV"), -1);
            m_to.AddField(QStringLiteral("CHECKNO"), QStringLiteral(" "));
            m_to.AddFieldInt(QStringLiteral("USECHECK"), 0);
            m_to.AddFieldInt(QStringLiteral("PAYCHECK"), 0);
            m_to.ExecuteData(QStringLiteral("TB_DEPOSIT"), QString());
            step();
        }
    }

    // Carries the borrowings between activities that have FLAGS 0 or NULL. Both sides are
    // translated separately, so one borrowing can give two warnings.
    void borrowings(ClosingResult &)
    {
        RowCopier c(m_from, m_to, QStringLiteral("TB_BDDEBT"));
        QSqlQuery q = m_from.OpenQuery(QStringLiteral("SELECT %1 FROM TB_BDDEBT WHERE COALESCE(FLAGS, 0)=0 ORDER BY ID ASC").arg(c.selectList()));
        while (q.next()) {
            c.read(q);
            const QString no = c.text(QStringLiteral("BILLNO"));
            const Mapping a = place(int(c.integer(QStringLiteral("R1ID_1"))), int(c.integer(QStringLiteral("R2ID_1"))),
                                    QStringLiteral("การยืมเงินระหว่างกิจกรรม"), no);
            const Mapping b = place(int(c.integer(QStringLiteral("R1ID_2"))), int(c.integer(QStringLiteral("R2ID_2"))),
                                    QStringLiteral("การยืมเงินระหว่างกิจกรรม"), no);
            c.setInt(QStringLiteral("R1ID_1"), a.newMain);
            c.setInt(QStringLiteral("R2ID_1"), a.newSub);
            c.setInt(QStringLiteral("R1ID_2"), b.newMain);
            c.setInt(QStringLiteral("R2ID_2"), b.newSub);
            // Reset instead of copied, so that no value from the closed year goes along in these
            // columns.
            for (const char *col : {"BD1ID", "BD2ID", "BD3ID", "BD4ID", "FLAGS"})
                c.setInt(QLatin1String(col), 0);
            c.write();
            step();
        }
    }

    // Settings (the activities they name translated), expense categories (their spending
    // starts again at 0) and payees.
    void masters()
    {
        {
            RowCopier c(m_from, m_to, QStringLiteral("TB_CONFIG"));
            QSqlQuery q = m_from.OpenQuery(QStringLiteral("SELECT %1 FROM TB_CONFIG ORDER BY ID ASC").arg(c.selectList()));
            // The settings whose VALS is the ID of a main activity. Other settings are copied as
            // they stand.
            static const QStringList named{QStringLiteral("INSURE"), QStringLiteral("REWARD"), QStringLiteral("TAXID")};
            while (q.next()) {
                c.read(q);
                if (c.text(QStringLiteral("SECTOR")).compare(QLatin1String("System"), Qt::CaseInsensitive) == 0
                    && named.contains(c.text(QStringLiteral("ITEMS")).toUpper())) {
                    // An ID with no counterpart in the new year leaves the setting unchanged.
                    // Without the translation the setting would go on naming the old ID, which may
                    // belong to a different activity in the new year.
                    const auto it = m_mainMap.find(c.text(QStringLiteral("VALS")).toInt());
                    if (it != m_mainMap.end())
                        c.setText(QStringLiteral("VALS"), QString::number(it->second));
                }
                c.write();
            }
            // a setting left at its default names the activity by its old ID
            const std::pair<const char *, int> defaults[] = {
                {"Insure", m_dat.Settings.Insure}, {"Reward", m_dat.Settings.Reward}, {"TaxID", m_dat.Settings.TaxID}};
            for (const auto &[item, oldId] : defaults) {
                // Looks in the new year, so it has to run after the copy above: a setting already
                // carried from the old year must not get a second row.
                if (m_to.HasRows(QStringLiteral("SELECT 1 FROM TB_CONFIG WHERE UPPER(SECTOR)='SYSTEM' AND UPPER(ITEMS)=?"),
                                 {QString::fromLatin1(item).toUpper()}))
                    continue;
                const auto it = m_mainMap.find(oldId);
                // No row is needed when the activity is gone or kept its number. If the Reward
                // setting is 2 by default and activity 2 became 5, a row System / Reward / 5 is
                // added; if it stayed 2, the default still fits.
                if (it == m_mainMap.end() || it->second == oldId)
                    continue;
                m_to.AddField(QStringLiteral("SECTOR"), QStringLiteral("System"));
                m_to.AddField(QStringLiteral("ITEMS"), QString::fromLatin1(item));
                m_to.AddField(QStringLiteral("VALS"), QString::number(it->second));
                m_to.ExecuteData(QStringLiteral("TB_CONFIG"), QString());
            }
        }
        {
            RowCopier c(m_from, m_to, QStringLiteral("TB_MATH"));
            QSqlQuery q = m_from.OpenQuery(QStringLiteral("SELECT %1 FROM TB_MATH ORDER BY ID ASC").arg(c.selectList()));
            while (q.next()) {
                c.read(q);
                c.setAmount(QStringLiteral("BALANCE"), Amount());
                c.write();
            }
        }
        {
            RowCopier c(m_from, m_to, QStringLiteral("TB_VENDOR"));
            QSqlQuery q = m_from.OpenQuery(QStringLiteral("SELECT %1 FROM TB_VENDOR ORDER BY ID ASC").arg(c.selectList()));
            while (q.next()) {
                c.read(q);
                c.write();
            }
        }
    }

    TDatFrm &m_dat;
    TDataUtil &m_from;
    TDataUtil &m_to;
    const ClosingHeader &m_h;
    ProgressSink *m_progress;
    QString m_dateKey;
    // Old (main, sub) to its new place. Sub 0 appears just for main activities without subs.
    std::map<std::pair<int, int>, Mapping> m_map;
    // Every main activity carried, with or without subs, old ID to new ID.
    std::map<int, int> m_mainMap;
    std::map<int, QString> m_mainNames;
    QStringList m_warnings;
};

// The new year's first log row, appended before the closing writes anything into it (the
// row opening its log finds no entries there): the year closed, the closing's document and
// what it carries, read from the year closed (activities, bank accounts and revenue types
// go over with their balances; the open rows as the closing's preview lists them).
void logCarried(TDatFrm &year, TDataUtil &from, int closedYear, const ClosingHeader &h, const ClosingPreview &carried)
{
    QStringList lines{QStringLiteral("ปิดบัญชีจากปี %1 เอกสารที่ %2 ลงวันที่ %3")
                          .arg(closedYear)
                          .arg(h.billNo.trimmed(), DateToKey(h.date.isValid() ? h.date : QDate::currentDate()))};
    // Compared against empty totals, so the log shows the carried figures as a change from
    // nothing.
    lines += YearTotals::Lines(YearTotals(), YearTotals::Read(from));
    lines << LogFigure(QStringLiteral("เงินรายได้แผ่นดินคงเหลือรวม"), Amount(),
                       AmountFromDb(from.Scalar(QStringLiteral("SELECT COALESCE(SUM(BALANCE), 0) FROM TB_RREWD"))));
    lines << QStringLiteral("ยกมาด้วย: เงินประกันสัญญา %1 รายการ, เงินยืม %2 รายการ, เงินฝากต้นสังกัด %3 รายการ, บัญชีธนาคาร %4 บัญชี")
                 .arg(carried.guarantees.size())
                 .arg(carried.loans.size())
                 .arg(carried.deposits.size())
                 .arg(carried.banks.size());
    AppendChangeLog(year, YearClosing::CarriedLogName(), QString(), lines.join(QLatin1Char('\n')));
}

}  // namespace

YearClosing::YearClosing(TDatFrm &dat) : m_dat(dat)
{
}

int YearClosing::DefaultNewYear() const
{
    return m_dat.FiscalYear + 1;
}

QString YearClosing::ScriptFor(int newYear) const
{
    return QStringLiteral("ปิดบัญชีปี %1 และยกยอดไปตั้งใหม่ในปี %2").arg(m_dat.FiscalYear).arg(newYear);
}

// Accepts a whole number from 2550 to 9999 that lies after the open year, and returns the year as
// the result's id, where Close picks it up. With 2567 open, "2567" is refused and " 2568 " is
// accepted as 2568.
SaveResult YearClosing::CheckYear(const QString &text) const
{
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    if (!ok || year <= 2549 || year > 9999)
        return SaveResult::refused(QStringLiteral("กำหนดปี \"%1\" ผิด กำหนดใหม่").arg(text), Field::Number);
    // closing into the open year or an earlier one would replace a year's books
    if (year <= m_dat.FiscalYear)
        return SaveResult::refused(QStringLiteral("กำหนดปี \"%1\" ผิด ปีที่จะเปิดบัญชีใหม่ต้องอยู่หลังปี %2 ที่กำลังปิดบัญชี")
                                       .arg(text)
                                       .arg(m_dat.FiscalYear),
                                   Field::Number);
    return SaveResult::saved(year);
}

// Where the finished year ends up: a database path on the server, or a file in the program's
// folder. The local form has to stay equal to the name Close builds for its work file, since the
// final rename depends on both being in one folder.
QString YearClosing::TargetPath(int newYear) const
{
    if (m_dat.Util().ConnectKind() == ConnectRecord::FirebirdServer)
        return m_dat.Util().YearPath(YearDatabaseName(newYear));
    return m_dat.Util().AppDir() + YearDatabaseName(newYear) + QStringLiteral(".FDB");
}

// On a server the question goes to the server, because a local file check says nothing about its
// databases.
bool YearClosing::TargetExists(int newYear) const
{
    if (m_dat.Util().ConnectKind() == ConnectRecord::FirebirdServer)
        return ServerYearExists(m_dat.Util(), YearDatabaseName(newYear));
    return QFileInfo::exists(TargetPath(newYear));
}

SaveResult YearClosing::CheckTarget(int newYear) const
{
    const QFileInfo target(TargetPath(newYear));
    // A name that does not exist yet passes, and so does a regular file, which Close keeps as a
    // backup. Anything else would be displaced by the final rename.
    if (target.exists() && !target.isFile())
        return SaveResult::refused(QStringLiteral("\"%1\" ไม่ใช่แฟ้มข้อมูล (เป็นโฟลเดอร์ อุปกรณ์ หรือท่อ) จึงไม่ปิดบัญชีลงไปและไม่แตะต้องสิ่งนั้น")
                                       .arg(QDir::toNativeSeparators(target.absoluteFilePath())),
                                   Field::Number);
    return SaveResult::saved(newYear);
}

SaveResult YearClosing::CheckTexts(const ClosingHeader &header) const
{
    // every carried row takes them; the entries' columns are the narrowest of those rows
    TDataUtil &db = m_dat.Util();
    SaveResult r = CheckLength(db, QStringLiteral("TB_BUDGET"), QStringLiteral("BILLNO"), QStringLiteral("ที่เอกสาร"),
                               header.billNo, Field::BillNo);
    // The first refusal is the one returned, so the description is checked just when the document
    // number fits.
    if (r.ok)
        r = CheckLength(db, QStringLiteral("TB_BUDGET"), QStringLiteral("SCRIPT"), QStringLiteral("คำอธิบาย"),
                        header.script, Field::Script);
    return r;
}

QString YearClosing::ConfirmQuestion(int newYear) const
{
    return QStringLiteral("ยืนยันปิดบัญชีปี \"%1\" ไปเปิดใหม่ให้ปี \"%2\" ใช่หรือไม่ ?").arg(m_dat.FiscalYear).arg(newYear);
}

QString YearClosing::ExistsQuestion(int newYear)
{
    return QStringLiteral("ตรวจพบแฟ้มข้อมูลปี %1อยู่ก่อนแล้ว ต้องการปิดบัญชีซ้ำหรือไม่ ?\n"
                          "(แฟ้มเดิมจะถูกเก็บสำรองไว้ข้างกันในชื่อที่ลงท้ายด้วยวันเวลาและ .bak)")
        .arg(newYear);
}

// Runs the closing in three stages: checks that can refuse without touching a file, the build in a
// work file, and the placing of the result. Refusals come back in the result, whereas failures
// during the build or the placing are thrown after the work file has been removed. The caller
// passes the time used in the backup's name.
ClosingResult YearClosing::Close(const ClosingHeader &header, ProgressSink *progress, const QDateTime &now)
{
    ClosingResult result;
    const SaveResult checked = CheckYear(header.newYear);
    if (!checked.ok) {
        result.refusal = checked.refusal;
        return result;
    }
    TDataUtil &from = m_dat.Util();
    const bool server = from.ConnectKind() == ConnectRecord::FirebirdServer;
    // The steps below handle the new year as a Firebird file, so other kinds of connection are
    // refused here.
    if (!server && from.ConnectKind() != ConnectRecord::EmbeddedFirebird) {
        result.refusal = {QStringLiteral("การปิดบัญชีใช้ได้กับแฟ้มข้อมูลในเครื่องนี้หรือบนเครื่องแม่ข่าย Firebird เท่านั้น"), Field::None};
        return result;
    }
    const SaveResult target = CheckTarget(checked.id);
    if (!target.ok) {
        result.refusal = target.refusal;
        return result;
    }
    const SaveResult texts = CheckTexts(header);
    if (!texts.ok) {
        result.refusal = texts.refusal;
        return result;
    }
    result.newYear = checked.id;
    result.target = TargetPath(result.newYear);
    // on a server the new year is built here first, then written there
    const QString local = from.AppDir() + YearDatabaseName(result.newYear) + QStringLiteral(".FDB");
    // The build goes under a name of its own, so an existing year under the final name stays
    // untouched until the new one is complete.
    const QString work = local + QStringLiteral(".closing");
    // what an earlier closing cut short left behind
    QFile::remove(work + QStringLiteral(".new"));
    QFile::remove(work);

    // the new year has a data module of its own, for its change log; nothing of the
    // opening sequence runs on it (the closing builds the year itself)
    auto toYear = std::make_unique<TDatFrm>(from.AppDir(), from.ProgramPath(QString()));
    TDataUtil *to = &toYear->Util();
    to->OnConnected = nullptr;
    // For a server closing the work file is still local, so the connection settings come from a
    // freshly made TDataUtil and not from the open year's server record.
    to->SetRecord(server ? TDataUtil(from.AppDir(), from.ProgramPath(QString())).Record() : from.Record());
    toYear->FiscalYear = result.newYear;
    try {
        // Thrown inside the try block, so that a partly created work file is cleaned up like any
        // other failure.
        if (!to->OpenDatabase(work, QStringLiteral("QUILLO.inc"), true))
            throw DbError(QStringLiteral("พบข้อผิดพลาดในการสร้างฐานข้อมูลใหม่ ไม่สามารถปิดบัญชีได้"));
        // The tables must have their final columns before the Closer starts, because RowCopier
        // reads the target's columns when it is constructed.
        UpgradeSchema(*to);
        TDataUtil::Transaction read(from);
        TDataUtil::Transaction write(*to);
        // Has to stay ahead of the Closer, since the log's opening row expects a year without
        // entries.
        logCarried(*toYear, from, m_dat.FiscalYear, header, Load());
        const ClosingResult built = Closer(m_dat, *to, header, progress).run();
        // The new year is committed as a whole. An exception before this point leaves nothing of
        // it behind, as the catch block also deletes the file.
        write.commit();
        read.commit();
        result.warnings = built.warnings;
        result.openingEntries = built.openingEntries;
        to->Disconnect();
    } catch (...) {
        // Both transactions have already been unwound here, being local to the try block. The
        // module goes next, which closes the file, and then the file can be removed.
        toYear.reset();
        QFile::remove(work);
        throw;
    }
    // Released on success as well, so nothing holds the work file when it is moved or uploaded.
    toYear.reset();

    if (server) {
        const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // A backup name is set just when there is a year to keep. It is a local path in the
        // program's folder, also when the year itself lives on the server.
        if (TargetExists(result.newYear))
            result.replacedCopy = local + QLatin1Char('.') + stamp + QStringLiteral(".bak");
        try {
            PutYearOnServer(from.AppDir(), from.ProgramPath(QString()), from.Record(), result.target, work,
                            result.replacedCopy, progress);
        } catch (...) {
            // The upload failed, and the local build is of no use without it.
            QFile::remove(work);
            throw;
        }
        QFile::remove(work);
        if (!QFileInfo::exists(result.replacedCopy))
            result.replacedCopy.clear();   // a year a closing had left unfinished is not kept
        result.ok = true;
        return result;
    }

    // The earlier year is kept under a second name of the same file (a copy where the
    // folder cannot link), then the new year is renamed over the final name: the final
    // name holds the earlier year or the new one at every instant.
    if (QFileInfo::exists(result.target)) {
        result.replacedCopy = result.target + QLatin1Char('.') + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".bak");
        // Within this block the name stands for the file path and hides the open year's database
        // of the same name above.
        const QByteArray from = QFile::encodeName(result.target), copy = QFile::encodeName(result.replacedCopy);
        // link() returns 0 on success, so the copy is tried just when linking failed, and the
        // closing stops when both did. A linked backup shares its contents with the final name;
        // the rename below then moves that name to the new file, and the backup keeps leading to
        // the earlier year.
        if (::link(from.constData(), copy.constData()) != 0 && !QFile::copy(result.target, result.replacedCopy)) {
            // A copy that broke off halfway must not stay behind looking like a full backup.
            QFile::remove(result.replacedCopy);
            QFile::remove(work);
            throw DbError(QStringLiteral("เก็บสำรองแฟ้มข้อมูลปี %1 เดิมไม่ได้ จึงไม่ได้ปิดบัญชี (แฟ้มเดิมยังอยู่ครบ)").arg(result.newYear));
        }
    }
    // Work file and target lie in the same folder and so on one file system, which lets rename()
    // replace the old name in a single step.
    if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(result.target).constData()) != 0) {
        // The final name still holds the earlier year, so the second name for it is no longer
        // needed.
        if (!result.replacedCopy.isEmpty())
            QFile::remove(result.replacedCopy);
        QFile::remove(work);
        throw DbError(QStringLiteral("ตั้งชื่อแฟ้มข้อมูลปี %1 ไม่ได้ จึงไม่ได้ปิดบัญชี (แฟ้มเดิมยังอยู่ครบ)").arg(result.newYear));
    }
    result.ok = true;
    return result;
}

// Reads the open year into text rows for the preview. The filters repeat those of the Closer, so
// guarantees, loans and deposits list the rows that will be carried; a change to one side belongs
// in the other as well. One transaction spans the queries, so that the lists belong together.
ClosingPreview YearClosing::Load()
{
    ClosingPreview p;
    TDataUtil &db = m_dat.Util();
    TDataUtil::Transaction tx(db);
    std::map<int, QString> mainNames, subNames;
    std::map<int, std::vector<QStringList>> subRows;
    {
        // Subs are read first and grouped by main activity, so that the loop over the main
        // activities can place them right under their parent.
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, R1ID, RNAME, CASH, BANK, GOVEN FROM TB_REGIS2 ORDER BY ID ASC"));
        while (q.next()) {
            subNames[q.value(0).toInt()] = textAt(q, 2);
            subRows[q.value(1).toInt()].push_back({QStringLiteral("%1:%2").arg(q.value(1).toInt()).arg(q.value(0).toInt()),
                                                   QStringLiteral("  - ") + textAt(q, 2), money(amountAt(q, 3)), money(amountAt(q, 4)),
                                                   money(amountAt(q, 5))});
        }
    }
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RNAME, CASH, BANK, GOVEN FROM TB_REGIS1 ORDER BY ID ASC"));
        while (q.next()) {
            const int id = q.value(0).toInt();
            mainNames[id] = textAt(q, 1);
            const auto s = subRows.find(id);
            if (s == subRows.end()) {
                // The first cell is a key of main and sub ID. An activity 3 without subs gives one
                // row "3:0" with its money. An activity 5 with subs 1 and 2 gives a heading "5:-1"
                // without amounts, followed by "5:1" and "5:2" with theirs.
                p.budget.push_back({QStringLiteral("%1:0").arg(id), textAt(q, 1), money(amountAt(q, 2)), money(amountAt(q, 3)),
                                    money(amountAt(q, 4))});
                continue;
            }
            p.budget.push_back({QStringLiteral("%1:-1").arg(id), textAt(q, 1), QString(), QString(), QString()});
            p.budget.insert(p.budget.end(), s->second.begin(), s->second.end());
        }
    }
    // An ID without an activity shows as the number with a blank name, such as "9..", so a row
    // pointing at a missing activity is still listed.
    auto mainItem = [&](int id) { return QStringLiteral("%1..%2").arg(id).arg(mainNames[id]); };
    // Sub 0 means that none was named and gives a blank cell.
    auto subItem = [&](int id) { return id == 0 ? QString() : QStringLiteral("%1..%2").arg(id).arg(subNames[id]); };
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RNAME, BALANCE FROM TB_RREWD ORDER BY ID ASC"));
        while (q.next())
            p.revenue.push_back({q.value(0).toString(), textAt(q, 1), money(amountAt(q, 2))});
    }
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BILLDATE, BILLNO, SCRIPT, RECEIVE, EDATE, TBILL, RESERV FROM TB_INSURE "
                                                  "WHERE COALESCE(RESERV, 0)<>3 ORDER BY ID ASC"));
        while (q.next())
            p.guarantees.push_back({q.value(0).toString(), KeyToThaiDate(textAt(q, 1)), textAt(q, 2), textAt(q, 3), money(amountAt(q, 4)),
                                    KeyToThaiDate(textAt(q, 5)),
                                    QStringLiteral("%1..%2").arg(q.value(6).toInt()).arg(Opening::GuaranteeKindLabel(q.value(6).toInt())),
                                    QStringLiteral("%1..%2").arg(q.value(7).toInt()).arg(Opening::GuaranteeStatusLabel(q.value(7).toInt()))});
    }
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BILLDATE, BILLNO, SCRIPT, RECEIVE, CASH, DOCU, R1ID, R2ID FROM TB_DEBT ORDER BY ID ASC"));
        while (q.next()) {
            // Both ways of settling count together, as in loans(): 1,000 lent with 300 and 200
            // settled shows 500 outstanding.
            const Amount lent = amountAt(q, 4), settled = amountAt(q, 5) + amountAt(q, 6);
            if ((lent - settled).isZero())
                continue;
            p.loans.push_back({q.value(0).toString(), KeyToThaiDate(textAt(q, 1)), textAt(q, 2), textAt(q, 3), money(lent), money(settled),
                               money(lent - settled), mainItem(q.value(7).toInt()), subItem(q.value(8).toInt())});
        }
    }
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BILLDATE, BILLNO, SCRIPT, RECEIVE, WITHDRAWAL, FLAGS1, R1ID, R2ID FROM TB_GOVEN "
                                                  "WHERE COALESCE(FLAGS2, 0)<>1 ORDER BY ID ASC"));
        while (q.next()) {
            // The same remainder deposits() carries, so a deposit fully withdrawn is not listed.
            const Amount held = amountAt(q, 4) - amountAt(q, 5);
            if (held.isZero())
                continue;
            p.deposits.push_back({q.value(0).toString(), KeyToThaiDate(textAt(q, 1)), textAt(q, 2), textAt(q, 3), money(held),
                                  QStringLiteral("%1.. %2").arg(q.value(6).toInt()).arg(Opening::DepositKindLabel(q.value(6).toInt())),
                                  mainItem(q.value(7).toInt()), subItem(q.value(8).toInt())});
        }
    }
    {
        // Uses the order in which banks() copies the accounts.
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT BACC, BNAME, BALANCE FROM TB_BANK ORDER BY BACC ASC, ID ASC"));
        while (q.next())
            p.banks.push_back({textAt(q, 0), textAt(q, 1), money(amountAt(q, 2))});
    }
    tx.commit();
    return p;
}
