// Backup and restore of a year file: the year a file belongs to, refusals, the round
// trip, the safety copy of the replaced file, and a file that is not a year database.
#include "backuprestore.h"
#include "datfrm.h"
#include "tempyear.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::string U(const QString &s) { return s.toStdString(); }

// Counts in whichever database y has open at the moment, so after a restore it counts the rows of
// the restored year.
qint64 Entries(TempYear &y)
{
    return ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_BUDGET");
}

QStringList SafetyCopies(const QString &dir)
{
    return QDir(dir).entryList({"*.bak"}, QDir::Files);
}

// ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the
// calling test. The QFile closes when it goes out of scope, so the bytes are on disk for the
// caller.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(Restore, YearFromTheFileName)
{
    struct Case { const char *path; int year; };
    // The year is the four characters before the first dot of the file name, or its last four when
    // there is no dot. So the date in the .bak name is passed over, the dot in the folder "/x.y"
    // does not count, and a 2556 in the middle of a name is not found. Without a usable year, as
    // with "0000", the fallback 2568 is returned.
    const Case cases[] = {
        {"/media/usb/VARNOKE2557.FDB", 2557},
        {"copy.fdb", 2568},
        {"old 2556 backup.fdb", 2568},   // "ckup" is not a number
        {"/x/VARNOKE2557.FDB.20250101-120000.bak", 2557},
        {"/x.y/backup-2560", 2560},
        {"0000.fdb", 2568},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BackupRestore::YearOfFile(QString::fromUtf8(c.path), 2568), c.year) << c.path;
}

TEST(Backup, RefusesTheOpenFileItself)
{
    TempYear y;
    const QString path = y.db().DatabasePath();
    // Caught by hand because the wording shown to the user is checked too, which EXPECT_THROW
    // cannot do.
    try {
        BackupRestore::Backup(y.dat(), path);
        FAIL() << "backup onto the year file was accepted";
    } catch (const DbError &e) {
        EXPECT_EQ(U(e.message()), "ไม่สามารถสำรองไฟล์ลงในที่เดียวกับไฟล์ต้นฉบับได้ เลือกไดร๊ฟท์สำรองใหม่");
    }
    // The same file spelled with an extra "./"; comparing the two paths as plain text would miss
    // it.
    EXPECT_THROW(BackupRestore::Backup(y.dat(), y.dir() + "./VARNOKE2568.FDB"), DbError);
    EXPECT_TRUE(y.db().Connected());
}

