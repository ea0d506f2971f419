// The change log: one chained row per committed operation, and `check` finding rows
// changed, removed or slipped in from outside the program.
#include "changelog.h"
#include "changelogread.h"
#include "deletion.h"
#include "ledgerwrite.h"
#include "maintenance.h"
#include "operation.h"
#include "tempyear.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

struct Books {
    TempYear y;
    TDataUtil &db = y.db();
    int bank = InsertBank(db, "001");

    EntryRow receipt(double amount) const
    {
        EntryRow r;
        r.kind = EntryKind::Receipt;
        r.billNo = QStringLiteral("R1");
        r.billDate = QStringLiteral("25671001");
        r.script = QStringLiteral("รับเงินบริจาค");
        r.receive = r.reserv4 = Baht(amount);
        r.reserv1 = 1;
        return r;
    }
    WantedMovement intoBank(double amount) const
    {
        WantedMovement m;
        m.wanted = true;
        m.bankId = bank;
        m.billNo = QStringLiteral("R1");
        m.billDate = QStringLiteral("25671001");
        m.receive = Baht(amount);
        return m;
    }
    int save(EntryContext &ctx, double amount, unsigned columns = 0)
    {
        const SaveResult r = SaveEntry(y.dat(), ctx, receipt(amount), columns, intoBank(amount));
        EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
        return r.id;
    }
    // three receipts into main activity 1: with the chain's first row, four log rows
    std::vector<ChangeLogRow> saveThree()
    {
        for (double amount : {100, 400, 900}) {
            EntryContext ctx;
            ctx.r1id = 1;
            save(ctx, amount);
        }
        return log();
    }
    std::vector<ChangeLogRow> log() { return ReadChangeLog(db); }
    QStringList faults() { return CheckChangeLog(db); }
};

bool hasLine(const ChangeLogRow &row, const QString &line)
{
    return row.changes.split(QLatin1Char('\n')).contains(line);
}

}  // namespace

TEST(ChangeLog, SaveEditAndDeleteWriteOneChainedRowEach)
{
    Books b;
    EntryContext ctx;
    ctx.r1id = 1;
    const int id = b.save(ctx, 500);
    const int move = int(ScalarInt(b.db, "SELECT ID FROM TB_DEPOSIT WHERE RESERV=?", {id}));
    auto log = b.log();
    // the year's first row opens the chain, then the save
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].operation, ChangeLogStartName());
    // it counts the entries the year held before the operation, not the one it added
    EXPECT_EQ(log[0].changes, QStringLiteral("ปีนี้มีรายการอยู่ก่อนเริ่มบันทึก 0 รายการ"));
    EXPECT_TRUE(log[0].prevHash.isEmpty());
    const ChangeLogRow &saved = log[1];
    EXPECT_EQ(saved.operation, QStringLiteral("บันทึกรับเงิน"));
    EXPECT_EQ(saved.touched, QStringLiteral("B%1 D%2").arg(id).arg(move));
    EXPECT_TRUE(hasLine(saved, QStringLiteral("B%1 เพิ่ม").arg(id))) << saved.changes.toStdString();
    EXPECT_TRUE(hasLine(saved, QStringLiteral("  RECEIVE:  → 500"))) << saved.changes.toStdString();
    EXPECT_TRUE(hasLine(saved, QStringLiteral("  SCRIPT:  → รับเงินบริจาค"))) << saved.changes.toStdString();
    EXPECT_TRUE(hasLine(saved, QStringLiteral("D%1 เพิ่ม").arg(move))) << saved.changes.toStdString();
    EXPECT_EQ(saved.prevHash, log[0].hash);
    EXPECT_EQ(saved.hash, saved.computeHash());
    EXPECT_FALSE(saved.desk.isEmpty());
    EXPECT_TRUE(saved.at.isValid());

    // an edit shows only what changed, before and after
    b.save(ctx, 750, ColReceive | ColReserv4);
    log = b.log();
    ASSERT_EQ(log.size(), 3u);
    const ChangeLogRow &edited = log[2];
    EXPECT_EQ(edited.operation, QStringLiteral("แก้ไขรับเงิน"));
    EXPECT_EQ(edited.touched, QStringLiteral("B%1 D%2").arg(id).arg(move));
    EXPECT_EQ(edited.changes, QStringLiteral("B%1 แก้ไข\n  RECEIVE: 500 → 750\n  RESERV4: 500 → 750\nD%2 แก้ไข\n  RECEIVE: 500 → 750")
                                  .arg(id)
                                  .arg(move));
    EXPECT_EQ(edited.prevHash, log[1].hash);

    DeleteEntry(b.y.dat(), id);
    log = b.log();
    ASSERT_EQ(log.size(), 4u);
    const ChangeLogRow &deleted = log[3];
    EXPECT_EQ(deleted.operation, QStringLiteral("ลบรับเงิน"));
    EXPECT_EQ(deleted.touched, QStringLiteral("B%1 D%2").arg(id).arg(move));
    EXPECT_TRUE(hasLine(deleted, QStringLiteral("B%1 ลบ").arg(id))) << deleted.changes.toStdString();
    EXPECT_TRUE(hasLine(deleted, QStringLiteral("  RECEIVE: 750 → "))) << deleted.changes.toStdString();
    EXPECT_TRUE(hasLine(deleted, QStringLiteral("D%1 ลบ").arg(move))) << deleted.changes.toStdString();
    EXPECT_EQ(deleted.prevHash, log[2].hash);

    EXPECT_TRUE(b.faults().isEmpty()) << b.faults().join('\n').toStdString();
    EXPECT_TRUE(CheckYear(b.y.dat()).clean());
    // the entry's history, read by its ID
    ChangeLogFilter f;
    f.entryId = id;
    EXPECT_EQ(ReadChangeLog(b.db, f).size(), 3u);
    f.entryId = id + 1000;
    EXPECT_TRUE(ReadChangeLog(b.db, f).empty());
}

