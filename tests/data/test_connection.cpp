// The connection record, opening and creating a year file.
#include "smalldisk.h"
#include "tempyear.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A failed ASSERT leaves only this helper, not the calling test. The test then goes on with the
// failure recorded, so later checks may fail as a consequence.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that can't be opened reads as empty. Comparing with known content then fails as an
// ordinary expectation, and a missing file looks the same as an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rewrites a database header's structure version as an older engine writes it: the
// major version with the Firebird flag at 18, the minor version at 62 (and the version
// the file was created with at 64).
void writeOldStructure(const QString &path, quint16 major, quint16 minor)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // 66 bytes reach just past the last field changed here, the two bytes at offset 64.
    QByteArray head = f.read(66);
    ASSERT_EQ(head.size(), 66);
    // Fields are little-endian 16-bit numbers. Major version 11 becomes 0x800B with the flag and
    // is stored as the bytes 0B 80.
    qToLittleEndian<quint16>(0x8000 | major, head.data() + 18);
    qToLittleEndian<quint16>(minor, head.data() + 62);
    qToLittleEndian<quint16>(minor, head.data() + 64);
    // Reading moved the position to 66, so without this the changed header would land behind the
    // old one. ReadWrite does not truncate, so the pages after the header stay as they were.
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(head), 66);
}

// The folder must end with a slash, because the file name is simply appended to it.
void writeConnectRecord(const QString &dir, const ConnectRecord &r)
{
    writeFile(dir + "CONNECT.conf", r.toBytes());
}

// A TCP port on 127.0.0.1 that is bound but not listening: every connection to it is refused.
class RefusingPort {
public:
    // The port in the zeroed address is 0, which lets the system pick a free one, and getsockname
    // reads back which. listen() is not called, and that is what makes connections fail. If a step
    // fails the port stays 0, which the test checks before using it.
    RefusingPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), len) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
    }
    // The socket stays open as long as the object lives, so that no other program can take the
    // port and start answering on it during the test.
    ~RefusingPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// An engine text and how the user's message starts; an empty sentence: no cause of these.
struct CauseCase {
    const char *engine;
    const char *sentence;
};

// Each message starts with its Thai sentence and ends with the engine's text as details.
template <size_t N, typename Message>
void expectCauses(const CauseCase (&cases)[N], Message message)
{
    for (const CauseCase &c : cases) {
        const QString engine = QString::fromUtf8(c.engine);
        const QString text = message(engine);
        // Puts the produced message into the failure output, since a bare line number would not
        // tell which case of the table failed.
        SCOPED_TRACE(text.toStdString());
        // For texts that are not one of the known causes the function must return nothing, so that
        // the caller can tell there is no sentence to show.
        if (*c.sentence == 0) {
            EXPECT_TRUE(text.isEmpty());
            continue;
        }
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.sentence)));
        // The engine's text has to close the message unchanged except for trimmed ends. A sentence
        // that swallowed or reworded the details would fail here.
        EXPECT_TRUE(text.endsWith(QStringLiteral("\nรายละเอียด: ") + engine.trimmed()));
    }
}

}  // namespace

TEST(ConnectRecord, DefaultsWithoutFileComeFromProgramSettings)
{
    QTemporaryDir dir;
    TDataUtil db(dir.path(), TempYear::programDir());
    // The folder is new and holds no CONNECT.conf, so loading must succeed on defaults instead of
    // throwing.
    db.LoadConnectSettings(db.AppDir() + "CONNECT.conf");
    EXPECT_EQ(db.Record().connectKind, 0);
    EXPECT_EQ(db.Record().userName, "SYSDBA");
    EXPECT_TRUE(db.Record().hostName.isEmpty());
    // the default password is a setting of the program folder, not a constant of the code
    EXPECT_EQ(db.Record().password, "rivenmoss");
    writeFile(dir.path() + "/quillo.conf", "[Database]\nDefaultPassword=other\n");
    // A second object is made after the settings file exists, so the result does not depend on
    // whether the file is read on construction or on loading.
    TDataUtil local(dir.path(), TempYear::programDir());
    local.LoadConnectSettings(local.AppDir() + "CONNECT.conf");
    EXPECT_EQ(local.Record().password, "other");
}

