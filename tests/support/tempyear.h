#pragma once
// A fiscal year in a temporary data folder, opened through the real opening sequence
// against the embedded engine. The installed program folder provides the template and
// the schema script.

#include "datfrm.h"
#include "posting.h"

#include <QTemporaryDir>
#include <memory>
#include <ostream>

// Readable test failures for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class TempYear {
public:
    explicit TempYear(int year = 2568, bool open = true);
    ~TempYear();

    QString dir() const { return m_dir.path() + QLatin1Char('/'); }
    TDatFrm &dat() { return *m_dat; }
    TDataUtil &db() { return m_dat->Util(); }
    int year() const { return m_year; }
    // Closes and reopens the same year through the opening sequence.
    void reopen();
    void open();
    // A fresh data module on the same folder (as a restarted program would have).
    void restart();

    static QString programDir() { return QStringLiteral(QUILLO_PROGRAM_DIR); }

private:
    QTemporaryDir m_dir;
    int m_year;
    std::unique_ptr<TDatFrm> m_dat;
};

// Convenience for tests: the integer / amount / text in the first column of a query.
qint64 ScalarInt(TDataUtil &db, const QString &sql, const QVariantList &binds = {});
Amount ScalarAmount(TDataUtil &db, const QString &sql, const QVariantList &binds = {});
QString ScalarText(TDataUtil &db, const QString &sql, const QVariantList &binds = {});

// A ledger row for tests; unset amounts are 0.
struct TestEntry {
    int r1 = 1;
    int r2 = 0;
    int flags = 1;
    QString date = QStringLiteral("25671001");
    QString billNo = QStringLiteral("T");
    Amount receive, debt, match, r4;
    int mcode = 0;
    int reserv1 = 0, reserv2 = 0, reserv3 = 0;
    int flagx = 0;
    Amount cash, bank, goven;   // stored balances (opening entries)
};
int InsertEntry(TDataUtil &db, const TestEntry &e);
// A bank movement; returns its ID.
int InsertMovement(TDataUtil &db, int bkid, const QString &date, Amount receive, Amount pay, int reserv, Amount balance = Amount());
int InsertBank(TDataUtil &db, const QString &bacc, Amount balance = Amount());
inline Amount Baht(double b) { return Amount::fromUnits(qRound64(b * 10000)); }
