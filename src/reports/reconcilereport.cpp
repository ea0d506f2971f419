/*
 * Prints the bank reconciliation statement of one account and month. The builder rebuilds the key
 * from the report parameters, loads the stored balances and cheque items, lets
 * Reconciliation::Compose group them, and writes the heading, the groups, the closing balances and
 * the signature block in that order. Column layouts change between these blocks, so each block
 * sets its own, and keepRoom restores the right one after a page break.
 */
#include "reconcilereport.h"

#include "datfrm.h"
#include "format.h"
#include "reconciliation.h"
#include "reportparts.h"

namespace {

// Amounts of the statement: zero as "0.00", a negative amount with a minus sign.
QString statementMoney(Amount a)
{
    // The minus sign is put in front of the formatted absolute value, so the number format never
    // sees a negative amount.
    if (a.isZero())
        return QStringLiteral("0.00");
    const QString text = FormatMoney(QString::fromLatin1(kMoneyFormat), a.abs());
    return a.isNegative() ? QStringLiteral("-") + text : text;
}

void balanceColumns(TPrintControl &pc)
{
    CreateFittedColumns(pc, {0.5, 5.0, 1.0});
}

void itemColumns(TPrintControl &pc)
{
    CreateFittedColumns(pc, {1.0, 2.0, 1.0, 1.0, 0.5, 1.0});
}

// A label and an amount on the three balance columns, both flush right.
void balanceLine(TPrintControl &pc, const QString &label, Amount amount)
{
    balanceColumns(pc);
    pc.WriteColumnRight(2, label);
    pc.WriteColumnRight(3, statementMoney(amount));
    pc.NewLine();
}

// A new page when `lines` more lines do not fit on this one: it starts with the head of
// the continued statement, and `columns` sets the columns back up.
void keepRoom(TPrintControl &pc, const TDatFrm &dat, const QString &head, int lines, void (*columns)(TPrintControl &))
{
    // Must be called before the lines are written, as it only looks ahead. After a break the font
    // is plain 14, so a caller using another font has to set it again.
    if (!PageFull(pc, lines * pc.LineHeight()))
        return;
    NewReportPage(pc);
    SetReportFont(pc, dat, 14, fsBold);
    pc.WriteLineCenter(head);
    pc.NewLineAndHalf();
    SetReportFont(pc, dat, 14, fsPlain);
    columns(pc);
}

}  // namespace

// Packs the key into the general parameters. The key's year is Buddhist Era: month 5 of 2567
// becomes 1 May 2024, and the builder adds the 543 back. EndDate carries only the date printed in
// the heading and is no part of the key.
ReportParams ReconcileParams(const ReconcileKey &key, const QDate &statementDate)
{
    ReportParams p;
    p.ReportRecordId = key.accountId;
    p.StartDate = QDate(key.year - 543, key.month, 1);
    p.EndDate = statementDate;
    return p;
}

