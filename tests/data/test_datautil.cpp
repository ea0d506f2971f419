// Statements, metadata, the field-list writer and transactions on a real year file.
#include "operation.h"
#include "tempyear.h"

#include <gtest/gtest.h>

// Runs the data utility against a real year database, which each test makes afresh through
// `TempYear`, so exact row counts and IDs can be expected. Values are queued with the `AddField`
// calls, spent by the next `ExecuteData`, and read back with the scalar helpers. `Transaction`
// scopes must be committed before they end, and nested ones stand or fall with the outermost.
// Tests that reopen the year check what reached the file and not just what the connection sees.
TEST(Script, CreatesTablesWithGeneratorAndTrigger)
{
    TempYear y;
    TDataUtil &db = y.db();
    {
        TDataUtil::Transaction tx(db);
        // `#N` followed by a name opens a table and `#E` closes it; comments, blank lines and
        // padding are dropped. Two tables are listed but only TB_X is new, hence a count of 1.
        const int created = db.CreateTablesFromScript({"  // a comment line", "#NTB_X", "A INTEGER // note", "",
                                                       "   B VARCHAR(10)   ", "#E", "#NTB_BANK", "ZZ INTEGER", "#E"});
        tx.commit();
        EXPECT_EQ(created, 1);   // TB_BANK already exists and is left as it is
    }
    y.reopen();
    // ID is not in the script: the table creation puts it in front of the listed columns.
    EXPECT_EQ(db.Columns("TB_X"), QStringList({"ID", "A", "B"}));
    EXPECT_FALSE(db.ColumnExists("TB_BANK", "ZZ"));
    EXPECT_TRUE(db.HasRows("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='TR_X'"));
    // 0 means a table that has handed out no ID yet, while -1 below means there is no such table.
    EXPECT_EQ(db.LastID("TB_X"), 0);
    // No ID is given, so the trigger draws it from the generator: the row with 5 gets ID 1, the
    // row with 6 gets ID 2.
    db.QueryExecSQL("INSERT INTO TB_X (A) VALUES (5)");
    db.QueryExecSQL("INSERT INTO TB_X (A) VALUES (6)");
    EXPECT_EQ(db.LastID("TB_X"), 2);
    EXPECT_EQ(ScalarInt(db, "SELECT A FROM TB_X WHERE ID=2"), 6);
    EXPECT_EQ(db.LastID("TB_NOPE"), -1);
}

TEST(Statements, EmptyStatementsAndUnknownTablesGiveTheMessages)
{
    TempYear y;
    try {
        // Blanks alone count as an empty statement.
        y.db().QueryExecSQL("   ");
        // `FAIL()` records the failure and returns from the test, so a missing exception is not
        // swallowed by the handler below.
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), "<QueryExecSQL>: SQL Query not assign!");
    }
    try {
        y.db().OpenQuery("");
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), "<OpenQuery>: SQL Query not assign!");
    }
    try {
        y.db().ExecuteData("TB_NOPE", "");
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), "<ExecuteData>: Table \"TB_NOPE\" is not found!");
    }
}

