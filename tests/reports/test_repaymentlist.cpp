// The repayment list (kind 20) of a loan: a row per repayment document in date order with
// its kind, amount and the balance after it, the table ruled down the page, on A4 and
// Letter, and as a PDF from the command-line tool.
#include "datfrm.h"
#include "format.h"
#include "pdftools.h"
#include "reportfixture.h"
#include "tempyear.h"

#include <QProcess>

namespace {

int insertLoan(TDataUtil &db)
{
    db.QueryExecSQL("INSERT INTO TB_DEBT (R1ID, R2ID, BILLNO, BILLNO2, BILLDATE, SCRIPT, RECEIVE, CASH, CNUMB, CDATE, DOCU, DNUMB, DDATE, RESERV) "
                    "VALUES (1, 0, 'P1', '9', '25671105', 'ครูสมศรี', 5000, 1000, 'C1', '25671201', 4000, 'D1', '25671205', 0)");
    const int loan = int(db.LastID("TB_DEBT"));
    // entered out of date order: the list follows the dates
    db.QueryExecSQL("INSERT INTO TB_DOCUMENT (BID, DID, BILLDATE, BILLNO, SCRIPT, RECEIVE, BALANCE, FLAGS) "
                    "VALUES (0, ?, '25671205', 'D1', 'documents', 4000, 0, 1)", {loan});
    db.QueryExecSQL("INSERT INTO TB_DOCUMENT (BID, DID, BILLDATE, BILLNO, SCRIPT, RECEIVE, BALANCE, FLAGS) "
                    "VALUES (0, ?, '25671201', 'C1', 'cash', 1000, 4000, 0)", {loan});
    return loan;
}

ReportParams record(int id)
{
    ReportParams p;
    p.ReportRecordId = id;
    return p;
}

}  // namespace

TEST(RepaymentList, RowsInDateOrderWithinThePage)
{
    TempYear y;
    const int loan = insertLoan(y.db());
    for (const char *paper : {"A4", "Letter"}) {
        SCOPED_TRACE(paper);
        const Composed c = ComposeReport(y.dat(), 20, record(loan), QString::fromLatin1(paper));
        ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
        EXPECT_EQ(c.result.pages, 1);
        EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join('\n').toStdString();
        const QStringList texts = PageTexts(c.pages, 1);
        for (const QString &t : {QStringLiteral("รายการส่งใช้เงินยืม"), QStringLiteral("รายการส่งใช้"), QStringLiteral("ครั้งที่"),
                                 QStringLiteral("ลายมือชื่อผู้รับ"), QStringLiteral("ใบรับเลขที่")})
            EXPECT_TRUE(texts.contains(t)) << t.toStdString();
        // first the cash return of 1 Dec, then the documents of 5 Dec
        const QStringList rows{QStringLiteral("1."), QStringLiteral("1 ธ.ค.67"), QStringLiteral("เงินสด"), QStringLiteral("1,000.00"),
                               QStringLiteral("4,000.00"), QStringLiteral("C1"), QStringLiteral("2."), QStringLiteral("5 ธ.ค.67"),
                               QStringLiteral("ใบสำคัญ"), QStringLiteral("4,000.00"), QStringLiteral("0.00"), QStringLiteral("D1")};
        int at = texts.indexOf(QStringLiteral("1."));
        ASSERT_GE(at, 0);
        EXPECT_EQ(texts.mid(at, rows.size()), rows);
    }
    // a loan without repayments prints the ruled, empty table; an unknown loan nothing
    y.db().QueryExecSQL("DELETE FROM TB_DOCUMENT");
    const Composed empty = ComposeReport(y.dat(), 20, record(loan));
    ASSERT_EQ(empty.result.status, TReportResult::Printed);
    EXPECT_FALSE(PageTexts(empty.pages, 1).contains(QStringLiteral("1.")));
    EXPECT_EQ(ComposeReport(y.dat(), 20, record(loan + 1)).result.status, TReportResult::Failed);
}

TEST(RepaymentList, CommandLineWritesThePdf)
{
    TempYear y;
    const int loan = insertLoan(y.db());
    y.db().Disconnect();
    const QString pdf = y.dir() + QStringLiteral("repayments.pdf");
    QProcess p;
    p.start(QStringLiteral(QUILLO_CLI), {"--app-dir", y.dir(), "--year", "2568", "report", "20", "--record", QString::number(loan), "--pdf", pdf});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_TRUE(ThaiConsonants(PdfText(pdf)).contains(ThaiConsonants(QStringLiteral("รายการส่งใช้เงินยืม"))));
    p.start(QStringLiteral(QUILLO_CLI), {"--app-dir", y.dir(), "--year", "2568", "report", "20", "--pdf", pdf});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_NE(p.exitCode(), 0);
}
