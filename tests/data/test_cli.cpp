// The command-line tool as a user runs it: a real process, its output and exit code.
#include "cli.h"
#include "deletion.h"
#include "ledgerwrite.h"
#include "tempyear.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What one run of the tool left behind. The two streams are kept apart because results belong on
// standard output and messages on standard error, and the tests check that neither leaks into the
// other.
struct CliRun {
    int code;
    QString out;
    QString err;
};

// Starts the tool directly, without a shell, so spaces or quotes in an argument need no escaping.
// Each call is a process of its own: what carries over from one call to the next is what lies in
// the application folder.
CliRun cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(QUILLO_CLI), args);
    // Waits up to 60 seconds. QProcess collects both output channels meanwhile, so a tool that
    // prints a lot is not held up by a full pipe.
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Every file of a folder with its size and time: what a refused command must leave alone.
QStringList folderState(const QString &path)
{
    // Sorted by name, so two snapshots compare equal when nothing has changed. Hidden files are
    // included so that a leftover temporary or lock file shows up too.
    QStringList state;
    for (const QFileInfo &f : QDir(path).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        state << QStringLiteral("%1 %2 %3").arg(f.fileName()).arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch());
    return state;
}

// Runs SQL on a year file with the engine's own isql, as someone outside the program would;
// returns its output, or why it could not run.
QString isql(const QString &file, const QString &sql, bool *ran)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    *ran = false;
    // The reason is returned as text while ran stays false, so the caller's ASSERT_TRUE(ran)
    // prints it.
    if (tool.isEmpty())
        return QStringLiteral("isql-fb is not installed (package firebird3.0-utils; scripts/setup installs it)");
    QProcess p;
    p.start(tool, {"-q", "-user", "SYSDBA", file});
    // The statement goes in through standard input. The COMMIT is needed so that the next process
    // sees the change; without it the tests would run check against the old rows.
    p.write((sql + QStringLiteral(";\nCOMMIT;\nQUIT;\n")).toUtf8());
    // Ends the input, so isql cannot sit waiting for more commands.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    *ran = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // Both streams are joined, since the text serves as an explanation when an assertion fails.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

}  // namespace

