// The change log of the operations that change money or the year outside the entry
// screens: master lists, settings, the year's maintenance, the sample year, the year-end
// closing and a restore. Each appends one chained row naming it, with what changed.
#include "agencysettings.h"
#include "backuprestore.h"
#include "certificateentry.h"
#include "changelog.h"
#include "deletion.h"
#include "generate.h"
#include "ledgerwrite.h"
#include "loanformentry.h"
#include "maintenance.h"
#include "masterlists.h"
#include "passwordstore.h"
#include "paymententry.h"
#include "reconciliation.h"
#include "tempyear.h"
#include "yearclosing.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A fresh temporary year for one test or one table case. db and dat are references into y, and
// members are initialised in declaration order, so y has to stay declared before them.
struct Year {
    TempYear y;
    TDataUtil &db = y.db();
    TDatFrm &dat = y.dat();

    std::vector<ChangeLogRow> log() { return ReadChangeLog(db); }
    // Adds a main activity through the same list the program saves with, so the addition leaves
    // its own row in the log. The id -1 asks for a new row and the real id comes back in the
    // result. The fields run name, cash, bank, then a fourth that stays 0 here.
    int addActivity(const QString &name, const QString &cash)
    {
        const SaveResult r = ActivityList(dat, 0, -1).Save(-1, {name, cash, QStringLiteral("0"), QStringLiteral("0")});
        // A refusal is reported with EXPECT because GoogleTest's ASSERT macros return without a
        // value and so compile only in functions returning void.
        EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
        return r.id;
    }
    // Adds the one test account under a fixed number and name. A balance other than zero also
    // writes an opening movement, which shares the account's log row: a later test reads it back
    // as the TB_DEPOSIT row with RESERV=-1.
    int addBank(const QString &balance)
    {
        const SaveResult r = BankList(dat).Save(-1, {QStringLiteral("123-4-56789-0"), QStringLiteral("ธ.ทดสอบ"), balance});
        EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
        return r.id;
    }
};

// Splits the changes into whole lines, so that a contains() on the result matches a complete line
// and not a fragment. Spaces therefore count: a field line begins with two, an empty old value
// leaves two before the arrow, and an empty new value leaves one after it.
QStringList lines(const ChangeLogRow &row)
{
    return row.changes.split(QLatin1Char('\n'));
}

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

// A payment of 1,000 in cash from activity 1, charged to category 4: an expense with 10
// withheld and held in activity `holder`, or a loan to a borrower.
PaymentInput cashPayment(int type, int holder = 0)
{
    PaymentInput in;
    in.billNo = QStringLiteral("P1");
    in.date = QDate(2024, 11, 5);
    in.amountText = QStringLiteral("1000");
    in.categoryId = 4;
    in.type = type;
    in.loanNo = QStringLiteral("7");
    in.borrower = type == PayLoan ? U("ครูสมศรี") : QString();
    // Both flags follow from the holder: 0 gives a payment without withholding, and the tax text
    // and holder set below are then just filled in without being switched on. With a holder, 10 of
    // the 1,000 is withheld and 990 remains.
    in.taxWithheld = in.holding = holder > 0;
    in.taxText = QStringLiteral("10");
    in.holdR1 = holder;
    // Built last because the description is made from the type, bill number and date set above.
    in.script = PaymentEntry::Description(type, PayCash, in.billNo, in.date);
    return in;
}

// The rows a payment case works on, as the case finds them.
struct PaymentRows {
    // payment starts at -1, which makes the first save an addition. The other ids start at 0 and
    // are filled in by the setup or by PaymentYear::save, as the case needs them.
    int payment = -1, loan = 0, form = 0, certificate = 0, holder = 0, setting = 0;
    QString taxBefore;   // the tax-holding setting before the operation
};

struct PaymentYear : Year {
    // Saves under r.payment and writes the resulting id back, so the first call on a PaymentRows
    // adds the payment and a second call edits that same payment. The loan id is then read from
    // the payment's RESERV3 and the setting id from TB_CONFIG, 0 standing for no such setting, so
    // that expected lines can name those rows.
    int save(PaymentRows &r, const PaymentInput &in)
    {
        const SaveResult s = PaymentEntry(dat, {r.payment, 1, 0}).Save(in);
        EXPECT_TRUE(s.ok) << s.refusal.message.toStdString();
        r.payment = s.id;
        r.loan = int(ScalarInt(db, "SELECT RESERV3 FROM TB_BUDGET WHERE ID=?", {s.id}));
        r.setting = int(ScalarInt(db, "SELECT COALESCE(MAX(ID), 0) FROM TB_CONFIG WHERE SECTOR='System' AND ITEMS='TaxID'"));
        return s.id;
    }
    // a loan contract form and a certificate saved from the dialog before the payment
    int form()
    {
        // BDID 0 marks the form as not yet tied to a payment; the loan case expects it to go from
        // 0 to the payment's id. BLNO 7 is the loan number that cashPayment fills in. Plain SQL is
        // used so that the setup adds no row to the log.
        db.QueryExecSQL("INSERT INTO TB_8500 (R1ID, R2ID, BDID, BLNO, NAME, PRICE) VALUES (1, 0, 0, 7, 'x', 1000)");
        return int(db.LastID("TB_8500"));
    }
    int certificate()
    {
        // An unlinked certificate carries BDID -1, unlike the form's 0, and the expected line
        // "BDID: -1 → id" depends on it. The price of 1000 and tax of 10 agree with cashPayment.
        db.QueryExecSQL("INSERT INTO TB_TAX (BDID, R1ID, R2ID, VEID, PRICE, TAX, XDATE) VALUES (-1, 1, 0, 1, 1000, 10, '20241105')");
        return int(db.LastID("TB_TAX"));
    }
    QString taxHolder() { return ScalarText(db, "SELECT VALS FROM TB_CONFIG WHERE SECTOR='System' AND ITEMS='TaxID'").trimmed(); }
};

}  // namespace

