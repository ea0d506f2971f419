#pragma once
// The change log's row of an operation that writes something other than ledger rows and
// bank movements through LedgerWrite: master lists, settings of the year, the year's
// maintenance. Each is written in the operation's own transaction.

#include "amount.h"
#include "changelog.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <map>
#include <vector>

class TDatFrm;
class TDataUtil;

// Describes the rows of every set and appends the operation's row when any of them
// changed (none when nothing did). Returns whether a row was appended.
bool AppendRowsLog(TDatFrm &dat, const QString &operation, std::initializer_list<ChangeLogRows *> sets);

// Settings of the year (TB_CONFIG rows, tag C) an operation writes: each noted before it
// is written, described afterwards as "C12 แก้ไข" and "  TaxRate: 1 → 3".
class SettingLogRows {
public:
    explicit SettingLogRows(TDataUtil &db) : m_db(db) {}
    void before(const QString &sector, const QString &item);
    // hideValues: the settings whose values stay out of the log (a password): only that
    // they changed shows.
    void describe(QStringList &touched, QStringList &lines, const QStringList &hideValues = {});

private:
    struct Noted {
        QString sector, item;
        bool existed = false;
        QString value;
    };
    bool read(const QString &sector, const QString &item, int *id, QString *value);

    TDataUtil &m_db;
    std::vector<Noted> m_noted;
};

// A figure of the log as "  <label>: <before> → <after>" (amounts as the rows show them).
QString LogFigure(const QString &label, Amount before, Amount after);
QString LogFigure(const QString &label, const QString &before, const QString &after);

// The totals of the year an operation on all of it moves: the three funds of the main
// activities and the balances of the bank accounts.
struct YearTotals {
    Amount cash, bank, goven, accounts;
    static YearTotals Read(TDataUtil &db);
    // one figure line per total, before → after
    static QStringList Lines(const YearTotals &before, const YearTotals &after);
};

// The restore's row: the backup file the year came from, where the year it replaced was
// kept and how many entries came back; appended in the caller's transaction, chained onto
// the rows the backup brought.
QString RestoreLogName();
void AppendRestoreLog(TDatFrm &dat, const QString &source, const QString &replacedCopy);
