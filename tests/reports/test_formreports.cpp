// The loan contract form (kind 19) and the withholding-tax certificate (kind 21): what
// they print of their row, that every drawing stays on the writing area of A4 and
// Letter, and the PDF the command-line tool writes.
#include "config.h"
#include "datfrm.h"
#include "format.h"
#include "loanformrow.h"
#include "pdftools.h"
#include "reportfixture.h"
#include "tempyear.h"

#include <QProcess>

namespace {

// Checks two forms that each print a single database row. The helpers insert that row with SQL and
// return its id, which record() turns into report parameters; ComposeReport then lays out the
// pages in this process, and the tests search the drawn texts and look for drawings outside the
// margins. The last test inserts the same kinds of rows but closes the database and lets the
// command-line tool print them to PDF.
int insertForm(TDataUtil &db, const QString &detail, const QString &days = "15")
{
    // The three placeholders take name, detail and days in that order. Days is bound as text, so a
    // test can store a value that is not a number. The fixed price of 1500 matches details of 300
    // + 1200, so callers should keep their lines to that sum.
    db.QueryExecSQL("INSERT INTO TB_8500 (BDID, R1ID, R2ID, XDATE, EDATE, BLNO, NAME, POSIT, UNITS, PROVINCE, PURPOSE, FORTHAT, PRICE, "
                    "DETAIL, XDAY, FLAGS) VALUES (0, 11, 4, '20241105', '20241120', 42, ?, 'ครูชำนาญการ', 'โรงเรียนบ้านหนองบัว', "
                    "'ขอนแก่น', 'โรงเรียนบ้านหนองบัว', 'พานักเรียนไปทัศนศึกษา', 1500, ?, ?, 0)",
                    {QStringLiteral("นางสมศรี ใจดี"), detail, days});
    return int(db.LastID("TB_8500"));
}

// Adds a vendor and a tax row pointing to it through VEID. Every call makes a new pair, so earlier
// certificates in the same year stay as they were.
int insertCertificate(TDataUtil &db, int types, Amount tax)
{
    db.QueryExecSQL("INSERT INTO TB_VENDOR (NAME, ADDRESS, TAXID, TYPES, FLAGS) VALUES ('ร้านรุ่งเรืองพาณิชย์', '12 ถนนศรีจันทร์', '0405551000123', ?, 0)",
                    {types});
    // Taken before the second insert, which needs it as the link to the vendor.
    const int vendor = int(db.LastID("TB_VENDOR"));
    // The tax is put into the statement as SQL text in place of %1, while the vendor id is bound
    // to the question mark. With Baht(107) the tax is 1 % of the price of 10700.
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_TAX (BDID, R1ID, R2ID, VEID, PRICE, TAX, XDATE, FLAGS) VALUES (5, 1, 0, ?, 10700, %1, '20241105', 0)")
                        .arg(tax.toSqlText()),
                    {vendor});
    return int(db.LastID("TB_TAX"));
}

ReportParams record(int id)
{
    ReportParams p;
    p.ReportRecordId = id;
    return p;
}

}  // namespace

TEST(LoanContractForm, PrintsTheRowWithinThePage)
{
    TempYear y;
    y.dat().Settings.Position = QStringLiteral("ผู้อำนวยการโรงเรียน");
    // The three lines cover an empty amount, a plain line, and a text holding a semicolon and a
    // bar that must come back whole. The days are given as a Thai word, not digits.
    const int id = insertForm(y.db(), EncodeLoanFormLines({{"ค่าเบี้ยเลี้ยง", ""}, {"ค่าพาหนะ", "300"}, {"ค่าที่พัก; สองคืน | ห้องคู่", "1200"}}),
                              "สิบห้า");
    for (const char *paper : {"A4", "Letter"}) {
        SCOPED_TRACE(paper);
        const Composed c = ComposeReport(y.dat(), 19, record(id), QString::fromLatin1(paper));
        ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
        EXPECT_EQ(c.result.pages, 1);
        EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join('\n').toStdString();
        const QStringList texts = PageTexts(c.pages, 1);
        // texts.contains below matches a whole drawn string, while the joined text allows a search
        // for part of one.
        const QString all = texts.join('\n');
        for (const QString &t : {QStringLiteral("แบบ 8500"), QStringLiteral("เลขที่  42"), QStringLiteral("สัญญาการยืมเงิน"),
                                 QStringLiteral("นางสมศรี ใจดี"), QStringLiteral("  ค่าพาหนะ"), QStringLiteral("300.00"),
                                 QStringLiteral("  ค่าที่พัก; สองคืน | ห้องคู่"), QStringLiteral("1,500.00"), QStringLiteral("คำอนุมัติ"),
                                 QStringLiteral("ใบรับเงิน"), QStringLiteral("ผู้อำนวยการโรงเรียน")})
            EXPECT_TRUE(texts.contains(t)) << t.toStdString();
        // a line without an amount is left out; the days that are not a number print 0
        EXPECT_FALSE(all.contains(QStringLiteral("ค่าเบี้ยเลี้ยง")));
        // Two spellings are accepted because the day count may be drawn after the word before it
        // or together with the words that follow.
        EXPECT_TRUE(all.contains(QStringLiteral("ภายใน   0   วัน")) || all.contains(QStringLiteral("0   วันนับแต่")));
        EXPECT_TRUE(all.contains(BahtText(Baht(1500))));
        // This is the row's EDATE, 20241120, with the year as 2024 + 543 = 2567.
        EXPECT_TRUE(all.contains(QStringLiteral("20 พฤศจิกายน 2567")));
        EXPECT_TRUE(texts.last().startsWith(QStringLiteral("กิจกรรม เงินรายได้สถานศึกษา - ")));
    }
    // The new year holds only the one form inserted above, so id + 1 has no row and the report
    // must fail instead of printing an empty form.
    EXPECT_EQ(ComposeReport(y.dat(), 19, record(id + 1)).result.status, TReportResult::Failed);
}

