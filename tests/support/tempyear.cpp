/*
 * Gives a test its own fiscal year in a temporary folder, with helpers to read single values and
 * add rows. The constructor creates the data module and, by default, opens the year. reopen()
 * keeps that module, while restart() replaces it and leaves the opening to a later open() call.
 */
#include "tempyear.h"

#include <gtest/gtest.h>

TempYear::TempYear(int year, bool openNow) : m_year(year)
{
    // gtest's fatal ASSERT macros cannot be used in a constructor, so a bad folder is reported and
    // construction goes on.
    EXPECT_TRUE(m_dir.isValid());
    m_dat = std::make_unique<TDatFrm>(m_dir.path(), programDir());
    if (openNow)
        open();
}

TempYear::~TempYear()
{
    // The data module goes first, while the folder with its files still exists.
    m_dat.reset();
}

void TempYear::open()
{
    m_dat->OpenYear(m_year);
}

void TempYear::reopen()
{
    m_dat->Util().Disconnect();
    m_dat->OpenYear(m_year);
}

void TempYear::restart()
{
    // Without this the new module would be built while the old one still existed on the same
    // folder.
    m_dat.reset();
    m_dat = std::make_unique<TDatFrm>(m_dir.path(), programDir());
}

qint64 ScalarInt(TDataUtil &db, const QString &sql, const QVariantList &binds)
{
    return db.Scalar(sql, binds).toLongLong();
}

Amount ScalarAmount(TDataUtil &db, const QString &sql, const QVariantList &binds)
{
    return AmountFromDb(db.Scalar(sql, binds));
}

QString ScalarText(TDataUtil &db, const QString &sql, const QVariantList &binds)
{
    return db.Scalar(sql, binds).toString();
}

int InsertEntry(TDataUtil &db, const TestEntry &e)
{
    // Amounts go in as SQL text through %1 to %7; the ten other values are bound, and their order
    // must follow the question marks. e.r4 fills RESERV4.
    db.QueryExecSQL(QStringLiteral(
                        "INSERT INTO TB_BUDGET (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, DEBT, MCODE, MATCH, CASH, BANK, GOVEN, "
                        "RESERV1, RESERV2, RESERV3, RESERV4, MATNAME, TID, FLAGX, FLAGS) VALUES (?, ?, ?, ?, 'x', %1, %2, ?, %3, %4, %5, %6, "
                        "?, ?, ?, %7, ' ', 0, ?, ?)")
                        .arg(e.receive.toSqlText(), e.debt.toSqlText(), e.match.toSqlText(), e.cash.toSqlText(), e.bank.toSqlText(),
                             e.goven.toSqlText(), e.r4.toSqlText()),
                    {e.r1, e.r2, e.billNo, e.date, e.mcode, e.reserv1, e.reserv2, e.reserv3, e.flagx, e.flags});
    return int(db.LastID(QStringLiteral("TB_BUDGET")));
}

int InsertMovement(TDataUtil &db, int bkid, const QString &date, Amount receive, Amount pay, int reserv, Amount balance)
{
    // The balance is stored as given, not worked out from receive and pay.
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_DEPOSIT (BKID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE, RESERV, "
                                   "CHECKNO, USECHECK, PAYCHECK) VALUES (?, 1, 0, 'M', ?, 'x', %1, %2, %3, ?, ' ', 0, 0)")
                        .arg(receive.toSqlText(), pay.toSqlText(), balance.toSqlText()),
                    {bkid, date, reserv});
    return int(db.LastID(QStringLiteral("TB_DEPOSIT")));
}

int InsertBank(TDataUtil &db, const QString &bacc, Amount balance)
{
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_BANK (BACC, BNAME, BALANCE, FLAGS) VALUES (?, 'ธนาคาร', %1, 0)").arg(balance.toSqlText()),
                    {bacc});
    return int(db.LastID(QStringLiteral("TB_BANK")));
}