TEST(Cli, OpenCreatesAndReportsTheYear)
{
    QTemporaryDir dir;
    CliRun r = cli({"--app-dir", dir.path(), "--year", "2569", "open"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(dir.path() + "/VARNOKE2569.FDB")) << r.out.toStdString();
    // A new year comes with its master lists already filled: 14 main activities, 16 sub-activities
    // and 7 expense categories.
    EXPECT_TRUE(r.out.contains(QStringLiteral("กิจกรรมหลัก: 14")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("กิจกรรมย่อย: 16")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("หมวดรายจ่าย: 7")));
    // without --year: the year of checked.dxt
    r = cli({"--app-dir", dir.path(), "open"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The first command recorded 2569 as the current year, and this one must find it there.
    EXPECT_TRUE(r.out.contains("VARNOKE2569.FDB"));
}

TEST(Cli, AConnectionRecordOthersMayReadIsNamedOnStandardError)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("CONNECT.conf");
    WriteConnectFile(file, ConnectRecord());   // the embedded engine
    CliRun r = cli({"--app-dir", dir.path(), "--year", "2568", "open"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The file as WriteConnectFile leaves it must cause no warning, which shows that the warning
    // below comes from the added read permissions.
    EXPECT_FALSE(r.err.contains("CONNECT.conf")) << r.err.toStdString();
    // Adds read access for the group and for others, and keeps the permissions already set.
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    r = cli({"--app-dir", dir.path(), "check"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The warning gives the exact command that closes the file to others. It does not make the
    // command fail: the exit code above is still 0.
    EXPECT_TRUE(r.err.contains(QStringLiteral("chmod 600 \"%1\"").arg(file))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("CONNECT.conf"));   // the results stay as they were
}

// A year file cut short or with pages of something else is named as damaged, the engine's
// text only as details and no statement.
TEST(Cli, ADamagedYearFileIsNamedAsDamaged)
{
    QTemporaryDir dir;
    const QStringList year{"--app-dir", dir.path(), "--year", "2568"};
    ASSERT_EQ(cli(year + QStringList{"open"}).code, 0);
    ASSERT_EQ(cli(year + QStringList{"generate", "--entries", "300"}).code, 0);
    const QString file = dir.filePath("VARNOKE2568.FDB");
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray whole = original.readAll();
    original.close();
    // The cuts fall on whole pages, because dividing and multiplying by this number rounds down.
    // For a file of 3000000 bytes, a third is 1000000, which holds 61 whole pages, so 999424 bytes
    // are kept.
    const int page = 16384;
    // The first two cases shorten the file. The third keeps pages 0 to 2, fills the next 20 with
    // one repeated byte and continues at page 23, so the length stays right and the damage is in
    // the content alone.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"cut to a third", whole.left(whole.size() / 3 / page * page)},
        {"cut to a fifth", whole.left(whole.size() / 5 / page * page)},
        {"pages overwritten", whole.left(3 * page) + QByteArray(20 * page, '\x5a') + whole.mid(23 * page)},
    };
    for (const auto &c : cases) {
        QFile f(file);
        // Each case is written from the intact copy in memory, so the damage of one case does not
        // add to the next.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const CliRun r = cli(year + QStringList{"check"});
        EXPECT_NE(r.code, 0) << c.what;
        EXPECT_TRUE(r.err.contains(QStringLiteral("แฟ้มข้อมูล \"%1\" เสียหาย").arg(file))) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("รายละเอียด: "))) << c.what;
        // The text of the failing query must not reach the user, even in the details.
        EXPECT_FALSE(r.err.contains("SELECT")) << c.what << ": " << r.err.toStdString();
    }
}

TEST(Cli, BadInputIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    // In order: a year that is no number, year 0, a folder that does not exist, an unknown
    // command, export without a sheet name, export of an unknown sheet, and no arguments at all.
    for (const QStringList &args : {QStringList{"--app-dir", dir.path(), "--year", "abc", "open"},
                                    QStringList{"--app-dir", dir.path(), "--year", "0", "open"},
                                    QStringList{"--app-dir", dir.path() + "/missing", "open"},
                                    QStringList{"--app-dir", dir.path(), "nonsense"},
                                    QStringList{"--app-dir", dir.path(), "export"},
                                    QStringList{"--app-dir", dir.path(), "export", "nosuch", "--xls", dir.path() + "/a.xls"},
                                    QStringList{}}) {
        const CliRun r = cli(args);
        EXPECT_NE(r.code, 0) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty()) << args.join(' ').toStdString();
    }
    // The refusals must come before anything is created: neither a year file nor a.xls may be left
    // behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(Cli, CheckListsBrokenLinksAsFaultsAndBankFundsAsAWarning)
{
    QTemporaryDir dir;
    const QStringList year{"--app-dir", dir.path(), "--year", "2568"};
    ASSERT_EQ(cli(year + QStringList{"open"}).code, 0);
    ASSERT_EQ(cli(year + QStringList{"generate", "--entries", "200"}).code, 0);
    // The generated sample must pass without a warning first, so that the findings further down
    // can be put down to the one changed row.
    CliRun r = cli(year + QStringList{"check"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("คำเตือน"))) << r.out.toStdString();
    {
        // a movement's amount changed behind the program's back
        TDatFrm dat(dir.path(), TempYear::programDir());
        dat.OpenYear(2568);
        // Raises one bank movement by 1 and leaves its ledger entry alone, so the two no longer
        // agree. Taking the lowest ID makes the choice the same on each run.
        dat.Util().QueryExecSQL("UPDATE TB_DEPOSIT SET PAY=PAY+1 WHERE ID=(SELECT MIN(ID) FROM TB_DEPOSIT WHERE PAY>0)");
    }
    // Recalculation succeeds but does not repair the broken link: check still ends with 1
    // afterwards.
    ASSERT_EQ(cli(year + QStringList{"recalc"}).code, 0);
    r = cli(year + QStringList{"check"});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("แต่รายการเงินฝากธนาคารของรายการนี้รวม"))) << r.out.toStdString();
    // Findings are results, so they go to standard output. The warning differs from the fault
    // above by its leading word.
    EXPECT_TRUE(r.out.contains(QStringLiteral("คำเตือน: เงินฝากธนาคารของกิจกรรมรวม"))) << r.out.toStdString();
}

TEST(Cli, AuditPrintsTheChangeLogAndCheckFindsItAltered)
{
    QTemporaryDir dir;
    const QStringList year{"--app-dir", dir.path(), "--year", "2568"};
    ASSERT_EQ(cli(year + QStringList{"open"}).code, 0);
    // Declared outside the block because the audit filters further down need the entry's ID after
    // the database object is gone.
    int id = 0;
    {
        // a cash receipt saved, then its amount edited, as the receipt dialog does
        TDatFrm dat(dir.path(), TempYear::programDir());
        dat.OpenYear(2568);
        EntryContext ctx;
        ctx.r1id = 1;
        EntryRow row;
        row.billNo = QStringLiteral("ร001");
        row.billDate = QStringLiteral("25671001");
        row.script = QStringLiteral("รับเงินบริจาค");
        // 5000000 units are 500 baht, and the edit below makes it 7500000, or 750. These are the
        // two figures the log line must show.
        row.receive = row.reserv4 = Amount::fromUnits(5000000);
        ASSERT_TRUE(SaveEntry(dat, ctx, row, 0, WantedMovement()).ok);
        row.receive = Amount::fromUnits(7500000);
        // The first save passed 0 and created the entry; this one names the edited column. It
        // reuses ctx, which now carries the entry's ID, so the same row is changed and no second
        // one is added.
        ASSERT_TRUE(SaveEntry(dat, ctx, row, ColReceive, WantedMovement()).ok);
        id = ctx.entryId;
    }
    CliRun r = cli(year + QStringList{"audit"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("  บันทึกรับเงิน\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("  แก้ไขรับเงิน\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("    RECEIVE: 500 → 750\n"))) << r.out.toStdString();
    // Three rows: the one the log starts with, the save and the edit.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("บันทึกการเปลี่ยนแปลง 3 รายการ\n"))) << r.out.toStdString();
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    // The filter on the entry gives 2, since the log's start row belongs to no entry, while the
    // date filter from today gives all 3. The next ID has not been used yet, so it gives 0 without
    // being an error.
    const struct {
        QStringList options;
        int rows;
    } filters[] = {
        {{"--entry", QString::number(id)}, 2},
        {{"--entry", QString::number(id + 1)}, 0},
        {{"--from", today}, 3},
        {{"--to", yesterday}, 0},
    };
    for (const auto &f : filters) {
        r = cli(year + QStringList{"audit"} + f.options);
        EXPECT_EQ(r.code, 0) << f.options.join(' ').toStdString();
        EXPECT_TRUE(r.out.endsWith(QStringLiteral("บันทึกการเปลี่ยนแปลง %1 รายการ\n").arg(f.rows)))
            << f.options.join(' ').toStdString() << r.out.toStdString();
    }
    for (const QStringList &bad : {QStringList{"--entry", "x"}, QStringList{"--from", "2568-13-01"}, QStringList{"--what", "1"},
                                   QStringList{"--from", today, "--to", yesterday}}) {
        r = cli(year + QStringList{"audit"} + bad);
        // Exit code 2 stands for options that cannot be used, apart from the 1 with which check
        // reports its findings. The last case has valid dates, but the range ends before it
        // starts.
        EXPECT_EQ(r.code, 2) << bad.join(' ').toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty());
    }

    EXPECT_EQ(cli(year + QStringList{"check"}).code, 0);
    // with the engine's isql, behind the program's back: the last row cut off (the chain
    // holds, the desk that wrote it remembers it), then the edit's amount rewritten
    const QString file = dir.filePath("VARNOKE2568.FDB");
    bool ran = false;
    QString said = isql(file, "DELETE FROM TB_CHANGELOG WHERE ID=(SELECT MAX(ID) FROM TB_CHANGELOG)", &ran);
    ASSERT_TRUE(ran) << said.toStdString();
    r = cli(year + QStringList{"check"});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("บันทึกการเปลี่ยนแปลงลำดับที่ 2 ที่เครื่องนี้บันทึกไว้หายไป"))) << r.out.toStdString();
    // Puts a new row 2 in place of the deleted one, copied from row 1 with 500 changed to 600. Its
    // PREVHASH is row 1's ROWHASH, so the link between the two rows looks right, but its own
    // ROWHASH was not computed from its contents.
    said = isql(file, "INSERT INTO TB_CHANGELOG (ID, LOGTIME, DESK, OSUSER, APPUSER, OPERATION, TOUCHED, CHANGES, PREVHASH, ROWHASH) "
                      "SELECT 2, LOGTIME, DESK, OSUSER, APPUSER, 'แก้ไขรับเงิน', TOUCHED, REPLACE(CHANGES, '500', '600'), ROWHASH, "
                      "'" + QString(64, QLatin1Char('0')) + "' FROM TB_CHANGELOG WHERE ID=1", &ran);
    ASSERT_TRUE(ran) << said.toStdString();
    r = cli(year + QStringList{"check"});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("ถูกแก้ไขหรือเพิ่มจากภายนอกโปรแกรม"))) << r.out.toStdString();
}