TEST(TaxCertificate, TicksThePayeesTypeAndFitsThePage)
{
    TempYear y;
    // Written before composing, since both values are expected among the texts of the certificate.
    y.dat().Config().WriteString("System", "TaxNO", "0994000123456");
    y.dat().Config().WriteString("System", "TaxSig", "นายใหญ่ ใจกว้าง");
    // Type 1 must tick the row for a juristic person's income tax and type 0 the one for an
    // ordinary person's, as the lookup of the ticked label below shows.
    for (int types : {0, 1}) {
        SCOPED_TRACE(types);
        const int id = insertCertificate(y.db(), types, Baht(107));
        for (const char *paper : {"A4", "Letter"}) {
            const Composed c = ComposeReport(y.dat(), 21, record(id), QString::fromLatin1(paper));
            ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
            EXPECT_EQ(c.result.pages, 1);
            EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join('\n').toStdString();
            const QStringList texts = PageTexts(c.pages, 1);
            for (const QString &t : {QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย"), QStringLiteral("0994000123456"),
                                     QStringLiteral("ร้านรุ่งเรืองพาณิชย์"), QStringLiteral("0405551000123"), QStringLiteral("นายใหญ่ ใจกว้าง"),
                                     QStringLiteral("=") + BahtText(Baht(107))})
                EXPECT_TRUE(texts.contains(t)) << t.toStdString();
            // the amounts stand on the ticked row and on the total row only
            EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("10,700.00")), 2);
            // Two is one on the ticked row and one on the total row; a third would mean that
            // another row was filled in as well.
            EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("107.00")), 2);
            const int ticked = texts.indexOf(types == 1 ? QStringLiteral("ภาษีเงินได้นิติบุคคล") : QStringLiteral("ภาษีเงินได้บุคคลธรรมดา"));
            // indexOf gives -1 when no drawn string equals the label, and the slice below would
            // then not start at the ticked row.
            ASSERT_GE(ticked, 0);
            // The slice is the label and the five texts drawn after it, so this relies on a row's
            // amount being drawn soon after its label.
            EXPECT_TRUE(texts.mid(ticked, 6).contains(QStringLiteral("10,700.00")));
        }
    }
    // no tax: the cells stay empty, the words still read the baht text of 0
    const int none = insertCertificate(y.db(), 1, Amount());
    const Composed c = ComposeReport(y.dat(), 21, record(none));
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("=") + BahtText(Amount())), 1);
}

TEST(FormReports, CommandLineWritesBothFormsAsPdf)
{
    TempYear y;
    // Both rows must be inserted, and their ids kept, before the database is closed below.
    const int form = insertForm(y.db(), EncodeLoanFormLines({{"ค่าพาหนะ", "300"}, {"ค่าที่พัก", "1200"}}));
    const int certificate = insertCertificate(y.db(), 1, Baht(107));
    y.db().Disconnect();   // the embedded engine opens a year for one process at a time
    for (const auto &[kind, id, expected] : {std::tuple{19, form, QStringLiteral("สัญญาการยืมเงิน")},
                                            std::tuple{21, certificate, QStringLiteral("หนังสือรับรองการหักภาษี")}}) {
        const QString pdf = y.dir() + QStringLiteral("form%1.pdf").arg(kind);
        QProcess p;
        p.start(QStringLiteral(QUILLO_CLI), {"--app-dir", y.dir(), "--year", "2568", "report", QString::number(kind), "--record",
                                             QString::number(id), "--pdf", pdf});
        // Asserted because the same QProcess is started again further down, which needs the first
        // run to have ended.
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(PdfPageCount(pdf), 1);
        EXPECT_TRUE(ThaiConsonants(PdfText(pdf)).contains(ThaiConsonants(expected))) << kind;
        // without a record the form is refused
        p.start(QStringLiteral(QUILLO_CLI), {"--app-dir", y.dir(), "--year", "2568", "report", QString::number(kind), "--pdf", pdf});
        ASSERT_TRUE(p.waitForFinished(120000));
        // Only the exit code is checked here: the PDF of the successful run is still at this path,
        // so its existence would prove nothing.
        EXPECT_NE(p.exitCode(), 0);
    }
}
