// quillo-cli report as a user runs it: a real process, its exit code, the PDF it writes.
#include "pdftools.h"
#include "smalldisk.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Runs the command-line tool as a separate process and judges it by what a caller sees: exit code,
// both output streams and the file it leaves. The fixture fills one temporary folder with year
// 2568 and 300 generated entries, and the tests share that year, so none may depend on changing
// it. Runs that should succeed are checked through the page count, page size and text of the PDF,
// or the size of the sheet. Runs that should be refused are checked by their exit code and a piece
// of the message, and mostly by the output path still not existing.
struct CliRun {
    int code;
    QString out;
    QString err;
};

// Blocks until the tool ends, for at most 120000 ms (two minutes). Both streams are decoded as
// UTF-8, so Thai messages can be compared with QString literals.
CliRun cli(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));   // the tool does without a display itself
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUILLO_CLI), args);
    p.waitForFinished(120000);
    // The braces fill code, out and err by position, so the order of the fields in CliRun matters
    // here.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Output files stay in the shared folder until the suite ends. A test that expects no file must
// therefore use a name that no successful run writes, such as refused.pdf beside kind8.pdf.
class CliReport : public ::testing::Test {
protected:
    // Two runs in a fixed order: the sample entries are generated only once the open command has
    // exited with 0, because a failed ASSERT returns from this function.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_EQ(cli({"--app-dir", dir->path(), "--year", "2568", "open"}).code, 0);
        const CliRun r = cli({"--app-dir", dir->path(), "--year", "2568", "generate", "--entries", "300"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    // Deleting the QTemporaryDir also removes the folder with the year and the files written
    // there. The pointer is cleared so that it does not dangle after the suite.
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // Returns a new list by value, so a test can append with << without affecting another. It ends
    // with the report command, so the kind has to be the first thing appended.
    static QStringList base() { return {"--app-dir", dir->path(), "--year", "2568", "report"}; }
    static QString file(const QString &name) { return dir->filePath(name); }

    static QTemporaryDir *dir;
};
QTemporaryDir *CliReport::dir = nullptr;

TEST_F(CliReport, WritesEachBuiltKindAsPdf)
{
    // Sizes are whole points: A4 is 595 x 842 and Letter 612 x 792 upright, and a landscape kind
    // has the two swapped. Kind 6 on Letter, for example, expects 792 x 612.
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
        {"5", "A4", "ทะเบียนคุมหลักฐานการรับเงิน", 842, 595},
        {"6", "Letter", "ทะเบียนคุมหลักฐานการจ่ายเงิน", 792, 612},
        {"15", "A4", "ทะเบียนคุมใบสำคัญคู่จ่าย", 595, 842},
        {"16", "A4", "บัญชีสรุปการจ่ายเงินนอกงบประมาณ ตามหมวดรายจ่าย", 595, 842},
        {"17", "A4", "ทะเบียนคุมหลักฐานการจ่ายเงิน", 842, 595},
        {"22", "Letter", "ทะเบียนคุมการเปลี่ยนแปลงข้อมูล", 792, 612},
        {"100", "A4", "ทะเบียนเงินนอกงบประมาณ", 842, 595},
        {"10000", "Letter", "บัญชีจ่ายเงินนอกงบประมาณ", 792, 612},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // One file per kind, since kind22.pdf is read again after the loop.
        const QString pdf = file(QStringLiteral("kind%1.pdf").arg(QLatin1String(c.kind)));
        const CliRun r = cli(base() << c.kind << "--paper" << c.paper << "--pdf" << pdf);
        // ASSERT ends the whole test, so after a failed run the remaining kinds are not tried; the
        // trace names the kind that stopped it.
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.title)));
        ASSERT_GE(PdfPageCount(pdf), 1);
        const QSizeF size = PdfPageSize(pdf);
        // A tolerance of 1 point absorbs the rounding in the table: 210 mm is 595.28 points,
        // listed as 595.
        EXPECT_NEAR(size.width(), c.width, 1);
        EXPECT_NEAR(size.height(), c.height, 1);
        // The PDF's text and the title go through the same ThaiConsonants call, so what is
        // compared is its result on both sides, not the raw strings.
        EXPECT_TRUE(ThaiConsonants(PdfText(pdf)).contains(ThaiConsonants(QString::fromUtf8(c.title))));
    }
    // the change log's period runs by default to today, where the sample's payments were logged
    EXPECT_TRUE(ThaiConsonants(PdfText(file(QStringLiteral("kind22.pdf")))).contains(ThaiConsonants(QStringLiteral("บันทึกจ่ายเงิน"))));
}

