/*
 * Keeps the table of spreadsheet exports and runs one of them by name. ExportSheet looks the name
 * up with SheetKindFor, checks the target path, lets the row's builder fill a new workbook and
 * hands it to SaveSheetFile. Failures to find or write the file come back as Thai text and success
 * as an empty string, while a DbError from a builder passes through to the caller.
 */
#include "sheets.h"

#include "cashbook.h"
#include "dailybalance.h"
#include "payregissheet.h"
#include "dberror.h"
#include "relatedregisters.h"
#include "insuresheet.h"
#include "xlsworkbook.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The related-registers viewer's tabs, 0 to 4 as the window orders them.
void buildRegisData(XlsWorkbook &book, const SheetParams &params, TDatFrm &dat)
{
    // Checked before the cast below, which would turn a number such as 7 into a RegisTab without
    // complaint.
    if (params.Tab < 0 || params.Tab > 4)
        throw DbError(QStringLiteral("ทะเบียนที่เกี่ยวข้องมีหน้า 0 ถึง 4 (บัญชีเงินฝาก, หมวดรายจ่าย, ลูกหนี้เงินยืม, "
                                     "ส่งฝากต้นสังกัด, ยืมระหว่างกิจกรรม): ไม่มีหน้า %1").arg(params.Tab));
    FillRegisWorkbook(book, RelatedRegisters(dat).Sheet(RegisTab(params.Tab)));
}

} // namespace

// The table is built on the first call and lives until the program ends, so the pointers
// SheetKindFor hands out stay valid.
const std::vector<TSheetKind> &SheetKinds()
{
    // one row per sheet, in the order `quillo-cli export` lists them
    static const std::vector<TSheetKind> kinds = {
        {QStringLiteral("cashbook"), QStringLiteral("CashBook"), TPeriodKind::Range, FillCashBookSheet},
        {QStringLiteral("daily"), QStringLiteral("Daily"), TPeriodKind::SingleDate, FillDailySheet},
        {QStringLiteral("payregis"), QStringLiteral("PayRegis"), TPeriodKind::Range, BuildPayRegisSheet},
        {QStringLiteral("regis"), RelatedRegisters::SheetName(), TPeriodKind::None, buildRegisData, true},
        {QStringLiteral("insure"), QStringLiteral("Insure data"), TPeriodKind::None, BuildInsureSheet},
    };
    return kinds;
}

const TSheetKind *SheetKindFor(const QString &name)
{
    // The match is exact, so "CashBook" does not find the row named "cashbook".
    for (const TSheetKind &k : SheetKinds())
        if (k.name == name)
            return &k;
    return nullptr;
}

QString SheetFileFilter()
{
    return QStringLiteral("Spread Sheet File(s). (*.xls);;All File(s). (*.*)");
}

QString SheetTargetRefusal(const QString &path)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("ไม่ได้ระบุชื่อแฟ้มที่จะบันทึก");
    const QFileInfo info(path);
    // A path where nothing exists yet passes, and so does an ordinary file, which the save will
    // replace. Whether the place can be written shows only when the save is tried.
    if (info.exists() && !info.isFile())
        return QStringLiteral("\"%1\" ไม่ใช่แฟ้มธรรมดา (เป็นอุปกรณ์ ท่อ หรือโฟลเดอร์) จะไม่บันทึกทับ: เลือกชื่อแฟ้มอื่น")
            .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    return QString();
}

QString SaveSheetFile(XlsWorkbook &book, const QString &path)
{
    // Tested here as well as in ExportSheet, since a caller with its own filled workbook can come
    // straight to this function.
    const QString refused = SheetTargetRefusal(path);
    if (!refused.isEmpty())
        return refused;
    if (book.save(path))
        return QString();
    return QStringLiteral("บันทึกแฟ้ม \"%1\" ไม่สำเร็จ (%2): ไม่มีการเปลี่ยนแปลงแฟ้มเดิม")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), book.errorString());
}

QString ExportSheet(const QString &name, const SheetParams &params, TDatFrm &dat, const QString &path)
{
    const TSheetKind *kind = SheetKindFor(name);
    if (!kind)
        return SheetText::UnknownSheet(name);
    const QString refused = SheetTargetRefusal(path);
    if (!refused.isEmpty())
        return refused;   // before the year is read
    XlsWorkbook book(kind->sheetName);
    kind->build(book, params, dat);
    return SaveSheetFile(book, path);
}

namespace SheetText {

QString SavedTo(const QString &path)
{
    return QStringLiteral("บันทึกลง \"%1\" เสร็จแล้ว").arg(QDir::toNativeSeparators(path));
}

QString SavedIn(const QString &path)
{
    return QStringLiteral("บันทึกข้อมูลใน \"%1\" เสร็จแล้ว").arg(QDir::toNativeSeparators(path));
}

QString UnknownSheet(const QString &name)
{
    QStringList names;
    for (const TSheetKind &k : SheetKinds())
        names << k.name;
    return QStringLiteral("ไม่รู้จักแฟ้มสเปรดชีต \"%1\" (มี: %2)")
        .arg(name, names.isEmpty() ? QStringLiteral("-") : names.join(QStringLiteral(", ")));
}

} // namespace SheetText
