#pragma once
// The data module: owns the database object, the settings object and the open fiscal
// year for the life of the program. The main window hooks itself in through the
// callbacks; nothing here knows a window.

#include "amount.h"
#include "changelog.h"
#include "config.h"
#include "datautil.h"
#include "schema.h"

#include <QDate>
#include <QObject>
#include <functional>
#include <memory>

// The settings every part of the program reads, loaded each time a year is opened.
struct YearSettings {
    QString Company;
    QString Owner;
    QString Address;
    int Insure = 8;
    int Reward = 7;
    int TaxID = 10;
    QString BossName;
    QString Position;
    QString Number;
    QString Font;
    QString Password;
    qint64 BudNo = 0;
    Amount TaxRate = Amount::fromBaht(1);
    QString People[3];
};

// What the window hears after a committed change.
struct ChangeNotice {
    int selectId = -1;   // the entry to select, -1: keep the current one
};

// What the last opening of a year did.
struct OpenReport {
    bool created = false;
    int upgradeChanges = 0;
    SeedResult seed;
    // ID generators found behind their tables' rows and moved past them.
    std::vector<TDataUtil::GeneratorLag> repairedGenerators;
};

class TDatFrm : public QObject {
    Q_OBJECT
public:
    explicit TDatFrm(const QString &appDir, const QString &resourceDir = QString(), QObject *parent = nullptr);
    ~TDatFrm() override;

    TDataUtil &Util() { return *m_util; }
    TConfig &Config() { return *m_config; }
    const QString &AppDir() const { return m_util->AppDir(); }

    int FiscalYear = 0;
    YearSettings Settings;
    OpenReport LastOpen;
    // Whether Settings hold the open year's values: false while a year is being opened
    // and after a failed read, when nobody may sign in on defaults.
    bool SettingsRead = false;

    // Run after every opening of a year (the main window's refresh).
    std::function<void()> AfterOpen;
    // Told once after an operation that changed stored balances has committed (the main
    // window's balance refresh); never after a rollback.
    std::function<void(const ChangeNotice &)> Changed;
    // Records that the running operation changed stored balances. Inside a transaction
    // the notice waits for the outermost scope: delivered once on its commit, dropped on
    // its rollback; outside one it is delivered at once. selectId: the entry the window
    // should select (-1: keep its place); a later specific ID wins over an earlier one.
    void NoteChange(int selectId = -1);
    // The last change-log row the running operation appended: remembered outside the year
    // once the operation commits (see ChangeLogTip), forgotten if it rolls back.
    void NoteChangeLogTip(const ChangeLogTip &tip);
    // On a server: run when another desk has committed a change to the open year (the
    // main window's refresh); never for this program's own changes.
    std::function<void()> OtherDeskChanged;
    // The name of the database event posted with every committed change on a server.
    static const char *ChangeEvent() { return "QUILLO_CHANGED"; }
    // The generator every committed change on a server counts up, after its commit.
    static const char *ChangeCounter() { return "G_CHANGE"; }

    // Run after the seeding moved withholding-tax entries to a sub-activity (the opening
    // has already re-totalled that activity).
    std::function<void(const SeedResult &)> AfterSeed;

    // Re-totals one activity inside the opening, once the seed has moved entries onto it.
    // Balances are the ledger's knowledge, so the ledger installs this for every data
    // module of the program; without it, the moved entries wait for a recalculation.
    using ActivityRetotal = void (*)(TDatFrm &dat, int r1id, int r2id);
    static void SetActivityRetotal(ActivityRetotal retotal);

    // Opens the year's database and runs the opening sequence: settings, schema upgrade,
    // seed and repairs, "checked.dxt", AfterOpen. Year 0 opens nothing; a year outside
    // 1..9999 is refused. Made: a missing year is created and the default lists seeded, as
    // the program and `open` open a year. Existing: a year that is not there, or not made
    // (no tables), is refused, and nothing is seeded.
    enum class OpenMode { Made, Existing };
    void OpenYear(int year, OpenMode mode = OpenMode::Made);
    void ReadSettings();

    // The year to open at start: the one in "checked.dxt", else the current fiscal year.
    int StartYear(const QDate &today = QDate::currentDate()) const;
    int ReadCheckedYear() const;      // 0 when the file is missing or short
    void WriteCheckedYear(int year) const;

private:
    void onConnected();
    void repairNulls();
    void transactionEnded(bool committed);
    // The server's event: a change of someone's, ours or another desk's.
    void changeEvent(const QString &name);
    // Tells OtherDeskChanged when the change counter shows a count this program did not
    // make or see.
    void checkOtherDesks();
    // Counts our committed change and tells the other desks of it.
    void announceChange();
    qint64 changeCount();
    bool onServer() const;

    std::unique_ptr<TDataUtil> m_util;
    std::unique_ptr<TConfig> m_config;
    bool m_creating = false;
    bool m_seed = true;   // whether this opening seeds the default lists
    bool m_changePending = false;
    ChangeLogTip m_logTip;
    ChangeNotice m_pending;
    qint64 m_knownCount = 0;     // the change counter as this program last knew it (server only)
    bool m_announcing = false;
    bool m_eventWaiting = false; // an event came during our own transaction
};
