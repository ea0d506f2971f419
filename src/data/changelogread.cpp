#include "changelogread.h"

#include "datautil.h"
#include "format.h"

#include <QSqlQuery>
#include <map>

namespace {

const QString kArrow = QStringLiteral(" → ");

struct Activity {
    int r1 = 0, r2 = 0;
};

bool inActivity(const Activity &a, const ChangeLogActivity &wanted)
{
    return a.r1 == wanted.r1 && (wanted.anySub || a.r2 == wanted.r2);
}

}  // namespace

bool ChangeLogRowChange::added() const
{
    return action == QStringLiteral("เพิ่ม");
}

bool ChangeLogRowChange::removed() const
{
    return action == QStringLiteral("ลบ");
}

const ChangeLogColumn *ChangeLogRowChange::column(const QString &name) const
{
    for (const ChangeLogColumn &c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

std::vector<ChangeLogRowChange> ParseChangeLines(const QString &changes)
{
    std::vector<ChangeLogRowChange> rows;
    for (const QString &line : changes.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char(' '))) {
            // "  COLUMN: before → after" under its row's line
            const int colon = line.indexOf(QStringLiteral(": "));
            const int arrow = line.indexOf(kArrow, colon + 1);
            if (rows.empty() || colon < 0 || arrow < 0)
                continue;
            rows.back().columns.push_back({line.left(colon).trimmed(), line.mid(colon + 2, arrow - colon - 2),
                                           line.mid(arrow + kArrow.size())});
            continue;
        }
        // "B12 แก้ไข"
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        bool ok = false;
        const int id = name.mid(1).toInt(&ok);
        if (name.size() < 2 || !name[0].isLetter() || !ok)
            continue;
        ChangeLogRowChange r;
        r.tag = name[0];
        r.id = id;
        r.action = line.section(QLatin1Char(' '), 1).trimmed();
        rows.push_back(r);
    }
    return rows;
}

std::vector<int> TouchedIds(const QString &touched, QChar tag)
{
    std::vector<int> ids;
    for (const QString &name : touched.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = name.mid(1).toInt(&ok);
        if (name[0] == tag && ok)
            ids.push_back(id);
    }
    return ids;
}

std::vector<ChangeLogRow> ReadChangeLogOfActivity(TDataUtil &db, const ChangeLogFilter &filter,
                                                  const ChangeLogActivity &activity)
{
    // The whole log (of the entry, when one is asked for): a row's activity at a log row
    // is traced back from where the row stands now, through every later log row.
    ChangeLogFilter all;
    all.entryId = filter.entryId;
    std::vector<ChangeLogRow> rows = ReadChangeLog(db, all);

    std::map<int, Activity> known;   // ledger row -> its activity after the log row at hand
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, R1ID, R2ID FROM TB_BUDGET"));
        while (q.next())
            known[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toInt()};
    }
    std::vector<bool> wanted(rows.size(), false);
    for (size_t i = rows.size(); i-- > 0;) {
        const std::vector<ChangeLogRowChange> changes = ParseChangeLines(rows[i].changes);
        for (int id : TouchedIds(rows[i].touched, QLatin1Char('B'))) {
            const ChangeLogRowChange *change = nullptr;
            for (const ChangeLogRowChange &c : changes)
                if (c.tag == QLatin1Char('B') && c.id == id)
                    change = &c;
            // the row's activity after this log row and before it, where known
            Activity after, before;
            bool hasAfter = false, hasBefore = false;
            if (const auto it = known.find(id); it != known.end()) {
                after = it->second;
                hasAfter = true;
            }
            if (!change) {
                wanted[i] = wanted[i] || (hasAfter && inActivity(after, activity));
                continue;
            }
            // A column left out of an added or removed row held nothing (or zero); left out
            // of an edit, it did not change.
            const ChangeLogColumn *r1 = change->column(QStringLiteral("R1ID"));
            const ChangeLogColumn *r2 = change->column(QStringLiteral("R2ID"));
            if (change->removed()) {
                hasAfter = false;
            } else if (hasAfter || change->added()) {
                if (change->added())
                    after = Activity();
                if (r1)
                    after.r1 = r1->after.toInt();
                if (r2)
                    after.r2 = r2->after.toInt();
                hasAfter = true;
            }
            if (!change->added() && (hasAfter || change->removed())) {
                before = change->removed() ? Activity() : after;
                if (r1)
                    before.r1 = r1->before.toInt();
                if (r2)
                    before.r2 = r2->before.toInt();
                hasBefore = true;
            }
            wanted[i] = wanted[i] || (hasAfter && inActivity(after, activity)) || (hasBefore && inActivity(before, activity));
            if (hasBefore)
                known[id] = before;
            else
                known.erase(id);
        }
    }
    std::vector<ChangeLogRow> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QDate day = rows[i].at.date();
        if (wanted[i] && (!filter.from.isValid() || day >= filter.from) && (!filter.to.isValid() || day <= filter.to))
            out.push_back(std::move(rows[i]));
    }
    return out;
}

// ---- texts of a row --------------------------------------------------------------------

QString ChangeLogDateText(const QDateTime &at)
{
    return ThaiDateText(true, at.date());
}

QString ChangeLogTimeText(const QDateTime &at)
{
    return at.time().toString(QStringLiteral("HH:mm:ss"));
}

QStringList ChangeLogWhoLines(const ChangeLogRow &row)
{
    QStringList lines{row.desk};
    lines << (row.appUser.isEmpty() ? row.osUser : QStringLiteral("%1 (%2)").arg(row.osUser, row.appUser));
    return lines;
}

QStringList ChangeLogDetailLines(const ChangeLogRow &row)
{
    return row.changes.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// ---- the history of one entry --------------------------------------------------------------

EntryHistory::EntryHistory(TDataUtil &db, int entryId) : m_db(db), m_entryId(entryId)
{
}

void EntryHistory::Load()
{
    m_lines.clear();
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT BILLNO, SCRIPT FROM TB_BUDGET WHERE ID=?"), {m_entryId});
    if (q.next())
        m_caption = QStringLiteral("รายการเลขที่ %1 : %2").arg(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    else
        m_caption = QStringLiteral("รายการรหัส %1 (ลบแล้ว)").arg(m_entryId);
    ChangeLogFilter filter;
    filter.entryId = m_entryId;
    for (const ChangeLogRow &r : ReadChangeLog(m_db, filter)) {
        Line l;
        l.id = r.id;
        l.when = ChangeLogDateText(r.at) + QLatin1Char(' ') + ChangeLogTimeText(r.at);
        l.who = ChangeLogWhoLines(r).join(QLatin1Char('\n'));
        l.operation = r.operation;
        l.details = ChangeLogDetailLines(r).join(QLatin1Char('\n'));
        m_lines.push_back(l);
    }
}
