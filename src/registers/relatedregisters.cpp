/*
 * Reads the related registers into plain row structs, turns them into sheet tables and writes
 * those as a spreadsheet. The list methods run one ordered query apiece, sometimes with a second
 * one for names, and format dates as text on the way. Sheet calls them for its tab and builds
 * uniform cells, WriteSheet passes that table to WriteRegisSheet, and FillRegisWorkbook lays it
 * out in the workbook before it is saved. The one method that changes data is DeleteMovement,
 * which checks who owns the movement and then deletes and posts inside a single transaction.
 */
#include "relatedregisters.h"

#include "datautil.h"
#include "datfrm.h"
#include "fieldsbyname.h"
#include "format.h"
#include "ledgerwrite.h"
#include "posting.h"
#include "xlsworkbook.h"

#include <QFileInfo>
#include <map>
#include <stdexcept>

namespace {


// The short Thai date of a key of either form; empty when none is set (or unreadable).
QString dateText(const QString &key)
{
    // Text that is not eight characters long and numeric goes no further, so an empty or
    // half-written key shows as a blank date.
    const QString k = key.trimmed();
    if (k.size() != 8 || !IsNumberText(k))
        return QString();
    // Eight digits can still fail to be a date. Catching the exception here costs one blank cell;
    // letting it out would stop the whole list from loading.
    try {
        return KeyToThaiDate(k);
    } catch (const std::invalid_argument &) {
        return QString();
    }
}

// Expects a query with the ID first and the text second. The table is read once into a map so that
// a list can look up a name per row without a query per row.
std::map<int, QString> names(TDataUtil &db, const char *sql)
{
    std::map<int, QString> out;
    QSqlQuery q = db.OpenQuery(QString::fromLatin1(sql));
    while (q.next())
        out[q.value(0).toInt()] = q.value(1).toString().trimmed();
    return out;
}

// An ID with no entry in the map gives an empty name, so a row that points at a missing activity
// is still listed.
QString nameOf(const std::map<int, QString> &names, int id)
{
    const auto it = names.find(id);
    return it == names.end() ? QString() : it->second;
}

// Makes a text cell. The flag, not the content, decides how FillRegisWorkbook writes it, so an
// empty text still becomes a bordered cell.
RegisSheet::Cell cell(const QString &text)
{
    return {text, false, Amount()};
}

// Makes an amount cell; its text stays empty because the workbook takes the number from the
// amount.
RegisSheet::Cell money(Amount a)
{
    return {QString(), true, a};
}

} // namespace

// Both members are references, the second taken from the first, so the TDatFrm has to outlive this
// object.
RelatedRegisters::RelatedRegisters(TDatFrm &dat) : m_dat(dat), m_db(dat.Util())
{
}

QString RelatedRegisters::OwnedMessage()
{
    return QStringLiteral("รายการนี้เป็นของรายการบัญชีในทะเบียนคุมงบประมาณ ลบที่นี่ไม่ได้: ให้ลบรายการนั้นจากหน้าต่างหลัก");
}

QString RelatedRegisters::OpeningMessage()
{
    return QStringLiteral("รายการนี้เป็นยอดยกมาของบัญชี ลบที่นี่ไม่ได้: แก้ยอดยกมาที่รายชื่อบัญชีเงินฝากธนาคาร");
}

QString RelatedRegisters::GoneMessage()
{
    return QStringLiteral("ไม่พบรายการนี้แล้ว (อาจถูกลบไปแล้ว)");
}

std::vector<RelatedRegisters::Account> RelatedRegisters::Accounts()
{
    std::vector<Account> out;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, BACC, BNAME, BALANCE FROM TB_BANK ORDER BY BACC ASC, ID ASC"));
    const FieldsByName f(q);
    while (q.next())
        out.push_back({q.value(0).toInt(), f.text("BACC"), f.text("BNAME"), f.amount("BALANCE")});
    return out;
}

