// The change log: one chained row per committed operation, and `check` finding rows
// changed, removed or slipped in from outside the program.
#include "changelog.h"
#include "deletion.h"
#include "ledgerwrite.h"
#include "maintenance.h"
#include "operation.h"
#include "tempyear.h"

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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Books b;
        for (double amount : {100, 400, 900}) {
            EntryContext ctx;
            ctx.r1id = 1;
            b.save(ctx, amount);
        }
        const auto log = b.log();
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