// Runs a table of operations, each in a year of its own, and compares the log before and after.
// The setup may log rows too, since the first reading is taken after it; only what the run appends
// is judged. A new case needs a setup, a run, the operation's name and one exact line of its
// changes.
TEST(ChangeLogOperations, EachOperationAppendsOneChainedRowWithItsFigures)
{
    struct Case {
        const char *what;
        std::function<QVariant(Year &)> setup;       // gives what the operation works on
        std::function<void(Year &, QVariant)> run;
        const char *operation;
        const char *line;   // one line of its changes
    };
    const auto none = [](Year &) { return QVariant(); };
    const std::vector<Case> cases = {
        {"a main activity added", none, [](Year &y, QVariant) { y.addActivity(U("กิจกรรมทดสอบ"), "1500"); }, "เพิ่มกิจกรรมหลัก",
         "  CASH:  → 1500"},
        {"a main activity edited", [](Year &y) { return QVariant(y.addActivity(U("กิจกรรมทดสอบ"), "1500")); },
         [](Year &y, QVariant id) {
             // Passing the row's id instead of -1 turns the save into an edit. The name is kept,
             // and the line checked shows the cash with its old and new value, 1500 and 1750.5.
             EXPECT_TRUE(ActivityList(y.dat, 0, -1).Save(id.toInt(), {U("กิจกรรมทดสอบ"), "1750.5", "0", "0"}).ok);
         },
         "แก้ไขกิจกรรมหลัก", "  CASH: 1500 → 1750.5"},
        {"a main activity deleted with its sub-activity",
         [](Year &y) {
             // The sub-activity is saved under the main one so that deleting the main one has to
             // take it along. The line checked is the sub-activity's name going to nothing, while
             // the operation is still named after the main activity: one row covers both.
             const int main = y.addActivity(U("กิจกรรมทดสอบ"), "0");
             EXPECT_TRUE(ActivityList(y.dat, main, 0).Save(-1, {U("ย่อยทดสอบ"), "0", "0", "0"}).ok);
             return QVariant(main);
         },
         [](Year &y, QVariant id) { EXPECT_TRUE(ActivityList(y.dat, id.toInt(), -1).Delete(id.toInt()).ok); }, "ลบกิจกรรมหลัก",
         "  RNAME: ย่อยทดสอบ → "},
        {"a sub-activity added", [](Year &y) { return QVariant(y.addActivity(U("กิจกรรมทดสอบ"), "0")); },
         [](Year &y, QVariant id) { EXPECT_TRUE(ActivityList(y.dat, id.toInt(), 0).Save(-1, {U("ย่อยทดสอบ"), "0", "320", "0"}).ok); },
         "เพิ่มกิจกรรมย่อย", "  BANK:  → 320"},
        {"a bank account added with its balance", none, [](Year &y, QVariant) { y.addBank("5000"); }, "เพิ่มบัญชีธนาคาร",
         "  BALANCE:  → 5000"},
        {"a bank account's balance changed", [](Year &y) { return QVariant(y.addBank("5000")); },
         [](Year &y, QVariant id) {
             EXPECT_TRUE(BankList(y.dat).Save(id.toInt(), {"123-4-56789-0", U("ธ.ทดสอบ"), "7000.25"}).ok);
         },
         "แก้ไขบัญชีธนาคาร", "  BALANCE: 5000 → 7000.25"},
        {"a bank account deleted", [](Year &y) { return QVariant(y.addBank("0")); },
         [](Year &y, QVariant id) { BankList(y.dat).Delete(id.toInt()); }, "ลบบัญชีธนาคาร", "  BACC: 123-4-56789-0 → "},
        {"an expense category added", none,
         [](Year &y, QVariant) { EXPECT_TRUE(CategoryList(y.dat, 1).Save(-1, {U("ค่าทดสอบ"), "0"}).ok); }, "เพิ่มหมวดรายจ่าย",
         "  MNAME:  → ค่าทดสอบ"},
        {"an expense category's balance changed", none,
         [](Year &y, QVariant) { EXPECT_TRUE(CategoryList(y.dat, 1).Save(1, {U("ลูกจ้างชั่วคราว"), "80"}).ok); },
         "แก้ไขหมวดรายจ่าย", "  BALANCE: 0 → 80"},
        {"a state revenue type deleted",
         [](Year &y) { return QVariant(CategoryList(y.dat, 2).Save(-1, {U("ค่าเช่า"), "10"}).id); },
         [](Year &y, QVariant id) { CategoryList(y.dat, 2).Delete(id.toInt()); }, "ลบประเภทรายได้แผ่นดิน", "  BALANCE: 10 → "},
        {"a reconciliation's item added", [](Year &y) { return QVariant(y.addBank("5000")); },
         [](Year &y, QVariant bank) {
             ChequeInput in;
             in.billNo = QStringLiteral("ฝ01");
             in.date = QDate(2024, 12, 28);
             in.chequeNo = QStringLiteral("1234567");
             // Typed with a trailing zero but expected in the log as 350.5, because the log shows
             // the amount and not the text entered.
             in.amountText = QStringLiteral("350.50");
             // The month and year are those of the cheque's date, with the year in the Buddhist
             // era: 2024 + 543 = 2567.
             EXPECT_TRUE(Reconciliation(y.dat).Save({bank.toInt(), 12, 2567}, -1, in).ok);
         },
         "เพิ่มรายการกระทบยอดเงินฝากธนาคาร", "  PRICE:  → 350.5"},
        {"a payee added", none,
         [](Year &y, QVariant) {
             Payee p{-1, U("ร้านทดสอบ"), U("ที่อยู่"), "0105500000001", 1};
             EXPECT_TRUE(PayeeRegister(y.dat).Save(p).ok);
         },
         "เพิ่มผู้ถูกหักภาษี", "  NAME:  → ร้านทดสอบ"},
        {"a withholding-tax certificate written",
         [](Year &y) {
             Payee p{-1, U("ร้านทดสอบ"), U("ที่อยู่"), "0105500000001", 1};
             return QVariant(PayeeRegister(y.dat).Save(p).id);
         },
         [](Year &y, QVariant payee) {
             CertificateSeed seed;
             seed.r1id = 1;
             seed.amount = Baht(3000);
             seed.tax = Baht(30);
             seed.date = QDate(2024, 11, 5);
             CertificateEntry entry(y.dat, seed);
             // Load turns the seed into a filled input, which leaves only the payee to choose. The
             // payee was saved in the setup, so its own log row is already counted before the run.
             CertificateInput in = entry.Load();
             in.payeeId = payee.toInt();
             EXPECT_TRUE(entry.Save(in).ok);
         },
         "บันทึกหนังสือรับรองการหักภาษี", "  TAX:  → 30"},
        {"a loan contract form written", none,
         [](Year &y, QVariant) {
             LoanFormSeed seed;
             seed.r1id = 1;
             seed.loanNo = "12";
             seed.borrower = U("นายทดสอบ");
             LoanFormEntry entry(y.dat, seed);
             LoanFormRow row = entry.Load();
             row.lines[0].amountText = "1200";
             const SaveResult r = entry.Save(row);
             EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
         },
         "บันทึกใบยืมเงิน", "  PRICE:  → 1200"},
        {"a loan contract form and a certificate of a payment dialog cancelled",
         [](Year &y) {
             y.db.QueryExecSQL("INSERT INTO TB_8500 (R1ID, R2ID, BDID, BLNO, NAME, PRICE) VALUES (1, 0, 0, 7, 'x', 1000)");
             y.db.QueryExecSQL("INSERT INTO TB_TAX (BDID, R1ID, R2ID, VEID, PRICE, TAX, XDATE) VALUES (-1, 1, 0, 1, 1000, 10, '20241105')");
             // The setup can hand over one QVariant only, so the two ids travel as a list: the
             // form first, the certificate second. The run unpacks them in that order.
             return QVariant(QVariantList{int(y.db.LastID("TB_8500")), int(y.db.LastID("TB_TAX"))});
         },
         [](Year &y, QVariant ids) {
             PaymentEntry(y.dat, {-1, 1, 0}).DiscardUnlinked(ids.toList()[0].toInt(), ids.toList()[1].toInt());
         },
         "ลบใบยืมเงินและหนังสือรับรองที่ไม่ได้ใช้", "  TAX: 10 → "},
        {"the whole year recalculated",
         [](Year &y) {
             // Puts 25 into the activity's cash with no entry behind it, so recalculating from the
             // entries has a difference to correct and log. The whole-year run logs the total over
             // the activities, whereas the single-activity case below logs the activity's own BANK
             // field.
             y.db.QueryExecSQL("UPDATE TB_REGIS1 SET CASH=25 WHERE ID=1");
             return QVariant();
         },
         [](Year &y, QVariant) { RecalculateBalances(y.dat, 1, 0, 0); }, "คำนวณยอดใหม่ทั้งปี", "  เงินสดของกิจกรรมรวม: 25 → 0"},
        {"one activity recalculated",
         [](Year &y) {
             y.db.QueryExecSQL("UPDATE TB_REGIS1 SET BANK=40 WHERE ID=2");
             return QVariant();
         },
         [](Year &y, QVariant) { RecalculateBalances(y.dat, 0, 2, 0); }, "คำนวณยอดใหม่เฉพาะกิจกรรม", "  BANK: 40 → 0"},
        {"the withholding-tax rate changed",
         [](Year &y) {
             // Saves the loaded values back unchanged, so that whatever this writes falls before
             // the first reading of the log and the run is left with the rate going from 1 to 1.5.
             SaveAgency(y.dat, LoadAgency(y.dat));
             return QVariant();
         },
         [](Year &y, QVariant) {
             AgencyValues v = LoadAgency(y.dat);
             v.taxRate = "1.5";
             SaveAgency(y.dat, v);
         },
         "แก้ไขค่าตั้งหน่วยงาน", "  TaxRate: 1 → 1.5"},
        {"every entry cancelled",
         [](Year &y) {
             InsertEntry(y.db, {1, 0, 1, "25671001", "R1", Baht(300), {}, {}, Baht(300)});
             // Brings the activity's cash into line with the entry of 300 inserted above, so that
             // cancelling shows the total falling from 300 to 0.
             y.db.QueryExecSQL("UPDATE TB_REGIS1 SET CASH=300 WHERE ID=1");
             return QVariant();
         },
         [](Year &y, QVariant) { CancelAllData(y.dat); }, "ยกเลิกข้อมูลทั้งหมด", "  เงินสดของกิจกรรมรวม: 300 → 0"},
        {"rows of an activity that is gone removed",
         [](Year &y) { return QVariant(InsertEntry(y.db, {999, 0, 1, "25671001", "R1", Baht(45), {}, {}, Baht(45)})); },
         [](Year &y, QVariant) { EXPECT_EQ(JunkCheck(y.dat), 1); }, "ลบข้อมูลขยะ", "  RECEIVE: 45 → "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Year y;
        const QVariant given = c.setup(y);
        // Has to be read after the setup, otherwise rows logged by the setup would be counted as
        // the operation's.
        const auto before = y.log();
        c.run(y, given);
        const auto after = y.log();
        // One row is expected for the operation, plus one more if the log was still empty, because
        // the first logged operation also writes the row that opens the log. From 0 rows the count
        // becomes 2; from 3 it becomes 4. It is an ASSERT because the lines below index into the
        // log.
        ASSERT_EQ(after.size(), before.size() + 1 + (before.empty() ? 1 : 0));
        const ChangeLogRow &row = after.back();
        EXPECT_EQ(row.operation, U(c.operation));
        EXPECT_TRUE(lines(row).contains(U(c.line))) << row.changes.toStdString();
        // There is a previous row to compare with in either case: an earlier one, or the opening
        // row written just before this one.
        EXPECT_EQ(row.prevHash, after[after.size() - 2].hash);
        EXPECT_TRUE(CheckChangeLog(y.db).isEmpty()) << CheckChangeLog(y.db).join('\n').toStdString();
    }
}

// A payment's one row names every row its save or deletion writes besides its ledger rows
// and movements: its loan (N), loan contract form (L), certificate (T) and the setting of
// the activity holding withheld tax (C).
TEST(ChangeLogOperations, APaymentLogsItsLoanFormCertificateAndTaxHolder)
{
    // The expected lines come from a function and not from fixed text because they contain row
    // ids, which are known only once the run has filled in PaymentRows.
    struct Case {
        const char *what;
        std::function<void(PaymentYear &, PaymentRows &)> setup;
        std::function<void(PaymentYear &, PaymentRows &)> run;
        const char *operation;
        std::function<QStringList(const PaymentRows &)> lines;   // a line naming a row: the row is touched
        const char *untouched;                                  // letters of rows it must not touch
    };
    const auto nothing = [](PaymentYear &, PaymentRows &) {};
    // Serves both as a run, in the case that pays a loan, and as a setup, in those that edit or
    // delete one. It records the form's id in r so that later lines can name the form.
    const auto savedLoan = [](PaymentYear &y, PaymentRows &r) {
        PaymentInput in = cashPayment(PayLoan);
        in.formId = r.form = y.form();
        y.save(r, in);
    };
    // Holds the tax in activity 10, so a later save naming the same activity leaves the setting as
    // it is.
    const auto savedHeldTax = [](PaymentYear &y, PaymentRows &r) {
        PaymentInput in = cashPayment(PayExpense, 10);
        in.certificateId = r.certificate = y.certificate();
        y.save(r, in);
        r.taxBefore = y.taxHolder();
    };
    const std::vector<Case> cases = {
        {"a loan paid with its contract form", nothing, savedLoan, "บันทึกจ่ายเงิน",
         [](const PaymentRows &r) {
             return QStringList{QStringLiteral("B%1 เพิ่ม").arg(r.payment), QStringLiteral("N%1 เพิ่ม").arg(r.loan), "  BILLNO2:  → 7",
                                "  RECEIVE:  → 1000", QStringLiteral("  RESERV:  → %1").arg(r.payment),
                                QStringLiteral("L%1 แก้ไข").arg(r.form), QStringLiteral("  BDID: 0 → %1").arg(r.payment)};
         },
         "TC"},
        {"tax held in another activity, with its certificate",
         [](PaymentYear &y, PaymentRows &r) {
             r.holder = y.addActivity(U("ภาษีหัก ณ ที่จ่ายทดสอบ"), "0");
             r.certificate = y.certificate();
             // Read before the run, since the payment replaces the setting and the old value is
             // needed on the left of the expected TaxID line.
             r.taxBefore = y.taxHolder();
         },
         [](PaymentYear &y, PaymentRows &r) {
             PaymentInput in = cashPayment(PayExpense, r.holder);
             in.certificateId = r.certificate;
             y.save(r, in);
         },
         "บันทึกจ่ายเงิน",
         [](const PaymentRows &r) {
             return QStringList{QStringLiteral("T%1 แก้ไข").arg(r.certificate), QStringLiteral("  BDID: -1 → %1").arg(r.payment),
                                QStringLiteral("C%1 %2").arg(r.setting).arg(r.taxBefore.isEmpty() ? U("เพิ่ม") : U("แก้ไข")),
                                QStringLiteral("  TaxID: %1 → %2").arg(r.taxBefore).arg(r.holder)};
         },
         "NL"},
        {"a loan's amount edited", savedLoan,
         [](PaymentYear &y, PaymentRows &r) {
             // Built afresh without a form id, although the saved loan has a form. The form must
             // stay out of the row, which is why L is among the untouched letters; the payment and
             // its loan both go from 1000 to 1500.
             PaymentInput in = cashPayment(PayLoan);
             in.amountText = QStringLiteral("1500");
             y.save(r, in);
         },
         "แก้ไขจ่ายเงิน",
         [](const PaymentRows &r) {
             return QStringList{QStringLiteral("B%1 แก้ไข").arg(r.payment), "  DEBT: 1000 → 1500", QStringLiteral("N%1 แก้ไข").arg(r.loan),
                                "  RECEIVE: 1000 → 1500"};
         },
         "LTC"},
        {"a loan paid as an expense after all: its form goes",
         [](PaymentYear &y, PaymentRows &r) { r.form = y.form(); },
         [](PaymentYear &y, PaymentRows &r) {
             PaymentInput in = cashPayment(PayExpense);
             in.formId = r.form;
             y.save(r, in);
         },
         "บันทึกจ่ายเงิน", [](const PaymentRows &r) { return QStringList{QStringLiteral("L%1 ลบ").arg(r.form), "  PRICE: 1000 → "}; },
         "N"},
        {"a loan payment deleted", savedLoan, [](PaymentYear &y, PaymentRows &r) { DeleteEntry(y.dat, r.payment); }, "ลบจ่ายเงิน",
         [](const PaymentRows &r) {
             // Deleting the payment takes its loan and form with it, all in one row. The form's
             // BDID goes from the payment's id to nothing, since the row is gone and not merely
             // unlinked.
             return QStringList{QStringLiteral("B%1 ลบ").arg(r.payment), QStringLiteral("N%1 ลบ").arg(r.loan), "  BILLNO2: 7 → ",
                                QStringLiteral("L%1 ลบ").arg(r.form), QStringLiteral("  BDID: %1 → ").arg(r.payment)};
         },
         "TC"},
        {"a payment with held tax deleted", savedHeldTax, [](PaymentYear &y, PaymentRows &r) { DeleteEntry(y.dat, r.payment); },
         "ลบจ่ายเงิน",
         [](const PaymentRows &r) {
             // The certificate goes with its payment, but the setting naming the holding activity
             // stays, hence C among the untouched letters.
             return QStringList{QStringLiteral("B%1 ลบ").arg(r.payment), QStringLiteral("T%1 ลบ").arg(r.certificate), "  TAX: 10 → "};
         },
         "NLC"},
        {"held tax saved again in the same activity", savedHeldTax,
         [](PaymentYear &y, PaymentRows &r) {
             PaymentInput in = cashPayment(PayExpense, 10);
             in.amountText = QStringLiteral("2000");
             // The amount rises to 2000 with the same 10 withheld, so the net goes from 1000 - 10
             // = 990 to 2000 - 10 = 1990. The holder is again activity 10, so the setting has
             // nothing to log, and no certificate is passed, so none is touched.
             y.save(r, in);
         },
         "แก้ไขจ่ายเงิน", [](const PaymentRows &r) { return QStringList{QStringLiteral("B%1 แก้ไข").arg(r.payment), "  RESERV4: 990 → 1990"}; },
         "NLTC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentYear y;
        PaymentRows r;
        c.setup(y, r);
        const auto before = y.log();
        c.run(y, r);
        const auto after = y.log();
        ASSERT_EQ(after.size(), before.size() + 1 + (before.empty() ? 1 : 0));
        const ChangeLogRow &row = after.back();
        EXPECT_EQ(row.operation, U(c.operation));
        // touched is a list of names separated by spaces, each a letter for the kind of row
        // followed by its id, such as "B5 N2".
        const QStringList touched = row.touched.split(QLatin1Char(' '));
        for (const QString &line : c.lines(r)) {
            EXPECT_TRUE(lines(row).contains(line)) << line.toStdString() << "\n" << row.changes.toStdString();
            // A line without indentation names a row, and its first word must also stand in
            // touched: "N2 เพิ่ม" requires "N2". Indented lines are fields of the row above them
            // and have no name to look up.
            if (!line.startsWith(QLatin1Char(' ')))
                EXPECT_TRUE(touched.contains(line.section(QLatin1Char(' '), 0, 0))) << row.touched.toStdString();
        }
        // Compares only the first letter, so a case can rule out a whole kind of row without
        // knowing any ids.
        for (const QString &name : touched)
            EXPECT_FALSE(QString::fromLatin1(c.untouched).contains(name.at(0))) << row.touched.toStdString();
        EXPECT_TRUE(CheckChangeLog(y.db).isEmpty()) << CheckChangeLog(y.db).join('\n').toStdString();
    }
}

// Pins down the naming of rows in touched: K for the bank account, D for its movement and A for an
// activity, with the account before its opening movement.
TEST(ChangeLogOperations, MasterListRowsShowTheirLetterAndTheOpeningMovement)
{
    Year y;
    const int bank = y.addBank("5000");
    const ChangeLogRow row = y.log().back();
    // The opening movement is told apart from the account's other movements by RESERV=-1.
    const int opening = int(ScalarInt(y.db, "SELECT ID FROM TB_DEPOSIT WHERE BKID=? AND RESERV=-1", {bank}));
    EXPECT_EQ(row.touched, QStringLiteral("K%1 D%2").arg(bank).arg(opening));
    EXPECT_TRUE(lines(row).contains(QStringLiteral("D%1 เพิ่ม").arg(opening))) << row.changes.toStdString();
    const int main = y.addActivity(U("กิจกรรมทดสอบ"), "0");
    EXPECT_EQ(y.log().back().touched, QStringLiteral("A%1").arg(main));
    // a save that changes nothing is no operation on money
    const size_t rows = y.log().size();
    EXPECT_TRUE(ActivityList(y.dat, 0, -1).Save(main, {U("กิจกรรมทดสอบ"), "0", "0", "0"}).ok);
    EXPECT_EQ(y.log().size(), rows);
}

// Tries several refusals on one year and shows that the log keeps both its length and its last
// hash. Comparing the hash as well would reveal a last row that had been replaced or rewritten
// while the count stayed the same.
TEST(ChangeLogOperations, RefusedOrRolledBackOperationsLeaveNoRow)
{
    PaymentYear y;
    const int main = y.addActivity(U("กิจกรรมทดสอบ"), "0");
    // This one entry serves two refusals: it keeps the activity from being deleted, and it makes
    // the year too full for a sample year.
    InsertEntry(y.db, {main, 0, 1, "25671001", "R1", Baht(10), {}, {}, Baht(10)});
    const auto before = y.log();
    // an activity with entries is not deleted
    const SaveResult refused = ActivityList(y.dat, 0, -1).Delete(main);
    EXPECT_FALSE(refused.ok);
    // a name longer than its column is refused before anything is written
    const SaveResult tooLong = ActivityList(y.dat, 0, -1).Save(main, {QString(400, QLatin1Char('x')), "5", "0", "0"});
    EXPECT_FALSE(tooLong.ok);
    // a sample year is not written over entries
    EXPECT_THROW(GenerateSampleYear(y.dat, GenerateOptions()), DbError);
    // a payment refused once its turns are taken and the year is read: its form and
    // certificate stay unlinked
    PaymentInput held = cashPayment(PayExpense, 999);
    held.formId = y.form();
    held.certificateId = y.certificate();
    // Holder 999 is not an activity of this year, so the refusal has to point at the holding
    // field. The form and certificate were inserted with plain SQL and add nothing to the log by
    // themselves.
    EXPECT_EQ(PaymentEntry(y.dat, {-1, main, 0}).Save(held).refusal.field, Field::Holding);
    const auto after = y.log();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.back().hash, before.back().hash);
    // an edit of a loan refused: neither its loan nor the log change
    PaymentInput loan = cashPayment(PayLoan);
    const SaveResult saved = PaymentEntry(y.dat, {-1, main, 0}).Save(loan);
    ASSERT_TRUE(saved.ok) << saved.refusal.message.toStdString();
    const auto beforeEdit = y.log();
    loan.borrower.clear();
    // The amount is changed along with clearing the borrower so that a partly written edit would
    // show: the loan's RECEIVE would then read 2500, not the 1000 checked below.
    loan.amountText = QStringLiteral("2500");
    EXPECT_EQ(PaymentEntry(y.dat, {saved.id, main, 0}).Save(loan).refusal.field, Field::Borrower);
    EXPECT_EQ(y.log().size(), beforeEdit.size());
    EXPECT_EQ(y.log().back().hash, beforeEdit.back().hash);
    EXPECT_EQ(ScalarAmount(y.db, "SELECT RECEIVE FROM TB_DEBT"), Baht(1000));
    EXPECT_TRUE(CheckChangeLog(y.db).isEmpty());
}

// Checks that the change is logged under its own name and with a touched setting, while neither
// the password as typed nor the value stored for it appears in the row.
TEST(ChangeLogOperations, APasswordChangeIsLoggedWithoutThePassword)
{
    Year y;
    ASSERT_EQ(PasswordStore(y.dat).ChangePassword(QString(), false, "secret99", "secret99"), PasswordStore::Change::Done);
    const ChangeLogRow row = y.log().back();
    EXPECT_EQ(row.operation, U("เปลี่ยนรหัสผ่าน"));
    EXPECT_TRUE(row.touched.startsWith('C')) << row.touched.toStdString();
    EXPECT_TRUE(lines(row).contains(U("ตั้งรหัสผ่านใหม่"))) << row.changes.toStdString();
    const QString stored = ScalarText(y.db, "SELECT VALS FROM TB_CONFIG WHERE SECTOR='System' AND ITEMS='Password'");
    // An empty stored value would make the checks below fail for a misleading reason, since a
    // string always contains the empty string.
    ASSERT_FALSE(stored.isEmpty());
    for (const QString &field : {row.changes, row.touched, row.operation}) {
        EXPECT_FALSE(field.contains("secret99"));
        EXPECT_FALSE(field.contains(stored));
    }
    EXPECT_TRUE(CheckChangeLog(y.db).isEmpty());
}

// Rebuilds the log text of the sample's ledger rows from the finished year and compares it with
// what was logged, then matches the number of rows per operation with the counts the generator
// reports.
TEST(ChangeLogOperations, TheSampleYearLogsEachOperationAsItsDialogWould)
{
    Year y;
    GenerateOptions o;
    o.entries = 120;
    o.seed = 7;
    const GenerateResult r = GenerateSampleYear(y.dat, o);
    const auto log = y.log();
    EXPECT_TRUE(CheckChangeLog(y.db).isEmpty()) << CheckChangeLog(y.db).join('\n').toStdString();
    ASSERT_GE(log.size(), 3u);
    // the log opens before the sample writes its first entry
    EXPECT_EQ(log.front().operation, ChangeLogStartName());
    EXPECT_EQ(log.front().changes, U("ปีนี้มีรายการอยู่ก่อนเริ่มบันทึก 0 รายการ"));
    EXPECT_EQ(log.back().operation, RecalculateLogName());
    std::map<QString, int> named;
    int entryRows = 0;
    for (const ChangeLogRow &row : log) {
        ++named[row.operation];
        // Only rows whose first name is a ledger entry are rebuilt; the accounts, activities and
        // revenue types that the sample adds are just counted by name.
        if (!row.touched.startsWith('B'))
            continue;
        // one ledger row per operation, the rows it wrote described as the log reads them back
        ++entryRows;
        // Starts an empty pair of collectors per log row, as one operation's names must not mix
        // with the next. The sample only adds ledger rows, so each name is replayed as an
        // insertion.
        ChangeLogRows entries = EntryLogRows(y.db), moves = MovementLogRows(y.db);
        for (const QString &name : row.touched.split(' ')) {
            const int id = name.mid(1).toInt();
            // B names go to the entries and the remaining names to the movements.
            name.startsWith('B') ? entries.inserted(id) : moves.inserted(id);
        }
        QStringList touched, described;
        // Entries are described before movements, and both append to the same lists, so this order
        // has to match the one in the log. The description is read from the finished year, so it
        // also shows that later steps, the recalculation included, left the logged fields alone.
        entries.describe(touched, described);
        moves.describe(touched, described);
        EXPECT_EQ(touched.join(' '), row.touched);
        EXPECT_EQ(described.join('\n'), row.changes) << row.operation.toStdString();
    }
    // the opening entries are written apart from the year's entries
    EXPECT_EQ(entryRows - named[U("บันทึกยอดยกมา")], r.entries);
    EXPECT_EQ(named[U("เพิ่มบัญชีธนาคาร")], r.bankAccounts);
    EXPECT_EQ(named[U("เพิ่มประเภทรายได้แผ่นดิน")], 3);
    // Receipts and remittances of state revenue are logged under two names but reported as one
    // count, so they are added together.
    EXPECT_EQ(named[U("บันทึกรับเงินรายได้แผ่นดิน")] + named[U("นำส่งเงินรายได้แผ่นดิน")], r.revenueMovements);
    EXPECT_GT(named[U("บันทึกรับเงิน")], 0);
    EXPECT_GT(named[U("บันทึกจ่ายเงิน")], 0);
    EXPECT_GT(named[U("บันทึกยอดยกมา")], 0);
}

// Closes a year holding known totals, then opens the following year by itself and expects exactly
// two rows in its log: the opening one and the one listing what was carried over.
TEST(ChangeLogOperations, TheClosedYearStartsItsLogWithWhatItCarried)
{
    Year y;
    y.addBank("12000");
    y.addActivity(U("กิจกรรมทดสอบ"), "0");
    // Sets the totals directly, without logging, so that the carried lines have known figures: 700
    // in cash and 12000 in the bank, the latter equal to the balance of the account added above.
    y.db.QueryExecSQL("UPDATE TB_REGIS1 SET CASH=700, BANK=12000 WHERE ID=1");
    const auto oldLog = y.log();
    const ClosingResult r =
        YearClosing(y.dat).Close({QStringLiteral("ปิด 1/2568"), QDate(2025, 10, 1), QStringLiteral("ยกยอดมาจากปี 2568"), "2569"});
    ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
    // the year closed is only read
    EXPECT_EQ(y.log().size(), oldLog.size());

    // A second program object on the same folder opens the new year, so its log is read from what
    // the closing stored on disk and not through the year that was closed.
    TDatFrm next(y.y.dir(), TempYear::programDir());
    next.OpenYear(2569);
    const auto log = ReadChangeLog(next.Util());
    ASSERT_EQ(log.size(), 2u);
    // the log opens before the closing writes the opening entries
    EXPECT_EQ(log[0].operation, ChangeLogStartName());
    EXPECT_EQ(log[0].changes, U("ปีนี้มีรายการอยู่ก่อนเริ่มบันทึก 0 รายการ"));
    EXPECT_GT(r.openingEntries, 0);
    const ChangeLogRow &carried = log[1];
    EXPECT_EQ(carried.operation, YearClosing::CarriedLogName());
    const QStringList l = lines(carried);
    // The closing date appears as year, month and day with the year in the Buddhist era: 1 October
    // 2025 becomes 2568 followed by 1001.
    EXPECT_EQ(l.first(), U("ปิดบัญชีจากปี 2568 เอกสารที่ ปิด 1/2568 ลงวันที่ 25681001"));
    EXPECT_TRUE(l.contains(U("  เงินสดของกิจกรรมรวม: 0 → 700"))) << carried.changes.toStdString();
    EXPECT_TRUE(l.contains(U("  ยอดคงเหลือบัญชีธนาคารรวม: 0 → 12000"))) << carried.changes.toStdString();
    EXPECT_TRUE(CheckChangeLog(next.Util()).isEmpty());
}

// Follows the chain across a restore: the last row held by the backup, then a row naming the gap,
// then the restore's own, each carrying the hash of the one before.
TEST(ChangeLogOperations, ARestoredYearNamesItsBackupAndItsChainStillHolds)
{
    Year y;
    QTemporaryDir usb;
    y.addActivity(U("กิจกรรมทดสอบ"), "100");
    const QString backup = usb.filePath("VARNOKE2568.FDB");
    BackupRestore::Backup(y.dat, backup);
    // The log as the backup holds it. It has to be read before any further work, because the
    // restored chain is expected to continue from its last row.
    const auto saved = y.log();
    // more work after the backup, then the backup is brought back
    y.addBank("50");
    // Kept before the restore removes that row, as the gap row must name this id.
    const qint64 afterBackup = y.log().back().id;
    BackupRestore::Restore(y.dat, backup);
    const auto log = y.log();
    // the row the backup did not hold is named before the restore's own
    ASSERT_EQ(log.size(), saved.size() + 2);
    const ChangeLogRow &gap = log[log.size() - 2];
    EXPECT_EQ(gap.operation, ChangeLogGapName());
    EXPECT_EQ(gap.prevHash, saved.back().hash);
    // Only the beginning is compared, up to the statement that the row with this id is no longer
    // in the data; what follows it in the text is left open.
    EXPECT_TRUE(gap.changes.startsWith(QStringLiteral("บันทึกลำดับที่ %1 ที่เครื่องนี้บันทึกไว้ไม่อยู่ในข้อมูลแล้ว").arg(afterBackup)))
        << gap.changes.toStdString();
    const ChangeLogRow &restored = log.back();
    EXPECT_EQ(restored.operation, BackupRestore::RestoreLogName());
    EXPECT_EQ(restored.prevHash, gap.hash);
    // The backup is named by its absolute path, so the expected line is built from the absolute
    // form as well.
    EXPECT_TRUE(lines(restored).contains(QStringLiteral("แฟ้มสำรอง: %1").arg(QFileInfo(backup).absoluteFilePath())))
        << restored.changes.toStdString();
    EXPECT_TRUE(CheckChangeLog(y.db).isEmpty());
}