TEST(Backup, RoundTripBringsTheYearBackAndKeepsASafetyCopy)
{
    TempYear y;
    QTemporaryDir usb;
    InsertEntry(y.db(), TestEntry{});
    int afterOpenRuns = 0;
    // Counts how often the year is opened again: one backup must run AfterOpen exactly once and
    // leave the database connected.
    y.dat().AfterOpen = [&] { ++afterOpenRuns; };

    const QString target = usb.filePath("VARNOKE2568.FDB");
    const QString message = BackupRestore::Backup(y.dat(), target);
    EXPECT_EQ(U(message), U(QStringLiteral("สำรองข้อมูลไป \"%1\" เสร็จแล้ว").arg(target)));
    EXPECT_TRUE(y.db().Connected());
    EXPECT_EQ(afterOpenRuns, 1);
    // The copy must carry the modification time of the year file, not the time of the backup.
    EXPECT_EQ(QFileInfo(target).lastModified(), QFileInfo(y.db().DatabasePath()).lastModified());

    // the officer then deletes everything by mistake
    y.db().QueryExecSQL("DELETE FROM TB_BUDGET");
    // With the table empty here, the one entry found after the restore can only have come from the
    // backup.
    ASSERT_EQ(Entries(y), 0);

    // A fixed time makes the name of the safety copy predictable: 2 January 2025, 03:04:05 becomes
    // ".20250102-030405.bak".
    const auto r = BackupRestore::Restore(y.dat(), target, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(r.year, 2568);
    EXPECT_EQ(U(r.message), "เรียกข้อมูลปี \"2568\" เสร็จแล้ว");
    EXPECT_EQ(Entries(y), 1);
    EXPECT_EQ(y.dat().FiscalYear, 2568);
    EXPECT_EQ(r.replacedCopy, y.dir() + "VARNOKE2568.FDB.20250102-030405.bak");
    ASSERT_TRUE(QFileInfo::exists(r.replacedCopy));

    // the safety copy is the year as it was just before (no entries)
    TDataUtil check(y.dir(), TempYear::programDir());
    // A second connection reads the copy while y stays on the restored year; the name has to be
    // set before connecting.
    check.SetDatabaseName(r.replacedCopy);
    check.ConnectDB();
    EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM TB_BUDGET").toInt(), 0);
}

TEST(Restore, AnotherYearsFileOpensThatYear)
{
    TempYear y(2558);
    QTemporaryDir usb;
    {
        // The other year lives only in this block, so just its backup is left when the restore
        // runs. Its two entries against the one in y show which year is open afterwards.
        TempYear other(2557);
        InsertEntry(other.db(), TestEntry{});
        InsertEntry(other.db(), TestEntry{});
        BackupRestore::Backup(other.dat(), usb.filePath("VARNOKE2557.FDB"));
    }
    InsertEntry(y.db(), TestEntry{});
    const auto r = BackupRestore::Restore(y.dat(), usb.filePath("VARNOKE2557.FDB"));
    EXPECT_EQ(r.year, 2557);
    EXPECT_EQ(y.dat().FiscalYear, 2557);
    EXPECT_EQ(r.replacedCopy, "");   // there was no 2557 file to replace
    EXPECT_EQ(Entries(y), 2);
    EXPECT_TRUE(QFileInfo::exists(y.dir() + "VARNOKE2558.FDB"));
    // The year that ReadCheckedYear returns must follow the switch, as FiscalYear does.
    EXPECT_EQ(y.dat().ReadCheckedYear(), 2557);
}

TEST(Restore, FileThatIsNotAYearDatabaseIsRefusedAndTheYearStays)
{
    TempYear y;
    QTemporaryDir usb;
    InsertEntry(y.db(), TestEntry{});
    const QString yearFile = y.db().DatabasePath();

    struct Case { const char *name; QByteArray bytes; };
    QFile templ(TempYear::programDir() + "/VARNOKE.FD_");   // a Firebird database without the program's tables
    ASSERT_TRUE(templ.open(QIODevice::ReadOnly));
    // Each file fails differently: plain text under a proper year name, so the name alone proves
    // nothing; no bytes at all; and a real database that lacks the tables.
    const Case cases[] = {
        {"VARNOKE2568.FDB", QByteArray("รายงานการประชุม\n").repeated(400)},
        {"empty.fdb", QByteArray()},
        {"template 2568.fdb", templ.readAll()},
    };
    for (const Case &c : cases) {
        const QString path = usb.filePath(QString::fromUtf8(c.name));
        WriteFile(path, c.bytes);
        try {
            BackupRestore::Restore(y.dat(), path);
            // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining files.
            ADD_FAILURE() << "accepted " << c.name;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains("ไม่ใช่แฟ้มข้อมูลปีงบประมาณ")) << U(e.message());
        }
        EXPECT_TRUE(y.db().Connected()) << c.name;
        EXPECT_EQ(Entries(y), 1) << c.name;
        EXPECT_EQ(y.db().DatabasePath(), yearFile);
        // No .bak may appear, so a file has to be refused before the current year is put aside.
        EXPECT_TRUE(SafetyCopies(y.dir()).isEmpty()) << c.name;
    }
    EXPECT_THROW(BackupRestore::Restore(y.dat(), usb.filePath("missing.fdb")), DbError);
    EXPECT_THROW(BackupRestore::Restore(y.dat(), yearFile), DbError);   // the year file itself
    EXPECT_EQ(Entries(y), 1);
}

TEST(Restore, AYearOfTheOlderEngineIsRefusedWithTheWayOver)
{
    TempYear y;
    QTemporaryDir usb;
    InsertEntry(y.db(), TestEntry{});
    const QString yearFile = y.db().DatabasePath();
    // a year file whose header carries the older engine's structure version, 11.2
    QFile year(yearFile);
    ASSERT_TRUE(year.open(QIODevice::ReadOnly));
    QByteArray bytes = year.readAll();
    year.close();
    // The highest index written below is 64, so this guard keeps the edits inside the array.
    ASSERT_GT(bytes.size(), 66);
    // 0x0B is 11 and the 2s further down give the minor part, which is why the message must
    // contain "11.2". Only the bytes in memory are changed; the open year file stays as it is.
    bytes[18] = 0x0B;
    bytes[19] = char(0x80);
    bytes[62] = 2;
    bytes[64] = 2;
    const QString path = usb.filePath("VARNOKE2567.FDB");
    WriteFile(path, bytes);
    try {
        BackupRestore::Restore(y.dat(), path);
        FAIL() << "restored a year of the older engine";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), OldStructureMessage(path));
        EXPECT_TRUE(e.message().contains("11.2")) << U(e.message());
    }
    QString why;
    // The check on its own reports by return value and through why instead of throwing, with the
    // same text that Restore throws.
    EXPECT_FALSE(BackupRestore::IsYearDatabase(path, TempYear::programDir(), &why));
    EXPECT_EQ(why, OldStructureMessage(path));
    EXPECT_TRUE(y.db().Connected());
    EXPECT_EQ(y.db().DatabasePath(), yearFile);
    EXPECT_EQ(Entries(y), 1);
    // The refusal must come before anything is copied into the data folder, or a 2567 file that
    // cannot be opened would be left there.
    EXPECT_FALSE(QFile::exists(y.dir() + "VARNOKE2567.FDB"));
}
