/*
 * Composes the form for one loan: a title, a two-level head ruled by hand, one row per repayment
 * document and empty ruled space beneath. Y positions are read from the print control before the
 * cursor moves on, so that rules can be drawn back to them once the text between is written. The
 * columns must exist before the head, whose captions and rules are placed from the column edges.
 */
#include "repaymentlist.h"

#include "datfrm.h"
#include "format.h"
#include "reportparts.h"

#include <QSqlQuery>
#include <algorithm>

namespace {
// A balance settled to nothing still reads "0.00".
QString moneyOrZero(Amount a)
{
    return a.isZero() ? QStringLiteral("0.00") : MoneyText(a);
}
}  // namespace

void BuildRepaymentList(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *)
{
    // Checked before the first write, so an unknown loan ID throws with nothing drawn by this
    // function.
    TDataUtil &db = dat.Util();
    if (!db.HasRows(QStringLiteral("SELECT 1 FROM TB_DEBT WHERE ID=?"), {params.ReportRecordId}))
        throw TPrintError(QStringLiteral("ไม่พบเงินยืมรหัส %1").arg(params.ReportRecordId));

    SetReportFont(pc, dat, 18, fsBold);
    pc.WriteLineCenter(QStringLiteral("รายการส่งใช้เงินยืม"));
    pc.NewLine();
    SetReportFont(pc, dat, 14, fsBold);
    // The widths total 7.5 inches and are scaled down together when the page has less room.
    CreateFittedColumns(pc, {0.5, 1.0, 1.2, 0.9, 0.9, 2.0, 1.0});

    // the head: "รายการส่งใช้" over columns 3 and 4, the other captions beside it
    const double top = pc.GetY();
    RuleAcross(pc, top);
    const QString span = QStringLiteral("รายการส่งใช้");
    const double spanLeft = pc.ColumnLeft(3), spanRight = pc.ColumnRight(4);
    pc.WriteAt(span, spanLeft + (spanRight - spanLeft - pc.TextWidth(span)) / 2, pc.GetY());
    const QString sideCaptions[] = {QStringLiteral("ครั้งที่"), QStringLiteral("วันเดือนปี"), QString(), QString(),
                                    QStringLiteral("คงค้าง"), QStringLiteral("ลายมือชื่อผู้รับ"), QStringLiteral("ใบรับเลขที่")};
    const double middle = pc.GetY() + pc.LineHeight() / 2;
    // The entries of columns 3 and 4 are empty because the spanning caption and the two lines
    // below it head them.
    for (int c = 1; c <= 7; ++c) {
        if (sideCaptions[c - 1].isEmpty())
            continue;
        const double x = pc.ColumnLeft(c) + (pc.ColumnRight(c) - pc.ColumnLeft(c) - pc.TextWidth(sideCaptions[c - 1])) / 2;
        pc.WriteAt(sideCaptions[c - 1], x, middle);
    }
    pc.NewLine();
    // Kept for the rule between columns 3 and 4, which is drawn once the head's full height is
    // known.
    const double spanRule = pc.GetY();
    pc.DrawLine(1, spanLeft, spanRule, spanRight, spanRule);
    pc.WriteColumnCenter(3, QStringLiteral("เงินสดหรือ"));
    pc.WriteColumnCenter(4, QStringLiteral("จำนวนเงิน"));
    pc.NewLine();
    pc.WriteColumnCenter(3, QStringLiteral("ใบสำคัญ"));
    pc.NewLine();
    // The column rules of the head, the one between the spanned columns only under the
    // spanning caption.
    pc.DrawColumnLines(1, 2, top, false);
    pc.DrawColumnLines(5, 7, top, false);
    pc.DrawLine(1, pc.ColumnLeft(4), spanRule, pc.ColumnLeft(4), pc.GetY());
    RuleAcross(pc, pc.GetY());

    // one row per repayment document, in the order the repayment dialog lists them
    SetReportFont(pc, dat, 14, fsPlain);
    const double body = pc.GetY();
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT BILLDATE, FLAGS, RECEIVE, BALANCE, BILLNO FROM TB_DOCUMENT WHERE DID=? "
                                              "ORDER BY BILLDATE ASC, ID ASC"),
                               {params.ReportRecordId});
    int n = 0;
    const std::vector<int> columns{1, 2, 3, 4, 5, 6, 7};
    const std::vector<TBoxAlign> aligns{baCenter, baCenter, baCenter, baRight, baRight, baLeft, baCenter};
    while (q.next()) {
        // A FLAGS value other than 1, null included, prints as cash. The sixth cell stays empty
        // for the signature.
        const QStringList cells{QStringLiteral("%1.").arg(++n), KeyToThaiDate(q.value(0).toString().trimmed()),
                                q.value(1).toInt() == 1 ? QStringLiteral("ใบสำคัญ") : QStringLiteral("เงินสด"),
                                moneyOrZero(AmountFromDb(q.value(2))), moneyOrZero(AmountFromDb(q.value(3))), QString(),
                                q.value(4).toString().trimmed()};
        PrintTableRow(pc, columns, aligns, cells);
        pc.NewLine();
    }
    // the rest of the table is ruled for handwritten entries
    pc.SetY(std::max(pc.GetY(), 0.75 * pc.BottomLimit()));
    // The rules run from the bottom of the head to the Y just set: with a bottom limit of 11 that
    // is 8.25 for a short list, or the end of the last row when the list reaches further.
    pc.DrawColumnLines(1, 7, body, true);
}