TEST(ConnectRecord, LayoutIs288BytesWithLengthPrefixedFields)
{
    ConnectRecord r;
    r.hostName = "localhost";
    r.userName = "ADMIN";
    r.password = "pw";
    r.databaseName = "D:/data/x";
    r.connectKind = 1;
    const QByteArray bytes = r.toBytes();
    ASSERT_EQ(bytes.size(), 288);
    // Each text field is one length byte followed by its characters. The fields start at 0, 51, 92
    // and 133, whatever the length of the text before them. "localhost" therefore gives 9 at
    // offset 0 and its letters from offset 1, while the user name's length still sits at 51.
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes.mid(1, 9), "localhost");
    EXPECT_EQ(bytes[51], 5);
    EXPECT_EQ(bytes.mid(52, 5), "ADMIN");
    EXPECT_EQ(bytes[92], 2);
    EXPECT_EQ(bytes[133], 9);
    // The kind is a little-endian 32-bit number in the last four bytes. The explicit length 4 is
    // needed because a plain C string would end at the first zero byte.
    EXPECT_EQ(bytes.mid(284, 4), QByteArray("\x01\x00\x00\x00", 4));
    // Reading back is not an exact inverse: the host name is changed on the way, as the next check
    // shows, while the other fields come back as written.
    const ConnectRecord back = ConnectRecord::fromBytes(bytes, "x");
    EXPECT_EQ(back.hostName, "127.0.0.1");   // localhost is always reached by address
    EXPECT_EQ(back.userName, "ADMIN");
    EXPECT_EQ(back.password, "pw");
    EXPECT_EQ(back.databaseName, "D:/data/x");
    EXPECT_EQ(back.connectKind, 1);
}

// The record holds the server's password: it is written for its owner only, and a file
// others may read is named in a warning.
TEST(ConnectRecord, WrittenForItsOwnerOnlyAndOthersReadingItIsNamed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("CONNECT.conf");
    ConnectRecord r;
    r.connectKind = ConnectRecord::FirebirdServer;
    r.hostName = "school-server";
    r.password = "k3y-of-the-school";
    // Keeps just the nine permission bits. A file that can't be examined gives -1, which matches
    // no real mode, so a missing file can't pass as protected.
    const auto mode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    // The first pass writes where no file exists, the second over a file with mode 0644. Both must
    // end at 0600: opening an existing file for writing keeps its old mode, so a plain overwrite
    // would leave it readable.
    for (bool before : {false, true}) {
        if (before) {   // an earlier file anyone could read is replaced by one for the owner
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
            EXPECT_TRUE(ConnectFileWarning(file).contains(file)) << ConnectFileWarning(file).toStdString();
        }
        WriteConnectFile(file, r);
        EXPECT_EQ(mode(), 0600) << before;
        EXPECT_TRUE(ConnectFileWarning(file).isEmpty()) << before;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(ConnectRecord::fromBytes(f.readAll(), file).password, r.password);
    }
    // The ".new" name must not remain, or a second copy of the password would lie beside the
    // record.
    EXPECT_FALSE(QFile::exists(file + ".new"));
    // One mode opens the file to the group only, the other to everybody else only, so either read
    // bit alone must be enough for a warning.
    for (int readable : {0640, 0604}) {
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(readable)), 0);
        const QString warning = ConnectFileWarning(file);
        // The warning carries the command that cures it, with the path in quotes so that it also
        // works for folders with spaces.
        EXPECT_TRUE(warning.contains(QStringLiteral("chmod 600 \"%1\"").arg(file))) << warning.toStdString();
        // Warnings may end up on screen or in a log, so the password must not appear in them.
        EXPECT_FALSE(warning.contains(r.password));
    }
    EXPECT_TRUE(ConnectFileWarning(dir.filePath("none.conf")).isEmpty());
}

