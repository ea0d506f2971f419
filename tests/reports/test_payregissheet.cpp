// The voucher register's sheet "PayRegis", read back through python3-xlrd and compared
// with the printed register of the same period.
#include "../xls/readback.h"
#include "datfrm.h"
#include "evidencereports.h"
#include "format.h"
#include "maintenance.h"
#include "payregissheet.h"
#include "sheets.h"
#include "reportfixture.h"
#include "tempyear.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sets only what the four entries have in common; the remaining fields keep the defaults of
// TestEntry, and the test fills in what sets an entry apart before inserting it. The date is text,
// year first, in the Buddhist era: 25671104 is 4 November 2024.
TestEntry payment(int flags, const QString &date, const QString &billNo, Amount r4)
{
    TestEntry e;
    e.flags = flags;
    e.date = date;
    e.billNo = billNo;
    e.r4 = r4;
    return e;
}

} // namespace

// The sheet is held against fixed values and against the computed and printed registers, so all of
// them must be taken over the same dates from the same entries.
TEST(PayRegisSheet, HoldsThePrintedRegistersRows)
{
    REQUIRE_XLRD();
    TempYear year{2568};
    year.dat().Settings.Company = QStringLiteral("โรงเรียนบ้านหนองบัว");
    year.dat().Settings.Owner = QStringLiteral("สพป.");
    TDataUtil &db = year.db();
    TestEntry e = payment(2, QStringLiteral("25671104"), QStringLiteral("บจ 1/68"), Baht(300.5));
    e.match = e.r4;
    e.mcode = 3;
    InsertEntry(db, e);
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_DEBT (R1ID, R2ID, BILLNO, BILLNO2, BILLDATE, SCRIPT, RECEIVE, CASH, DOCU, RESERV) "
                                   "VALUES (1, 0, 'บค 2/68', 'สัญญา 9', '25671105', 'x', 120, 0, 0, 0)"));
    // The payment points at the debt row through reserv3, so that row has to be inserted before
    // its ID is read. The debt's BILLNO2 is what the sheet must show as this payment's contract.
    e = payment(2, QStringLiteral("25671105"), QStringLiteral("บค 2/68"), Baht(120));
    e.debt = e.r4;
    e.reserv3 = int(db.LastID(QStringLiteral("TB_DEBT")));
    InsertEntry(db, e);
    // The refund's r4 is positive; the minus sign is in match, and the sheet must show -25.
    e = payment(5, QStringLiteral("25671201"), QStringLiteral("ค 3"), Baht(25));
    e.match = Baht(-25);
    e.mcode = 3;
    InsertEntry(db, e);
    e = payment(11, QStringLiteral("25671202"), QStringLiteral("บจ 4/68"), Baht(500));
    e.r1 = 8;
    e.reserv1 = 2;
    e.reserv2 = 4;
    InsertEntry(db, e);
    RecalculateBalances(year.dat(), 1, 0, 0);

    const QDate from(2024, 11, 1), to(2024, 12, 31);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("payregis.xls"));
    SheetParams params;
    params.StartDate = from;
    params.EndDate = to;
    ASSERT_EQ(ExportSheet(QStringLiteral("payregis"), params, year.dat(), path), QString());
    QString error;
    const QJsonObject r = readBack(path, &error);
    ASSERT_FALSE(r.isEmpty()) << error.toStdString();
    EXPECT_EQ(r["problems"].toArray(), QJsonArray());
    EXPECT_EQ(r["sheet_names"].toArray(), QJsonArray{QStringLiteral("PayRegis")});
    const QJsonArray values = r["values"].toArray();
    // The return type is spelled out so that the cell is copied: the row's array is a temporary,
    // and a reference into it would outlive it.
    const auto at = [&](int row, int column) -> QJsonValue { return values[row].toArray()[column]; };
    EXPECT_EQ(at(0, 0).toString(), QStringLiteral("ทะเบียนคุมใบสำคัญคู่จ่าย"));
    EXPECT_EQ(at(2, 0).toString(), QStringLiteral("ปีงบประมาณ 2568"));
    EXPECT_EQ(at(3, 1).toString(), QStringLiteral("ใบสำคัญคู่จ่าย"));
    EXPECT_EQ(at(4, 2).toString(), QStringLiteral("บจ."));
    EXPECT_EQ(r["column_widths"].toObject()["3"].toInt(), 40 * 256);
    QSet<QString> merged;
    for (const QJsonValue &m : r["merged"].toArray()) {
        const QJsonArray a = m.toArray();
        // The end row and end column read back are exclusive, so one is taken off each: 3, 5, 0, 1
        // becomes "3-4 0-0", two rows of the first column.
        merged << QStringLiteral("%1-%2 %3-%4").arg(a[0].toInt()).arg(a[1].toInt() - 1).arg(a[2].toInt()).arg(a[3].toInt() - 1);
    }
    for (const char *range : {"0-0 0-5", "3-3 1-2", "3-4 0-0", "3-4 3-3", "3-4 4-4", "3-4 5-5"})
        EXPECT_TRUE(merged.contains(QLatin1String(range))) << range;

    // One row per payment, as the printed register lists them, the sum the same.
    const TEvidenceRegister reg = ComputePaymentRegister(db, from, to);
    // The refund counts as a row of its own.
    ASSERT_EQ(reg.rows.size(), 4u);
    ReportParams print;
    print.StartDate = from;
    print.EndDate = to;
    const Composed printed = ComposeReport(year.dat(), 15, print);
    ASSERT_EQ(printed.result.status, TReportResult::Printed);
    const QStringList texts = PageTexts(printed.pages);
    double sum = 0;
    for (size_t i = 0; i < reg.rows.size(); ++i) {
        // Five heading rows, 0 to 4, come before the first payment.
        const int row = 5 + int(i);
        const TEvidenceRow &p = reg.rows[i];
        SCOPED_TRACE(p.billNo.toStdString());
        const int column = 1 + VoucherColumn(p.billNo);
        EXPECT_EQ(at(row, column).toString(), p.billNo);
        // A voucher number stands in one of columns 1 and 2; the other must stay empty.
        EXPECT_EQ(at(row, column == 1 ? 2 : 1).toString(), QString());
        // An amount counts ten-thousandths of a baht: 300.50 is 3005000 units.
        EXPECT_DOUBLE_EQ(at(row, 4).toDouble(), p.spent.units() / 10000.0);
        EXPECT_EQ(at(row, 5).toString(), p.contract);
        EXPECT_TRUE(texts.contains(MoneyText(p.spent)));
        EXPECT_TRUE(texts.contains(p.billNo));
        sum += at(row, 4).toDouble();
    }
    EXPECT_EQ(at(6, 1).toString(), QStringLiteral("บค 2/68"));
    EXPECT_EQ(at(6, 5).toString(), QStringLiteral("สัญญา 9"));
    EXPECT_DOUBLE_EQ(at(7, 4).toDouble(), -25.0);   // the refund, negative
    // 300.50 + 120 - 25 + 500.
    EXPECT_DOUBLE_EQ(sum, 895.5);
    EXPECT_TRUE(texts.contains(QStringLiteral("895.50")));   // the printed year-to-date
    // Five heading rows, four payments and the closing row.
    EXPECT_EQ(values.size(), 10);   // the closing row under the last payment
}