TEST_F(CliReport, WritesEachSideRegisterAsPdf)
{
    // No --paper is given in these cases, so the widths also check that the default paper is A4:
    // 842 is its long side, 595 its short one.
    const struct {
        QStringList args;
        const char *title;   // empty: the sample year has no rows to print a title over
        double width;        // points: landscape or portrait A4
    } cases[] = {
        {{"1", "--record", "1"}, "รายละเอียดฝาก - ถอนบัญชีเงินฝากธนาคาร", 842},
        {{"2", "--from", "2024-10-01", "--to", "2025-03-31"}, "บัญชีเงินฝากต้นสังกัด", 842},
        {{"3"}, "บัญชีลูกหนี้เงินยืม", 842},
        {{"9"}, "ทะเบียนเงินรับฝากประกันสัญญา", 842},
        {{"11"}, "", 842},
        {{"14"}, "ทะเบียนการยืมเงินระหว่างกิจกรรม", 595},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Only the first argument, the kind, goes into the file name: {"1", "--record", "1"}
        // writes side1.pdf.
        const QString pdf = file(QStringLiteral("side%1.pdf").arg(c.args.first()));
        const CliRun r = cli(base() + c.args + QStringList{"--pdf", pdf});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        ASSERT_GE(PdfPageCount(pdf), 1);
        EXPECT_NEAR(PdfPageSize(pdf).width(), c.width, 1);
        // An empty title starts with the terminating zero, so kind 11 is checked only for its exit
        // code, pages and width.
        if (*c.title) {
            EXPECT_TRUE(ThaiConsonants(PdfText(pdf)).contains(ThaiConsonants(QString::fromUtf8(c.title))));
        }
    }
    // The account movements need their account; other kinds take none.
    const QString pdf = file(QStringLiteral("side-refused.pdf"));
    // The same option is wrong in opposite ways: kind 1 lacks its record, kind 14 is given one.
    // Both messages must name --record.
    for (const QStringList &args : {QStringList{"1"}, QStringList{"14", "--record", "1"}}) {
        const CliRun r = cli(base() + args + QStringList{"--pdf", pdf});
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QStringLiteral("--record"))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}

TEST_F(CliReport, ExportsEachTabOfTheRelatedRegisters)
{
    // Tabs 0 to 4 exist; 5, tried after the loop, is the first number past the end and must be
    // refused by name.
    for (int tab = 0; tab <= 4; ++tab) {
        const QString xls = file(QStringLiteral("regis%1.xls").arg(tab));
        const CliRun r = cli({"--app-dir", dir->path(), "--year", "2568", "export", "regis", "--tab", QString::number(tab),
                              "--xls", xls});
        ASSERT_EQ(r.code, 0) << tab << r.err.toStdString();
        EXPECT_GT(QFileInfo(xls).size(), 0) << tab;
    }
    const QString xls = file(QStringLiteral("regis-refused.xls"));
    const CliRun r = cli({"--app-dir", dir->path(), "--year", "2568", "export", "regis", "--tab", "5", "--xls", xls});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("ไม่มีหน้า 5"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(xls));
}

// As for reports, an option the sheet does not read is refused and nothing is written.
TEST_F(CliReport, ExportRefusesOptionsItsSheetDoesNotRead)
{
    // The option column holds the one the message must name. In the second case --tab is accepted
    // by regis, so only --record may be blamed.
    const struct {
        QStringList args;
        const char *option;
    } cases[] = {
        {{"insure", "--record", "3"}, "--record"},
        {{"regis", "--tab", "1", "--record", "3"}, "--record"},
        {{"cashbook", "--tab", "1"}, "--tab"},
        {{"daily", "--tab", "0"}, "--tab"},
        {{"payregis", "--record", "1"}, "--record"},
    };
    for (const auto &c : cases) {
        // All cases share this path, so a file wrongly written by one would also fail the cases
        // after it.
        const QString xls = file(QStringLiteral("refused-option.xls"));
        const CliRun r = cli(QStringList{"--app-dir", dir->path(), "--year", "2568", "export"} + c.args
                             + QStringList{"--xls", xls});
        // Exactly 2 is expected here, where the other refusals accept any code but 0. EXPECT lets
        // the remaining cases run after a failure.
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.option))) << r.err.toStdString();
        // The first argument is the sheet's name, so the message has to say which sheet refused
        // the option as well as the option.
        EXPECT_TRUE(r.err.contains(c.args.first())) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(xls)) << c.args.join(' ').toStdString();
    }
}

