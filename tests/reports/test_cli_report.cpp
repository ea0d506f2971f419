// quillo-cli report as a user runs it: a real process, its exit code, the PDF it writes.
#include "pdftools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));   // the tool does without a display itself
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUILLO_CLI), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

class CliReport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        const CliRun r = cli({"--app-dir", dir->path(), "--year", "2568", "generate", "--entries", "300"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QStringList base() { return {"--app-dir", dir->path(), "--year", "2568", "report"}; }
    static QString file(const QString &name) { return dir->filePath(name); }

    static QTemporaryDir *dir;
};
QTemporaryDir *CliReport::dir = nullptr;

TEST_F(CliReport, WritesEachBuiltKindAsPdf)
{
    const struct {
        const char *kind;
        const char *paper;
        const char *title;
        double width, height;   // points
    } cases[] = {
        {"0", "A4", "ยอดคงเหลือบัญชีเงินฝากธนาคาร", 595, 842},
        {"4", "Letter", "บัญชีสรุปรายจ่ายตามหมวดรายจ่าย", 612, 792},
        {"8", "A4", "บัญชีสรุปยอดเงินคงเหลือ", 595, 842},
        {"10", "Letter", "รายการเปิดบัญชี", 792, 612},
        {"12", "A4", "บันทึกการรับเงินเพื่อเก็บรักษา", 595, 842},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString pdf = file(QStringLiteral("kind%1.pdf").arg(QLatin1String(c.kind)));
        const CliRun r = cli(base() << c.kind << "--paper" << c.paper << "--pdf" << pdf);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.title)));
        ASSERT_GE(PdfPageCount(pdf), 1);
        const QSizeF size = PdfPageSize(pdf);
        EXPECT_NEAR(size.width(), c.width, 1);
        EXPECT_NEAR(size.height(), c.height, 1);
        EXPECT_TRUE(ThaiConsonants(PdfText(pdf)).contains(ThaiConsonants(QString::fromUtf8(c.title))));
    }
}

TEST_F(CliReport, SafekeepingTakesItsDateAndTheOfficer)
{
    const QString pdf = file(QStringLiteral("safekeeping.pdf"));
    const CliRun r = cli(base() << "12" << "--from" << "2024-10-20" << "--officer" << "นางสาวมาลี รักเรียน" << "--pdf" << pdf);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString text = ThaiConsonants(PdfText(pdf));
    EXPECT_TRUE(text.contains(ThaiConsonants(QStringLiteral("20 ตุลาคม 2567")) + ThaiConsonants(QStringLiteral("ข้าพเจ้า"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(ThaiConsonants(QStringLiteral("นางสาวมาลี รักเรียน"))));
}

TEST_F(CliReport, RefusesWhatItCannotPrint)
{
    const QString pdf = file(QStringLiteral("refused.pdf"));
    const struct {
        QStringList args;
        const char *message;   // a piece of the message on standard error
    } cases[] = {
        {{"5", "--pdf", pdf}, "ยังไม่พร้อมใช้งาน"},
        {{"abc", "--pdf", pdf}, "ไม่มีรายงานประเภท"},
        {{"-3", "--pdf", pdf}, "ไม่มีรายงานประเภท"},
        {{"8", "--from", "2024-13-01", "--pdf", pdf}, "--from"},
        {{"8", "--to", "20241001", "--pdf", pdf}, "--to"},
        {{"8", "--from", "2024-12-01", "--to", "2024-10-01", "--pdf", pdf}, "--from"},
        {{"8", "--paper", "A3", "--pdf", pdf}, "A3"},
        {{"8"}, "--pdf"},
        {{}, "ประเภทรายงาน"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(base() + c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}

}  // namespace