TEST(ConnectRecord, BadFilesAreRefusedClearly)
{
    QTemporaryDir dir;
    TDataUtil db(dir.path(), TempYear::programDir());
    const QString path = db.AppDir() + "CONNECT.conf";
    // 100 bytes are fewer than the 288 of a record, and the message has to state the size that was
    // expected.
    writeFile(path, QByteArray(100, '\0'));
    try {
        db.LoadConnectSettings(path);
        // FAIL records the failure and returns; it does not throw a DbError, so the handler below
        // can't swallow it.
        FAIL() << "short record accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("288")) << e.message().toStdString();
    }
    ConnectRecord r;
    // This record has the right length, so only the unknown kind can be the reason for refusing
    // it.
    r.connectKind = 7;
    writeFile(path, r.toBytes());
    EXPECT_THROW(db.LoadConnectSettings(path), DbError);
}

TEST(ConnectRecord, MySqlKindsAreRefused)
{
    // With false the year is not opened yet, which leaves time to place a connection record in the
    // folder first.
    TempYear y(2568, false);
    ConnectRecord r;
    r.connectKind = 2;
    QFile f(y.dir() + "CONNECT.conf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(r.toBytes());
    // Closing flushes the bytes to disk; otherwise the record might still sit in the buffer when
    // it is read.
    f.close();
    y.restart();
    try {
        y.open();
        FAIL() << "kind 2 accepted";
    } catch (const DbError &e) {
        // The message must name the engine that is supported, so that the user knows what to
        // change to.
        EXPECT_TRUE(e.message().contains("Firebird")) << e.message().toStdString();
    }
}

TEST(OpenYear, CreatesTheYearFromTemplateAndScript)
{
    TempYear y(2558);
    const QString path = y.dir() + "VARNOKE2558.FDB";
    EXPECT_EQ(y.db().DatabasePath(), path);
    EXPECT_TRUE(QFile::exists(path));
    // The year is built under the ".new" name, so a leftover would mean the last step, giving it
    // its real name, did not happen.
    EXPECT_FALSE(QFile::exists(path + ".new"));
    EXPECT_TRUE(y.dat().LastOpen.created);
    for (const char *table : {"TB_CONFIG", "TB_REGIS1", "TB_REGIS2", "TB_BUDGET", "TB_BANK", "TB_DEPOSIT", "TB_MATH",
                              "TB_RREWD", "TB_RDETAIL", "TB_INSURE", "TB_GOVEN", "TB_DEBT", "TB_DOCUMENT", "TB_BDDEBT",
                              "TB_CHEQUE", "TB_8500", "TB_VENDOR", "TB_TAX", "TB_CASH", "TB_ACCOUNT", "TB_CHANGELOG"}) {
        EXPECT_TRUE(y.db().TableExists(table)) << table;
        // A table without rows must still give a usable number, so the check is for 0 or more and
        // not for a particular ID.
        EXPECT_GE(y.db().LastID(table), 0) << table;
    }
    EXPECT_EQ(y.dat().ReadCheckedYear(), 2558);
    // The page size is fixed when a database is created, so a wrong one could not be corrected by
    // a later opening.
    EXPECT_EQ(ScalarInt(y.db(), "SELECT MON$PAGE_SIZE FROM MON$DATABASE"), 16384);
    // With forced writes on, changes go straight to disk instead of waiting in the system's cache,
    // which limits what a power cut can damage.
    EXPECT_EQ(ScalarInt(y.db(), "SELECT MON$FORCED_WRITES FROM MON$DATABASE"), 1);
    // an existing year opens without creating anything
    y.reopen();
    EXPECT_FALSE(y.dat().LastOpen.created);
    // No upgrade changes on the second opening show that a newly created year is already at the
    // current structure.
    EXPECT_EQ(y.dat().LastOpen.upgradeChanges, 0);
}

TEST(OpenYear, MissingTemplateGivesTheMessageAndLeavesNoFile)
{
    // Neither the data folder nor the program folder holds a template here, so the search has to
    // come up empty in both.
    QTemporaryDir dir, emptyProgram;
    TDatFrm dat(dir.path(), emptyProgram.path());
    try {
        dat.OpenYear(2558);
        FAIL() << "opened without a template";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), "<CreateDatabase>: File database dummy is not found!");
    }
    // The failed attempt must not leave an empty or half-made year, which the next start would
    // take for an existing one.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(OpenYear, ABadTemplateIsNamedAndLeavesNoFile)
{
    // A template in the data folder is taken before the program folder's.
    TempYear y(2558, false);
    const QString templ = y.dir() + "VARNOKE.FD_";
    // 500 repeats of 21 characters give 10,500 bytes: the file exists and can be copied, so the
    // failure comes from its content.
    writeFile(templ, QByteArray("a truncated download\n").repeated(500));
    try {
        y.dat().OpenYear(2558);
        FAIL() << "opened from a bad template";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("แฟ้มแม่แบบ \"%1\"").arg(templ))) << e.message().toStdString();
        // The user knows the template, not the working copy made from it, so the engine's error
        // must be reported under the template's name.
        EXPECT_FALSE(e.message().contains(".new")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("รายละเอียด: "))) << e.message().toStdString();
    }
    // Only the template itself remains: the copy is removed after the failure, and the template is
    // kept for the officer to replace.
    EXPECT_EQ(QDir(y.dir()).entryList(QDir::Files), QStringList{"VARNOKE.FD_"});
}

