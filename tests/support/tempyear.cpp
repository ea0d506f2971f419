#include "tempyear.h"

#include <gtest/gtest.h>

TempYear::TempYear(int year, bool openNow) : m_year(year)
{
    EXPECT_TRUE(m_dir.isValid());
    m_dat = std::make_unique<TDatFrm>(m_dir.path(), programDir());
    if (openNow)
        open();
}

TempYear::~TempYear()
{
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