// The operations `audit` lists, in its order.
static QStringList auditOperations(const QString &out)
{
    QStringList ops;
    // Matches the heading line of a log row and captures the operation at its end. The indented
    // lines with changed fields do not match, because the multiline option ties the pattern to the
    // start of a line.
    static const QRegularExpression row(QStringLiteral(R"(^ลำดับที่ \d+  \S+ \S+  (.+)$)"), QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(out); it.hasNext();)
        ops << it.next().captured(1);
    return ops;
}

// --activity takes the log rows that touched ledger rows of the activity: rows still in the
// ledger by their activity, a row deleted since by the activity its deletion logged, a row
// moved to another activity by both.
TEST(Cli, AuditOfAnActivityFollowsItsEntriesDeletedAndMovedOnesIncluded)
{
    QTemporaryDir dir;
    const QStringList year{"--app-dir", dir.path(), "--year", "2568"};
    ASSERT_EQ(cli(year + QStringList{"open"}).code, 0);
    int main = 0, sub = 0, kept = 0, deleted = 0;
    {
        TDatFrm dat(dir.path(), TempYear::programDir());
        dat.OpenYear(2568);
        // Takes a sub-activity outside main activity 1, so that its entries cannot be mixed up
        // with the receipts saved under activity 1 below.
        QSqlQuery q = dat.Util().OpenQuery("SELECT FIRST 1 R1ID, ID FROM TB_REGIS2 WHERE R1ID<>1 ORDER BY R1ID, ID");
        ASSERT_TRUE(q.next());
        main = q.value(0).toInt();
        sub = q.value(1).toInt();
        // Saves one receipt and hands back its context and row, so the caller can change them and
        // save the same entry again. The check inside is an EXPECT because an ASSERT returns
        // without a value, which a lambda with a result does not allow.
        const auto save = [&](int r1, int r2, const char *billNo, qint64 units) {
            EntryContext ctx;
            ctx.r1id = r1;
            ctx.r2id = r2;
            EntryRow row;
            row.billNo = QString::fromUtf8(billNo);
            row.billDate = QStringLiteral("25671001");
            row.script = QStringLiteral("รับเงินบริจาค");
            row.receive = row.reserv4 = Amount::fromUnits(units);
            EXPECT_TRUE(SaveEntry(dat, ctx, row, 0, WantedMovement()).ok);
            return std::make_pair(ctx, row);
        };
        // a receipt of main activity 1 edited (log rows 1, 2 after the start row)
        auto [ctx, row] = save(1, 0, "ร001", 5000000);
        row.receive = Amount::fromUnits(7500000);
        ASSERT_TRUE(SaveEntry(dat, ctx, row, ColReceive, WantedMovement()).ok);
        kept = ctx.entryId;
        // a receipt of the sub-activity, deleted
        deleted = save(main, sub, "ร002", 1000000).first.entryId;
        // The ID is kept after the row is gone: the filters below ask the log for an entry the
        // ledger no longer has.
        DeleteEntry(dat, deleted);
        // a receipt of main activity 1 moved to the sub-activity
        auto [moved, movedRow] = save(1, 0, "ร003", 2000000);
        // Context and row both carry the activity, so both are changed before the save that names
        // ColActivity as the edited column.
        moved.r1id = movedRow.r1id = main;
        moved.r2id = movedRow.r2id = sub;
        ASSERT_TRUE(SaveEntry(dat, moved, movedRow, ColActivity, WantedMovement()).ok);
    }
    const QString a = QString::number(main), as = QStringLiteral("%1/%2").arg(main).arg(sub);
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // In log order the operations are save and edit of the first receipt, save and deletion of the
    // second, save and move of the third. The sub-activity gets the second receipt's two rows and
    // the move. The third receipt's first save counts for activity 1, where it was made, and the
    // move counts for both. A main ID followed by /0 means entries without a sub-activity. Several
    // filters must hold together, so activity 1 with the deleted entry gives nothing.
    const struct {
        QStringList options;
        QStringList operations;
    } cases[] = {
        {{"--activity", as}, {"บันทึกรับเงิน", "ลบรับเงิน", "แก้ไขรับเงิน"}},
        {{"--activity", a}, {"บันทึกรับเงิน", "ลบรับเงิน", "แก้ไขรับเงิน"}},
        {{"--activity", a + "/0"}, {}},
        {{"--activity", "1"}, {"บันทึกรับเงิน", "แก้ไขรับเงิน", "บันทึกรับเงิน", "แก้ไขรับเงิน"}},
        {{"--activity", "1/0"}, {"บันทึกรับเงิน", "แก้ไขรับเงิน", "บันทึกรับเงิน", "แก้ไขรับเงิน"}},
        {{"--activity", as, "--entry", QString::number(deleted)}, {"บันทึกรับเงิน", "ลบรับเงิน"}},
        {{"--activity", "1", "--entry", QString::number(deleted)}, {}},
        {{"--activity", "1", "--entry", QString::number(kept), "--from", today}, {"บันทึกรับเงิน", "แก้ไขรับเงิน"}},
        {{"--activity", as, "--to", yesterday}, {}},
    };
    for (const auto &c : cases) {
        // Adds the options to the message of a failure inside the loop, as the cases share the
        // same assertions.
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const CliRun r = cli(year + QStringList{"audit"} + c.options);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(auditOperations(r.out), c.operations) << r.out.toStdString();
        EXPECT_TRUE(r.out.endsWith(QStringLiteral("บันทึกการเปลี่ยนแปลง %1 รายการ\n").arg(c.operations.size()))) << r.out.toStdString();
    }
    // the deletion shows the activity it took the row from
    const CliRun r = cli(year + QStringList{"audit", "--activity", as});
    // A deletion logs the old value and leaves the side after the arrow empty, which is how the
    // row can still be traced to its activity.
    EXPECT_TRUE(r.out.contains(QStringLiteral("    R2ID: %1 → \n").arg(sub))) << r.out.toStdString();
    // Not a number, too many parts, a main ID of 0 and a negative sub-activity. A 0 is refused for
    // the main activity, although 1/0 is accepted above.
    for (const QString &bad : {QStringLiteral("x"), QStringLiteral("1/2/3"), QStringLiteral("0"), QStringLiteral("1/-1")}) {
        const CliRun refused = cli(year + QStringList{"audit", "--activity", bad});
        EXPECT_EQ(refused.code, 2) << bad.toStdString();
        EXPECT_TRUE(refused.err.contains("--activity")) << refused.err.toStdString();
    }
}