TEST(ExecuteData, InsertFillsUnlistedColumnsAndBindsText)
{
    TempYear y;
    TDataUtil &db = y.db();
    db.AddField("BACC", "123-4-56789-0");
    const int id = db.ExecuteData("TB_BANK", "");   // an insert gives the new row's ID
    EXPECT_GT(id, 0);
    EXPECT_EQ(id, db.LastID("TB_BANK"));
    QSqlQuery q = db.OpenQuery("SELECT BACC, BNAME, BALANCE, FLAGS FROM TB_BANK WHERE ID=?", {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "123-4-56789-0");
    // Columns not queued are filled and not left null: text with a single blank, amounts and
    // integers with zero.
    EXPECT_EQ(q.value(1).toString(), " ");
    EXPECT_TRUE(AmountFromDb(q.value(2)).isZero());
    EXPECT_EQ(q.value(3).toInt(), 0);

    // quotes and SQL in user text are stored as typed; amounts keep every unit
    const QString nasty = QStringLiteral("ธ.กรุงไทย O'Neil'); DELETE FROM TB_BANK; --");
    db.AddField("BNAME", nasty);
    db.AddFieldCurr("BALANCE", Amount::fromUnits(123456789012345));
    // A condition in the second argument makes this an update of the row inserted above; an update
    // returns 0 where an insert returns the ID.
    EXPECT_EQ(db.ExecuteData("TB_BANK", QStringLiteral("ID=%1").arg(id)), 0);
    EXPECT_EQ(ScalarText(db, "SELECT BNAME FROM TB_BANK WHERE ID=?", {id}), nasty);
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {id}).units(), 123456789012345);
    // One row shows both that the quoted DELETE did not run and that the update added no second
    // row.
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK"), 1);

    // a non-number for a numeric column is refused before it reaches the statement
    db.AddField("FLAGS", "1; DROP TABLE TB_BANK");
    EXPECT_THROW(db.ExecuteData("TB_BANK", QStringLiteral("ID=%1").arg(id)), DbError);
    EXPECT_TRUE(db.TableExists("TB_BANK"));

    // dates are written with the Gregorian year
    db.AddFieldDate("XDATE", QDate(2014, 10, 1));
    db.AddFieldInt("BDID", 7);
    db.ExecuteData("TB_TAX", "");
    // Eight digits, year first. A Buddhist year would have given 25571001, since 2014 + 543 =
    // 2557.
    EXPECT_EQ(ScalarText(db, "SELECT XDATE FROM TB_TAX WHERE BDID=7"), "20141001");
}

TEST(Amounts, ReadBackExactlyAtTheLimits)
{
    TempYear y;
    TDataUtil &db = y.db();
    const int64_t cases[] = {1, -1, 999999999999999, -999999999999999, 12345678, 5000};
    for (int64_t units : cases) {
        // Row 1 is there because a new year is seeded with its main activities. The amount goes in
        // as literal text and comes back through the driver, so both directions must be exact.
        db.QueryExecSQL(QStringLiteral("UPDATE TB_REGIS1 SET CASH=%1 WHERE ID=1").arg(Amount::fromUnits(units).toSqlText()));
        EXPECT_EQ(ScalarAmount(db, "SELECT CASH FROM TB_REGIS1 WHERE ID=1").units(), units) << units;
    }
}

