#pragma once
// Reading the change log (TB_CHANGELOG) as auditors read it: the change lines of a row
// taken apart, the rows that touched the ledger rows of one activity, the texts a printed
// register and the history of an entry show for a row.

#include "changelog.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TDataUtil;

// One changed column of a row: "  COLUMN: before → after".
struct ChangeLogColumn {
    QString name, before, after;
};

// One row an operation touched, as its change lines tell it: "B12 แก้ไข" and its columns.
struct ChangeLogRowChange {
    QChar tag;             // 'B' ledger row, 'D' bank movement, ...
    int id = 0;
    QString action;        // "เพิ่ม", "แก้ไข" or "ลบ"
    std::vector<ChangeLogColumn> columns;

    bool added() const;
    bool removed() const;
    // The column's value before and after the operation; a column the lines leave out
    // was unchanged (for an edit) or empty or zero (for a row added or removed).
    const ChangeLogColumn *column(const QString &name) const;
};

// The change text of a log row taken apart; lines that fit no row are left out.
std::vector<ChangeLogRowChange> ParseChangeLines(const QString &changes);
// The IDs of the rows tagged `tag` in a log row's touched text ("B12 D7" -> B: {12}).
std::vector<int> TouchedIds(const QString &touched, QChar tag);

// An activity as the log is filtered by it: main activity (TB_REGIS1.ID) and sub-activity
// (TB_REGIS2.ID); anySub takes every sub-activity of the main one (and none).
struct ChangeLogActivity {
    int r1 = 0;
    int r2 = 0;
    bool anySub = true;
};

// The rows of the filter that touched a ledger row of the activity, in log order. A
// ledger row's activity is the one it has in TB_BUDGET, traced back through the log: an
// edit that moved it from one activity to another touched both, and a row since deleted
// takes the activity its deletion logged (the R1ID/R2ID lines).
std::vector<ChangeLogRow> ReadChangeLogOfActivity(TDataUtil &db, const ChangeLogFilter &filter,
                                                  const ChangeLogActivity &activity);

// ---- texts of a row ----------------------------------------------------------------

// "18 ธ.ค.69 09:12:53": the date as the reports write it, and the time.
QString ChangeLogDateText(const QDateTime &at);
QString ChangeLogTimeText(const QDateTime &at);
// The desk, the system user and how the officer signed in, one a line.
QStringList ChangeLogWhoLines(const ChangeLogRow &row);
// What the letter of a row's name stands for ("B": "รายการบัญชี"), and all of them in one
// line, for a register's note under its table.
QString ChangeLogTagName(QChar tag);
QString ChangeLogTagLegend();
// The name of an entry kind (TB_BUDGET.FLAGS) as the log's reader shows it.
using ChangeLogKindNames = std::function<QString(int kind)>;
// The change text as an auditor reads it: one line per row the operation touched, its name
// and what happened to it, then each changed column with a Thai label, dates as the
// reports write them and amounts in baht and satang ("B12 แก้ไข: รับ 500.00 → 750.00;
// วันที่ 1 ต.ค.67 → 2 ต.ค.67"); a column the reader has no label for keeps its name. Lines
// of the operation itself (the year's totals, a count) stand on their own, figures in baht.
QStringList ChangeLogDetailLines(const ChangeLogRow &row, const ChangeLogKindNames &kindName = {});

// ---- the history of one entry ----------------------------------------------------------

// The log rows that touched one ledger row, oldest first, with the texts the history
// window shows. Loads without a display.
class EntryHistory {
public:
    struct Line {
        qint64 id = 0;
        QString when;          // date and time
        QString who;           // desk / user lines
        QString operation;
        QString details;       // the before → after lines
    };

    EntryHistory(TDataUtil &db, int entryId, ChangeLogKindNames kindName = {});
    // Reads the log; throws DbError.
    void Load();
    int EntryId() const { return m_entryId; }
    // "รายการเลขที่ ... : description" of the entry, or the ID of one since deleted.
    QString Caption() const { return m_caption; }
    const std::vector<Line> &Lines() const { return m_lines; }

private:
    TDataUtil &m_db;
    int m_entryId;
    ChangeLogKindNames m_kindName;
    QString m_caption;
    std::vector<Line> m_lines;
};
