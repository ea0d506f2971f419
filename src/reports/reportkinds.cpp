/*
 * Turns a report's kind number into its title, page orientation and period, and packs an
 * activity's two IDs into such a number and out again. Fixed kinds come from a table built on
 * first use, while register and category kinds are recognised by their range and described on the
 * fly. The packing functions do not check their arguments, so the matching CanEncode test belongs
 * before them.
 */
#include "reportkinds.h"

#include <map>

namespace {

TReportKind fixed(int kind, const char *title, TPrinterOrientation orientation, TPeriodKind period,
                  bool pageNumber = true)
{
    return TReportKind{kind, QString::fromUtf8(title), orientation, period, pageNumber};
}

} // namespace

const std::vector<TReportKind> &FixedReportKinds()
{
    using P = TPeriodKind;
    // A row's position must equal its kind, because ReportKindOf indexes the table by kind. The
    // table's size also sets the upper end of the fixed range in IsReportKind, so a new kind goes
    // at the end.
    static const std::vector<TReportKind> kinds = {
        fixed(0, "ยอดคงเหลือบัญชีเงินฝากธนาคาร", poPortrait, P::None),
        fixed(1, "รายละเอียดฝาก - ถอนบัญชีเงินฝากธนาคาร", poLandscape, P::Range),
        fixed(2, "บัญชีเงินฝากต้นสังกัด", poLandscape, P::Range),
        fixed(3, "บัญชีลูกหนี้เงินยืม", poLandscape, P::Range),
        fixed(4, "บัญชีสรุปรายจ่ายตามหมวดรายจ่าย", poPortrait, P::None),
        fixed(5, "ทะเบียนคุมหลักฐานการรับเงิน", poLandscape, P::Range),
        fixed(6, "ทะเบียนคุมหลักฐานการจ่ายเงิน", poLandscape, P::Range),
        fixed(7, "รายงานเงินคงเหลือประจำวัน", poPortrait, P::SingleDate),
        fixed(8, "บัญชีสรุปยอดเงินคงเหลือ", poPortrait, P::None),
        fixed(9, "ทะเบียนเงินรับฝากประกันสัญญา", poLandscape, P::None),
        fixed(10, "รายการเปิดบัญชี", poLandscape, P::None),
        fixed(11, "ทะเบียนคุมเงินรายได้แผ่นดิน", poLandscape, P::None),
        fixed(12, "บันทึกการรับเงินเพื่อเก็บรักษา", poPortrait, P::SingleDate),
        fixed(13, "สมุดเงินสด", poLandscape, P::Range),
        fixed(14, "ทะเบียนการยืมเงินระหว่างกิจกรรม", poPortrait, P::None),
        fixed(15, "ทะเบียนคุมใบสำคัญคู่จ่าย", poPortrait, P::Range),
        fixed(16, "บัญชีสรุปการจ่ายเงินนอกงบประมาณ ตามหมวดรายจ่าย", poPortrait, P::None),
        fixed(17, "ทะเบียนคุมหลักฐานการจ่ายเงิน", poLandscape, P::Range),
        fixed(18, "งบเทียบยอดเงินฝากธนาคาร", poPortrait, P::SetByCaller),
        fixed(19, "แบบ 8500", poPortrait, P::None, false),
        fixed(20, "รายการส่งใช้เงินยืม", poPortrait, P::None, false),
        fixed(21, "หนังสือรับรองการหักภาษี ณ ที่จ่าย", poPortrait, P::None),
        fixed(22, "ทะเบียนคุมการเปลี่ยนแปลงข้อมูล", poLandscape, P::Range),
    };
    return kinds;
}

TRecordUse ReportRecordUse(int kind)
{
    // one row per kind that prints a chosen record
    static const std::map<int, TRecordUse> uses = {
        {1, TRecordUse::Required},   // the bank account whose movements are listed
        {19, TRecordUse::Required},
        {20, TRecordUse::Required},   // the loan whose repayments are listed
        {21, TRecordUse::Required},
    };
    // A kind without a row, unknown numbers included, counts as using no record.
    const auto it = uses.find(kind);
    return it == uses.end() ? TRecordUse::None : it->second;
}

bool IsRegisterKind(int kind)
{
    return kind >= 100 && kind <= 9999;
}

bool IsCategoryKind(int kind)
{
    return kind >= 10000;   // a main activity's ID is at least 1
}

bool IsReportKind(int kind)
{
    // 0..22 fixed, 100..9999 register, from 10000 category; 23..99 name no activity
    return (kind >= 0 && kind < int(FixedReportKinds().size())) || IsRegisterKind(kind) || IsCategoryKind(kind);
}

TReportKind ReportKindOf(int kind)
{
    if (kind >= 0 && kind < int(FixedReportKinds().size()))
        return FixedReportKinds()[size_t(kind)];
    // The row keeps the number asked for, so the activity can still be read from it with
    // ActivityOfKind.
    if (IsRegisterKind(kind))
        return fixed(kind, "ทะเบียนเงินนอกงบประมาณ", poLandscape, TPeriodKind::Range);
    if (IsCategoryKind(kind))
        return fixed(kind, "บัญชีจ่ายเงินนอกงบประมาณ", poLandscape, TPeriodKind::Range);
    return TReportKind();
}

int RegisterKind(int r1, int r2)
{
    // Main activity 12 with sub-activity 5 gives 1205, which ActivityOfKind splits back into 12
    // and 5. A sub-activity of 100 would give 1300 and read back as activity 13 without a
    // sub-activity.
    return r1 * 100 + r2;
}

int CategoryKind(int r1, int r2)
{
    return r1 * 10000 + r2;
}

bool CanEncodeRegister(int r1, int r2)
{
    return r1 >= 1 && r1 <= 99 && r2 >= 0 && r2 <= 99;
}

bool CanEncodeCategory(int r1, int r2)
{
    // The bound on r1 keeps the product within a 32-bit int: 214747 and 9999 give 2147479999,
    // while 214748 and 9999 would pass the maximum of 2147483647.
    return r1 >= 1 && r1 <= 214747 && r2 >= 0 && r2 <= 9999;
}

TActivityRef ActivityOfKind(int kind)
{
    if (IsRegisterKind(kind))
        return {kind / 100, kind % 100};
    if (IsCategoryKind(kind))
        return {kind / 10000, kind % 10000};
    return {};
}