// RESERV is passed on raw because its sign tells what the row is: DeleteMovement treats a negative
// value as the opening row and a positive one as the ID of a ledger entry. The columns read by
// number depend on their place in the SELECT, ID at 0 and RESERV at 7.
std::vector<RelatedRegisters::Movement> RelatedRegisters::Movements(int bkid)
{
    std::vector<Movement> out;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, BILLDATE, BILLNO, SCRIPT, RECEIVE, PAY, BALANCE, RESERV FROM TB_DEPOSIT "
                                                "WHERE BKID=? ORDER BY BILLDATE ASC, ID ASC"),
                                 {bkid});
    const FieldsByName f(q);
    while (q.next())
        out.push_back({q.value(0).toInt(), dateText(f.text("BILLDATE")), f.text("BILLNO"), f.text("SCRIPT"),
                       f.amount("RECEIVE"), f.amount("PAY"), f.amount("BALANCE"), q.value(7).toInt()});
    return out;
}

std::vector<RelatedRegisters::Category> RelatedRegisters::Categories()
{
    std::vector<Category> out;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, MNAME, BALANCE FROM TB_MATH ORDER BY ID ASC"));
    const FieldsByName f(q);
    while (q.next())
        out.push_back({q.value(0).toInt(), f.text("MNAME"), f.amount("BALANCE")});
    return out;
}

// The values are pushed in the order of the fields of Loan, so a new field or column has to be
// added at the same place in both. Loan::Left works from them: 1,000 lent with 300 repaid in cash
// and 200 in documents leaves 500.
std::vector<RelatedRegisters::Loan> RelatedRegisters::Loans()
{
    const auto mains = names(m_db, "SELECT ID, RNAME FROM TB_REGIS1");
    std::vector<Loan> out;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, R1ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, DNUMB, DDATE, DOCU, "
                                                "CNUMB, CDATE, CASH FROM TB_DEBT ORDER BY BILLDATE ASC, ID ASC"));
    const FieldsByName f(q);
    while (q.next())
        out.push_back({q.value(0).toInt(), nameOf(mains, q.value(1).toInt()), f.text("BILLNO"),
                       dateText(f.text("BILLDATE")), f.text("SCRIPT"), f.amount("RECEIVE"), f.text("DNUMB"),
                       dateText(f.text("DDATE")), f.amount("DOCU"), f.text("CNUMB"), dateText(f.text("CDATE")),
                       f.amount("CASH")});
    return out;
}

std::vector<RelatedRegisters::Deposit> RelatedRegisters::Deposits()
{
    // Indexed directly by FLAGS1, so the order is part of the stored data. A value outside 0 to 2
    // gives an empty kind below, while a null reads as 0 and shows the first one.
    static const char *const kKinds[] = {"เงินสด", "เช็คธนาคาร", "เอกสาร/ตั๋วสัญญา/ตราสารอื่น"};
    const auto mains = names(m_db, "SELECT ID, RNAME FROM TB_REGIS1");
    std::vector<Deposit> out;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, R1ID, BILLNO, BILLDATE, FLAGS1, RECEIVE, WDATE, WNUMB, WITHDRAWAL, "
                                                "FLAGS2 FROM TB_GOVEN ORDER BY BILLDATE ASC, ID ASC"));
    const FieldsByName f(q);
    while (q.next()) {
        const int kind = q.value(4).toInt();
        out.push_back({q.value(0).toInt(), nameOf(mains, q.value(1).toInt()), f.text("BILLNO"),
                       dateText(f.text("BILLDATE")),
                       kind >= 0 && kind <= 2 ? QString::fromUtf8(kKinds[kind]) : QString(), f.amount("RECEIVE"),
                       dateText(f.text("WDATE")), f.text("WNUMB"), f.amount("WITHDRAWAL"), f.integer("FLAGS2")});
    }
    return out;
}

// With 1,000 deposited, a withdrawal of 1,000 counts as withdrawn and one of 400 does not. The
// test for a zero withdrawal matters when the deposit is zero too: 0 >= 0 would otherwise report
// an untouched row as withdrawn.
bool AgencyDepositWithdrawn(int status, Amount receive, Amount withdrawal)
{
    return status == 1 || (withdrawal != Amount() && withdrawal >= receive);
}

