// The loan contract form and the withholding-tax certificate with its payee register,
// through their entry classes.
#include "certificateentry.h"
#include "entryfixture.h"
#include "loanformentry.h"

// Each line is stored as description;amount and the lines are joined with |. A backslash goes
// before any ;, | or backslash inside a description, so typed separators cannot split a line when
// the text is decoded.
TEST(LoanForm, CostLinesKeepWhatWasTyped)
{
    // The second line has an amount but a blank description, and the last has a description but no
    // amount. The two are treated differently below.
    const std::vector<LoanFormLine> lines{{"ค่าพาหนะ", "300"}, {"  ", "5"}, {"ที่พัก; 2 คืน | ห้อง\\คู่", "1,200.50"}, {"ค่าอาหาร", ""}};
    const QString detail = EncodeLoanFormLines(lines);
    // The blank line is dropped, "1,200.50" is normalised to 1200.5, and the missing amount leaves
    // an empty part after the last semicolon instead of a zero.
    EXPECT_EQ(detail, QStringLiteral("ค่าพาหนะ;300|ที่พัก\\; 2 คืน \\| ห้อง\\\\คู่;1200.5|ค่าอาหาร;"));
    const std::vector<LoanFormLine> back = DecodeLoanFormLines(detail);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].description, QStringLiteral("ที่พัก; 2 คืน | ห้อง\\คู่"));
    EXPECT_EQ(back[1].amountText, "1200.5");
    EXPECT_EQ(back[2].amountText, "");
    // 300 + 5 + 1,200.50 = 1,505.50. The empty amount adds nothing, and the 5 is included although
    // the encoded text leaves that line out.
    EXPECT_EQ(LoanFormTotal(lines), Baht(1505.5));   // a line without a description still counts in the grid's total
    // rows written in the plain form read back as well
    const std::vector<LoanFormLine> plain = DecodeLoanFormLines(QStringLiteral("ค่าพาหนะ;300|ค่าที่พัก;1200"));
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1].description, QStringLiteral("ค่าที่พัก"));
    // An empty text has to give no lines at all, not one line with an empty description.
    EXPECT_TRUE(DecodeLoanFormLines(QString()).empty());
}