TEST(FileFailures, TheCauseAndTheFileInThaiTheEngineTextAsDetails)
{
    // The path is only put into the sentences, so no such file has to exist.
    const QString file = QStringLiteral("/data/VARNOKE2568.FDB");
    // Several texts hold more than one clue, so the order of tests in FileFailureMessage matters.
    // The first speaks of a full disk and also of a network request, and the full disk must win.
    // Others, such as the crypt plugin text, name no file at all, so the path has to come from the
    // argument. The last three are failed statements, not file trouble, and must give an empty
    // result although two of them mention locks.
    const CauseCase cases[] = {
        {"I/O error during \"write\" operation for file \"/data/VARNOKE2568.FDB\"\nError while trying to write to file\n"
         "No space left on device Unable to complete network request to host \"localhost\". (-902)",
         "พื้นที่ดิสก์เต็ม บันทึกลงแฟ้ม \"/data/VARNOKE2568.FDB\" ไม่ได้"},
        {"I/O error during \"open\" operation for file \"/data/VARNOKE2568.FDB\"\nError while trying to open file\n"
         "Read-only file system",
         "แฟ้ม \"/data/VARNOKE2568.FDB\" หรือโฟลเดอร์ของแฟ้มเขียนไม่ได้"},
        {"no permission for read-write access to database /data/VARNOKE2568.FDB Error opening database",
         "แฟ้ม \"/data/VARNOKE2568.FDB\" หรือโฟลเดอร์ของแฟ้มเขียนไม่ได้"},
        {"I/O error during \"lock\" operation for file \"/data/VARNOKE2568.FDB\"\n"
         "Database already opened with engine instance, incompatible with current Error opening database",
         "แฟ้มข้อมูล \"/data/VARNOKE2568.FDB\" กำลังถูกใช้งานโดยโปรแกรมอื่น"},
        {"attempted update on read-only database Unable to execute query",
         "แฟ้ม \"/data/VARNOKE2568.FDB\" หรือโฟลเดอร์ของแฟ้มเขียนไม่ได้"},
        {"I/O error during \"flock\" operation for file \"/data/VARNOKE2568.FDB\"\n"
         "Database is probably already opened by another engine instance in another Windows session\n"
         "Resource temporarily unavailable Error opening database",
         "แฟ้มข้อมูล \"/data/VARNOKE2568.FDB\" กำลังถูกใช้งานโดยโปรแกรมอื่น"},
        {"lock time-out on wait transaction\nobject /data/VARNOKE2568.FDB is in use",
         "แฟ้มข้อมูล \"/data/VARNOKE2568.FDB\" กำลังถูกใช้งานโดยโปรแกรมอื่น"},
        {"file /data/VARNOKE2568.FDB is not a valid database Error opening database",
         "แฟ้ม \"/data/VARNOKE2568.FDB\" ไม่ใช่แฟ้มข้อมูลปีงบประมาณของโปรแกรม"},
        // a file cut short or with pages of something else
        {"I/O error during \"read\" operation for file \"/data/VARNOKE2568.FDB\"\nFile size is less than expected",
         "แฟ้มข้อมูล \"/data/VARNOKE2568.FDB\" เสียหาย"},
        {"Missing crypt plugin, but page appears encrypted", "แฟ้มข้อมูล \"/data/VARNOKE2568.FDB\" เสียหาย"},
        {"database file appears corrupt ()\nwrong page type\npage 14 is of wrong type (expected 5, found 0)",
         "แฟ้มข้อมูล \"/data/VARNOKE2568.FDB\" เสียหาย"},
        {"violation of PRIMARY or UNIQUE KEY constraint \"INTEG_12\" on table \"TB_BUDGET\"", ""},
        // two transactions at odds: the statement failed, the file is not in use elsewhere
        {"deadlock\nupdate conflicts with concurrent update\nconcurrent transaction number is 1234", ""},
        {"lock conflict on no wait transaction\ndeadlock", ""},
    };
    // The lambda supplies the file, so that expectCauses only has to deal with the engine text.
    expectCauses(cases, [&](const QString &engine) { return FileFailureMessage(engine, file); });
}