// The names of both sides come from the row itself, so no lookup in TB_REGIS1 is needed. Rows are
// grouped by the IDs stored with the first pair of names, then by ID.
std::vector<RelatedRegisters::Borrowing> RelatedRegisters::Borrowings()
{
    std::vector<Borrowing> out;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, R1NM_1, R2NM_1, R1NM_2, R2NM_2, BILLNO, BILLDATE, CASH, PAYDATE "
                                                "FROM TB_BDDEBT ORDER BY R1ID_1 ASC, R2ID_1 ASC, ID ASC"));
    const FieldsByName f(q);
    while (q.next())
        out.push_back({q.value(0).toInt(), f.text("R1NM_1"), f.text("R2NM_1"), f.text("R1NM_2"), f.text("R2NM_2"),
                       f.text("BILLNO"), dateText(f.text("BILLDATE")), f.amount("CASH"),
                       dateText(f.text("PAYDATE"))});
    return out;
}

QString RelatedRegisters::DeleteQuestion(const Movement &m)
{
    // Both values go into one arg call, which fills the markers in a single pass; a bill number
    // that itself contains %2 is therefore shown as it is.
    return QStringLiteral("ลบ \"%1 ลว.%2\" ใช่หรือไม่ ?").arg(m.billNo, m.date);
}

