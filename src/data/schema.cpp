/*
 * Brings a year database up to the tables and columns listed here, then fills master tables that
 * are empty. UpgradeSchema looks at the metadata before it changes anything, so it can run on
 * every opening, and later steps may build on tables made by earlier ones. SeedDefaults takes its
 * names from the three default lists and links them through the local `owner`, the main activity
 * that receives the sub-activities. That activity is found by its position in the list or by its
 * name, so the order and wording of the main list are part of the logic.
 */
#include "schema.h"

#include "datautil.h"

namespace {

// Gives the lines CreateTablesFromScript reads: a "#N" line with the table name, one line per
// column, and a closing "#E". For TB_TURN that is "#NTB_TURN", "KIND INTEGER", "#E".
QStringList tableScript(const QString &table, const QStringList &columns)
{
    QStringList lines;
    lines << QStringLiteral("#N") + table;
    lines += columns;
    lines << QStringLiteral("#E");
    return lines;
}

}  // namespace

int UpgradeSchema(TDataUtil &db)
{
    const qint64 before = db.statementCount();
    int changes = 0;
    // Counts only a column that was really absent, which keeps the returned total at 0 for a year
    // that has them all.
    auto addIfMissing = [&](const char *table, const char *column, const char *type) {
        if (!db.ColumnExists(QLatin1String(table), QLatin1String(column))) {
            db.AddColumn(QLatin1String(table), QLatin1String(column), QLatin1String(type));
            ++changes;
        }
    };
    auto create = [&](const char *table, const QStringList &columns) {
        changes += db.CreateTablesFromScript(tableScript(QLatin1String(table), columns));
    };
    Q_UNUSED(before);

    // One scope around all steps: an exception in any of them leaves before the commit at the end,
    // so a year is not left with half of the steps.
    TDataUtil::Transaction tx(db);
    // 1
    addIfMissing("TB_BUDGET", "MATNAME", "VARCHAR(150)");
    // 2
    addIfMissing("TB_RDETAIL", "SBALANCE", "DECIMAL(10,4)");
    // These four are tested one by one, so a table that has some of them gets just the rest.
    addIfMissing("TB_RDETAIL", "RESERV1", "INTEGER");
    addIfMissing("TB_RDETAIL", "RESERV2", "INTEGER");
    addIfMissing("TB_RDETAIL", "RESERV3", "INTEGER");
    addIfMissing("TB_RDETAIL", "RESERV4", "INTEGER");
    // 3
    create("TB_BDDEBT", {"R1ID_1 INTEGER", "R2ID_1 INTEGER", "R1NM_1 VARCHAR(200)", "R2NM_1 VARCHAR(200)",
                         "R1ID_2 INTEGER", "R2ID_2 INTEGER", "R1NM_2 VARCHAR(200)", "R2NM_2 VARCHAR(200)",
                         "BILLNO VARCHAR(20)", "BILLDATE VARCHAR(8)", "SCRIPT VARCHAR(200)", "CASH DECIMAL(10,4)",
                         "PAYDATE VARCHAR(8)", "PAYNO VARCHAR(20)", "TYPES INTEGER", "BD1ID INTEGER",
                         "BD2ID INTEGER", "FLAGS INTEGER"});
    // 4
    addIfMissing("TB_DEBT", "BILLNO2", "VARCHAR(20)");
    // 5: the three cheque columns came together; CHECKNO alone tells whether they are there
    if (!db.ColumnExists(QStringLiteral("TB_DEPOSIT"), QStringLiteral("CHECKNO"))) {
        db.AddColumn(QStringLiteral("TB_DEPOSIT"), QStringLiteral("CHECKNO"), QStringLiteral("VARCHAR(20)"));
        db.AddColumn(QStringLiteral("TB_DEPOSIT"), QStringLiteral("USECHECK"), QStringLiteral("INTEGER"));
        db.AddColumn(QStringLiteral("TB_DEPOSIT"), QStringLiteral("PAYCHECK"), QStringLiteral("INTEGER"));
        // The total counts statements, not numbered steps, so this step adds three.
        changes += 3;
    }
    // 6
    create("TB_CHEQUE", {"DPID INTEGER", "BKID INTEGER", "BKNO VARCHAR(30)", "BILLNO VARCHAR(20)",
                         "BILLDATE VARCHAR(8)", "CHEQUENO VARCHAR(30)", "SCRIPT VARCHAR(200)", "PRICE DECIMAL(10,4)",
                         "XMONTH INTEGER", "XYEAR INTEGER", "ACCEPT INTEGER", "XFLAGS INTEGER", "FLAGS INTEGER"});
    // 7
    addIfMissing("TB_BUDGET", "FLAGX", "INTEGER");
    addIfMissing("TB_BUDGET", "TID", "INTEGER");
    // 8
    create("TB_8500", {"R1ID INTEGER", "R2ID INTEGER", "BDID INTEGER", "XDAY INTEGER", "XDATE VARCHAR(8)",
                       "EDATE VARCHAR(8)", "BLNO INTEGER", "NAME VARCHAR(150)", "POSIT VARCHAR(200)",
                       "UNITS VARCHAR(200)", "PROVINCE VARCHAR(150)", "PURPOSE VARCHAR(250)", "FORTHAT VARCHAR(250)",
                       "PRICE DECIMAL(10,4)", "DETAIL VARCHAR(250)", "DATE1 VARCHAR(8)", "DATE2 VARCHAR(8)",
                       "DATE3 VARCHAR(8)", "DATE4 VARCHAR(8)", "FLAGS INTEGER"});
    // 9
    create("TB_VENDOR", {"NAME VARCHAR(200)", "ADDRESS VARCHAR(250)", "TAXID VARCHAR(20)", "TYPES INTEGER",
                         "FLAGS INTEGER"});
    // 10
    create("TB_TAX", {"BDID INTEGER", "R1ID INTEGER", "R2ID INTEGER", "VEID INTEGER", "PRICE DECIMAL(10,4)",
                      "TAX DECIMAL(10,4)", "XDATE VARCHAR(8)", "BOSSNAME VARCHAR(200)", "BOSSPOST VARCHAR(200)",
                      "FLAGS INTEGER"});
    // 11
    addIfMissing("TB_8500", "XDAY", "INTEGER");
    // 12
    if (!db.ColumnExists(QStringLiteral("TB_BDDEBT"), QStringLiteral("BD3ID"))) {
        // Step 3 creates TB_BDDEBT without these two columns, so a table made a moment ago passes
        // through here as well. The step must therefore stay after step 3. BD3ID alone is tested
        // for the pair.
        db.AddColumn(QStringLiteral("TB_BDDEBT"), QStringLiteral("BD3ID"), QStringLiteral("INTEGER"));
        db.AddColumn(QStringLiteral("TB_BDDEBT"), QStringLiteral("BD4ID"), QStringLiteral("INTEGER"));
        changes += 2;
    }
    // 13: desks on a server take turns through it
    create("TB_TURN", {"KIND INTEGER"});
    // 14: the change log
    create("TB_CHANGELOG", {"LOGTIME TIMESTAMP", "DESK VARCHAR(100)", "OSUSER VARCHAR(100)", "APPUSER VARCHAR(100)",
                            "OPERATION VARCHAR(100)", "TOUCHED VARCHAR(2000)", "CHANGES VARCHAR(8000)",
                            "PREVHASH VARCHAR(64)", "ROWHASH VARCHAR(64)"});
    // the counter of committed changes that desks on a server watch
    if (!db.HasRows(QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME='G_CHANGE'")))
        db.QueryExecSQL(QStringLiteral("CREATE GENERATOR G_CHANGE"));
    tx.commit();
    return changes;
}

// The eleventh name, index 10, is special: SeedDefaults hangs the default sub-activities under it.
// A name inserted or removed above it would make another activity the owner. Rewording it would
// also stop the lookup by name from finding the row in years seeded with the old wording.
const QStringList &DefaultMainActivities()
{
    static const QStringList names = {
        QStringLiteral("เงินอุดหนุนการจัดการศึกษาขั้นพื้นฐาน - รายหัว"),
        QStringLiteral("เงินอุดหนุนปัจจัยพื้นฐาน"),
        QStringLiteral("เงินอุดหนุนอาหารกลางวัน"),
        QStringLiteral("เงินอุดหนุนโรงเรียนในฝัน"),
        QStringLiteral("เงินอุดหนุนสนับสนุน อบต."),
        QStringLiteral("เงินอุดหนุนอื่น ๆ"),
        QStringLiteral("เงินรายได้แผ่นดิน"),
        QStringLiteral("เงินรับฝากประกันสัญญา"),
        QStringLiteral("เงินนอกงบประมาณอื่น ๆ"),
        QStringLiteral("เงินภาษีหัก ณ ที่จ่าย"),
        QStringLiteral("เงินรายได้สถานศึกษา"),
        QStringLiteral("เงินอุดหนุนโครงการเรียนฟรี 15 ปี อย่างมีคุณภาพ"),
        QStringLiteral("เงินนอกงบประมาณประกันสังคม"),
        QStringLiteral("เงินอุดหนุนนักเรียนประจำพักนอน"),
    };
    return names;
}

// All of these go under one main activity and are inserted in this order. They are never compared
// with stored rows, so rewording one affects only years seeded afterwards.
const QStringList &DefaultSubActivities()
{
    static const QStringList names = {
        QStringLiteral("บำรุงการศึกษา - ระดมทรัพยากร"),
        QStringLiteral("รายได้จากการหาประโยชน์ในทรัพย์สินฯ"),
        QStringLiteral("บริจาคไม่ระบุวัตถุประสงค์"),
        QStringLiteral("บริจาคค่าอาหารกลางวัน"),
        QStringLiteral("บริจาคทุนการศึกษา"),
        QStringLiteral("บริจาคเพื่อการเรียนการสอน"),
        QStringLiteral("บริจาคบำรุงอาคารสถานที่"),
        QStringLiteral("บริจาคค่าวัสดุ อุปกรณ์ ครุภัณฑ์"),
        QStringLiteral("เงินใช้จ่ายเพื่อกิจการอาหารกลางวัน"),
        QStringLiteral("เงินบำรุงลูกเสือ เนตรนารี ยุวกาชาด"),
        QStringLiteral("เงินจัดการเรียนการสอน 2 ภาษา"),
        QStringLiteral("เงินจัดการเรียนการสอนวิทย์-คณิตฯ"),
        QStringLiteral("เงินผ้าป่าการศึกษา"),
        QStringLiteral("เงินกองทุน"),
        QStringLiteral("เงินมูลนิธิ"),
        QStringLiteral("เงินอื่น ๆ"),
    };
    return names;
}

// Used only while TB_MATH is empty, so a name added here does not reach a year that already has
// categories.
const QStringList &DefaultCategories()
{
    static const QStringList names = {
        QStringLiteral("ลูกจ้างชั่วคราว"), QStringLiteral("ค่าตอบแทน"), QStringLiteral("ค่าใช้สอย"),
        QStringLiteral("ค่าวัสดุ"), QStringLiteral("ค่าสาธารณูปโภค"), QStringLiteral("ค่าครุภัณฑ์"),
        QStringLiteral("ค่าที่ดินสิ่งก่อสร้าง"),
    };
    return names;
}

// Each master table is tested on its own and seeded only when it has no row at all: a single
// existing row keeps all of that table's defaults out. On a year that is already filled the three
// seed counts stay 0, and only the last step, moving tax entries, can still change something.
SeedResult SeedDefaults(TDataUtil &db, int taxActivityId)
{
    SeedResult result;
    TDataUtil::Transaction tx(db);
    // 0 means none found yet. It is set while the main activities are inserted or, for a year that
    // already had them, by the lookup further down.
    int owner = 0;   // main activity that receives the seeded sub-activities

    if (!db.HasRows(QStringLiteral("SELECT FIRST 1 ID FROM TB_REGIS1"))) {
        QSqlQuery ins = db.Prepare(QStringLiteral(
            "INSERT INTO TB_REGIS1 (RNAME, CASH, BANK, GOVEN, FLAGS) VALUES (?, 0, 0, 0, 0)"));
        int row = 0;
        for (const QString &name : DefaultMainActivities()) {
            // The statement is prepared once and run per name; after each run the binding starts
            // again at the first placeholder.
            ins.addBindValue(name);
            db.Exec(ins, "SeedDefaults");
            ++row;
            // `row` counts from 1 and was just raised, so 11 is the list's index 10, the same name
            // the lookup below takes with at(10). The ID has to be read now, before the twelfth
            // insert makes a newer one the last.
            if (row == 11)
                owner = int(db.LastID(QStringLiteral("TB_REGIS1")));
            ++result.mainActivities;
        }
    }

    if (!db.HasRows(QStringLiteral("SELECT FIRST 1 ID FROM TB_REGIS2"))) {
        if (owner == 0) {
            // An existing year without sub-activities gets them only under the school's
            // own income activity, and only while it has no entries of its own (an
            // activity with sub-activities is booked per sub-activity).
            const QVariant id = db.Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_REGIS1 WHERE RNAME=? ORDER BY ID"),
                                          {DefaultMainActivities().at(10)});
            if (id.isValid() && !db.HasRows(QStringLiteral("SELECT FIRST 1 ID FROM TB_BUDGET WHERE R1ID=? AND R2ID=0"),
                                            {id.toInt()}))
                owner = id.toInt();
        }
        // With no owner TB_REGIS2 stays empty, and the same test is made again the next time this
        // runs.
        if (owner != 0) {
            QSqlQuery ins = db.Prepare(QStringLiteral(
                "INSERT INTO TB_REGIS2 (R1ID, RNAME, CASH, BANK, GOVEN, FLAGS) VALUES (?, ?, 0, 0, 0, 0)"));
            for (const QString &name : DefaultSubActivities()) {
                // Bound by position, so the order must follow the column list: R1ID first, then
                // RNAME.
                ins.addBindValue(owner);
                ins.addBindValue(name);
                db.Exec(ins, "SeedDefaults");
                ++result.subActivities;
            }
        }
    }

    if (!db.HasRows(QStringLiteral("SELECT FIRST 1 ID FROM TB_MATH"))) {
        QSqlQuery ins = db.Prepare(QStringLiteral("INSERT INTO TB_MATH (MNAME, BALANCE, FLAGS) VALUES (?, 0, 0)"));
        for (const QString &name : DefaultCategories()) {
            ins.addBindValue(name);
            db.Exec(ins, "SeedDefaults");
            ++result.categories;
        }
    }

    // The withholding-tax activity is booked per sub-activity once it has any.
    const QVariant firstSub = db.Scalar(QStringLiteral("SELECT MIN(ID) FROM TB_REGIS2 WHERE R1ID=?"), {taxActivityId});
    // MIN over no rows still returns one row, holding NULL. isNull() is therefore what recognises
    // an activity without sub-activities; isValid() alone would let it through as ID 0.
    if (firstSub.isValid() && !firstSub.isNull()) {
        result.taxSubActivity = firstSub.toInt();
        // Only entries without a sub-activity move. If activity 10 has sub-activities 21 and 22,
        // its entries with R2ID 0 get 21 and those already on 22 stay. A second run finds none
        // left, so repeating it is harmless.
        result.movedTaxEntries = db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET R2ID=? WHERE R1ID=? AND R2ID=0"),
                                                 {result.taxSubActivity, taxActivityId});
        if (result.movedTaxEntries == 0)
            result.taxSubActivity = 0;
    }
    // Commits the seeded rows and the moved entries together, so the counts in `result` describe
    // one complete step.
    tx.commit();
    return result;
}