TEST(FileFailures, AFullDiskReachesTheUserAsACauseAndAFile)
{
    TempYear y(2568);
    // The connection is closed before copying, so that the copy is a complete file and not one
    // with pages still held by the engine.
    y.db().Disconnect();
    const QString source = y.dir() + "VARNOKE2568.FDB";
    // The disk has room for the copied year plus 512 KB: enough to copy it, too little for the
    // entries below. It is declared before dat, so dat is destroyed first and lets go of the file
    // before the disk goes away.
    SmallDisk disk(QFileInfo(source).size() + 512 * 1024);
    // Mounting is not possible on every machine, and a skip keeps that apart from a real failure.
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system can be mounted here";
    ASSERT_TRUE(QFile::copy(source, disk.path() + "/VARNOKE2568.FDB"));
    TDatFrm dat(disk.path(), TempYear::programDir());
    try {
        dat.OpenYear(2568);
        TDataUtil::Transaction tx(dat.Util());
        // 524,288 spare bytes over 50,000 entries leave about 10 bytes each, less than the bill
        // number alone takes, so the space must run out before the loop ends or at the commit.
        // Both lie within the try block.
        for (int i = 0; i < 50000; ++i) {
            TestEntry e;
            e.billNo = QStringLiteral("ใบเสร็จที่ %1").arg(i);
            e.receive = Baht(100 + i);
            InsertEntry(dat.Util(), e);
        }
        tx.commit();
        FAIL() << "50,000 entries fitted a disk of half a megabyte";
    } catch (const DbError &e) {
        const QString file = disk.path() + "/VARNOKE2568.FDB";
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("พื้นที่ดิสก์เต็ม บันทึกลงแฟ้ม \"%1\" ไม่ได้").arg(file)))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("รายละเอียด: "))) << e.message().toStdString();
        // The failing statement's SQL means nothing to an officer and must not be shown along with
        // the cause.
        EXPECT_FALSE(e.message().contains("INSERT")) << e.message().toStdString();
    }
}