TEST_F(CliReport, SafekeepingTakesItsDateAndTheOfficer)
{
    const QString pdf = file(QStringLiteral("safekeeping.pdf"));
    const CliRun r = cli(base() << "12" << "--from" << "2024-10-20" << "--officer" << "นางสาวมาลี รักเรียน" << "--pdf" << pdf);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString text = ThaiConsonants(PdfText(pdf));
    // The date is printed in the Buddhist era, 2024 + 543 = 2567. Joining the two pieces before
    // the search demands that the date stands directly in front of the next word, so the same date
    // elsewhere on the page does not satisfy it.
    EXPECT_TRUE(text.contains(ThaiConsonants(QStringLiteral("20 ตุลาคม 2567")) + ThaiConsonants(QStringLiteral("ข้าพเจ้า"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(ThaiConsonants(QStringLiteral("นางสาวมาลี รักเรียน"))));
}

TEST_F(CliReport, RefusesWhatItCannotPrint)
{
    // Declared before the table because the cases put this path in their own arguments; two of
    // them leave it out to test a missing --pdf and a missing kind.
    const QString pdf = file(QStringLiteral("refused.pdf"));
    const struct {
        QStringList args;
        const char *message;   // a piece of the message on standard error
    } cases[] = {
        {{"20", "--pdf", pdf}, "--record"},
        // an activity the year does not have, or given to a kind of no activity
        {{"100", "--activity", "1/999", "--pdf", pdf}, "ไม่มีกิจกรรมย่อยรหัส 999"},
        {{"100", "--activity", "x", "--pdf", pdf}, "--activity"},
        {{"6", "--activity", "1", "--pdf", pdf}, "--activity"},
        {{"abc", "--pdf", pdf}, "ไม่มีรายงานประเภท"},
        {{"-3", "--pdf", pdf}, "ไม่มีรายงานประเภท"},
        {{"23", "--pdf", pdf}, "ไม่มีรายงานประเภท \"23\""},
        {{"99", "--pdf", pdf}, "ไม่มีรายงานประเภท \"99\""},
        {{"8", "--from", "2024-13-01", "--pdf", pdf}, "--from"},
        {{"8", "--to", "20241001", "--pdf", pdf}, "--to"},
        {{"8", "--from", "2024-12-01", "--to", "2024-10-01", "--pdf", pdf}, "--from"},
        {{"8", "--paper", "A3", "--pdf", pdf}, "A3"},
        {{"8"}, "--pdf"},
        {{}, "ประเภทรายงาน"},
        // options the kind does not use
        {{"8", "--from", "2024-10-01", "--pdf", pdf}, "--from"},
        {{"0", "--to", "2025-01-31", "--pdf", pdf}, "--to"},
        {{"12", "--from", "2024-10-20", "--to", "2024-10-21", "--pdf", pdf}, "--to"},
        {{"8", "--officer", "นางสาวมาลี", "--pdf", pdf}, "--officer"},
        // a day outside the open year
        {{"12", "--from", "2024-09-30", "--pdf", pdf}, "ไม่อยู่ในปีงบประมาณ 2568"},
        {{"12", "--to", "2025-10-01", "--pdf", pdf}, "ไม่อยู่ในปีงบประมาณ 2568"},
    };
    // The year 2568 runs from 2024-10-01 to 2025-09-30, so the last two cases each miss it by one
    // day, at either end.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // An empty argument list leaves the command line ending at report, which is the case
        // without a kind.
        const CliRun r = cli(base() + c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}

TEST_F(CliReport, AFailedWriteIsAnErrorAndLeavesNoFile)
{
    // 16 * 1024 is 16384 bytes, so the write must run out of space partway through the document.
    SmallDisk disk(16 * 1024);   // smaller than a report with its fonts
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system can be mounted here";
    const QString pdf = disk.path() + QStringLiteral("/kind8.pdf");
    const CliRun r = cli(base() << "8" << "--pdf" << pdf);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(pdf)) << r.err.toStdString();
    // Hidden files are listed too, so a leftover temporary file whose name begins with a dot would
    // also fail the test.
    EXPECT_TRUE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(CliReport, NeverReplacesWhatIsNotARegularFile)
{
    // A device, a named pipe, a folder: refused and left as they are.
    const QString fifo = file(QStringLiteral("pipe"));
    // The pipe and the folder are made first so that the tool meets existing targets; mkfifo
    // returns 0 on success.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString folder = file(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString &target : {QStringLiteral("/dev/full"), QStringLiteral("/dev/null"), fifo, folder}) {
        SCOPED_TRACE(target.toStdString());
        const QFileInfo before(target);
        const CliRun r = cli(base() << "8" << "--pdf" << target);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QStringLiteral("ไม่ใช่แฟ้มธรรมดา"))) << r.err.toStdString();
        const QFileInfo after(target);
        // Had the tool replaced the target with its PDF, the path would now be a regular file.
        EXPECT_FALSE(after.isFile());
        EXPECT_EQ(after.isDir(), before.isDir());
    }
    struct stat st;
    // isFile alone would also be false for a path that was removed, so stat confirms that the pipe
    // is still a pipe and /dev/full still a character device.
    ASSERT_EQ(::stat(fifo.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace

TEST_F(CliReport, ExportsTheVoucherRegisterSheet)
{
    const QString xls = file(QStringLiteral("payregis.xls"));
    // The period is the whole budget year, first day to last. This sheet takes --from and --to,
    // though it refuses --record above.
    const CliRun r = cli({"--app-dir", dir->path(), "--year", "2568", "export", "payregis", "--from", "2024-10-01", "--to",
                          "2025-09-30", "--xls", xls});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(xls);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Eight bytes are read and the signature is eight bytes long, so startsWith amounts to an
    // exact comparison.
    EXPECT_TRUE(f.read(8).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));   // an .xls compound file
    EXPECT_GT(f.size(), 4096);
}
