// The password, agency settings and signers boxes driven through their controls; the
// file dialogs of backup and restore.
#include "guiapp.h"
#include "ownfrm.h"
#include "pasfrm.h"
#include "passwordstore.h"
#include "prompt.h"
#include "tempyear.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <memory>

// The three box tests open a dialog, set the child widgets found by object name, click its buttons
// and check what was stored as well as what shows. Where a button asks a question, ScriptedPrompt
// stands in for the user: the Yes or No is set before the click, and the texts shown are read back
// afterwards. The last test runs the real WidgetPrompt, whose dialogs block the caller, so a timer
// callback works them from inside their event loop. U turns a QString into UTF-8, so that it
// compares with the plain Thai literals.
static std::string U(const QString &s) { return s.toStdString(); }

TEST(PasswordBox, FirstPasswordThenAWrongRepeat)
{
    TempYear y;
    ScriptedPrompt prompt;
    PasswordStore store(y.dat());
    {
        TPasFrm f(store);
        f.show();
        auto *old = Child<QLineEdit>(&f, "Edit1");
        EXPECT_FALSE(old->isEnabled());
        // With no password to ask for, the disabled field carries a notice instead.
        EXPECT_EQ(U(old->text()), "ไม่ได้กำหนดรหัส");
        Child<QLineEdit>(&f, "Edit2")->setText("ครู123");
        Child<QLineEdit>(&f, "Edit3")->setText("ครู123");
        prompt.No();   // the question refused: nothing stored
        Child<QPushButton>(&f, "SpeedButton1")->click();
        EXPECT_FALSE(store.HasPassword());
        prompt.Yes();
        Child<QPushButton>(&f, "SpeedButton1")->click();
        EXPECT_EQ(U(prompt.Texts(ScriptedPrompt::Question).first()), "ต้องการตั้งรหัสเปิดโปรแกรมใช่หรือไม่ ?");
        EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::InfoBox)), "ตั้งค่าเสร็จแล้ว จะมีผลเมื่อเปิดโปรแกรมครั้งต่อไป");
        EXPECT_FALSE(f.isVisible());
        EXPECT_TRUE(store.SignIn("ครู123"));
    }
    // The same store now holds a password, so the old one is asked for, and masked.
    TPasFrm f(store);
    f.show();
    EXPECT_TRUE(Child<QLineEdit>(&f, "Edit1")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(&f, "Edit1")->echoMode(), QLineEdit::Password);
    Child<QLineEdit>(&f, "Edit1")->setText("ครู123");
    // The old password is right and only the repeat differs, so the error can come from nothing
    // but the repeat.
    Child<QLineEdit>(&f, "Edit2")->setText("a");
    Child<QLineEdit>(&f, "Edit3")->setText("b");
    prompt.Yes();
    Child<QPushButton>(&f, "SpeedButton1")->click();
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::ErrorBox)), "ทวนรหัสใหม่ไม่ถูกต้อง ใส่ใหม่");
    EXPECT_TRUE(f.isVisible());
    // The old password still signs in, so the refused change left the store as it was.
    EXPECT_TRUE(store.SignIn("ครู123"));
}

TEST(AgencyBox, ShowsTheSettingsAndSavesOnYes)
{
    TempYear y;
    ScriptedPrompt prompt;
    TOwnFrm f(y.dat());
    f.show();
    EXPECT_TRUE(Child<QLineEdit>(&f, "Edit1")->isReadOnly());
    EXPECT_EQ(Child<QLineEdit>(&f, "Edit7")->text(), "1");
    // Items start with their ID and two dots; matching the dots too keeps 7 from passing as 70.
    EXPECT_TRUE(Child<QComboBox>(&f, "ComboBox1")->currentText().startsWith("7.."));
    EXPECT_TRUE(Child<QComboBox>(&f, "ComboBox2")->currentText().startsWith("8.."));
    EXPECT_TRUE(Child<QComboBox>(&f, "ComboBox4")->currentText().startsWith("10.."));
    EXPECT_GT(Child<QComboBox>(&f, "ComboBox3")->count(), 1);   // the installed fonts
    Child<QLineEdit>(&f, "Edit2")->setText("โรงเรียนบ้านนา");
    Child<QLineEdit>(&f, "Edit7")->setText("1.5");
    // Index -1 leaves no item selected, which has to be saved as ID 0 both in the loaded settings
    // and in TB_CONFIG.
    Child<QComboBox>(&f, "ComboBox4")->setCurrentIndex(-1);   // no activity
    prompt.No();
    Child<QPushButton>(&f, "SpeedButton1")->click();
    EXPECT_NE(U(y.dat().Settings.Company), "โรงเรียนบ้านนา");
    prompt.Yes();
    Child<QPushButton>(&f, "SpeedButton1")->click();
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::Question)), "บันทึกข้อมูลใช่หรือไม่ ?");
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::InfoBox)), "บันทึกข้อมูลเสร็จแล้ว");
    EXPECT_EQ(U(y.dat().Settings.Company), "โรงเรียนบ้านนา");
    EXPECT_EQ(y.dat().Settings.TaxRate, Baht(1.5));
    EXPECT_EQ(y.dat().Settings.TaxID, 0);
    EXPECT_EQ(ScalarText(y.db(), "SELECT VALS FROM TB_CONFIG WHERE SECTOR='System' AND ITEMS='TaxID'"), "0");
}