TEST(LoanForm, NewFormSavesOnceThenUpdatesAndRemembersTheLoanNumber)
{
    EntryBooks b;
    b.dat.Settings.Company = QStringLiteral("โรงเรียนบ้านหนองบัว");
    // The second value is the form's ID, where -1 asks for a new form. The loan number and
    // borrower passed here fill the new form because no stored row can supply them.
    LoanFormEntry e(b.dat, {-1, -1, 11, 4, "42", "ครูสมศรี"});
    LoanFormRow row = e.Load();
    EXPECT_EQ(row.id, -1);
    EXPECT_EQ(row.loanNo, "42");
    EXPECT_EQ(row.name, QStringLiteral("ครูสมศรี"));
    EXPECT_EQ(row.lender, QStringLiteral("โรงเรียนบ้านหนองบัว"));
    EXPECT_EQ(row.days, "15");
    // A new form opens with five cost lines. The fourth already has a description and the fifth
    // has none.
    ASSERT_EQ(row.lines.size(), 5u);
    EXPECT_EQ(row.lines[3].description, QStringLiteral("ค่าที่พัก"));
    EXPECT_TRUE(row.lines[4].description.isEmpty());

    // These two amounts make up the stored price: 300 + 1,200 = 1,500. The thousands separator is
    // accepted as typed.
    row.lines[2].amountText = "300";
    row.lines[3].amountText = "1,200";
    row.date = QDate(2024, 11, 5);   // inside the open year
    ASSERT_TRUE(e.Save(row).ok);
    // Save writes the new ID back into the row it was given. That is why the second save of the
    // same row updates it instead of inserting another.
    const int id = row.id;
    EXPECT_GT(id, 0);
    // BDID stays 0 until a payment is saved with this form; that save puts the payment's ID here.
    EXPECT_EQ(ScalarInt(b.db, "SELECT BDID FROM TB_8500 WHERE ID=?", {id}), 0);
    EXPECT_EQ(ScalarAmount(b.db, "SELECT PRICE FROM TB_8500 WHERE ID=?", {id}), Baht(1500));
    EXPECT_EQ(ScalarText(b.db, "SELECT XDATE FROM TB_8500 WHERE ID=?", {id}), "20241105");
    // The loan number is kept both in the settings in memory and in TB_CONFIG, so both have to
    // move together when a form is saved.
    EXPECT_EQ(b.dat.Settings.BudNo, 42);
    EXPECT_EQ(ScalarText(b.db, "SELECT VALS FROM TB_CONFIG WHERE SECTOR='System' AND ITEMS='BudNo'"), "42");
    // printing again, and reopening with the form's ID, update the same row
    row.purpose = QStringLiteral("ทัศนศึกษา | ปี 2568");
    ASSERT_TRUE(e.Save(row).ok);
    LoanFormRow again = LoanFormEntry(b.dat, {-1, id, 11, 4, "", ""}).Load();
    EXPECT_EQ(again.id, id);
    EXPECT_EQ(again.purpose, QStringLiteral("ทัศนศึกษา | ปี 2568"));
    again.loanNo = "43";
    ASSERT_TRUE(LoanFormEntry(b.dat, {-1, id, 11, 4, "", ""}).Save(again).ok);
    EXPECT_EQ(b.count("TB_8500"), 1);
    // No WHERE is needed because the count above has just shown a single row. The changed loan
    // number replaced 42 in that row.
    EXPECT_EQ(ScalarInt(b.db, "SELECT BLNO FROM TB_8500"), 43);

    // over-long texts are refused and write nothing
    LoanFormRow tooLong = again;
    tooLong.name = QString(151, 'x');
    EXPECT_EQ(LoanFormEntry(b.dat, {-1, id, 11, 4, "", ""}).Save(tooLong).refusal.field, Field::Borrower);
    tooLong = again;
    // One cost line of 260 characters is enough for a refusal, though the name is back to its
    // valid value.
    tooLong.lines = {{QString(260, 'x'), "1"}};
    EXPECT_FALSE(LoanFormEntry(b.dat, {-1, id, 11, 4, "", ""}).Save(tooLong).ok);
    EXPECT_EQ(ScalarText(b.db, "SELECT NAME FROM TB_8500"), QStringLiteral("ครูสมศรี"));
}

TEST(Payees, RegisterRefusesEmptyNamesAndPayeesInUse)
{
    EntryBooks b;
    PayeeRegister reg(b.dat);
    // The name has spaces on both sides to show that Save trims it. The ID of -1 is replaced by
    // the row's own, which the list below relies on.
    Payee shop{-1, QStringLiteral(" ร้านรุ่งเรือง "), QStringLiteral("12 ถนนศรีจันทร์"), "0405551000123", 1};
    ASSERT_TRUE(reg.Save(shop).ok);
    Payee person{-1, QStringLiteral("นายมานะ"), "", "", 0};
    ASSERT_TRUE(reg.Save(person).ok);
    // Each item is the payee's ID, two dots and the name. Item 0 is a prompt and not a payee,
    // which matches the payee ID of 0 that a new certificate starts with.
    EXPECT_EQ(reg.Items(), (QStringList{QStringLiteral("0..เลือกผู้ขาย"), QStringLiteral("%1..ร้านรุ่งเรือง").arg(shop.id),
                                        QStringLiteral("%1..นายมานะ").arg(person.id)}));
    // The shop now carries its ID, so this save changes the existing row and the count stays at
    // two.
    shop.taxId = "0405551000999";
    ASSERT_TRUE(reg.Save(shop).ok);
    EXPECT_EQ(b.count("TB_VENDOR"), 2);

    Payee empty{-1, "   ", "x", "", 0};
    EXPECT_EQ(reg.Save(empty).refusal.message, QStringLiteral("ยังไม่ได้ระบุชื่อผู้ถูกหักภาษี"));
    Payee longTax{-1, "x", "", QString(21, '1'), 0};
    EXPECT_EQ(reg.Save(longTax).refusal.field, Field::Number);
    EXPECT_EQ(b.count("TB_VENDOR"), 2);

    // a certificate names the shop: it stays; the person goes
    CertificateEntry cert(b.dat, {5, -1, 1, 0, Baht(10), Baht(1000), QDate(2024, 11, 5)});
    CertificateInput in = cert.Load();
    // Saving the certificate with this ID is what makes the shop a payee in use; the other payee
    // is left unreferenced.
    in.payeeId = shop.id;
    ASSERT_TRUE(cert.Save(in).ok);
    EXPECT_EQ(reg.Remove(shop.id).refusal.message, QStringLiteral("ลบรายชื่อนี้ไม่ได้ เพราะมีหนังสือรับรองการหักภาษีที่ใช้รายชื่อนี้อยู่"));
    EXPECT_TRUE(reg.Remove(person.id).ok);
    EXPECT_EQ(b.count("TB_VENDOR"), 1);
}

