#pragma once
// A fiscal year in a temporary data folder, opened through the real opening sequence
// against the embedded engine. The installed program folder provides the template and
// the schema script.

#include "datfrm.h"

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
