// Saving a spreadsheet: the save dialog's answers, the message after it, and a save that
// cannot happen leaving the file that was there.
#include "prompt.h"
#include "sheetdialog.h"
#include "sheets.h"
#include "xlsworkbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

XlsWorkbook smallBook()
{
    XlsWorkbook book(QStringLiteral("Insure data"));
    book.setText(0, 0, QStringLiteral("ทะเบียนเงินประกันสัญญา"));
    return book;
}

}  // namespace

// With several filters the first one counts, and a bare star has no extension to offer, which
// gives an empty suffix.
TEST(Sheets, DefaultSuffixIsTheFiltersFirstExtension)
{
    EXPECT_EQ(DefaultSuffix(SheetFileFilter()), "xls");
    EXPECT_EQ(DefaultSuffix(QStringLiteral("ไฟล์ฐานข้อมูล (*.fdb);;ทุกไฟล์ (*)")), "fdb");
    EXPECT_EQ(DefaultSuffix(QStringLiteral("ทุกไฟล์ (*)")), "");
}

TEST(Sheets, ASaveThatCannotHappenLeavesWhatWasThere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("insure.xls");
    XlsWorkbook book = smallBook();
    // An empty string means the save succeeded; otherwise the string is the reason to show the
    // user.
    ASSERT_EQ(SaveSheetFile(book, path), "");
    const QByteArray written = contents(path);
    // Makes sure there is real content to compare with later; two failed reads would also be
    // equal.
    ASSERT_TRUE(written.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));   // a compound file

    // a folder, a missing folder, a bad workbook: a Thai reason, nothing changed
    XlsWorkbook bad(QStringLiteral("bad:name"));
    // The third case aims the workbook with a colon in its name at the good file, so it is the one
    // that could damage what was saved.
    const struct {
        XlsWorkbook *book;
        QString path;
    } cases[] = {
        {&book, dir.path()},
        {&book, dir.filePath("missing/insure.xls")},
        {&bad, path},
        {&book, QString()},
    };
    for (const auto &c : cases) {
        const QString why = SaveSheetFile(*c.book, c.path);
        EXPECT_FALSE(why.isEmpty()) << c.path.toStdString();
        // An English reason would mean that a message got through untranslated.
        EXPECT_FALSE(why.startsWith("Cannot")) << why.toStdString();
    }
    EXPECT_EQ(contents(path), written);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
    // Also catches a temporary file left behind by a failed save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"insure.xls"});
}

TEST(Sheets, TheSaveDialogAddsTheExtensionAndAsksBeforeReplacing)
{
    QTemporaryDir dir;
    {
        // The block ends this prompt's life before the next one is made. AskSheetPath is not
        // handed the prompt, so it has to exist while the call runs.
        ScriptedPrompt prompt;
        prompt.Text(dir.filePath("regis"));
        EXPECT_EQ(AskSheetPath(nullptr, "regis.xls"), dir.filePath("regis.xls"));
        EXPECT_TRUE(prompt.Texts(ScriptedPrompt::Question).isEmpty());
        prompt.Cancel();
        EXPECT_EQ(AskSheetPath(nullptr), "");
    }
    // The name typed below has no extension, so the question can only appear if the suffix is
    // added before the check for an existing file.
    QFile existing(dir.filePath("regis.xls"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ScriptedPrompt prompt;
    // Answers are queued in the order they are asked for: first the file name, then the reply to
    // the overwrite question. No gives an empty path, the same as Cancel.
    prompt.Text(dir.filePath("regis")).No();
    EXPECT_EQ(AskSheetPath(nullptr), "");
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::Question), OverwriteQuestion(dir.filePath("regis.xls")));
    prompt.Text(dir.filePath("regis")).Yes();
    EXPECT_EQ(AskSheetPath(nullptr), dir.filePath("regis.xls"));
}

TEST(Sheets, TheUserIsToldWhereTheSheetWentOrWhyNot)
{
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    XlsWorkbook book = smallBook();
    const QString path = dir.filePath("daily.xls");
    EXPECT_TRUE(SaveSheetAndTell(nullptr, book, path, SheetText::SavedIn(path)));
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::InfoBox), QStringLiteral("บันทึกข้อมูลใน \"%1\" เสร็จแล้ว").arg(path));
    // A folder as the target makes the save fail. The information count must stay at the one from
    // the successful save while a single error box appears.
    EXPECT_FALSE(SaveSheetAndTell(nullptr, book, dir.path(), SheetText::SavedTo(dir.path())));
    EXPECT_EQ(prompt.Texts(ScriptedPrompt::InfoBox).size(), 1);
    EXPECT_EQ(prompt.Texts(ScriptedPrompt::ErrorBox).size(), 1);
}
