#include "changelog.h"

#include "amount.h"
#include "datautil.h"
#include "datfrm.h"
#include "programfolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <algorithm>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

const QString kColumns = QStringLiteral("ID, LOGTIME, DESK, OSUSER, APPUSER, OPERATION, TOUCHED, CHANGES, PREVHASH, ROWHASH");
constexpr int kChangesLength = 8000;   // TB_CHANGELOG.CHANGES

// "yyyy-MM-dd HH:mm:ss.zzz" (written out by hand: a format string is parsed at every call,
// and `check` hashes every row of the year)
QByteArray timeText(const QDateTime &at)
{
    if (!at.isValid())
        return QByteArray();
    const QDate d = at.date();
    const QTime t = at.time();
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(), t.hour(),
                                t.minute(), t.second(), t.msec());
    return QByteArray(text, n);
}

ChangeLogRow rowAt(const QSqlQuery &q)
{
    ChangeLogRow r;
    r.id = q.value(0).toLongLong();
    r.at = q.value(1).toDateTime();
    r.desk = q.value(2).toString();
    r.osUser = q.value(3).toString();
    r.appUser = q.value(4).toString();
    r.operation = q.value(5).toString();
    r.touched = q.value(6).toString();
    r.changes = q.value(7).toString();
    r.prevHash = q.value(8).toString();
    r.hash = q.value(9).toString();
    return r;
}

const QString &thisDesk()
{
    static const QString desk = QSysInfo::machineHostName().left(100);
    return desk;
}

const QString &thisOsUser()
{
    static const QString user = [] {
        QString u = qEnvironmentVariable("USER");
        if (u.isEmpty())
            u = qEnvironmentVariable("USERNAME");
        if (u.isEmpty())
            u = qEnvironmentVariable("LOGNAME");
#ifdef Q_OS_UNIX
        if (u.isEmpty())
            if (const passwd *pw = getpwuid(geteuid()))
                u = QString::fromLocal8Bit(pw->pw_name);
#endif
        return u.left(100);
    }();
    return user;
}

QString &signedInBy()
{
    static QString how;
    return how;
}

bool &kept()
{
    static bool on = true;
    return on;
}

// Writes the row under its ID.
qint64 insertRow(TDataUtil &db, ChangeLogRow &r)
{
    r.hash = r.computeHash();
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_CHANGELOG (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kColumns),
                    {r.id, r.at, r.desk, r.osUser, r.appUser, r.operation, r.touched, r.changes, r.prevHash, r.hash});
    return r.id;
}

}  // namespace

QString ChangeLogRow::computeHash() const
{
    // the parts in UTF-8, one unit separator (U+001F) between each
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(QByteArray::number(id));
    h.addData(QByteArrayView("\x1f"));
    h.addData(timeText(at));
    for (const QString *part : {&desk, &osUser, &appUser, &operation, &touched, &changes, &prevHash}) {
        h.addData(QByteArrayView("\x1f"));
        h.addData(part->toUtf8());
    }
    return QString::fromLatin1(h.result().toHex());
}

void SetChangeLogUser(const QString &how)
{
    signedInBy() = how;
}

QString ChangeLogUser()
{
    return signedInBy();
}

void SetChangeLogKept(bool on)
{
    kept() = on;
}

bool ChangeLogKept()
{
    return kept();
}

QString ChangeLogStartName()
{
    return QStringLiteral("เริ่มบันทึกการเปลี่ยนแปลง");
}

QString ChangeLogGapName()
{
    return QStringLiteral("พบบันทึกการเปลี่ยนแปลงไม่ครบ");
}

