// The command-line tool as a user runs it: a real process, its output and exit code.
#include "tempyear.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct CliRun {
    int code;
    QString out;
    QString err;
};

CliRun cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(QUILLO_CLI), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(Cli, OpenCreatesAndReportsTheYear)
{
    QTemporaryDir dir;
    CliRun r = cli({"--app-dir", dir.path(), "--year", "2569", "open"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(dir.path() + "/VARNOKE2569.FDB")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("กิจกรรมหลัก: 14")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("กิจกรรมย่อย: 16")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("หมวดรายจ่าย: 7")));
    // without --year: the year of checked.dxt
    r = cli({"--app-dir", dir.path(), "open"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("VARNOKE2569.FDB"));
}

TEST(Cli, BadInputIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    for (const QStringList &args : {QStringList{"--app-dir", dir.path(), "--year", "abc", "open"},
                                    QStringList{"--app-dir", dir.path(), "--year", "0", "open"},
                                    QStringList{"--app-dir", dir.path() + "/missing", "open"},
                                    QStringList{"--app-dir", dir.path(), "nonsense"},
                                    QStringList{}}) {
        const CliRun r = cli(args);
        EXPECT_NE(r.code, 0) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty()) << args.join(' ').toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(Cli, CheckListsBrokenLinksAsFaultsAndBankFundsAsAWarning)
{
    QTemporaryDir dir;
    const QStringList year{"--app-dir", dir.path(), "--year", "2568"};
    ASSERT_EQ(cli(year + QStringList{"generate", "--entries", "200"}).code, 0);
    CliRun r = cli(year + QStringList{"check"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("คำเตือน"))) << r.out.toStdString();
    {
        // a movement's amount changed behind the program's back
        TDatFrm dat(dir.path(), TempYear::programDir());
        dat.OpenYear(2568);
        dat.Util().QueryExecSQL("UPDATE TB_DEPOSIT SET PAY=PAY+1 WHERE ID=(SELECT MIN(ID) FROM TB_DEPOSIT WHERE PAY>0)");
    }
    ASSERT_EQ(cli(year + QStringList{"recalc"}).code, 0);
    r = cli(year + QStringList{"check"});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("แต่รายการเงินฝากธนาคารของรายการนี้รวม"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("คำเตือน: เงินฝากธนาคารของกิจกรรมรวม"))) << r.out.toStdString();
}