TEST(OpenYear, AFileThatIsNotADatabaseIsLeftUntouched)
{
    TempYear y(2560, false);
    const QString path = y.dir() + "VARNOKE2560.FDB";
    const QByteArray junk = QByteArray("not a database, the officer's notes\n").repeated(300);
    writeFile(path, junk);
    try {
        y.open();
        FAIL() << "opened a junk file";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
    // The notes must survive byte for byte: an existing file with a year's name may not be
    // replaced by a new year, even if it can't be opened.
    EXPECT_EQ(readFile(path), junk);
    // A year that failed to open must not be remembered as the one to start with.
    EXPECT_FALSE(QFile::exists(y.dir() + "checked.dxt"));
}

TEST(OpenYear, UnwritableFolderIsAClearErrorAndCreatesNothing)
{
    QTemporaryDir base;
    const QString missing = base.path() + "/no-such-folder";
    TDatFrm dat(missing, TempYear::programDir());
    EXPECT_THROW(dat.OpenYear(2558), DbError);
    // The missing folder must not be created quietly, since a mistyped path would then look like a
    // new, empty set of years.
    EXPECT_FALSE(QDir(missing).exists());
    if (geteuid() != 0) {   // root writes through permission bits
        QTemporaryDir ro;
        // Read and execute without write: the folder can be entered and listed, but no file can be
        // created in it.
        QFile::setPermissions(ro.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        TDatFrm roDat(ro.path(), TempYear::programDir());
        EXPECT_THROW(roDat.OpenYear(2558), DbError);
        EXPECT_TRUE(QDir(ro.path()).entryList(QDir::Files).isEmpty());
        // Write permission is given back so that the temporary folder can be cleaned up even if
        // something was left in it.
        QFile::setPermissions(ro.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST(OpenYear, YearZeroOpensNothingAndBadYearsAreRefused)
{
    TempYear y(2568, false);
    // Year 0 is accepted and means that no year is open, unlike the two years below, which throw.
    y.dat().OpenYear(0);
    EXPECT_FALSE(y.db().Connected());
    EXPECT_EQ(y.dat().FiscalYear, 0);
    EXPECT_THROW(y.dat().OpenYear(-5), DbError);
    EXPECT_THROW(y.dat().OpenYear(10000), DbError);
}

TEST(CheckedYear, StartYearFollowsTheFileElseTheFiscalYear)
{
    TempYear y(2568, false);
    // no file: October to December belong to the next fiscal year
    EXPECT_EQ(y.dat().StartYear(QDate(2014, 11, 15)), 2558);
    EXPECT_EQ(y.dat().StartYear(QDate(2014, 9, 15)), 2557);
    EXPECT_EQ(y.dat().StartYear(QDate(2014, 10, 1)), 2558);
    y.dat().WriteCheckedYear(2561);
    // The year is kept as a little-endian 32-bit number: 2561 is 0x0A01, so the bytes are 01 0A 00
    // 00.
    EXPECT_EQ(readFile(y.dir() + "checked.dxt"), QByteArray("\x01\x0A\x00\x00", 4));
    // The same date gave 2558 above; once the file exists, it decides and the date no longer
    // counts.
    EXPECT_EQ(y.dat().StartYear(QDate(2014, 11, 15)), 2561);
    writeFile(y.dir() + "checked.dxt", QByteArray("\x31", 1));   // too short to hold a year
    EXPECT_EQ(y.dat().StartYear(QDate(2014, 9, 15)), 2557);
}

TEST(OldYears, AYearOfTheOlderEngineIsNamedWithTheWayOverAndLeftUntouched)
{
    TempYear y(2560);
    // The engine must have let go of the file before its header is changed by hand, or it could
    // write its own header back over it.
    y.db().Disconnect();
    const QString path = y.dir() + "VARNOKE2560.FDB";
    EXPECT_TRUE(OldStructureMessage(path).isEmpty());   // the program's own year
    writeOldStructure(path, 11, 2);
    // Taken after the header was changed, so that the comparison below shows only what the attempt
    // to open did.
    const QByteArray before = readFile(path);
    y.restart();
    try {
        y.open();
        FAIL() << "opened a year of the older engine";
    } catch (const DbError &e) {
        // Opening must pass on this message unchanged, not the engine's own error about an
        // unsupported structure.
        EXPECT_EQ(e.message(), OldStructureMessage(path));
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("แฟ้มข้อมูล \"%1\" สร้างด้วยโปรแกรมฐานข้อมูลรุ่นเก่า "
                                                          "(Firebird 2, โครงสร้างแฟ้มรุ่น 11.2)").arg(path)))
            << e.message().toStdString();
        // Both commands are needed to move the year over: one backs it up with the older engine,
        // the other restores it with the new one.
        EXPECT_TRUE(e.message().contains("gbak -b")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("gbak -c")) << e.message().toStdString();
    }
    EXPECT_FALSE(y.db().Connected());
    // The old file is the only source for that backup, so even a few changed header bytes would
    // matter.
    EXPECT_EQ(readFile(path), before);

    // Major version 10 must be named as Firebird 1, where 11 was named as Firebird 2.
    writeOldStructure(path, 10, 1);
    EXPECT_TRUE(OldStructureMessage(path).contains(QStringLiteral("(Firebird 1, โครงสร้างแฟ้มรุ่น 10.1)")));
    // files without a database header are left to the engine's own check
    const QString junk = y.dir() + "notes.FDB";
    // An empty file, one too short to hold the header fields, and one of 1,200 bytes that is long
    // enough but holds plain text.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\x01 short"), QByteArray("notes\n").repeated(200)}) {
        writeFile(junk, bytes);
        EXPECT_TRUE(OldStructureMessage(junk).isEmpty());
    }
    EXPECT_TRUE(OldStructureMessage(y.dir() + "missing.FDB").isEmpty());
}

TEST(ServerConnection, HostAndPortComeFromTheHostName)
{
    // A port may follow the host after a slash. Without one, or if it is no number or above 65535
    // like 70000, the port is 3050 while the host part is still used.
    const struct {
        const char *hostName;
        const char *host;
        int port;
    } cases[] = {
        {"server1", "server1", 3050},
        {"192.0.2.7/3051", "192.0.2.7", 3051},
        {"localhost/3052", "127.0.0.1", 3052},
        {"server1/x", "server1", 3050},
        {"server1/70000", "server1", 3050},
    };
    for (const auto &c : cases) {
        ConnectRecord r;
        r.hostName = c.hostName;
        EXPECT_EQ(r.serverHost(), c.host) << c.hostName;
        EXPECT_EQ(r.serverPort(), c.port) << c.hostName;
    }
}

TEST(ServerConnection, AServerThatRefusesTheConnectionIsNamedInThai)
{
    RefusingPort refusing;
    // 0 would mean that no port could be reserved, and the test would then prove nothing about a
    // refused connection.
    ASSERT_GT(refusing.port(), 0);
    TempYear y(2568, false);
    ConnectRecord r;
    r.connectKind = ConnectRecord::FirebirdServer;
    // The port goes into the host name after a slash, the form that serverPort() takes apart.
    r.hostName = QStringLiteral("127.0.0.1/%1").arg(refusing.port());
    r.password = "pw";
    writeConnectRecord(y.dir(), r);
    // The record was written after TempYear had been set up, so the restart comes before opening
    // to have it read.
    y.restart();
    try {
        y.open();
        FAIL() << "connected to a port where nothing listens";
    } catch (const DbError &e) {
        // The server is shown as the record gives it, port included, so the user can find the
        // setting that has to be corrected.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ติดต่อเครื่องแม่ข่ายฐานข้อมูล \"%1\" ไม่ได้: "
                                                          "เครื่องนั้นไม่รับการเชื่อมต่อ").arg(r.hostName)))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("\nรายละเอียด: "))) << e.message().toStdString();
    }
    EXPECT_FALSE(y.db().Connected());
    // On a server connection the year does not live in this folder, so a failure must not lead to
    // creating a local one instead.
    EXPECT_TRUE(QDir(y.dir()).entryList({"*.FDB"}, QDir::Files).isEmpty());
}

