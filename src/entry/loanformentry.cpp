/*
 * Loads and saves the loan contract form that goes with a loan payment. Load returns the stored
 * form with the dialog's loan number and borrower laid over it, or a proposal for a new one; the
 * caller edits that row and passes it to Save. Save checks it, computes the total from the lines
 * and writes one TB_8500 row with its change log in one transaction. The row's ID decides between
 * update and insert, so the same row object should be kept between saves.
 */
#include "loanformentry.h"

#include "datfrm.h"
#include "inputrules.h"
#include "operation.h"
#include "operationlog.h"
#include "format.h"

LoanFormEntry::LoanFormEntry(TDatFrm &dat, const LoanFormSeed &seed) : m_dat(dat), m_seed(seed) {}

LoanFormRow LoanFormEntry::Load()
{
    LoanFormRow row;
    TDataUtil &db = m_dat.Util();
    // A form already saved from this dialog is tried before the payment's own, as a new payment
    // has no ID yet by which its form could be found.
    if ((m_seed.formId > 0 && ReadLoanForm(db, m_seed.formId, &row)) || ReadLoanFormOfPayment(db, m_seed.bdid, &row)) {
        // What the payment dialog shows now wins over the stored form; a blank there keeps the
        // stored text.
        if (!m_seed.loanNo.trimmed().isEmpty())
            row.loanNo = m_seed.loanNo.trimmed();
        if (!m_seed.borrower.trimmed().isEmpty())
            row.name = m_seed.borrower.trimmed();
        return row;
    }
    row.bdid = m_seed.bdid;
    row.r1id = m_seed.r1id;
    row.r2id = m_seed.r2id;
    row.loanNo = m_seed.loanNo.trimmed();
    row.name = m_seed.borrower.trimmed();
    row.lender = m_dat.Settings.Company;
    row.days = QStringLiteral("15");
    // today, or the open year's nearest day when today lies outside it
    row.date = NearestDayInYear(m_dat, QDate::currentDate());
    row.dueDate = row.date.addDays(15);
    for (const char *d : {"ค่าเบี้ยเลี้ยง", "ค่าใช้จ่ายในการเดินทางไปราชการ", "ค่าพาหนะ", "ค่าที่พัก", ""})
        row.lines.push_back({QString::fromUtf8(d), QString()});
    return row;
}

