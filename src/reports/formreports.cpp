/*
 * Prints two single-record forms, a loan contract and a tax deduction certificate, for the record
 * ID in the parameters. Each builder reads its record first and throws TPrintError if there is
 * none, before anything is drawn. After that the print control's current position is the shared
 * state: text is written at the current line and NewLine moves on, so the order of the calls is
 * the layout. Frames are drawn last, from a remembered top down to the line reached. The progress
 * sink is not used.
 */
#include "formreports.h"

#include "config.h"
#include "datfrm.h"
#include "format.h"
#include "loanformrow.h"
#include "reportparts.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// "(ตัวอักษร)" words of an amount.
QString words(Amount a)
{
    return BahtText(a);
}

// A signature line 0.1 inch below the text: the signing text at column 1's left + 0.5,
// the date at the middle of the page + 1.02.
void signatureLine(TPrintControl &pc, const QString &before, const QString &after)
{
    // Both texts are written at the same y, so the date stands on the line of the signature;
    // NewLine comes only after the second one. after may be empty, which leaves the dots at the
    // end.
    pc.SetY(pc.GetY() + 0.1);
    const double dots = FittedWidth(pc, 2.0), dateDots = FittedWidth(pc, 1.5);
    pc.WriteAt(before + pc.FillText(QStringLiteral("."), dots) + after, pc.ColumnLeft(1) + 0.5, pc.GetY());
    pc.WriteAt(QStringLiteral("ลงวันที่") + pc.FillText(QStringLiteral("."), dateDots), pc.RightLimit() / 2 + 1.02, pc.GetY());
    pc.NewLine();
}

// A box around everything written from top down to the current line.
void closeBox(TPrintControl &pc, double top)
{
    // Has to be called when the last line of the box is finished, because the current y becomes
    // the bottom edge. The sides are the page's writing limits, not the table columns.
    const double l = pc.LeftMargin(), r = pc.RightLimit(), y = pc.GetY();
    pc.DrawLine(1, l, top, r, top);
    pc.DrawLine(1, l, top, l, y);
    pc.DrawLine(1, r, top, r, y);
    pc.DrawLine(1, l, y, r, y);
}

}  // namespace