TEST(Certificate, RemembersTheWithholderAndUpdatesOneRow)
{
    EntryBooks b;
    b.dat.Settings.BossName = QStringLiteral("นายใหญ่");
    b.dat.Settings.Position = QStringLiteral("ผู้อำนวยการ");
    PayeeRegister reg(b.dat);
    Payee shop{-1, QStringLiteral("ร้านรุ่งเรือง"), "", "", 1};
    ASSERT_TRUE(reg.Save(shop).ok);

    // a new payment: the settings' withholder, the payment's figures, no payee yet
    CertificateEntry fresh(b.dat, {-1, -1, 1, 0, Baht(100), Baht(10700), QDate(2024, 11, 5)});
    CertificateInput in = fresh.Load();
    EXPECT_EQ(in.signer, QStringLiteral("นายใหญ่"));
    EXPECT_EQ(in.signerPosition, QStringLiteral("ผู้อำนวยการ"));
    EXPECT_EQ(in.amount, Baht(10700));
    EXPECT_EQ(in.date, QDate(2024, 11, 5));
    EXPECT_EQ(in.payeeId, 0);
    EXPECT_EQ(fresh.Save(in).refusal.message, QStringLiteral("ยังไม่ได้เลือกรายชื่อผู้ถูกหักภาษี ณ ที่จ่าย"));
    // An ID of 0 means nothing was chosen, while 999 is a choice with no row behind it. The
    // messages differ so that the user knows which happened, and neither attempt writes a
    // certificate.
    in.payeeId = 999;
    EXPECT_EQ(fresh.Save(in).refusal.message, QStringLiteral("ไม่พบรายชื่อผู้ถูกหักภาษีที่เลือก อาจถูกลบไปแล้ว เลือกรายชื่อใหม่"));
    EXPECT_EQ(b.count("TB_TAX"), 0);

    in.payeeId = shop.id;
    in.taxNo = "0994000123456";
    in.signer = QStringLiteral("นางรอง");
    in.company = QStringLiteral("โรงเรียนบ้านหนองบัว");
    const SaveResult first = fresh.Save(in);
    ASSERT_TRUE(first.ok);
    // printing again from the same dialog updates the row instead of adding one
    ASSERT_TRUE(fresh.Save(in).ok);
    // The input still has no ID of its own here, so the entry object must remember the row it
    // wrote first.
    EXPECT_EQ(b.count("TB_TAX"), 1);
    // A certificate printed before its payment is saved carries -1. Saving the payment with this
    // certificate's ID replaces it with the payment's ID.
    EXPECT_EQ(ScalarInt(b.db, "SELECT BDID FROM TB_TAX"), -1);
    EXPECT_EQ(ScalarText(b.db, "SELECT XDATE FROM TB_TAX"), "20241105");
    // The company typed on the certificate is copied into the settings by Save.
    EXPECT_EQ(b.dat.Settings.Company, QStringLiteral("โรงเรียนบ้านหนองบัว"));
    // the next dialog offers what was typed, and the payee of its certificate
    const CertificateInput next = CertificateEntry(b.dat, {-1, first.id, 1, 0, Baht(100), Baht(10700), QDate()}).Load();
    EXPECT_EQ(next.taxNo, "0994000123456");
    EXPECT_EQ(next.signer, QStringLiteral("นางรอง"));
    EXPECT_EQ(next.payeeId, shop.id);
}