TEST(Cli, OnlyOpenCreatesAYearAndNothingChangesOnARefusal)
{
    QTemporaryDir dir;
    ASSERT_EQ(cli({"--app-dir", dir.path(), "--year", "2568", "open"}).code, 0);
    // Taken once after the valid year was created. The refused commands are compared with it one
    // after another, so even a rewritten file with the same size would show by its time.
    const QStringList before = folderState(dir.path());
    const QString pdf = dir.filePath("out.pdf");
    // 2586 is 2568 with two digits swapped. The message must repeat the wrong year or name the
    // wrong option, so the user can see what was mistyped.
    const struct {
        QStringList args;
        const char *message;   // a piece of the message on standard error
    } cases[] = {
        // a mistyped year
        {{"--year", "2586", "recalc"}, "2586"},
        {{"--year", "2586", "check"}, "2586"},
        {{"--year", "2586", "generate", "--entries", "10"}, "2586"},
        {{"--year", "2586", "report", "8", "--pdf", pdf}, "2586"},
        // a count below one
        {{"--year", "2568", "generate", "--entries", "0"}, "--entries"},
        {{"--year", "2568", "generate", "--entries", "-5"}, "--entries"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(QStringList{"--app-dir", dir.path()} + c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_EQ(folderState(dir.path()), before);
    }
    // A new folder without "checked.dxt": the current year is not created by check either.
    QTemporaryDir empty;
    const CliRun r = cli({"--app-dir", empty.path(), "check"});
    EXPECT_NE(r.code, 0);
    // With no year given and none recorded, the message has to point to open, the command that
    // creates one.
    EXPECT_TRUE(r.err.contains("open")) << r.err.toStdString();
    // Hidden files are listed as well, so nothing at all may be left in the folder.
    EXPECT_TRUE(QDir(empty.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Cli, LongCommandsShowProgressOnStandardErrorWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_EQ(cli({"--app-dir", dir.path(), "--year", "2568", "open"}).code, 0);
    // Not a terminal: the output stays as it was, no progress on standard error (the
    // toolkit may still warn there about its environment).
    const CliRun quiet = cli({"--app-dir", dir.path(), "--year", "2568", "generate", "--entries", "200"});
    ASSERT_EQ(quiet.code, 0) << quiet.err.toStdString();
    // Looks for the form "[3 of 10]" and does not demand an empty stream, so unrelated warnings do
    // not fail the test.
    EXPECT_FALSE(quiet.err.contains(QRegularExpression(QStringLiteral(R"(\[\d+ of \d+\])")))) << quiet.err.toStdString();
    EXPECT_FALSE(quiet.out.contains(" of ")) << quiet.out.toStdString();
    // a second sample over the first is refused: it would bring opening balances no
    // activity counts
    const CliRun again = cli({"--app-dir", dir.path(), "--year", "2568", "generate", "--entries", "200", "--seed", "2"});
    EXPECT_NE(again.code, 0);
    EXPECT_TRUE(again.err.contains(QStringLiteral("มีรายการบัญชีอยู่แล้ว"))) << again.err.toStdString();
    EXPECT_EQ(cli({"--app-dir", dir.path(), "--year", "2568", "check"}).code, 0);

    // Sample entries cannot be added to 2568 a second time, so the runs with progress get a year
    // of their own.
    ASSERT_EQ(cli({"--app-dir", dir.path(), "--year", "2569", "open"}).code, 0);
    // The order counts: generate fills the year that recalc and check then go through.
    for (const QStringList &command : {QStringList{"generate", "--entries", "200", "--seed", "2"},
                                       QStringList{"recalc"}, QStringList{"check"}}) {
        SCOPED_TRACE(command.join(' ').toStdString());
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // Calls the command code in this process with text streams in place of the console. The
        // last argument turns progress on, which a run through a pipe would leave off.
        const int code = RunCli(QStringList{"--app-dir", dir.path(), "--year", "2569"} + command,
                                TempYear::programDir(), outStream, errStream, true);
        // QTextStream holds text back in a buffer, so both streams are flushed before the strings
        // are examined.
        outStream.flush();
        errStream.flush();
        EXPECT_EQ(code, 0) << err.toStdString();
        EXPECT_TRUE(err.contains(QRegularExpression(QStringLiteral(R"(\[\d+ of \d+\])")))) << err.toStdString();
        // Progress must stay out of the results even when it is shown, so that redirected output
        // remains usable.
        EXPECT_FALSE(out.contains(" of ")) << out.toStdString();
    }
}

TEST(Cli, ExportInsureWritesTheGuaranteeSheetOrNothing)
{
    QTemporaryDir dir;
    const QStringList year{"--app-dir", dir.path(), "--year", "2568"};
    ASSERT_EQ(cli(year + QStringList{"open"}).code, 0);
    ASSERT_EQ(cli(year + QStringList{"generate", "--entries", "200"}).code, 0);
    const QString file = dir.path() + "/insure.xls";
    const CliRun r = cli(year + QStringList{"export", "insure", "--xls", file});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // A loose lower limit: it shows that a file with content was written, not what the sheet
    // holds.
    EXPECT_GT(QFileInfo(file).size(), 1000);
    // a folder in place of a file: refused, nothing written
    const CliRun folder = cli(year + QStringList{"export", "insure", "--xls", dir.path()});
    EXPECT_NE(folder.code, 0);
    EXPECT_FALSE(folder.err.trimmed().isEmpty());
}