void BuildLoanContractForm(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *)
{
    TDataUtil &db = dat.Util();
    LoanFormRow f;
    // Fails before the first write, so a wrong ID does not leave a half-printed form.
    if (!ReadLoanForm(db, params.ReportRecordId, &f))
        throw TPrintError(QStringLiteral("ไม่พบใบยืมเงินรหัส %1").arg(params.ReportRecordId));
    TReportNames names(db);
    const QString position = dat.Settings.Position;
    const QString total = MoneyText(f.total);
    const QString totalWords = words(f.total);
    const double mid = pc.RightLimit() / 2 + 0.02;
    const double width = pc.RightLimit() - pc.LeftMargin();

    // One page: the text size goes down (to 10 points at least) when the form would not
    // fit the paper's height at 14 points.
    int body = 14, title = 18;
    // Set before measuring: the line height and the wrapped rows below are those of 14 points, and
    // the scaling relies on that.
    SetReportFont(pc, dat, 14, fsPlain);
    // Counts with the same test that the printing loop uses to skip cost lines. If one changes,
    // the other must too, or the size is chosen for the wrong number of lines.
    int printed = 0;
    for (const LoanFormLine &l : f.lines)
        printed += l.amountText.trimmed().isEmpty() ? 0 : 1;
    // The estimate is a fixed 27 lines, the cost lines and a sample of 600 letters for wrapped
    // text. Adding a line to the form means raising the fixed part.
    const double lines = 27 + printed + pc.WrappedRows(QString(600, QLatin1Char('x')), width);
    const double room = pc.BottomLimit() - pc.TopMargin() - pc.GetY() - 0.6;
    if (lines * pc.LineHeight() > room) {
        // Scales by the room there is and rounds down: if the lines need 12 and the room is 10, 14
        // * 10 / 12 gives 11, and the title becomes 15.
        body = std::max(10, int(14 * room / (lines * pc.LineHeight())));
        title = body + 4;
    }
    SetReportFont(pc, dat, body, fsPlain);
    CreateFittedColumns(pc, {5.5, 2.0});
    pc.WriteLineRight(QStringLiteral("แบบ 8500"));
    pc.NewLine();
    // Kept for two later steps: the column lines of the heading and the frame that closes after
    // the borrower's signature.
    const double top = pc.GetY();
    RuleAcross(pc, top, 1, 2);
    // The contract's number stands beside the title: at no less than 80 % of its size.
    SetReportFont(pc, dat, std::max(body, (4 * title + 4) / 5), fsPlain);
    // With a title of 18 this text is set at 15: (4 * 18 + 4) / 5 rounds 14.4 up in whole numbers.
    pc.WriteColumn(2, QStringLiteral("เลขที่  ") + f.loanNo);
    pc.NewLine();
    SetReportFont(pc, dat, body, fsPlain);
    pc.WriteColumnCenter(2, QStringLiteral("วันครบกำหนด"));
    pc.NewLine();
    pc.WriteColumnCenter(2, ThaiDateText(false, f.dueDate));
    pc.NewLine();
    // The right column is written first and its end remembered; then y goes back to top so that
    // the title and addressee stand beside it.
    const double headEnd = pc.GetY();
    pc.SetY(top);
    SetReportFont(pc, dat, title, fsBold);
    pc.WriteColumnCenter(1, QStringLiteral("สัญญาการยืมเงิน"));
    pc.NewLine();
    SetReportFont(pc, dat, body, fsPlain);
    const double first = pc.ColumnLeft(1) + 0.04;
    pc.WriteLabelValue(QStringLiteral("ยื่นต่อ"), position, first, pc.GetY(), FittedWidth(pc, 3.0), baLeft, true);
    pc.NewLine();
    // Goes on below the longer of the two columns. Without it the request could start on top of
    // the due date.
    pc.SetY(std::max(pc.GetY(), headEnd));
    pc.DrawColumnLines(1, 2, top, true);

    // the request
    const double field = std::min(3.0, pc.RightLimit() - mid - 1.0);
    // field leaves 1.0 for the label in the right half, and the left half uses the same width.
    // With a right limit of 7.5, mid is 3.77 and field 2.73; on a wide page it stops at 3.0.
    pc.WriteLabelValue(QStringLiteral("ข้าพเจ้า"), f.name, first, pc.GetY(), field, baLeft, true);
    pc.WriteLabelValue(QStringLiteral("ตำแหน่ง"), f.position, mid, pc.GetY(), field, baLeft, true);
    pc.NewLine();
    pc.WriteLabelValue(QStringLiteral("สังกัด"), f.unit, first, pc.GetY(), field, baLeft, true);
    pc.WriteLabelValue(QStringLiteral("จังหวัด"), f.province, mid, pc.GetY(), field, baLeft, true);
    pc.NewLine();
    pc.WriteLabelValue(QStringLiteral("มีความประสงค์ขอยืมเงินจาก"), f.lender, first, pc.GetY(), FittedWidth(pc, 5.0), baLeft, true);
    pc.NewLine();
    // The value is 1.6 narrower than its fitted width to leave room for the words that follow on
    // the same line. They start at GetX, so nothing may be written between the two calls.
    pc.WriteLabelValue(QStringLiteral("เพื่อเป็นค่าใช้จ่ายในการ"), f.purpose, first, pc.GetY(), FittedWidth(pc, 4.5) - 1.6, baLeft, true);
    pc.WriteText(QStringLiteral("ดังรายละเอียดต่อไปนี้"), pc.GetX() + 0.05, pc.GetY());
    pc.NewLine();

    // the cost lines with their total, the two columns ruled
    const double linesTop = pc.GetY();
    RuleAcross(pc, linesTop, 1, 2);
    for (const LoanFormLine &l : f.lines) {
        // A cost line without an amount is left out altogether, even if it has a description.
        if (l.amountText.trimmed().isEmpty())
            continue;
        pc.WriteColumn(1, QStringLiteral("  ") + l.description);
        pc.WriteColumnRight(2, MoneyText(TextToAmount(l.amountText)));
        pc.NewLine();
    }
    const double totalTop = pc.GetY();
    RuleAcross(pc, totalTop, 1, 2);
    // Column 1 holds two texts on one line, the words at the left and the caption at the right.
    // The total is the one read with the form; it is not added up from the lines above.
    pc.WriteColumn(1, QStringLiteral("     (ตัวอักษร   ") + totalWords + QStringLiteral(")"));
    pc.WriteColumnRight(1, QStringLiteral("รวมเงิน (บาท)"));
    pc.WriteColumnRight(2, total);
    pc.NewLine();
    // Drawn once for the cost lines and the total row together, which is why it starts at linesTop
    // and not at totalTop.
    pc.DrawColumnLines(1, 2, linesTop, true);

    // the undertaking
    const QString undertaking =
        pc.FillText(QStringLiteral(" "), 0.5) + QStringLiteral("ข้าพเจ้าสัญญาว่าจะปฏิบัติตามระเบียบของทางราชการทุกประการ   ") +
        QStringLiteral("และจะนำใบสำคัญคู่จ่ายที่ถูกต้อง    พร้อมทั้งเงินเหลือจ่าย  (ถ้ามี)") +
        QStringLiteral("ส่งใช้ภายในกำหนดไว้ในระเบียบการเบิกจ่ายเงินจากคลัง  คือ  ภายใน   ") + QString::number(TextToInt(f.days)) +
        QStringLiteral("   วันนับแต่วันที่ได้รับเงินนี้    ") +
        QStringLiteral("ถ้าข้าพเจ้าไม่ส่งตามกำหนด  ข้าพเจ้ายินยอมให้หักเงินเดือน  ค่าจ้าง  เบี้ยหวัด  บำเหน็จ  ") +
        QStringLiteral("บำนาญ  หรือเงินอื่นใดที่ข้าพเจ้าพึงได้รับจากทางราชการ  ชดใช้จำนวนเงินที่ยืมไปจนครบถ้วนได้ทันที");
    // The text ends 0.06 before the right limit, where closeBox later draws the side of the frame.
    pc.WriteBox(undertaking, baLeft, pc.LeftMargin(), pc.GetY(), width - 0.06, false);
    signatureLine(pc, QStringLiteral("ลายมือชื่อ"), QStringLiteral("ผู้ยืม"));
    closeBox(pc, top);

    // the recommendation
    double boxTop = pc.GetY() + 0.1;
    // This box starts 0.1 below the one above and stays open through the approval, so the
    // recommendation and the approval share a frame.
    pc.SetY(boxTop);
    pc.WriteLabelValue(QStringLiteral("เสนอ"), position, first, pc.GetY(), FittedWidth(pc, 3.0), baLeft, true);
    pc.NewLine();
    pc.WriteAt(QStringLiteral("ได้ตรวจสอบแล้ว  เห็นสมควรอนุมัติให้ยืมตามใบยืมฉบับนี้ได้  จำนวน  ") + total + QStringLiteral("  บาท"), first, pc.GetY());
    pc.NewLine();
    pc.WriteAt(QStringLiteral("(") + totalWords + QStringLiteral(")"), first, pc.GetY());
    pc.NewLine();
    signatureLine(pc, QStringLiteral("ลงชื่อ"), QString());

    // the approval
    SetReportFont(pc, dat, title, fsBold);
    pc.WriteLineCenter(QStringLiteral("คำอนุมัติ"));
    pc.NewLine();
    SetReportFont(pc, dat, body, fsPlain);
    pc.WriteAt(QStringLiteral("อนุมัติให้ยืมตามเงื่อนไขข้างต้นได้  เป็นเงิน  ") + total + QStringLiteral("  บาท"), first, pc.GetY());
    pc.NewLine();
    pc.WriteAt(QStringLiteral("(") + totalWords + QStringLiteral(")"), first, pc.GetY());
    pc.NewLine();
    signatureLine(pc, QStringLiteral("ลงชื่อผู้อนุมัติ"), QString());
    closeBox(pc, boxTop);

    // the receipt
    boxTop = pc.GetY();
    // The receipt box begins exactly where the last one ended, without a gap, so both share that
    // line.
    SetReportFont(pc, dat, title, fsBold);
    pc.WriteLineCenter(QStringLiteral("ใบรับเงิน"));
    pc.NewLine();
    SetReportFont(pc, dat, body, fsPlain);
    pc.WriteAt(QStringLiteral("ได้รับเงินยืมจำนวน  ") + total + QStringLiteral("  บาท  (") + totalWords + QStringLiteral(")"), first,
               pc.GetY());
    pc.NewLine();
    pc.WriteAt(QStringLiteral("ไว้เป็นการถูกต้องแล้ว"), first, pc.GetY());
    pc.NewLine();
    signatureLine(pc, QStringLiteral("ลงชื่อ"), QStringLiteral("ผู้รับเงิน"));
    closeBox(pc, boxTop);

    // the activity under the form
    QString activity = QStringLiteral("กิจกรรม ") + names.Main(f.r1id);
    // The sub-activity is added only if the loan has one and its name is not blank; otherwise the
    // text ends after the main activity, with no loose dash.
    if (f.r2id != 0 && !names.Sub(f.r2id).trimmed().isEmpty())
        activity += QStringLiteral(" - ") + names.Sub(f.r2id);
    pc.WriteAt(activity, pc.LeftMargin(), pc.GetY() + 0.05);
}