void BuildReconciliationStatement(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *)
{
    TDataUtil &db = dat.Util();
    Reconciliation rec(dat);
    const ReconcileKey key{params.ReportRecordId, params.StartDate.month(), params.StartDate.year() + 543};
    // The date is tested first, so an invalid one never reaches the database. Under RunReport both
    // errors thrown here end as a Failed result with their message.
    if (!params.StartDate.isValid() || !rec.AccountExists(key.accountId))
        throw TPrintError(ReconcileText::AccountGone());
    Amount registerBalance, statementBalance;
    if (!rec.StoredBalances(key, &registerBalance, &statementBalance))
        throw TPrintError(ReconcileText::NoStatement());
    const std::vector<ChequeItem> items = rec.Items(key);
    const ReconcileStatement s = Reconciliation::Compose(items, statementBalance, registerBalance);
    const QString account = db.Scalar(QStringLiteral("SELECT BACC FROM TB_BANK WHERE ID=?"), {key.accountId}).toString().trimmed();

    const QString continued = QStringLiteral("งบเทียบยอดเงินฝากธนาคาร  เลขที่บัญชี  %1  (ต่อ)").arg(account);
    SetReportFont(pc, dat, 16, fsBold);
    for (const QString &line : {QStringLiteral("งบเทียบยอดเงินฝากธนาคาร"),
                                dat.Settings.Company + QStringLiteral("    ") + dat.Settings.Owner,
                                QStringLiteral("ประเภทกระแสรายวัน   เลขที่บัญชี  ") + account,
                                QStringLiteral("ณ  วันที่  ") + ThaiDateText(false, params.EndDate)}) {
        pc.WriteLineCenter(line);
        pc.NewLineAndHalf();
    }

    SetReportFont(pc, dat, 14, fsPlain);
    balanceColumns(pc);
    pc.WriteColumnCenter(3, QStringLiteral("บาท"));
    pc.NewLine();
    balanceLine(pc, QStringLiteral("ยอดคงเหลือตามใบแจ้งยอดจากธนาคาร (Bank Statement)"), s.statement);

    for (const StatementGroup &g : s.groups) {
        // the caption goes on a page with its first item
        keepRoom(pc, dat, continued, 2, itemColumns);
        // Needed even when no page was started, because the balance line before the groups leaves
        // its own columns set.
        itemColumns(pc);
        const double left = pc.ColumnLeft(2);
        if (!g.sign.isEmpty()) {
            SetReportFont(pc, dat, 14, fsBold);
            pc.WriteAt(g.sign, left, pc.GetY());
            SetReportFont(pc, dat, 14, fsPlain);
            pc.WriteAt(g.caption, left + 0.45, pc.GetY());
        } else {
            pc.WriteAt(g.caption, left, pc.GetY());
        }
        pc.NewLine();
        // An empty group still takes two lines, caption and dashes, which is the room reserved
        // above.
        if (g.items.empty()) {
            pc.WriteColumn(2, QStringLiteral("  ---"));
            pc.NewLine();
            continue;
        }
        Amount sum;
        for (size_t i = 0; i < g.items.size(); ++i) {
            keepRoom(pc, dat, continued, 1, itemColumns);
            const ChequeItem &c = *g.items[i];
            sum += c.price;
            pc.WriteColumnRight(2, QStringLiteral("เลขที่เช็ค/ใบโอน  ") + c.chequeNo);
            pc.WriteColumnRight(3, QStringLiteral("จำนวนเงิน  "));
            pc.WriteColumnRight(4, statementMoney(c.price));
            pc.WriteColumnRight(5, QStringLiteral("บาท"));
            // The group's total stands once, beside its last item, and is left out when it is
            // zero.
            if (i + 1 == g.items.size() && !g.sum.isZero())
                pc.WriteColumnRight(6, statementMoney(g.sum));
            pc.NewLine();
        }
    }

    // Three lines: the blank one and the two balances, so they can be compared on one page.
    keepRoom(pc, dat, continued, 3, balanceColumns);
    pc.NewLine();
    balanceLine(pc, QStringLiteral("ยอดคงเหลือตามบัญชีเงินฝากธนาคารหลังปรับปรุงแล้ว"), s.adjusted);
    balanceLine(pc, QStringLiteral("ยอดคงเหลือตามทะเบียนบัญชีเงินฝาก"), s.registerBalance);

    // the signature block stays whole
    auto signatureColumns = [](TPrintControl &p) { CreateFittedColumns(p, {4.5, 1.8, 1.0}); };
    // Five lines: two blank ones and three rows. The lambda captures nothing, which lets it pass
    // as keepRoom's plain function pointer.
    keepRoom(pc, dat, continued, 5, signatureColumns);
    signatureColumns(pc);
    pc.NewLines(2);
    // The dots fill 1.7 of the 1.8 wide column, leaving a gap before the text that follows.
    const QString dots = pc.FillText(QStringLiteral("."), FittedWidth(pc, 1.7));
    const QStringList rows[] = {{QStringLiteral("(ลงชื่อ)"), dots, QStringLiteral("ผู้จัดทำ")},
                                {QStringLiteral("("), dots, QStringLiteral(")")},
                                {QStringLiteral("ตำแหน่ง"), dots, QString()}};
    for (const QStringList &r : rows) {
        pc.WriteColumnRight(1, r[0]);
        pc.WriteColumn(2, r[1]);
        pc.WriteColumn(3, r[2]);
        pc.NewLine();
    }
}