TEST(SignersBox, WritesWhatIsTypedOnOk)
{
    TempYear y;
    {
        TSigFrm f(y.dat());
        f.show();
        EXPECT_TRUE(Child<QLineEdit>(&f, "Edit1")->text().isEmpty());
        Child<QLineEdit>(&f, "Edit2")->setText("นายสมศักดิ์ รักเรียน");
        f.reject();   // closed another way: nothing written
    }
    // Counts rows instead of reading a value: closing the box must not even create an empty
    // setting.
    EXPECT_EQ(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_CONFIG WHERE SECTOR='SYSTEM' AND ITEMS='PEOPLE2'"), 0);
    TSigFrm f(y.dat());
    f.show();
    Child<QLineEdit>(&f, "Edit2")->setText("นายสมศักดิ์ รักเรียน");
    Child<QPushButton>(&f, "SpeedButton1")->click();
    EXPECT_EQ(U(ScalarText(y.db(), "SELECT VALS FROM TB_CONFIG WHERE SECTOR='SYSTEM' AND ITEMS='PEOPLE2'")), "นายสมศักดิ์ รักเรียน");
}

TEST(FileDialogs, SpeakThaiAndAskBeforeReplacingAFile)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("VARNOKE2568.fdb"));
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // enough to raise the overwrite question.
    QFile(existing).open(QIODevice::WriteOnly);
    WidgetPrompt prompt;
    QStringList texts, question;
    // Steps: 0 fills in the name and saves, 1 answers the question, 2 cancels the file dialog that
    // came back, 3 is done. A poll that finds another window, or none, changes nothing and tries
    // again.
    int step = 0;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, poll] {
        QWidget *top = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<QFileDialog *>(top); d && step == 0) {
            for (QLabel *l : d->findChildren<QLabel *>())
                if (l->isVisible() && !l->text().isEmpty())
                    texts << l->text();
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
                if (b->isVisible())
                    texts << (b->text().isEmpty() ? b->toolTip() : b->text());
            // This is the name of the line edit inside Qt's own file dialog; a native one has no
            // such child.
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(existing);
            step = 1;
            d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        } else if (auto *m = qobject_cast<QMessageBox *>(top); m && step == 1) {
            question << m->text();
            step = 2;
            m->button(QMessageBox::No)->click();   // not replaced: back to the file dialog
        } else if (auto *d2 = qobject_cast<QFileDialog *>(top); d2 && step == 2) {
            step = 3;
            d2->reject();
            return;
        }
        if (step < 3)
            QTimer::singleShot(10, *poll);
    };
    // Must be scheduled before SaveFile, which does not return until its dialogs are closed.
    QTimer::singleShot(0, *poll);
    EXPECT_EQ(prompt.SaveFile(nullptr, QStringLiteral("สำรองข้อมูล"), QStringLiteral("VARNOKE2568.fdb"),
                              QStringLiteral("ไฟล์ฐานข้อมูล (*.fdb)")),
              QString());
    EXPECT_EQ(step, 3);
    // Stops here on an empty list, on which first() must not be called.
    ASSERT_EQ(question.size(), 1);
    EXPECT_EQ(question.first(), OverwriteQuestion(existing));
    EXPECT_TRUE(texts.contains(QStringLiteral("บันทึก")));
    EXPECT_TRUE(texts.contains(QStringLiteral("ยกเลิก")));
    for (const QString &t : texts) {
        // every label, button and button hint is Thai (file types aside)
        if (t.contains(QStringLiteral("*.fdb")))
            continue;
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        EXPECT_FALSE(t.contains(latin)) << U(t);
    }
}