TEST(Transactions, NestedScopesCommitOrRollBackTogether)
{
    TempYear y;
    TDataUtil &db = y.db();
    const qint64 before = ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK");
    // an exception leaving the inner scope undoes the outer scope's work too
    try {
        TDataUtil::Transaction outer(db);
        db.QueryExecSQL("INSERT INTO TB_BANK (BACC, BALANCE, FLAGS) VALUES ('A', 0, 0)");
        {
            TDataUtil::Transaction inner(db);
            db.QueryExecSQL("INSERT INTO TB_BANK (BACC, BALANCE, FLAGS) VALUES ('B', 0, 0)");
            // The unknown table throws here, so neither commit is reached. Unwinding destroys
            // `inner` and then `outer`, and rows A and B both go.
            db.QueryExecSQL("INSERT INTO TB_NOPE (X) VALUES (1)");
            inner.commit();
        }
        outer.commit();
        FAIL();
    } catch (const DbError &) {
    }
    // If the transaction were still marked open, the next scope would join it as a nested one
    // instead of starting its own.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK"), before);

    // an inner scope abandoned without an exception poisons the outer commit
    {
        TDataUtil::Transaction outer(db);
        db.QueryExecSQL("INSERT INTO TB_BANK (BACC, BALANCE, FLAGS) VALUES ('C', 0, 0)");
        { TDataUtil::Transaction inner(db); }
        // The failed commit does not end the scope's work; row C is gone only after `outer` is
        // destroyed at the closing brace.
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK"), before);

    {
        TDataUtil::Transaction outer(db);
        db.QueryExecSQL("INSERT INTO TB_BANK (BACC, BALANCE, FLAGS) VALUES ('D', 0, 0)");
        {
            TDataUtil::Transaction inner(db);
            db.QueryExecSQL("INSERT INTO TB_BANK (BACC, BALANCE, FLAGS) VALUES ('E', 0, 0)");
            inner.commit();
        }
        outer.commit();
    }
    // Reopening makes the count come from what was committed to the file: D and E, hence two more
    // than before.
    y.reopen();
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK"), before + 2);
}

TEST(Transactions, ChangeNoticeComesOnceAfterTheOutermostCommitAndNeverAfterARollback)
{
    TempYear y;
    TDataUtil &db = y.db();
    TDatFrm &dat = y.dat();
    std::vector<int> heard;
    // Only the entry to select is recorded, so the length of `heard` is the number of notices
    // delivered.
    dat.Changed = [&](const ChangeNotice &n) { heard.push_back(n.selectId); };

    {
        TDataUtil::Transaction outer(db);
        dat.NoteChange(5);
        {
            TDataUtil::Transaction inner(db);
            dat.NoteChange(-1);   // does not undo the entry to select
            inner.commit();
        }
        EXPECT_TRUE(heard.empty());   // not before the outermost commit
        outer.commit();
    }
    // Two changes were noted, 5 and then -1, yet one notice arrives and it keeps the 5.
    EXPECT_EQ(heard, std::vector<int>{5});

    heard.clear();
    try {
        TDataUtil::Transaction tx(db);
        // This notice is held for the commit, and the exception below rolls back before there is
        // one.
        dat.NoteChange(7);
        throw DbError("failed");
    } catch (const DbError &) {
    }
    {
        TDataUtil::Transaction tx(db);   // a later operation does not deliver the dropped notice
        tx.commit();
    }
    EXPECT_TRUE(heard.empty());

    dat.NoteChange(3);   // outside any operation: at once
    EXPECT_EQ(heard, std::vector<int>{3});
}

TEST(Transactions, RunOperationTurnsARefusalIntoARollback)
{
    TempYear y;
    TDataUtil &db = y.db();
    const qint64 before = ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK");
    // The return type is spelled out because the body only throws; without a return statement it
    // would be deduced as void, and no ID could come back.
    const SaveResult refused = RunOperation(db, [&]() -> int {
        db.QueryExecSQL("INSERT INTO TB_BANK (BACC, BALANCE, FLAGS) VALUES ('A', 0, 0)");
        throw Refused(QStringLiteral("no"), Field::Account, true);
    });
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.refusal.message, "no");
    EXPECT_EQ(refused.refusal.field, Field::Account);
    // The third argument of `Refused` comes back as `offerList`, so a refusal keeps its message,
    // field and flag on the way to the caller.
    EXPECT_TRUE(refused.refusal.offerList);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK"), before);

    const SaveResult saved = RunOperation(db, [&] {
        // `RunOperation` commits when the callable returns, and the returned value becomes
        // `saved.id`.
        db.QueryExecSQL("INSERT INTO TB_BANK (BACC, BALANCE, FLAGS) VALUES ('B', 0, 0)");
        return 42;
    });
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(saved.id, 42);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK"), before + 1);

    // Only a refusal is turned into a result. A database error passes through to the caller, but
    // the transaction is ended first.
    EXPECT_THROW(RunOperation(db, [&]() -> int { throw DbError("failed"); }), DbError);
    EXPECT_FALSE(db.InTransaction());
}

TEST(Statements, InsertReturningIdGivesEachNewRowsId)
{
    TempYear y;
    TDataUtil &db = y.db();
    // The statement itself must carry RETURNING ID, as that is where the result is read from.
    const int first = db.InsertReturningId("INSERT INTO TB_BANK (BACC, BALANCE, FLAGS) VALUES (?, 0, 0) RETURNING ID", {"A"});
    const int second = db.InsertReturningId("INSERT INTO TB_BANK (BACC, BALANCE, FLAGS) VALUES (?, 0, 0) RETURNING ID", {"B"});
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(ScalarText(db, "SELECT BACC FROM TB_BANK WHERE ID=?", {second}).trimmed(), "B");
    // a statement that returns nothing is a clear error, not an ID of 0
    EXPECT_THROW(db.InsertReturningId("UPDATE TB_BANK SET FLAGS=1 WHERE ID=-1"), DbError);
}