TEST(ChangeLog, AnOperationRolledBackLeavesNoRow)
{
    Books b;
    EntryContext ctx;
    ctx.r1id = 1;
    b.save(ctx, 100);
    const auto before = b.log();
    const SaveResult r = RunOperation(b.db, [&]() -> int {
        LedgerWrite write(b.y.dat(), QStringLiteral("บันทึกรับเงิน"));
        EntryRow row = b.receipt(300);
        row.r1id = 1;
        const int id = write.insertEntry(row);
        write.post(id);
        throw Refused(QStringLiteral("ปฏิเสธหลังบันทึก"), Field::None);
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(b.log().size(), before.size());
    EXPECT_EQ(ScalarInt(b.db, "SELECT COUNT(*) FROM TB_BUDGET"), 1);
    // the next operation chains onto the last committed row
    EntryContext next;
    next.r1id = 1;
    b.save(next, 200);
    const auto after = b.log();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back().prevHash, before.back().hash);
    EXPECT_TRUE(b.faults().isEmpty());
}

TEST(ChangeLog, CheckFindsRowsChangedRemovedOrInsertedOutsideTheProgram)
{
    struct Case {
        const char *what;
        std::function<void(TDataUtil &, const std::vector<ChangeLogRow> &)> tamper;
        const char *fault;   // the start of the expected fault, %1: the row it names
        int row;             // the index of the row it names
    };
    const std::vector<Case> cases = {
        {"a row edited",
         [](TDataUtil &db, const std::vector<ChangeLogRow> &log) {
             db.QueryExecSQL("UPDATE TB_CHANGELOG SET CHANGES=REPLACE(CHANGES, '400', '40') WHERE ID=?", {log[2].id});
         },
         "บันทึกการเปลี่ยนแปลงลำดับที่ %1 ถูกแก้ไข", 2},
        {"a row deleted",
         [](TDataUtil &db, const std::vector<ChangeLogRow> &log) {
             db.QueryExecSQL("DELETE FROM TB_CHANGELOG WHERE ID=?", {log[2].id});
         },
         "บันทึกการเปลี่ยนแปลงก่อนลำดับที่ %1 ถูกลบ", 3},
        {"a row inserted, its hash copied from the next one",
         [](TDataUtil &db, const std::vector<ChangeLogRow> &log) {
             db.QueryExecSQL("UPDATE TB_CHANGELOG SET ID=ID+100 WHERE ID>?", {log[2].id});
             db.QueryExecSQL("INSERT INTO TB_CHANGELOG (ID, LOGTIME, DESK, OSUSER, APPUSER, OPERATION, TOUCHED, CHANGES, PREVHASH, ROWHASH) "
                             "VALUES (?, CURRENT_TIMESTAMP, 'X', 'x', '', 'บันทึกจ่ายเงิน', 'B1', '', ?, ?)",
                             {log[2].id + 1, log[2].hash, log[3].hash});
         },
         "บันทึกการเปลี่ยนแปลงลำดับที่ %1 ถูกแก้ไขหรือเพิ่ม", -1},
        {"a row appended at the end with a made-up hash",
         [](TDataUtil &db, const std::vector<ChangeLogRow> &log) {
             db.QueryExecSQL("INSERT INTO TB_CHANGELOG (ID, LOGTIME, OPERATION, PREVHASH, ROWHASH) VALUES (?, CURRENT_TIMESTAMP, 'บันทึกรับเงิน', ?, ?)",
                             {log.back().id + 1, log.back().hash, QString(64, QLatin1Char('0'))});
         },
         "บันทึกการเปลี่ยนแปลงลำดับที่ %1 ถูกแก้ไขหรือเพิ่ม", -2},
        // the chain holds, but this desk remembers a later row
        {"the last row deleted",
         [](TDataUtil &db, const std::vector<ChangeLogRow> &log) {
             db.QueryExecSQL("DELETE FROM TB_CHANGELOG WHERE ID=?", {log.back().id});
         },
         "บันทึกการเปลี่ยนแปลงลำดับที่ %1 ที่เครื่องนี้บันทึกไว้หายไป", 3},
        {"the last row put back changed, its hash made anew",
         [](TDataUtil &db, const std::vector<ChangeLogRow> &log) {
             ChangeLogRow r = log.back();
             r.changes.replace(QStringLiteral("900"), QStringLiteral("90"));
             db.QueryExecSQL("UPDATE TB_CHANGELOG SET CHANGES=?, ROWHASH=? WHERE ID=?", {r.changes, r.computeHash(), r.id});
         },
         "บันทึกการเปลี่ยนแปลงลำดับที่ %1 ที่เครื่องนี้บันทึกไว้ไม่ตรง", 3},
        {"every row deleted",
         [](TDataUtil &db, const std::vector<ChangeLogRow> &) { db.QueryExecSQL("DELETE FROM TB_CHANGELOG"); },
         "บันทึกการเปลี่ยนแปลงทั้งหมดที่เครื่องนี้บันทึกไว้หายไป", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Books b;
        const auto log = b.saveThree();
        ASSERT_EQ(log.size(), 4u);
        ASSERT_TRUE(b.faults().isEmpty());
        c.tamper(b.db, log);
        const qint64 named = c.row >= 0 ? log[size_t(c.row)].id : c.row == -1 ? log[2].id + 1 : log.back().id + 1;
        const QStringList faults = b.faults();
        ASSERT_FALSE(faults.isEmpty());
        EXPECT_TRUE(faults.first().startsWith(QString::fromUtf8(c.fault).arg(named))) << faults.join('\n').toStdString();
        // and the year's check fails on it
        const YearCheck check = CheckYear(b.y.dat());
        EXPECT_FALSE(check.clean());
        EXPECT_TRUE(check.faults.contains(faults.first()));
    }
}

// Rows cut off the end and the work going on: the next append records the gap in the
// chain before its own row, so it stays visible once the remembered row has moved on.
TEST(ChangeLog, RowsCutOffTheEndAreRecordedByTheNextAppend)
{
    Books b;
    const auto log = b.saveThree();
    ASSERT_EQ(log.size(), 4u);
    b.db.QueryExecSQL("DELETE FROM TB_CHANGELOG WHERE ID>=?", {log[2].id});
    EntryContext ctx;
    ctx.r1id = 1;
    b.save(ctx, 50);
    const auto after = b.log();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[2].operation, ChangeLogGapName());
    EXPECT_TRUE(after[2].changes.startsWith(QStringLiteral("บันทึกลำดับที่ %1 ถึง %2 ที่เครื่องนี้บันทึกไว้ไม่อยู่ในข้อมูลแล้ว")
                                                .arg(log[2].id)
                                                .arg(log[3].id)))
        << after[2].changes.toStdString();
    EXPECT_EQ(after[3].operation, QStringLiteral("บันทึกรับเงิน"));
    EXPECT_TRUE(b.faults().isEmpty()) << b.faults().join('\n').toStdString();
    // a save with nothing cut writes no such row
    EntryContext next;
    next.r1id = 1;
    b.save(next, 60);
    EXPECT_EQ(b.log().size(), 5u);

    // a year made anew in the same place (another chain, no entries yet) is not held
    // against the old one, neither by check nor by its first saves
    b.db.QueryExecSQL("DELETE FROM TB_CHANGELOG");
    b.db.QueryExecSQL("DELETE FROM TB_DEPOSIT WHERE RESERV>0");
    b.db.QueryExecSQL("DELETE FROM TB_BUDGET");
    EXPECT_TRUE(b.faults().isEmpty()) << b.faults().join('\n').toStdString();
    for (double amount : {70, 80}) {
        EntryContext fresh;
        fresh.r1id = 1;
        b.save(fresh, amount);
    }
    EXPECT_EQ(b.log().size(), 3u) << "the start of the new chain and the two saves, no gap";
    EXPECT_TRUE(b.faults().isEmpty()) << b.faults().join('\n').toStdString();
}

// The change text as the register and the history window show it: one line per row
// touched, Thai labels, dates and baht, references by the log's own names; what the
// reader has no label for keeps its name, and the operation's own lines stand alone.
TEST(ChangeLogText, ReadsAsAnAuditorReadsIt)
{
    const struct {
        const char *stored;
        QStringList shown;
    } cases[] = {
        {"B12 เพิ่ม\n  R1ID:  → 3\n  BILLNO:  → ร001\n  BILLDATE:  → 25671001\n  RECEIVE:  → 1500.5\n  RESERV2:  → 7\n"
         "  FLAGS:  → 1\n  RESERV1:  → 2",
         {"B12 เพิ่ม: กิจกรรม A3; เลขที่ ร001; วันที่ 1 ต.ค.67; รับ 1,500.50; รายการเงินฝาก D7; ประเภท รับเงิน; RESERV1 2"}},
        {"B12 แก้ไข\n  BILLDATE: 25671001 → 25671102\n  MATCH: 0 → 20\n  SCRIPT: ค่าไฟ → \nD7 ลบ\n  BKID: 2 → \n  PAY: 20 → ",
         {"B12 แก้ไข: วันที่ 1 ต.ค.67 → 2 พ.ย.67; จ่าย 0.00 → 20.00; รายการ ค่าไฟ → -", "D7 ลบ: บัญชีธนาคาร K2; ถอน 20.00"}},
        {"C4 แก้ไข\n  TaxID: 3 → 5\nC9 แก้ไข", {"C4 แก้ไข: TaxID 3 → 5", "C9 แก้ไข"}},
        {"ยอดคงเหลือที่เปลี่ยน 4 แถว (TB_BUDGET)\n  เงินสดของกิจกรรมรวม: 100 → 1250.25",
         {"ยอดคงเหลือที่เปลี่ยน 4 แถว (TB_BUDGET)", "เงินสดของกิจกรรมรวม: 100.00 → 1,250.25"}},
        {"B1 เพิ่ม\n  BILLDATE:  → 25671399\n  FLAGS:  → 99\n  เงินสดของกิจกรรมรวม: 0 → 5",
         {"B1 เพิ่ม: วันที่ 25671399; ประเภท รายการประเภท 99", "เงินสดของกิจกรรมรวม: 0.00 → 5.00"}},
    };
    for (const auto &c : cases) {
        ChangeLogRow row;
        row.changes = QString::fromUtf8(c.stored);
        EXPECT_EQ(ChangeLogDetailLines(row, KindLogNameOf), c.shown) << c.stored;
    }
    // every letter a row is named by has its table's name in the legend
    for (const char tag : {'B', 'D', 'N', 'A', 'S', 'K', 'M', 'R', 'C', 'V', 'T', 'L', 'Q'}) {
        EXPECT_FALSE(ChangeLogTagName(QLatin1Char(tag)).isEmpty()) << tag;
        EXPECT_TRUE(ChangeLogTagLegend().contains(QStringLiteral("%1 = ").arg(QLatin1Char(tag)))) << tag;
    }
}

// The hash of a row is what years already stored were chained with: SHA-256 over its
// parts in UTF-8 joined by U+001F, the time as "yyyy-MM-dd HH:mm:ss.zzz".
TEST(ChangeLog, ARowsHashIsTheOneStoredYearsCarry)
{
    ChangeLogRow r;
    r.id = 1207;
    r.desk = QStringLiteral("ห้องการเงิน-1");
    r.osUser = QStringLiteral("somsri");
    r.appUser = QStringLiteral("รหัสผ่าน");
    r.operation = QStringLiteral("แก้ไขรับเงิน");
    r.touched = QStringLiteral("B12 D7");
    r.changes = QStringLiteral("B12 แก้ไข\n  RECEIVE: 500 → 750");
    r.prevHash = QString(64, QLatin1Char('a'));
    for (const QDateTime &at : {QDateTime(QDate(2024, 10, 1), QTime(9, 5, 7, 42)), QDateTime(QDate(2025, 9, 30), QTime(23, 59, 59, 999)),
                                QDateTime()}) {
        r.at = at;
        const QStringList parts{QString::number(r.id), at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), r.desk, r.osUser,
                                r.appUser, r.operation, r.touched, r.changes, r.prevHash};
        const QString stored = QString::fromLatin1(
            QCryptographicHash::hash(parts.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex());
        EXPECT_EQ(r.computeHash(), stored) << at.toString(Qt::ISODateWithMs).toStdString();
    }
}