qint64 AppendChangeLog(TDatFrm &dat, const QString &operation, const QString &touched, const QString &changes)
{
    if (!kept())
        return 0;
    TDataUtil &db = dat.Util();
    TDataUtil::Transaction tx(db);
    ChangeLogRow r;
    r.desk = thisDesk();
    r.osUser = thisOsUser();
    r.appUser = signedInBy().left(100);
    // The last row, locked: a desk appending at the same time waits here for this one,
    // and then meets its change and runs its operation again on top of it, with the log's
    // turn taken first so that it is not met again. The new row follows it: under the
    // lock no other desk can take the same ID (and a generator would cost a page written
    // at every commit).
    db.TakeTurns({TDataUtil::Turn(TDataUtil::TurnOn::ChangeLog, 1)});
    // The last row is taken by a change of nothing (the lock a desk appending at the same
    // time meets): as a statement that returns its figures when it runs, not as rows are
    // fetched, so that a wait for another desk's lock is the statement's, which the wait
    // limit bounds.
    bool empty = true;
    QString first;   // the chain's first row's hash
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("UPDATE TB_CHANGELOG SET ID=ID WHERE ID=(SELECT MAX(ID) FROM TB_CHANGELOG) "
                                                  "RETURNING ID, ROWHASH, CURRENT_TIMESTAMP, "
                                                  "(SELECT ROWHASH FROM TB_CHANGELOG WHERE ID=0)"));
        if (q.next() && !q.value(0).isNull()) {
            empty = false;
            r.id = q.value(0).toLongLong() + 1;
            r.prevHash = q.value(1).toString();
            r.at = q.value(2).toDateTime();
            first = q.value(3).toString();
        }
    }
    if (empty) {
        // the year's first row opens the chain, always as row 0: two desks starting it at
        // once meet on its ID
        r.at = db.Scalar(QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE")).toDateTime();
        ChangeLogRow start = r;
        start.id = 0;
        start.operation = ChangeLogStartName();
        // the entries the year held before this operation, which may have added some
        static const QRegularExpression added(QStringLiteral("^B\\d+ เพิ่ม$"), QRegularExpression::MultilineOption);
        const int entries = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET")).toInt() - int(changes.count(added));
        start.changes = QStringLiteral("ปีนี้มีรายการอยู่ก่อนเริ่มบันทึก %1 รายการ").arg(entries);
        try {
            insertRow(db, start);
        } catch (const ConcurrentUpdate &) {
            throw;
        } catch (const DbError &e) {
            // another desk's first row, committed since this operation began
            if (e.message().contains(QLatin1String("PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive))
                throw ConcurrentUpdate();
            throw;
        }
        r.id = 1;
        r.prevHash = start.hash;
        r.at = start.at;
        first = start.hash;
    }
    if (!empty) {
        // Rows this desk committed and the log no longer holds (cut off its end, or the year
        // put back from an older copy) are recorded before the operation's row: its append
        // moves the remembered last row on, and the gap must stay visible in the chain.
        const ChangeLogTip tip = RememberedChangeLogTip(db);
        const qint64 last = r.id - 1;
        if (tip.valid() && tip.first == first && (tip.id > last || (tip.id == last && tip.hash != r.prevHash))) {
            ChangeLogRow gap = r;
            gap.operation = ChangeLogGapName();
            const QString missing = tip.id == last + 1 ? QString::number(tip.id)
                                                       : QStringLiteral("%1 ถึง %2").arg(last + 1).arg(tip.id);
            gap.changes = tip.id > last ? QStringLiteral("บันทึกลำดับที่ %1 ที่เครื่องนี้บันทึกไว้ไม่อยู่ในข้อมูลแล้ว "
                                                         "(บันทึกสุดท้ายที่พบคือลำดับที่ %2)")
                                                .arg(missing)
                                                .arg(last)
                                        : QStringLiteral("บันทึกลำดับที่ %1 ไม่ตรงกับที่เครื่องนี้บันทึกไว้").arg(last);
            gap.changes += QStringLiteral(": บันทึกท้ายถูกลบจากภายนอกโปรแกรม หรือข้อมูลปีนี้ถูกนำกลับมาจากสำเนาที่เก่ากว่า");
            insertRow(db, gap);
            r.id = gap.id + 1;
            r.prevHash = gap.hash;
        }
    }
    r.operation = operation.left(100);
    r.touched = touched.left(2000);
    r.changes = changes.size() > kChangesLength ? changes.left(kChangesLength - 1) + QChar(0x2026) : changes;
    const qint64 id = insertRow(db, r);
    dat.NoteChangeLogTip({r.id, r.hash, first});
    tx.commit();
    return id;
}

void AppendChangeLogRows(TDatFrm &dat, const std::vector<ChangeLogOperation> &operations)
{
    if (operations.empty() || !kept())
        return;
    TDataUtil &db = dat.Util();
    TDataUtil::Transaction tx(db);
    const ChangeLogOperation &first = operations.front();
    const qint64 firstId = AppendChangeLog(dat, first.operation, first.touched, first.changes);
    const qint64 more = qint64(operations.size()) - 1;
    if (more > 0) {
        ChangeLogRow previous;
        {
            QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_CHANGELOG WHERE ID=?").arg(kColumns), {firstId});
            if (!q.next())
                throw DbError(QStringLiteral("<AppendChangeLogRows>: ไม่พบบันทึกการเปลี่ยนแปลงลำดับที่ %1").arg(firstId));
            previous = rowAt(q);
        }
        // the other rows follow it: its append holds the lock of the log's last row
        qint64 id = firstId + 1;
        QSqlQuery insert = db.Prepare(QStringLiteral("INSERT INTO TB_CHANGELOG (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kColumns));
        for (size_t i = 1; i < operations.size(); ++i) {
            const ChangeLogOperation &op = operations[i];
            ChangeLogRow r = previous;
            r.id = id++;
            // cut as AppendChangeLog cuts them
            r.operation = op.operation.left(100);
            r.touched = op.touched.left(2000);
            r.changes = op.changes.size() > kChangesLength ? op.changes.left(kChangesLength - 1) + QChar(0x2026) : op.changes;
            r.prevHash = previous.hash;
            r.hash = r.computeHash();
            for (const QVariant &v : {QVariant(r.id), QVariant(r.at), QVariant(r.desk), QVariant(r.osUser), QVariant(r.appUser),
                                      QVariant(r.operation), QVariant(r.touched), QVariant(r.changes), QVariant(r.prevHash),
                                      QVariant(r.hash)})
                insert.addBindValue(v);
            db.Exec(insert, "AppendChangeLogRows");
            previous = std::move(r);
        }
        dat.NoteChangeLogTip({previous.id, previous.hash,
                              db.Scalar(QStringLiteral("SELECT ROWHASH FROM TB_CHANGELOG WHERE ID=0")).toString()});
    }
    tx.commit();
}

std::vector<ChangeLogRow> ReadChangeLog(TDataUtil &db, const ChangeLogFilter &filter)
{
    QString sql = QStringLiteral("SELECT %1 FROM TB_CHANGELOG WHERE 1=1").arg(kColumns);
    QVariantList binds;
    if (filter.from.isValid()) {
        sql += QStringLiteral(" AND LOGTIME>=?");
        binds << QDateTime(filter.from, QTime(0, 0));
    }
    if (filter.to.isValid()) {
        sql += QStringLiteral(" AND LOGTIME<?");
        binds << QDateTime(filter.to.addDays(1), QTime(0, 0));
    }
    if (filter.entryId > 0) {
        sql += QStringLiteral(" AND (' ' || TOUCHED || ' ') LIKE ?");
        binds << QStringLiteral("% B%1 %").arg(filter.entryId);
    }
    sql += QStringLiteral(" ORDER BY ID");
    std::vector<ChangeLogRow> rows;
    QSqlQuery q = db.OpenQuery(sql, binds);
    while (q.next())
        rows.push_back(rowAt(q));
    return rows;
}

namespace {

// The file keeping a year's tip: named by a hash of where the year is (the server's
// address and the path it knows the year by, or the year file's full path).
QString tipFile(TDataUtil &db, QString *where)
{
    const QString host = db.Database().hostName();
    *where = host.isEmpty() ? db.DatabasePath() : host + QLatin1Char(':') + db.DatabasePath();
    const QByteArray name = QCryptographicHash::hash(where->toUtf8(), QCryptographicHash::Sha1).toHex();
    return UserDataFolder() + QStringLiteral("/changelog/") + QString::fromLatin1(name);
}

}  // namespace

void RememberChangeLogTip(TDataUtil &db, const ChangeLogTip &tip)
{
    if (!tip.valid() || db.DatabasePath().isEmpty())
        return;
    QString where;
    const QString file = tipFile(db, &where);
    if (!QDir().mkpath(QFileInfo(file).path()))
        return;
    // not synced to disk: a tip lost with the machine's power is one row behind, never ahead
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QStringLiteral("%1\n%2\n%3\n%4\n").arg(where).arg(tip.id).arg(tip.hash, tip.first).toUtf8());
}

ChangeLogTip RememberedChangeLogTip(TDataUtil &db)
{
    ChangeLogTip tip;
    if (db.DatabasePath().isEmpty())
        return tip;
    QString where;
    QFile f(tipFile(db, &where));
    if (!f.open(QIODevice::ReadOnly))
        return tip;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    bool ok = false;
    const qint64 id = lines.value(1).toLongLong(&ok);
    // a file cut short, or another year's whose name met this one's, says nothing
    if (lines.size() < 4 || lines[0] != where || !ok || id < 0 || lines[2].size() != 64 || lines[3].size() != 64)
        return tip;
    tip.id = id;
    tip.hash = lines[2];
    tip.first = lines[3];
    return tip;
}

QStringList CheckChangeLog(TDataUtil &db)
{
    QStringList faults;
    if (!db.TableExists(QStringLiteral("TB_CHANGELOG")))
        return faults;
    QString previous;
    QString chainStart;   // the hash of row 0
    bool first = true;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_CHANGELOG ORDER BY ID").arg(kColumns));
    while (q.next()) {
        const ChangeLogRow r = rowAt(q);
        if (r.id == 0)
            chainStart = r.hash;
        if (r.hash != r.computeHash())
            faults << QStringLiteral("บันทึกการเปลี่ยนแปลงลำดับที่ %1 ถูกแก้ไขหรือเพิ่มจากภายนอกโปรแกรม (ค่าตรวจสอบไม่ตรงกับข้อมูล)")
                          .arg(r.id);
        else if (first ? !r.prevHash.isEmpty() : r.prevHash != previous)
            faults << QStringLiteral("บันทึกการเปลี่ยนแปลงก่อนลำดับที่ %1 ถูกลบหรือเพิ่มจากภายนอกโปรแกรม (ไม่ต่อเนื่องกับบันทึกก่อนหน้า)")
                          .arg(r.id);
        previous = r.hash;
        first = false;
    }
    q.finish();
    // the last row this desk committed to this chain: still there, and still the same
    if (const ChangeLogTip tip = RememberedChangeLogTip(db); tip.valid() && tip.first == chainStart) {
        QSqlQuery t = db.OpenQuery(QStringLiteral("SELECT ROWHASH FROM TB_CHANGELOG WHERE ID=?"), {tip.id});
        const bool there = t.next();
        if (!there || t.value(0).toString() != tip.hash)
            faults << QStringLiteral("บันทึกการเปลี่ยนแปลงลำดับที่ %1 ที่เครื่องนี้บันทึกไว้%2: บันทึกท้ายถูกลบจากภายนอกโปรแกรม "
                                     "หรือข้อมูลปีนี้ถูกนำกลับมาจากสำเนาที่เก่ากว่านอกโปรแกรม")
                          .arg(tip.id)
                          .arg(there ? QStringLiteral("ไม่ตรงกับที่บันทึกไว้") : QStringLiteral("หายไป"));
    } else if (first && RememberedChangeLogTip(db).valid() && db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_BUDGET"))) {
        // no row at all, in a year with entries where this desk has written rows
        faults << QStringLiteral("บันทึกการเปลี่ยนแปลงทั้งหมดที่เครื่องนี้บันทึกไว้หายไป: ถูกลบจากภายนอกโปรแกรม "
                                 "หรือข้อมูลปีนี้ถูกนำกลับมาจากสำเนาที่เก่ากว่านอกโปรแกรม");
    }
    return faults;
}

// ---- rows of an operation -------------------------------------------------

ChangeLogRows::ChangeLogRows(TDataUtil &db, QChar tag, const QString &table, const QStringList &columns)
    : m_db(db), m_tag(tag)
{
    m_select = QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(columns.join(QStringLiteral(", ")), table);
    m_selectMany = QStringLiteral("SELECT ID, %1 FROM %2 WHERE ID IN (%3)").arg(columns.join(QStringLiteral(", ")), table);
    for (const QString &c : columns)
        m_columns << c.section(QStringLiteral(" AS "), -1);
}

bool ChangeLogRows::read(int id, Values &values)
{
    QSqlQuery q = m_db.OpenQuery(m_select, {id});
    values.clear();
    if (!q.next())
        return false;
    valuesAt(q, 0, values);
    return true;
}

void ChangeLogRows::valuesAt(const QSqlQuery &q, int first, Values &values) const
{
    values.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        const QVariant v = q.value(first + i);
        QString text;
        if (v.isNull())
            text = QString();
        else if (v.typeId() == QMetaType::Double)
            text = AmountFromDb(v).toSqlText();
        else
            text = v.toString().trimmed();
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        values.push_back(text);
    }
}

void ChangeLogRows::before(int id)
{
    if (id <= 0 || m_before.count(id) || !kept())
        return;
    m_order.push_back(id);
    Values values;
    const bool exists = read(id, values);
    m_before.emplace(id, std::make_pair(exists, std::move(values)));
}

void ChangeLogRows::inserted(int id)
{
    if (id <= 0 || m_before.count(id) || !kept())
        return;
    m_order.push_back(id);
    m_before.emplace(id, std::make_pair(false, Values()));
}

void ChangeLogRows::describe(QStringList &touched, QStringList &lines)
{
    // the rows as the operation leaves them, read a few hundred at a time
    std::map<int, Values> left;
    constexpr size_t kPerQuery = 500;
    for (size_t from = 0; from < m_order.size(); from += kPerQuery) {
        QVariantList ids;
        QStringList marks;
        for (size_t i = from; i < std::min(m_order.size(), from + kPerQuery); ++i) {
            ids << m_order[i];
            marks << QStringLiteral("?");
        }
        QSqlQuery q = m_db.OpenQuery(m_selectMany.arg(marks.join(QStringLiteral(", "))), ids);
        while (q.next())
            valuesAt(q, 1, left[q.value(0).toInt()]);
    }
    const Values none;
    for (int id : m_order) {
        const auto &[existed, was] = m_before.at(id);
        const auto found = left.find(id);
        const bool exists = found != left.end();
        const Values &now = exists ? found->second : none;
        if (!existed && !exists)
            continue;
        QStringList columnLines;
        for (int i = 0; i < m_columns.size(); ++i) {
            const QString before = existed ? was[size_t(i)] : QString();
            const QString after = exists ? now[size_t(i)] : QString();
            // a row added or removed shows the columns it holds
            const QString held = existed ? before : after;
            if (before == after || (existed != exists && (held.isEmpty() || held == QLatin1String("0"))))
                continue;
            columnLines << QStringLiteral("  %1: %2 → %3").arg(m_columns[i], before, after);
        }
        if (existed && exists && columnLines.isEmpty())
            continue;
        const QString name = m_tag + QString::number(id);
        touched << name;
        lines << name + QLatin1Char(' ')
                     + (!existed ? QStringLiteral("เพิ่ม") : !exists ? QStringLiteral("ลบ") : QStringLiteral("แก้ไข"));
        lines += columnLines;
    }
}

void ChangeLogRows::clear()
{
    m_order.clear();
    m_before.clear();
}