TEST(Transactions, TooLongTextFailsTheWholeOperation)
{
    TempYear y;
    TDataUtil &db = y.db();
    try {
        TDataUtil::Transaction tx(db);
        db.QueryExecSQL("INSERT INTO TB_BANK (BACC, BALANCE, FLAGS) VALUES ('ok', 0, 0)");
        // The limit counts characters, not bytes: this letter takes three bytes in UTF-8, so the
        // 20 that fit below are already 60 bytes.
        db.AddField("BILLNO", QString(21, QChar(0x0E01)));   // 21 Thai characters into VARCHAR(20)
        db.ExecuteData("TB_DEPOSIT", "");
        tx.commit();
        FAIL() << "over-long text accepted";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    // The valid bank row was inserted before the failure and must vanish with it.
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK"), 0);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_DEPOSIT"), 0);
    // exactly 20 Thai characters fit
    db.AddField("BILLNO", QString(20, QChar(0x0E01)));
    db.ExecuteData("TB_DEPOSIT", "");
    EXPECT_EQ(ScalarText(db, "SELECT BILLNO FROM TB_DEPOSIT"), QString(20, QChar(0x0E01)));
}

TEST(Transactions, GeneratorResetWaitsForTheCommit)
{
    TempYear y;
    TDataUtil &db = y.db();
    db.QueryExecSQL("INSERT INTO TB_BANK (BACC, BALANCE, FLAGS) VALUES ('A', 0, 0)");
    db.QueryExecSQL("INSERT INTO TB_BANK (BACC, BALANCE, FLAGS) VALUES ('B', 0, 0)");
    try {
        TDataUtil::Transaction tx(db);
        // Firebird generators stand outside transactions, so a reset done here at once would
        // survive the rollback. Rows 1 and 2 would be back while the generator stood at 0, and the
        // next insert would draw ID 1 again.
        db.ClearTable("TB_BANK");
        throw DbError("stop");
    } catch (const DbError &) {
    }
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK"), 2);
    EXPECT_EQ(db.LastID("TB_BANK"), 2);   // not reset: the next row cannot collide
    {
        TDataUtil::Transaction tx(db);
        db.ClearTable("TB_BANK");
        tx.commit();
    }
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK"), 0);
    // With the delete committed, the held reset takes effect and numbering starts over.
    EXPECT_EQ(db.LastID("TB_BANK"), 0);
}

TEST(Lists, FillListSearchAndDelete)
{
    TempYear y;
    TDataUtil &db = y.db();
    db.QueryExecSQL("INSERT INTO TB_BANK (BACC, BNAME, BALANCE, FLAGS) VALUES ('111', 'กรุงไทย สาขาเมือง', 0, 0)");
    db.QueryExecSQL("INSERT INTO TB_BANK (BACC, BNAME, BALANCE, FLAGS) VALUES ('222', 'ออมสิน', 0, 0)");
    // The first column is followed by two dots. An item starting with `>` is literal text without
    // that sign, so row 1 reads `1`, `..`, `111`, ` :: ` and the name.
    EXPECT_EQ(db.FillList("SELECT * FROM TB_BANK ORDER BY ID", {"ID", "BACC", "> :: ", "BNAME"}),
              QStringList({QStringLiteral("1..111 :: กรุงไทย สาขาเมือง"), QStringLiteral("2..222 :: ออมสิน")}));
    const QStringList cats = db.FillList("SELECT * FROM TB_MATH ORDER BY ID", {"ID", "MNAME"});
    ASSERT_EQ(cats.size(), 7);
    EXPECT_EQ(cats[3], QStringLiteral("4..ค่าวัสดุ"));

    // The search matches inside the text: the word stands in the middle of the first name and is
    // absent from the second.
    QSqlQuery q = db.Search("TB_BANK", QStringLiteral("สาขา"), "BNAME");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("BACC").toString(), "111");
    EXPECT_FALSE(q.next());
    // The quote is searched for as an ordinary character, so the statement stays valid and finds
    // no row.
    q = db.Search("TB_BANK", "x'; --", "BNAME");
    EXPECT_FALSE(q.next());

    db.DeleteRecord("TB_BANK", 1);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK"), 1);
}