SaveResult LoanFormEntry::Save(LoanFormRow &row)
{
    struct Text { const char *what; QString text; int limit; Field field; };
    // The lines are stored as one encoded text, so the limit of 250 below applies to them
    // together, not line by line.
    const QString detail = EncodeLoanFormLines(row.lines);
    const Text texts[] = {
        {"ชื่อผู้ยืม", row.name.trimmed(), 150, Field::Borrower}, {"ตำแหน่ง", row.position.trimmed(), 200, Field::Position},
        {"สังกัด", row.unit.trimmed(), 200, Field::Unit},        {"จังหวัด", row.province.trimmed(), 150, Field::Province},
        {"ขอยืมจาก", row.lender.trimmed(), 250, Field::Lender},  {"เพื่อเป็น คชจ.ในการ", row.purpose.trimmed(), 250, Field::Purpose},
        {"รายละเอียด", detail, 250, Field::Lines},
    };
    for (const Text &t : texts) {
        const QString m = TooLongMessage(QString::fromUtf8(t.what), t.text, t.limit);
        if (!m.isEmpty())
            return SaveResult::refused(m, t.field);
    }
    // A missing date is accepted and stored as an empty text. Only a date that was given must lie
    // in the open year, and the due date is not held to it, as a loan may fall due after the year
    // ends.
    if (row.date.isValid()) {
        const SaveResult inYear = CheckDateInYear(m_dat, row.date);
        if (!inYear.ok)
            return inYear;
    }
    for (const LoanFormLine &l : row.lines) {
        const SaveResult whole = CheckWholeSatang({l.amountText, InputText::AmountName, Field::Lines});
        if (!whole.ok)
            return whole;
    }
    const qint64 loanNo = TextToInt(row.loanNo);
    // The upper bound is the largest 32-bit integer, which keeps the int conversion in the bound
    // values from overflowing.
    if (loanNo < 0 || loanNo > 2147483647)
        return SaveResult::refused(QStringLiteral("เลขใบยืมไม่ถูกต้อง"), Field::Number);
    const qint64 days = TextToInt(row.days);
    if (days < 0 || days > 36500)
        return SaveResult::refused(QStringLiteral("จำนวนวันที่ชำระคืนไม่ถูกต้อง"), Field::Days);
    row.total = LoanFormTotal(row.lines);
    // Form dates are stored as Gregorian digits, 5 March 2024 as 20240305.
    auto gregorian = [](const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(); };

    TDataUtil &db = m_dat.Util();
    return RunSave(db, [&] {
        TDataUtil::Transaction tx(db);
        // Bound by position, so this order must match both the UPDATE and the INSERT column lists.
        // Note that the lender goes into column PURPOSE and the purpose into FORTHAT.
        const QVariantList values{gregorian(row.date), gregorian(row.dueDate), int(loanNo), row.name.trimmed(), row.position.trimmed(),
                                  row.unit.trimmed(), row.province.trimmed(), row.lender.trimmed(), row.purpose.trimmed(),
                                  qint64(row.total.units()), detail, int(days)};
        // PRICE is bound in units of a ten-thousandth and scaled back in SQL, without passing
        // through floating point: 1,500 baht is bound as 15,000,000.
        const QString columns = QStringLiteral("XDATE=?, EDATE=?, BLNO=?, NAME=?, POSIT=?, UNITS=?, PROVINCE=?, PURPOSE=?, FORTHAT=?, "
                                               "PRICE=CAST(? AS BIGINT)*0.0001, DETAIL=?, XDAY=?");
        int id = row.id;
        // the form as the change log shows it (L)
        ChangeLogRows logged = LoanFormLogRows(db);
        // An ID whose row has been deleted in the meantime falls through to the insert and gets a
        // new ID.
        const bool edited = row.id > 0 && db.HasRows(QStringLiteral("SELECT 1 FROM TB_8500 WHERE ID=?"), {row.id});
        if (edited) {
            // The old values must be read before the UPDATE replaces them.
            logged.before(row.id);
            QVariantList binds = values;
            binds << row.id;
            db.QueryExecSQL(QStringLiteral("UPDATE TB_8500 SET %1 WHERE ID=?").arg(columns), binds);
        } else {
            // A payment not yet saved is written as BDID 0, which marks the form as unlinked;
            // PaymentEntry::DiscardUnlinked deletes by that mark.
            QVariantList binds{m_seed.bdid > 0 ? m_seed.bdid : 0, m_seed.r1id, m_seed.r2id};
            binds << values;
            id = db.InsertReturningId(QStringLiteral("INSERT INTO TB_8500 (BDID, R1ID, R2ID, XDATE, EDATE, BLNO, NAME, POSIT, UNITS, PROVINCE, PURPOSE, "
                                           "FORTHAT, PRICE, DETAIL, XDAY, FLAGS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                           "CAST(? AS BIGINT)*0.0001, ?, ?, 0) RETURNING ID"),
                            binds);
            logged.inserted(id);
        }
        m_dat.Config().WriteInteger(QStringLiteral("System"), QStringLiteral("BudNo"), loanNo);
        AppendRowsLog(m_dat, edited ? QStringLiteral("แก้ไขใบยืมเงิน") : QStringLiteral("บันทึกใบยืมเงิน"), {&logged});
        tx.commit();
        // The caller's row and the setting in memory change after the commit, so a failed write
        // leaves both as they were. A differing ID means the row was inserted.
        if (id != row.id)
            row.bdid = m_seed.bdid > 0 ? m_seed.bdid : 0;
        row.id = id;
        m_dat.Settings.BudNo = loanNo;
        return SaveResult::saved(id);
    });
}