TEST(ServerConnection, TheCauseAndTheServerInThaiTheEngineTextAsDetails)
{
    const QString server = QStringLiteral("acct-server");
    // The first three texts differ, but each stands for a refused login and shares one sentence.
    // The network cases all begin alike, so only the lines after that tell a refusal, an unknown
    // host and an unreachable one apart; a text without such a detail gets the general sentence
    // about a broken connection. The last one is about a file, not the server, and must give an
    // empty result.
    const CauseCase cases[] = {
        {"Your user name and password are not defined. Ask your database administrator to set up a Firebird login. "
         "Error opening database",
         "เครื่องแม่ข่ายฐานข้อมูล \"acct-server\" ไม่ยอมรับชื่อผู้ใช้ \"CLERK\" หรือรหัสผ่าน"},
        {"Error occurred during login, please check server firebird.log for details Error opening database",
         "เครื่องแม่ข่ายฐานข้อมูล \"acct-server\" ไม่ยอมรับชื่อผู้ใช้ \"CLERK\" หรือรหัสผ่าน"},
        {"Missing security context for /srv/VARNOKE2568.FDB Error opening database",
         "เครื่องแม่ข่ายฐานข้อมูล \"acct-server\" ไม่ยอมรับชื่อผู้ใช้ \"CLERK\" หรือรหัสผ่าน"},
        {"Unable to complete network request to host \"acct-server\".\nFailed to establish a connection.\n"
         "Connection refused Error opening database",
         "ติดต่อเครื่องแม่ข่ายฐานข้อมูล \"acct-server\" ไม่ได้: เครื่องนั้นไม่รับการเชื่อมต่อ"},
        {"Unable to complete network request to host \"acct-server\".\nFailed to locate host machine.\n"
         "The specified name was not found in the hosts file or Domain Name System. Error opening database",
         "ไม่พบเครื่องแม่ข่ายฐานข้อมูลชื่อ \"acct-server\""},
        {"Unable to complete network request to host \"acct-server\".\nFailed to establish a connection.\n"
         "Connection timed out Error opening database",
         "ติดต่อเครื่องแม่ข่ายฐานข้อมูล \"acct-server\" ไม่ได้: เครือข่ายไปไม่ถึงเครื่องนั้น"},
        {"Unable to complete network request to host \"acct-server\".\nFailed to establish a connection.\n"
         "No route to host Error opening database",
         "ติดต่อเครื่องแม่ข่ายฐานข้อมูล \"acct-server\" ไม่ได้: เครือข่ายไปไม่ถึงเครื่องนั้น"},
        {"Unable to complete network request to host \"acct-server\".\nError reading data from the connection. "
         "Error opening database",
         "การติดต่อกับเครื่องแม่ข่ายฐานข้อมูล \"acct-server\" ขาดหรือไม่สำเร็จ"},
        {"I/O error during \"open\" operation for file \"/srv/VARNOKE2568.FDB\"\nError while trying to open file\n"
         "No such file or directory Error opening database",
         ""},
    };
    // The user name is passed in because the engine's login errors don't contain it, while the
    // sentence for a refused login names it.
    expectCauses(cases, [&](const QString &engine) { return ServerFailureMessage(engine, server, "CLERK"); });
}