// The place of the movement is read inside the transaction that deletes it, and each refusal
// returns before anything is written.
SaveResult RelatedRegisters::DeleteMovement(int movementId)
{
    TDataUtil::Transaction tx(m_db);
    const MovementPlace place = ReadMovementPlace(m_db, movementId);
    if (!place.exists)
        return SaveResult::refused(GoneMessage(), Field::None);
    // A negative RESERV marks the opening row of the account. It has to be tested apart from the
    // next check, which looks at positive values.
    if (place.reserv < 0)
        return SaveResult::refused(OpeningMessage(), Field::None);
    // A positive RESERV blocks the deletion only while that entry still exists in TB_BUDGET. A
    // movement whose entry is gone, or whose RESERV is 0, can be deleted here.
    if (place.reserv > 0 && m_db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_BUDGET WHERE ID=?"), {place.reserv}))
        return SaveResult::refused(OwnedMessage(), Field::None);
    // The account loses what the movement brought, and the movements after it move by
    // as much: the opening balance stays where it is.
    LedgerWrite write(m_dat);
    write.deleteMovement(movementId);
    write.postMovements();
    tx.commit();
    return SaveResult::saved(movementId);
}

// ---- the spreadsheet ------------------------------------------------------------------

RegisSheet RelatedRegisters::Sheet(RegisTab tab)
{
    // Each tab must push as many cells per row as it has heads, in the same order, because the two
    // are matched by position alone. The remark columns without data still get an empty cell so
    // that their border is drawn.
    RegisSheet s;
    switch (tab) {
    case RegisTab::Banks:
        s.title = QStringLiteral("ยอดคงเหลือบัญชีเงินฝาก");
        s.heads = QStringList{"เลขบัญชีธนาคาร", "ชื่อบัญชีธนาคาร", "ยอดเงินฝากคงเหลือ", "หมายเหตุ"};
        for (const Account &a : Accounts())
            s.rows.push_back({cell(a.bacc), cell(a.bname), money(a.balance), cell(QString())});
        break;
    case RegisTab::Categories:
        s.title = QStringLiteral("ยอดคงเหลือตามหมวดรายจ่าย");
        s.heads = QStringList{"ชื่อหมวดรายจ่าย", "เงินคงเหลือ", "หมายเหตุ"};
        for (const Category &c : Categories())
            s.rows.push_back({cell(c.name), money(c.balance), cell(QString())});
        break;
    case RegisTab::Loans:
        s.title = QStringLiteral("ทะเบียนลูกหนี้เงินยืม");
        s.heads = QStringList{"ยืมจากกิจกรรม", "เอกสารเลขที่", "ลงวันที่", "ผู้ยืม", "จำนวนเงิน", "เลขใบเสร็จส่งคืน",
                              "ลงวันที่", "จำนวนเงิน", "เลขเอกสารส่งคืน", "ลงวันที่", "จำนวนเงิน", "คงเหลือ"};
        // The receipt of the cash repaid, then the documents, as the titles say.
        for (const Loan &l : Loans())
            s.rows.push_back({cell(l.activity), cell(l.billNo), cell(l.date), cell(l.borrower), money(l.amount),
                              cell(l.cNumb), cell(l.cDate), money(l.cash), cell(l.dNumb), cell(l.dDate), money(l.docu),
                              money(l.Left())});
        break;
    case RegisTab::Agency:
        s.title = QStringLiteral("ทะเบียนส่งฝากต้นสังกัด");
        s.heads = QStringList{"กิจกรรม", "ที่เอกสาร", "ลงวันที่", "ประเภท", "จำนวนเงิน", "วันที่ถอน", "ที่เอกสาร",
                              "จำนวนเงิน", "หมายเหตุ"};
        for (const Deposit &d : Deposits())
            s.rows.push_back({cell(d.activity), cell(d.billNo), cell(d.date), cell(d.kind), money(d.amount),
                              cell(d.wDate), cell(d.wNumb), money(d.withdrawal),
                              cell(d.Withdrawn() ? QStringLiteral("ถอนคืนแล้ว") : QString())});
        break;
    case RegisTab::Borrowing:
        s.title = QStringLiteral("ทะเบียนการยืมเงินระหว่างกิจกรรม");
        s.heads = QStringList{"กิจกรรมหลักผู้ยืม", "กิจกรรมย่อยผู้ยืม", "ยืมจากกิจกรรมหลัก", "ยืมจากกิจกรรมย่อย",
                              "เลขที่เอกสาร", "ลงวันที่", "จำนวนเงิน", "คืนเมื่อ"};
        for (const Borrowing &b : Borrowings())
            s.rows.push_back({cell(b.borrowerMain), cell(b.borrowerSub), cell(b.lenderMain), cell(b.lenderSub),
                              cell(b.billNo), cell(b.date), money(b.cash), cell(b.payDate)});
        break;
    }
    return s;
}

bool RelatedRegisters::WriteSheet(RegisTab tab, const QString &path, QString *error)
{
    return WriteRegisSheet(Sheet(tab), SheetName(), path, error);
}

bool WriteRegisSheet(const RegisSheet &sheet, const QString &sheetName, const QString &path, QString *error)
{
    XlsWorkbook book(sheetName);
    FillRegisWorkbook(book, sheet);
    // The caller may pass no error pointer; the result is then the only sign of failure.
    if (!book.save(path)) {
        if (error)
            *error = book.errorString();
        return false;
    }
    return true;
}

void FillRegisWorkbook(XlsWorkbook &book, const RegisSheet &sheet)
{
    XlsCellStyle title;
    title.bold = true;
    XlsCellStyle head;
    head.bold = true;
    head.hAlign = XlsCellStyle::HAlign::Center;
    head.setBorders(XlsCellStyle::Line::Thin);
    XlsCellStyle plain;
    plain.setBorders(XlsCellStyle::Line::Thin);
    // Copied from the plain style after its borders are set, so amounts get the same frame as
    // text.
    XlsCellStyle number = plain;
    number.numberFormat = QString::fromLatin1(kMoneyFormat);
    const int titleStyle = book.addStyle(title), headStyle = book.addStyle(head);
    const int plainStyle = book.addStyle(plain), numberStyle = book.addStyle(number);

    book.setText(0, 0, sheet.title, titleStyle);
    // Holds the longest content per column in characters, starting with the column title. The
    // sheet title in row 0 is left out, as it would stretch the first column.
    std::vector<int> widths;
    for (int c = 0; c < sheet.heads.size(); ++c) {
        book.setText(1, c, sheet.heads[c], headStyle);
        widths.push_back(int(sheet.heads[c].size()));
    }
    // Row 0 is the title and row 1 the column titles, so data starts at 2.
    int row = 2;
    for (const auto &cells : sheet.rows) {
        for (size_t c = 0; c < cells.size(); ++c) {
            const RegisSheet::Cell &v = cells[c];
            if (v.isAmount)
                book.setNumber(row, int(c), v.amount, numberStyle);
            else
                book.setText(row, int(c), v.text, plainStyle);
            // A row may have more cells than there are column titles; the extra ones are written
            // but have no width to update. An amount counts as 14 characters whatever its value.
            if (c < widths.size())
                widths[c] = std::max(widths[c], v.isAmount ? 14 : int(v.text.size()));
        }
        ++row;
    }
    // Thai text takes about two-thirds of a digit's width per character.
    for (size_t c = 0; c < widths.size(); ++c)
        book.setColumnWidth(int(c), std::min(60.0, std::max(8.0, widths[c] * 0.8 + 2)));
}
