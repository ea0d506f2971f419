/*
 * Turns what an operation changed into the text of a change-log row and hands it to
 * AppendChangeLog. SettingLogRows and YearTotals both compare two moments: before() or a first
 * Read() must run ahead of the write, describe() or a second Read() after it. AppendRowsLog
 * gathers the row sets and skips the row when they report nothing, while AppendRestoreLog writes
 * its row without that test.
 */
#include "operationlog.h"

#include <QDir>
#include <QFileInfo>

#include "datautil.h"
#include "datfrm.h"

#include <QSqlQuery>

bool AppendRowsLog(TDatFrm &dat, const QString &operation, std::initializer_list<ChangeLogRows *> sets)
{
    QStringList touched, lines;
    for (ChangeLogRows *rows : sets)
        rows->describe(touched, lines);
    // The tags alone decide: lines that a set gave without a tag are dropped too.
    if (touched.isEmpty())
        return false;
    AppendChangeLog(dat, operation, touched.join(QLatin1Char(' ')), lines.join(QLatin1Char('\n')));
    return true;
}

// Leaves *id and *value as they were when no row matches. The value is trimmed, so a change of
// outer spaces alone does not count in describe().
bool SettingLogRows::read(const QString &sector, const QString &item, int *id, QString *value)
{
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, VALS FROM TB_CONFIG WHERE SECTOR=? AND ITEMS=?"), {sector, item});
    if (!q.next())
        return false;
    *id = q.value(0).toInt();
    *value = q.value(1).toString().trimmed();
    return true;
}

void SettingLogRows::before(const QString &sector, const QString &item)
{
    // The first note wins: a setting written twice, 1 to 2 to 3, is logged once as 1 → 3.
    for (const Noted &n : m_noted)
        if (n.sector == sector && n.item == item)
            return;
    Noted n{sector, item};
    int id = 0;
    n.existed = read(sector, item, &id, &n.value);
    m_noted.push_back(n);
}

void SettingLogRows::describe(QStringList &touched, QStringList &lines, const QStringList &hideValues)
{
    for (const Noted &n : m_noted) {
        int id = 0;
        QString now;
        const bool exists = read(n.sector, n.item, &id, &now);
        // No line for a setting that has no row now, kept its value, or was added with an empty
        // value.
        if (!exists || (n.existed && now == n.value) || (!n.existed && now.isEmpty()))
            continue;
        const QString name = QStringLiteral("C%1").arg(id);
        touched << name;
        lines << name + QLatin1Char(' ') + (n.existed ? QStringLiteral("แก้ไข") : QStringLiteral("เพิ่ม"));
        if (!hideValues.contains(n.item))
            lines << LogFigure(n.item, n.value, now);
    }
    // The notes are spent, so a second describe() adds nothing and the object can serve again.
    m_noted.clear();
}

QString LogFigure(const QString &label, const QString &before, const QString &after)
{
    // One arg() call fills all three places in a single pass, so a value containing "%2" stays as
    // it is.
    return QStringLiteral("  %1: %2 → %3").arg(label, before, after);
}

QString LogFigure(const QString &label, Amount before, Amount after)
{
    return LogFigure(label, before.toSqlText(), after.toSqlText());
}

YearTotals YearTotals::Read(TDataUtil &db)
{
    YearTotals t;
    // SUM over an empty table is NULL; COALESCE makes it 0.
    QSqlQuery q = db.OpenQuery(
        QStringLiteral("SELECT COALESCE(SUM(CASH), 0), COALESCE(SUM(BANK), 0), COALESCE(SUM(GOVEN), 0) FROM TB_REGIS1"));
    if (q.next()) {
        t.cash = AmountFromDb(q.value(0));
        t.bank = AmountFromDb(q.value(1));
        t.goven = AmountFromDb(q.value(2));
    }
    t.accounts = AmountFromDb(db.Scalar(QStringLiteral("SELECT COALESCE(SUM(BALANCE), 0) FROM TB_BANK")));
    return t;
}

QStringList YearTotals::Lines(const YearTotals &before, const YearTotals &after)
{
    return {LogFigure(QStringLiteral("เงินสดของกิจกรรมรวม"), before.cash, after.cash),
            LogFigure(QStringLiteral("เงินฝากธนาคารของกิจกรรมรวม"), before.bank, after.bank),
            LogFigure(QStringLiteral("เงินต้นสังกัดของกิจกรรมรวม"), before.goven, after.goven),
            LogFigure(QStringLiteral("ยอดคงเหลือบัญชีธนาคารรวม"), before.accounts, after.accounts)};
}

QString RestoreLogName()
{
    return QStringLiteral("นำข้อมูลสำรองกลับ");
}

void AppendRestoreLog(TDatFrm &dat, const QString &source, const QString &replacedCopy)
{
    TDataUtil &db = dat.Util();
    QStringList lines{QStringLiteral("แฟ้มสำรอง: %1").arg(QDir::toNativeSeparators(QFileInfo(source).absoluteFilePath()))};
    if (!replacedCopy.isEmpty())
        lines << QStringLiteral("ข้อมูลเดิมเก็บไว้ที่: %1").arg(QDir::toNativeSeparators(replacedCopy));
    // Counts the database as it stands, so the restored rows must already be in place.
    lines << QStringLiteral("ข้อมูลที่นำกลับมีรายการ %1 รายการ").arg(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET")).toInt());
    AppendChangeLog(dat, RestoreLogName(), QString(), lines.join(QLatin1Char('\n')));
}