void BuildTaxCertificate(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *)
{
    TDataUtil &db = dat.Util();
    // The outer join keeps a certificate whose vendor is not found: it still prints, with the
    // vendor's fields empty.
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT t.PRICE, t.TAX, t.XDATE, v.ID, v.NAME, v.ADDRESS, v.TAXID, v.TYPES "
                                              "FROM TB_TAX t LEFT OUTER JOIN TB_VENDOR v ON t.VEID=v.ID WHERE t.ID=?"),
                               {params.ReportRecordId});
    if (!q.next())
        throw TPrintError(QStringLiteral("ไม่พบหนังสือรับรองการหักภาษีรหัส %1").arg(params.ReportRecordId));
    const Amount price = AmountFromDb(q.value(0)), tax = AmountFromDb(q.value(1));
    QDate date;
    // A blank key, or one on which KeyToDate throws, leaves date invalid and the certificate still
    // prints.
    try {
        const QString key = q.value(2).toString().trimmed();
        if (!key.isEmpty())
            date = KeyToDate(key);
    } catch (const std::exception &) {
    }
    const QString name = q.value(4).toString().trimmed(), address = q.value(5).toString().trimmed(), taxId = q.value(6).toString().trimmed();
    // The test on the vendor's ID is needed because a null TYPES reads as 0, so a missing vendor
    // would be ticked as a natural person. Type 1 ticks the juristic row, 0 the natural one, and
    // any other value neither.
    const bool juristic = !q.value(3).isNull() && q.value(7).toInt() == 1;
    const bool natural = !q.value(3).isNull() && q.value(7).toInt() == 0;
    // The fields have been copied out by now, so the query can be released.
    q.finish();
    TConfig &c = dat.Config();
    const QString taxNo = c.ReadString(QStringLiteral("System"), QStringLiteral("TaxNO"), QString());
    // The signer and the position can be set in the configuration; the general settings serve as
    // defaults.
    const QString signer = c.ReadString(QStringLiteral("System"), QStringLiteral("TaxSig"), dat.Settings.BossName);
    const QString signerPos = c.ReadString(QStringLiteral("System"), QStringLiteral("TaxPos"), dat.Settings.Position);
    const QString dateText = ThaiDateText(false, date);

    const double left = pc.LeftMargin(), width = pc.RightLimit() - left, h = width / 2;
    // Writes a bold label and a plain value on the current line without moving on, so two calls
    // can share a line. It leaves the font bold, and plain text after it must set the font again.
    auto labelValue = [&](const QString &label, double lx, const QString &value, double vx) {
        // the value clear of its label and ending on the page; the label pulled left with it
        SetReportFont(pc, dat, 14, fsBold);
        const double labelWidth = pc.TextWidth(label);
        SetReportFont(pc, dat, 14, fsPlain);
        vx = std::max(vx, lx + labelWidth + 0.1);
        // This limit comes after the minimum and wins over it; the label then gives way. With a
        // right limit of 7.5, a label 1.6 wide at 5.0 and a value 1.2 wide wanted at 6.5, vx goes
        // to 6.7, back to 6.28, and lx to 4.58.
        vx = std::min(vx, pc.RightLimit() - pc.TextWidth(value) - 0.02);
        lx = std::max(left, std::min(lx, vx - labelWidth - 0.1));
        pc.WriteAt(value, vx, pc.GetY());
        SetReportFont(pc, dat, 14, fsBold);
        pc.WriteAt(label, lx, pc.GetY());
    };

    SetReportFont(pc, dat, 24, fsBold);
    pc.WriteLineCenter(QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย"));
    pc.NewLines(2);
    labelValue(QStringLiteral("ผู้มีหน้าที่หักภาษี ณ ที่จ่าย .-"), left, QString(), left);
    labelValue(QStringLiteral("เลขประจำตัวผู้เสียภาษี"), h + 1.5, taxNo, h + 3);
    pc.NewLine();
    // 1.4 is a position on the page, not a distance from left. A label reaching past it pushes the
    // value to the right.
    labelValue(QStringLiteral("ส่วนราชการ"), left, dat.Settings.Company, 1.4);
    pc.NewLine();
    labelValue(QStringLiteral("ที่อยู่"), left, dat.Settings.Address, 1.4);
    pc.NewLineAndHalf();

    SetReportFont(pc, dat, 14, fsPlain);
    // The document number and date are dotted blanks; nothing from the record goes into them.
    pc.WriteBox(pc.FillText(QStringLiteral(" "), 0.7) + QStringLiteral("ขอรับรองว่าได้หักภาษี  ณ  ที่จ่ายตามเอกสารขอเบิกเงิน  เลขที่") +
                    pc.FillText(QStringLiteral("."), 0.9) + QStringLiteral("ลงวันที่") + pc.FillText(QStringLiteral("."), 1.2),
                baLeft, left, pc.GetY(), width - 0.06, false);
    pc.WriteBox(QStringLiteral("ตามสัญญาเลขที่") + pc.FillText(QStringLiteral("."), 0.9) + QStringLiteral("ลงวันที่") +
                    pc.FillText(QStringLiteral("."), 1.2),
                baLeft, left, pc.GetY(), width - 0.06, false);
    pc.NewLineAndHalf();

    labelValue(QStringLiteral("ผู้ถูกหักภาษี  ณ  ที่จ่าย .-"), left, QString(), left);
    pc.NewLine();
    labelValue(QStringLiteral("ชื่อ"), left, name, 1.4);
    labelValue(QStringLiteral("เลขประจำตัวผู้เสียภาษี"), h + 1.5, taxId, h + 3);
    pc.NewLine();
    labelValue(QStringLiteral("ที่อยู่"), left, address, 1.4);
    pc.NewLine();
    SetReportFont(pc, dat, 14, fsPlain);
    const QString transfer = QStringLiteral("และได้โอนสิทธิเรียกร้องในเงินดังกล่าว  ให้แก่ ");
    // The dots take what is left of the line after the text, at most 3.0. Starting at 2.0 with a
    // right limit of 7.5 and a text 2.8 wide, 2.6 remains. The plain font has to be set first, as
    // the width is measured in it.
    pc.WriteAt(transfer + pc.FillText(QStringLiteral("."), std::min(3.0, pc.RightLimit() - 2.0 - pc.TextWidth(transfer) - 0.1)), 2.0,
               pc.GetY());
    pc.NewLine();
    pc.WriteAt(QStringLiteral("ที่อยู่ ") + pc.FillText(QStringLiteral("."), FittedWidth(pc, 6.6) - 0.5), left, pc.GetY());
    pc.NewLines(2);

    // the tax table, scaled to the writing width
    CreateFittedColumns(pc, {2.2, 2.2, 2.2, 2.2, 2.2});
    // narrowed columns take a smaller text, down to 10 points, so that each cell fits
    int size = 14;
    // Measured at 14 points first, because the reduction below is a share of that size.
    SetReportFont(pc, dat, size, fsPlain);
    const double room = pc.ColumnRight(1) - pc.ColumnLeft(1) - 0.08;
    const double widest = std::max(pc.TextWidth(QStringLiteral("ภาษีเงินได้บุคคลธรรมดา")), pc.TextWidth(dateText));
    // The wider of the long caption and the date decides: a width of 1.5 in a room of 1.2 gives 14
    // * 1.2 / 1.5, rounded down to 11.
    if (widest > room)
        size = std::max(10, int(14 * room / widest));
    SetReportFont(pc, dat, size, fsBold);
    TableHead(pc, {QStringLiteral("ประเภทภาษี"), QStringLiteral("ประเภทเงินได้ที่จ่าย"), QStringLiteral("วันเดือนปี ที่จ่าย"),
                   QStringLiteral("จำนวนเงิน"), QStringLiteral("ภาษี")});
    SetReportFont(pc, dat, size, fsPlain);
    const double body = pc.GetY();
    // The date and amounts appear in the ticked row alone; the others show an empty box. The last
    // row, for fines, is passed false and is never ticked.
    auto taxRow = [&](const QString &caption, bool ticked) {
        pc.WriteColumn(1, caption);
        const double box = (pc.ColumnLeft(2) + pc.ColumnRight(2)) / 2 - 0.1;
        pc.WriteCheckBox(QString(), ticked, box, pc.GetY());
        if (ticked) {
            pc.WriteColumnCenter(3, dateText);
            pc.WriteColumnCenter(4, MoneyText(price));
            pc.WriteColumnCenter(5, MoneyText(tax));
        }
        pc.NewLine();
    };
    taxRow(QStringLiteral("ภาษีเงินได้นิติบุคคล"), juristic);
    taxRow(QStringLiteral("ภาษีเงินได้บุคคลธรรมดา"), natural);
    taxRow(QStringLiteral("ค่าปรับ"), false);
    pc.DrawColumnLines(1, 5, body, true);
    const double sumTop = pc.GetY();
    SetReportFont(pc, dat, size, fsBold);
    pc.WriteColumnCenter(2, QStringLiteral("รวม"));
    // At most one row above can carry amounts, so the sum is the record's price and tax
    // themselves. They are printed here even if no row is ticked.
    pc.WriteColumnCenter(4, MoneyText(price));
    pc.WriteColumnCenter(5, MoneyText(tax));
    pc.NewLine();
    // Columns 1 to 3 of the sum row form one wide cell: the left edge and the bottom are drawn by
    // hand, without lines between them, and the caption in column 2 stands in its middle.
    pc.DrawLine(1, pc.ColumnLeft(1), sumTop, pc.ColumnLeft(1), pc.GetY());
    pc.DrawLine(1, pc.ColumnLeft(1), pc.GetY(), pc.ColumnRight(3), pc.GetY());
    pc.DrawColumnLines(4, 5, sumTop, true);
    pc.NewLine();

    // Each call replaces the column set, so from here column numbers mean these two and no longer
    // the tax table's.
    CreateFittedColumns(pc, {1.5, 6.0});
    pc.NewLine();
    SetReportFont(pc, dat, 14, fsBold);
    pc.WriteColumn(1, QStringLiteral("เงินภาษี (ตัวอักษร)"));
    SetReportFont(pc, dat, 14, fsPlain);
    // Starts at column 2, or just after the caption if that runs past the column's edge. It reads
    // GetX, so it has to follow the caption directly.
    pc.WriteText(QStringLiteral("=") + BahtText(tax), std::max(pc.ColumnLeft(2), pc.GetX() + 0.05), pc.GetY());
    pc.NewLines(2);

    // The brackets sit in the outer columns, one at the right edge and one at the left, so that
    // they enclose the name centred between them.
    CreateFittedColumns(pc, {3.5, 2.2, 1.0});
    pc.WriteColumnRight(1, QStringLiteral("("));
    pc.WriteColumnCenter(2, signer);
    pc.WriteColumn(3, QStringLiteral(")"));
    pc.NewLine();
    pc.WriteColumnRight(1, QStringLiteral("ตำแหน่ง  "));
    pc.WriteColumnCenter(2, signerPos);
    pc.NewLine();
    pc.WriteColumnRight(1, QStringLiteral("วันที่"));
    pc.WriteColumnCenter(2, dateText);
    pc.NewLine();
}
