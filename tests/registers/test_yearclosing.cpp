// Year-end closing against the real engine: what is carried and how, the new year's
// balances against the old year's, the target file never destroyed, and a closing
// killed midway leaving no half-built year.
#include "datfrm.h"
#include "generate.h"
#include "generatepayments.h"
#include "generateregisters.h"
#include "generateside.h"
#include "maintenance.h"
#include "openingentries.h"
#include "revenueregister.h"
#include "tempyear.h"
#include "yearclosing.h"
#include "yearcyclefixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlRecord>
#include <QDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <tuple>
#include <unistd.h>

namespace {

QByteArray FileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every stored figure of a year, to prove the closing year is only read.
QString StoredState(TDataUtil &db)
{
    QString s;
    for (const char *sql : {"SELECT COUNT(*), SUM(CASH), SUM(BANK), SUM(GOVEN), SUM(DEBT) FROM TB_BUDGET",
                            "SELECT COUNT(*), SUM(CASH), SUM(BANK), SUM(GOVEN) FROM TB_REGIS1",
                            "SELECT COUNT(*), SUM(BALANCE) FROM TB_BANK", "SELECT COUNT(*), SUM(BALANCE) FROM TB_DEPOSIT",
                            "SELECT COUNT(*), SUM(RECEIVE), SUM(CASH), SUM(DOCU) FROM TB_DEBT",
                            "SELECT COUNT(*), SUM(RECEIVE), SUM(WITHDRAWAL) FROM TB_GOVEN", "SELECT COUNT(*), SUM(RECEIVE) FROM TB_INSURE",
                            "SELECT COUNT(*) FROM TB_BDDEBT", "SELECT COUNT(*), SUM(BALANCE) FROM TB_RREWD", "SELECT COUNT(*) FROM TB_CONFIG"}) {
        QSqlQuery q = db.OpenQuery(QLatin1String(sql));
        q.next();
        for (int i = 0; i < q.record().count(); ++i)
            s += q.value(i).toString() + QLatin1Char('|');
    }
    return s;
}

struct Balances {
    QString name;
    Funds funds;
};

// Named funds read by a query of (name, cash, bank, goven).
std::vector<Balances> NamedFunds(TDataUtil &db, const QString &sql)
{
    std::vector<Balances> out;
    QSqlQuery q = db.OpenQuery(sql);
    while (q.next())
        out.push_back({q.value(0).toString().trimmed(), {AmountFromDb(q.value(1)), AmountFromDb(q.value(2)), AmountFromDb(q.value(3))}});
    return out;
}

// The carrying activities of a year (main activities without sub-activities and
// sub-activities), with their stored funds.
std::vector<Balances> Activities(TDataUtil &db)
{
    return NamedFunds(db, QStringLiteral(
        "SELECT R.RNAME, R.CASH, R.BANK, R.GOVEN FROM TB_REGIS1 R WHERE NOT EXISTS (SELECT 1 FROM TB_REGIS2 S WHERE S.R1ID=R.ID) "
        "UNION ALL SELECT M.RNAME || ' / ' || S.RNAME, S.CASH, S.BANK, S.GOVEN FROM TB_REGIS2 S JOIN TB_REGIS1 M ON M.ID=S.R1ID"));
}

// The same activities with the funds of their opening entries.
std::vector<Balances> OpeningBalances(TDataUtil &db)
{
    return NamedFunds(db, QStringLiteral(
        "SELECT R.RNAME, B.CASH, B.BANK, B.GOVEN FROM TB_REGIS1 R LEFT JOIN TB_BUDGET B ON B.R1ID=R.ID AND B.R2ID=0 AND B.FLAGS=7 "
        "WHERE NOT EXISTS (SELECT 1 FROM TB_REGIS2 S WHERE S.R1ID=R.ID) "
        "UNION ALL SELECT M.RNAME || ' / ' || S.RNAME, B.CASH, B.BANK, B.GOVEN FROM TB_REGIS2 S JOIN TB_REGIS1 M ON M.ID=S.R1ID "
        "LEFT JOIN TB_BUDGET B ON B.R1ID=M.ID AND B.R2ID=S.ID AND B.FLAGS=7"));
}

void ExpectSameActivities(TDataUtil &oldDb, TDataUtil &newDb)
{
    std::map<QString, Funds> closing;
    for (const Balances &b : Activities(oldDb))
        closing[b.name] = b.funds;
    std::map<QString, Funds> opening;
    for (const Balances &b : OpeningBalances(newDb))
        opening[b.name] = b.funds;
    ASSERT_EQ(closing.size(), opening.size());
    for (const auto &[name, funds] : closing) {
        EXPECT_TRUE(opening[name] == funds) << name.toStdString() << ": " << funds.cash.toFixed2().toStdString() << " "
                                            << funds.bank.toFixed2().toStdString() << " " << funds.goven.toFixed2().toStdString()
                                            << " opened as " << opening[name].cash.toFixed2().toStdString() << " "
                                            << opening[name].bank.toFixed2().toStdString() << " "
                                            << opening[name].goven.toFixed2().toStdString();
    }
    for (const Balances &b : Activities(newDb))
        EXPECT_TRUE(b.funds == closing[b.name]) << b.name.toStdString();
}

std::map<QString, Amount> BankBalances(TDataUtil &db)
{
    std::map<QString, Amount> out;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT BACC, BALANCE FROM TB_BANK"));
    while (q.next())
        out[q.value(0).toString().trimmed()] = AmountFromDb(q.value(1));
    return out;
}

Amount Sum(TDataUtil &db, const char *sql)
{
    return AmountFromDb(db.Scalar(QLatin1String(sql)));
}

// The open items of a year, as the registers count them outstanding.
void ExpectSameOpenItems(TDataUtil &oldDb, TDataUtil &newDb)
{
    EXPECT_EQ(Sum(oldDb, "SELECT COALESCE(SUM(RECEIVE-COALESCE(CASH,0)-COALESCE(DOCU,0)),0) FROM TB_DEBT"),
              Sum(newDb, "SELECT COALESCE(SUM(RECEIVE-COALESCE(CASH,0)-COALESCE(DOCU,0)),0) FROM TB_DEBT"));
    EXPECT_EQ(Sum(oldDb, "SELECT COALESCE(SUM(RECEIVE-COALESCE(WITHDRAWAL,0)),0) FROM TB_GOVEN WHERE COALESCE(FLAGS2,0)<>1"),
              Sum(newDb, "SELECT COALESCE(SUM(RECEIVE-COALESCE(WITHDRAWAL,0)),0) FROM TB_GOVEN"));
    EXPECT_EQ(Sum(oldDb, "SELECT COALESCE(SUM(RECEIVE),0) FROM TB_INSURE WHERE COALESCE(RESERV,0)<>3"),
              Sum(newDb, "SELECT COALESCE(SUM(RECEIVE),0) FROM TB_INSURE"));
    EXPECT_EQ(Sum(oldDb, "SELECT COALESCE(SUM(CASH),0) FROM TB_BDDEBT WHERE FLAGS=0"), Sum(newDb, "SELECT COALESCE(SUM(CASH),0) FROM TB_BDDEBT"));
    EXPECT_EQ(Sum(oldDb, "SELECT COALESCE(SUM(BALANCE),0) FROM TB_RREWD"), Sum(newDb, "SELECT COALESCE(SUM(BALANCE),0) FROM TB_RREWD"));
    EXPECT_EQ(BankBalances(oldDb), BankBalances(newDb));
}

ClosingHeader Header(const QString &year = QStringLiteral("2569"))
{
    return {QStringLiteral("ปิด 1/2568"), QDate(2025, 10, 1), QStringLiteral("ยกยอดมาจากปี 2568"), year};
}

int AddBorrowing(TDataUtil &db, int r1a, int r2a, int r1b, int r2b, Amount cash, int flags)
{
    return db.InsertReturningId(QStringLiteral("INSERT INTO TB_BDDEBT (R1ID_1, R2ID_1, R1NM_1, R2NM_1, R1ID_2, R2ID_2, R1NM_2, R2NM_2, "
                                               "BILLNO, BILLDATE, SCRIPT, CASH, PAYDATE, PAYNO, TYPES, BD1ID, BD2ID, BD3ID, BD4ID, FLAGS) "
                                               "VALUES (?, ?, 'ก', 'ข', ?, ?, 'ค', 'ง', 'ยม1', '25680105', 'ยืมระหว่างกิจกรรม', %1, '', '', 0, "
                                               "1, 2, 0, 0, ?) RETURNING ID").arg(cash.toSqlText()),
                                {r1a, r2a, r1b, r2b, flags});
}

// A closing year with a gap in its activity IDs (so every carried reference must be
// translated), opening balances, entries, and open and closed items of every register.
struct ClosingFixture {
    TempYear y;
    int sub = 0;

    ClosingFixture()
    {
        TDataUtil &db = y.db();
        db.QueryExecSQL("DELETE FROM TB_REGIS1 WHERE ID=6");
        y.dat().Config().WriteString("System", "TaxID", "10");
        sub = int(ScalarInt(db, "SELECT MIN(ID) FROM TB_REGIS2 WHERE R1ID=11"));
        const int bank = InsertBank(db, "111-1");
        const int revenue = AddRevenueType(db, "ค่าขายของเก่า");
        AddRevenueType(db, "ค่าปรับ");   // nothing held: carried as a type only
        OpeningEntries ope(y.dat());
        OpeningData d = ope.Load();
        d.header = {"ยก 1", QDate(2024, 10, 1), "ยกมา"};
        for (OpeningBudgetRow &r : d.budget) {
            if (r.r1 == 1) {
                r.cash = Baht(1000);
                r.bank = Baht(5000);
                r.bankId = bank;
            }
            if (r.r1 == 11 && r.r2 == sub)
                r.goven = Baht(300);
            if (r.r1 == 7)
                r.cash = Baht(250.25);
            if (r.r1 == 8) {
                r.cash = Baht(3000);
                r.goven = Baht(5000);
            }
        }
        d.revenue = {{0, QDate(2024, 9, 30), "ร1", revenue, "รายได้", Baht(250.25), 0}};
        d.guarantees = {{0, QDate(2024, 5, 1), "ป1", "หนึ่ง", Baht(5000), QDate(2026, 5, 1), 1, 2},
                        {0, QDate(2024, 6, 1), "ป2", "สอง", Baht(3000), QDate(2026, 6, 1), 3, 1},
                        {0, QDate(2024, 7, 1), "ป3", "สาม", Baht(700), QDate(2025, 7, 1), 1, 3}};
        d.deposits = {{0, QDate(2024, 8, 1), "ฝ1", "ฝากเช็ค", Baht(300), 1, 11, sub}};
        EXPECT_TRUE(ope.Save(d).ok);
        // entries of the year on activity 1 and the sub-activity
        InsertEntry(db, {1, 0, 1, "25680105", "R1", Baht(700), {}, {}, Baht(700)});
        InsertEntry(db, {11, sub, 1, "25680106", "R2", Baht(50), {}, {}, Baht(50)});
        // loans: partly settled, settled, and one that names a main activity with sub-activities
        AddLoan(db, 1, 0, "ย1", Baht(5000), 0, Baht(1000), Baht(500));
        AddLoan(db, 1, 0, "ย2", Baht(1000), 0, Baht(1000));
        AddLoan(db, 11, 0, "ย3", Baht(400), 0);
        // a deposit partly withdrawn, one withdrawn
        db.QueryExecSQL("UPDATE TB_GOVEN SET WITHDRAWAL=100 WHERE BILLNO='ฝ1'");
        db.QueryExecSQL("INSERT INTO TB_GOVEN (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, WITHDRAWAL, FLAGS1, FLAGS2, RESERV) "
                        "VALUES (1, 0, 'ฝ2', '25680201', 'x', 900, 900, 0, 1, 0)");
        AddBorrowing(db, 1, 0, 11, sub, Baht(1500), 0);
        AddBorrowing(db, 1, 0, 11, sub, Baht(99), 1);
        db.QueryExecSQL("INSERT INTO TB_VENDOR (NAME, ADDRESS, TAXID, TYPES, FLAGS) VALUES ('ร้านค้า', 'ที่อยู่', '123', 0, 0)");
        db.QueryExecSQL("UPDATE TB_MATH SET BALANCE=777 WHERE ID=1");
        RecalculateBalances(y.dat(), 1, 0, 0);
    }
};

}  // namespace

TEST(YearClosing, CarriesBalancesAndOpenItemsIntoTheNextYear)
{
    ClosingFixture f;
    TDataUtil &db = f.y.db();
    // the fixture's loans, deposits and borrowings are plain rows without the entries the
    // program would have written for them: only the balances are checked in this year
    EXPECT_TRUE(CheckYear(f.y.dat()).drifts.empty());
    const QString before = StoredState(db);
    YearClosing closing(f.y.dat());
    EXPECT_EQ(closing.DefaultNewYear(), 2569);
    const ClosingResult r = closing.Close(Header());
    ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
    EXPECT_TRUE(r.replacedCopy.isEmpty());
    EXPECT_EQ(r.target, f.y.dir() + "VARNOKE2569.FDB");
    EXPECT_FALSE(QFile::exists(r.target + ".closing"));
    ASSERT_EQ(r.warnings.size(), 1);   // the loan of a main activity with sub-activities
    EXPECT_TRUE(r.warnings[0].contains("ย3"));
    EXPECT_EQ(StoredState(db), before);

    TDatFrm next(f.y.dir(), TempYear::programDir());
    next.OpenYear(2569);
    TDataUtil &nd = next.Util();
    EXPECT_EQ(next.LastOpen.seed.mainActivities, 0);
    ExpectSameActivities(db, nd);
    ExpectSameOpenItems(db, nd);
    ExpectCleanYear(next);

    // the settings name the same activities by their new IDs
    EXPECT_EQ(next.Settings.Reward, 6);
    EXPECT_EQ(next.Settings.Insure, 7);
    EXPECT_EQ(next.Settings.TaxID, 9);
    // an activity with nothing gets no opening entry; the others one each
    EXPECT_EQ(ScalarInt(nd, "SELECT COUNT(*) FROM TB_BUDGET"), r.openingEntries);
    EXPECT_EQ(ScalarInt(nd, "SELECT COUNT(*) FROM TB_BUDGET WHERE R1ID=2"), 0);
    // debts carried on the opening entry: the sum of the activity's DEBT
    EXPECT_EQ(ScalarAmount(nd, "SELECT DEBT FROM TB_BUDGET WHERE R1ID=1 AND FLAGS=7"), Amount());
    // loans at what is still owed, marked carried
    EXPECT_EQ(ScalarInt(nd, "SELECT COUNT(*) FROM TB_DEBT"), 2);
    EXPECT_EQ(ScalarAmount(nd, "SELECT RECEIVE FROM TB_DEBT WHERE BILLNO='ย1'"), Baht(3500));
    EXPECT_EQ(ScalarAmount(nd, "SELECT CASH + DOCU FROM TB_DEBT WHERE BILLNO='ย1'"), Amount());
    EXPECT_EQ(ScalarInt(nd, "SELECT RESERV FROM TB_DEBT WHERE BILLNO='ย1'"), 7);
    EXPECT_EQ(ScalarInt(nd, "SELECT R1ID * 100 + R2ID FROM TB_DEBT WHERE BILLNO='ย3'"), 1000);
    // guarantees not given back, pointing at the guarantee activity's opening entry
    EXPECT_EQ(ScalarInt(nd, "SELECT COUNT(*) FROM TB_INSURE WHERE RESERV2=7"), 2);
    EXPECT_EQ(ScalarInt(nd, "SELECT MIN(BID) FROM TB_INSURE"), ScalarInt(nd, "SELECT ID FROM TB_BUDGET WHERE R1ID=7"));
    // the deposit at what is still held, on the sub-activity's new IDs and opening entry
    const int newSub = int(ScalarInt(nd, "SELECT MIN(ID) FROM TB_REGIS2"));
    EXPECT_EQ(ScalarInt(nd, "SELECT COUNT(*) FROM TB_GOVEN"), 1);
    EXPECT_EQ(ScalarAmount(nd, "SELECT RECEIVE FROM TB_GOVEN"), Baht(200));
    EXPECT_EQ(ScalarInt(nd, "SELECT R1ID FROM TB_GOVEN"), 10);
    EXPECT_EQ(ScalarInt(nd, "SELECT R2ID FROM TB_GOVEN"), newSub);
    EXPECT_EQ(ScalarInt(nd, "SELECT RESERV FROM TB_GOVEN"), ScalarInt(nd, "SELECT ID FROM TB_BUDGET WHERE R1ID=10 AND R2ID=?", {newSub}));
    EXPECT_EQ(ScalarInt(nd, "SELECT FLAGS2 FROM TB_GOVEN"), 7);
    // the open borrowing with both activities translated and no entries yet
    EXPECT_EQ(ScalarInt(nd, "SELECT COUNT(*) FROM TB_BDDEBT"), 1);
    EXPECT_EQ(ScalarInt(nd, "SELECT R1ID_2 FROM TB_BDDEBT"), 10);
    EXPECT_EQ(ScalarInt(nd, "SELECT R2ID_2 FROM TB_BDDEBT"), newSub);
    EXPECT_EQ(ScalarInt(nd, "SELECT BD1ID + BD2ID FROM TB_BDDEBT"), 0);
    // revenue types, one opening row for the one that holds money
    EXPECT_EQ(ScalarInt(nd, "SELECT COUNT(*) FROM TB_RREWD"), 2);
    EXPECT_EQ(ScalarInt(nd, "SELECT COUNT(*) FROM TB_RDETAIL WHERE FLAGS=7"), 1);
    // categories and payees, spending starting again
    EXPECT_EQ(ScalarInt(nd, "SELECT COUNT(*) FROM TB_MATH"), ScalarInt(db, "SELECT COUNT(*) FROM TB_MATH"));
    EXPECT_EQ(ScalarAmount(nd, "SELECT SUM(BALANCE) FROM TB_MATH"), Amount());
    EXPECT_EQ(ScalarText(nd, "SELECT NAME FROM TB_VENDOR"), "ร้านค้า");
}

TEST(YearClosing, OpeningEntriesOfAClosedYearSaveWithoutCountingTheBankTwice)
{
    ClosingFixture f;
    ASSERT_TRUE(YearClosing(f.y.dat()).Close(Header()).ok);
    TDatFrm next(f.y.dir(), TempYear::programDir());
    next.OpenYear(2569);
    const auto banks = BankBalances(next.Util());
    const qint64 movements = ScalarInt(next.Util(), "SELECT COUNT(*) FROM TB_DEPOSIT");
    OpeningEntries ope(next);
    OpeningData d = ope.Load();
    // no account is named: the bank part is held in the accounts' carried balances
    ASSERT_TRUE(ope.Save(d).ok);
    EXPECT_EQ(BankBalances(next.Util()), banks);
    ExpectCleanYear(next);
    // 500 more in the bank of activity 1 goes to the account chosen for it
    d = ope.Load();
    for (OpeningBudgetRow &r : d.budget)
        if (r.r1 == 1) {
            r.bank += Baht(500);
            r.bankId = int(ScalarInt(next.Util(), "SELECT ID FROM TB_BANK"));
        }
    ASSERT_TRUE(ope.Save(d).ok);
    EXPECT_EQ(BankBalances(next.Util()).at("111-1"), banks.at("111-1") + Baht(500));
    ExpectCleanYear(next);
}

TEST(YearClosing, RevenueHeldInTheBankIsCarriedAsBankAndSentOnFromThere)
{
    ClosingFixture f;
    // the fixture's hand-made borrowings are not what this is about: the new year is checked clean
    f.y.db().QueryExecSQL("DELETE FROM TB_BDDEBT");
    RevenueRegister old(f.y.dat());
    const int type = int(ScalarInt(f.y.db(), "SELECT ID FROM TB_RREWD WHERE RNAME='ค่าขายของเก่า'"));
    const int bank = int(ScalarInt(f.y.db(), "SELECT ID FROM TB_BANK"));
    RevenueTransferInput t;
    t.billNo = "ฝ.1";
    t.date = QDate(2025, 3, 1);
    t.script = "ฝากเงินรายได้";
    t.bankId = bank;
    t.lines = {{type, "200", false}};
    ASSERT_TRUE(old.Transfer(t).ok);
    ASSERT_TRUE(YearClosing(f.y.dat()).Close(Header()).ok);

    TDatFrm next(f.y.dir(), TempYear::programDir());
    next.OpenYear(2569);
    RevenueRegister reg(next);
    const int newType = int(ScalarInt(next.Util(), "SELECT ID FROM TB_RREWD WHERE RNAME='ค่าขายของเก่า'"));
    const auto held = [&] {
        for (const RevenueHeld &h : reg.Held())
            if (h.rid == newType)
                return h;
        return RevenueHeld{};
    };
    EXPECT_EQ(held().cash, Baht(50.25));
    EXPECT_EQ(held().bank, Baht(200));
    EXPECT_EQ(ScalarInt(next.Util(), "SELECT COUNT(*) FROM TB_RDETAIL WHERE FLAGS=7 AND RESERV2=2 AND RESERV4=0"), 1);
    ExpectCleanYear(next);

    // the opening entries keep the bank part in the bank with no movement of its own
    const auto banks = BankBalances(next.Util());
    const qint64 movements = ScalarInt(next.Util(), "SELECT COUNT(*) FROM TB_DEPOSIT");
    OpeningEntries ope(next);
    OpeningData d = ope.Load();
    ASSERT_EQ(d.revenue.size(), 2u);
    const Funds opened = ope.RevenueFunds(d.revenue);
    EXPECT_EQ(opened.cash, Baht(50.25));
    EXPECT_EQ(opened.bank, Baht(200));
    for (OpeningRevenueRow &r : d.revenue)
        if (r.carriedBank)
            r.bankId = int(ScalarInt(next.Util(), "SELECT ID FROM TB_BANK"));
    ASSERT_TRUE(ope.Save(d).ok);
    EXPECT_EQ(BankBalances(next.Util()), banks);
    EXPECT_EQ(ScalarInt(next.Util(), "SELECT COUNT(*) FROM TB_DEPOSIT"), movements);
    EXPECT_EQ(held().bank, Baht(200));
    ExpectCleanYear(next);
    // its amount is what the accounts carried: a change is refused and writes nothing
    for (OpeningRevenueRow &r : d.revenue)
        if (r.carriedBank)
            r.amount = Baht(300);
    EXPECT_FALSE(ope.Save(d).ok);
    EXPECT_EQ(held().bank, Baht(200));

    // the bank part can be sent on from the bank only, the cash part from cash only
    RemittanceInput in;
    in.billNo = "ส.1";
    in.date = QDate(2025, 11, 1);
    in.script = "ส่งรายได้";
    in.bankId = int(ScalarInt(next.Util(), "SELECT ID FROM TB_BANK"));
    in.lines = {{newType, "200.01", false}};
    EXPECT_FALSE(reg.Remit(in).ok);
    in.lines = {{newType, "50.26", true}};
    EXPECT_FALSE(reg.Remit(in).ok);
    in.lines = {{newType, "200", false}, {newType, "50.25", true}};
    ASSERT_TRUE(reg.Remit(in).ok);
    EXPECT_EQ(held().cash, Amount());
    EXPECT_EQ(held().bank, Amount());
    EXPECT_EQ(reg.Balance(0), Amount());
    ExpectCleanYear(next);
}

TEST(YearClosing, RefusesAYearThatIsNotAfterTheOpenOne)
{
    ClosingFixture f;
    YearClosing closing(f.y.dat());
    for (const char *year : {"2549", "abc", "", "2568", "2567"}) {
        const ClosingResult r = closing.Close(Header(QLatin1String(year)));
        EXPECT_FALSE(r.ok) << year;
        EXPECT_EQ(r.refusal.field, Field::Number);
        EXPECT_TRUE(r.refusal.message.startsWith(QStringLiteral("กำหนดปี \"%1\" ผิด").arg(QLatin1String(year)))) << year;
    }
    EXPECT_EQ(YearClosing(f.y.dat()).CheckYear("2549").refusal.message, "กำหนดปี \"2549\" ผิด กำหนดใหม่");
    EXPECT_TRUE(closing.CheckYear("2550").ok == false);   // still not after 2568
    EXPECT_TRUE(closing.CheckYear("2570").ok);
    EXPECT_FALSE(QFile::exists(f.y.dir() + "VARNOKE2567.FDB"));
}

TEST(YearClosing, ExistingTargetIsKeptAsATimestampedBackup)
{
    ClosingFixture f;
    {
        TDatFrm other(f.y.dir(), TempYear::programDir());
        other.OpenYear(2569);
        InsertEntry(other.Util(), {1, 0, 1, "25690105", "อื่น", Baht(1), {}, {}, Baht(1)});
    }
    YearClosing closing(f.y.dat());
    const QString target = closing.TargetPath(2569);
    const QByteArray previous = FileHash(target);
    ASSERT_FALSE(previous.isEmpty());
    const ClosingResult r = closing.Close(Header(), nullptr, QDateTime(QDate(2025, 10, 2), QTime(8, 30, 5)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.replacedCopy, target + ".20251002-083005.bak");
    EXPECT_EQ(FileHash(r.replacedCopy), previous);
    TDatFrm next(f.y.dir(), TempYear::programDir());
    next.OpenYear(2569);
    EXPECT_EQ(ScalarInt(next.Util(), "SELECT COUNT(*) FROM TB_BUDGET WHERE BILLNO='อื่น'"), 0);
    EXPECT_EQ(ScalarInt(next.Util(), "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=7"), r.openingEntries);
}

// What the closing cannot write is refused before anything is: a target that is not a
// regular file, a document number or description longer than its column.
TEST(YearClosing, RefusesWhatItCannotWriteBeforeWritingAnything)
{
    ClosingFixture f;
    YearClosing closing(f.y.dat());
    const QString target = closing.TargetPath(2569);
    struct Case {
        const char *what;
        ClosingHeader header;
        Field field;
        QString says;
    };
    ClosingHeader longBill = Header(), longScript = Header(), fits = Header();
    longBill.billNo = QString(21, QChar(0x0E01));
    longScript.script = QString(201, QLatin1Char('x'));
    fits.billNo = QString(20, QChar(0x0E01));
    fits.script = QString(200, QLatin1Char('x'));
    const Case cases[] = {
        {"bill number", longBill, Field::BillNo, QStringLiteral("ใส่ได้ไม่เกิน 20 ตัวอักษร")},
        {"description", longScript, Field::Script, QStringLiteral("ใส่ได้ไม่เกิน 200 ตัวอักษร")},
    };
    for (const Case &c : cases) {
        const ClosingResult r = closing.Close(c.header);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.refusal.field, c.field) << c.what;
        EXPECT_TRUE(r.refusal.message.contains(c.says)) << c.what << ": " << r.refusal.message.toStdString();
        EXPECT_FALSE(QFile::exists(target)) << c.what;
        EXPECT_FALSE(QFile::exists(target + ".closing")) << c.what;
    }
    // a folder at the target's name is refused and left as it is, without a backup
    ASSERT_TRUE(QDir().mkpath(target + "/inside"));
    ClosingResult r = closing.Close(fits);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.refusal.message.contains(QStringLiteral("ไม่ใช่แฟ้มข้อมูล"))) << r.refusal.message.toStdString();
    EXPECT_TRUE(QFileInfo(target + "/inside").isDir());
    EXPECT_TRUE(QDir(f.y.dir()).entryList({"*.bak", "*.closing"}).isEmpty());
    f.y.db().Disconnect();
    for (const QStringList &extra : {QStringList{"--replace"}, QStringList{}}) {
        QProcess child;
        child.start(QStringLiteral(QUILLO_CLI), QStringList{"--app-dir", f.y.dir(), "--year", "2568", "close", "--into", "2569"} + extra);
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 2);
        EXPECT_TRUE(QString::fromUtf8(child.readAllStandardError()).contains(QStringLiteral("ไม่ใช่แฟ้มข้อมูล")));
        EXPECT_TRUE(QFileInfo(target + "/inside").isDir());
        EXPECT_TRUE(QDir(f.y.dir()).entryList({"*.bak", "*.closing"}).isEmpty());
    }
    ASSERT_TRUE(QDir(target).removeRecursively());
    // on the command line the option is named with the limit
    for (const auto &[option, value, limit] : {std::tuple<const char *, QString, const char *>{"--bill-no", longBill.billNo, "20"},
                                               {"--script", longScript.script, "200"}}) {
        QProcess child;
        child.start(QStringLiteral(QUILLO_CLI), {"--app-dir", f.y.dir(), "--year", "2568", "close", "--into", "2569", option, value});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString err = QString::fromUtf8(child.readAllStandardError());
        EXPECT_EQ(child.exitCode(), 2) << option;
        EXPECT_TRUE(err.contains(QLatin1String(option) + QLatin1String(": "))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("ไม่เกิน %1 ตัวอักษร").arg(QLatin1String(limit)))) << err.toStdString();
        EXPECT_FALSE(err.contains("INSERT")) << err.toStdString();
        EXPECT_FALSE(QFile::exists(target)) << option;
        EXPECT_FALSE(QFile::exists(target + ".closing")) << option;
    }
    f.y.open();
    r = closing.Close(fits);
    EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
}

// A year replaced by a closing is never away from its name: the earlier file is kept under
// a second name and the new one renamed over it, so the folder never sees the name go.
TEST(YearClosing, ReplacingAYearNeverLeavesItsNameEmpty)
{
    ClosingFixture f;
    {
        TDatFrm other(f.y.dir(), TempYear::programDir());
        other.OpenYear(2569);
        InsertEntry(other.Util(), {1, 0, 1, "25690105", "อื่น", Baht(1), {}, {}, Baht(1)});
    }
    const QString target = YearClosing(f.y.dat()).TargetPath(2569);
    const QByteArray previous = FileHash(target);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(f.y.dir()).constData(), IN_MOVED_FROM | IN_DELETE), 0);
    const ClosingResult r = YearClosing(f.y.dat()).Close(Header(), nullptr, QDateTime(QDate(2025, 10, 2), QTime(8, 30, 5)));
    ASSERT_TRUE(r.ok);
    QStringList gone;   // names the folder lost
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char *p = buffer; p < buffer + n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(p);
            if (e->len > 0)
                gone << QFile::decodeName(e->name);
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(watch);
    EXPECT_FALSE(gone.contains(QFileInfo(target).fileName())) << gone.join(' ').toStdString();
    EXPECT_EQ(FileHash(r.replacedCopy), previous);
    TDatFrm next(f.y.dir(), TempYear::programDir());
    next.OpenYear(2569);
    EXPECT_EQ(ScalarInt(next.Util(), "SELECT COUNT(*) FROM TB_BUDGET WHERE BILLNO='อื่น'"), 0);
}

// A generated year with every kind the program writes, payments and loans included.
TEST(YearClosing, GeneratedYearOpensWithItsClosingBalances)
{
    TempYear y;
    GenerateOptions o;
    o.entries = 1500;
    GenerateSampleYear(y.dat(), o);
    GeneratePayments(y.dat(), 3, 60);
    GenerateRegisters(y.dat(), 3, 30);
    GenerateSideEntries(y.dat(), 3, 75);
    GeneratePayments(y.dat(), 4, 20);   // loans made after the settlements, still owed at the year's end
    ExpectCleanYear(y.dat());
    // every open item the closing carries is there to carry
    ASSERT_GT(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_DEBT WHERE RECEIVE-CASH-DOCU<>0"), 0);
    ASSERT_GT(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_BDDEBT WHERE FLAGS=0"), 0);
    ASSERT_GT(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_GOVEN WHERE RECEIVE>WITHDRAWAL"), 0);
    ASSERT_GT(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_INSURE"), 0);
    const ClosingResult r = YearClosing(y.dat()).Close(Header());
    ASSERT_TRUE(r.ok);
    TDatFrm next(y.dir(), TempYear::programDir());
    next.OpenYear(2569);
    ExpectSameActivities(y.db(), next.Util());
    ExpectSameOpenItems(y.db(), next.Util());
    ExpectCleanYear(next);
    ExpectCleanYear(y.dat());
}

// The closing killed at several points: the target holds nothing, or the file it held
// before, never a half-built year.
TEST(YearClosing, KilledClosingLeavesNoHalfBuiltYear)
{
    ClosingFixture f;
    // more rows to carry, so the kill lands inside the work
    for (int i = 0; i < 60; ++i)
        AddLoan(f.y.db(), 1, 0, QStringLiteral("ก%1").arg(i), Baht(10), 0);
    const QString target = YearClosing(f.y.dat()).TargetPath(2569);
    f.y.db().Disconnect();   // the year file belongs to the child process now

    auto runAndKill = [&](int afterLines) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLO_CLI_STEP_DELAY_MS", "10");
        env.insert("QUILLO_CLI_PROGRESS", "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral(QUILLO_CLI), {"--app-dir", f.y.dir(), "--year", "2568", "close", "--into", "2569", "--replace"});
        EXPECT_TRUE(child.waitForStarted());
        // the closing's title, then a line at every tenth of its steps, each naming it
        const QByteArray title = QStringLiteral("ปิดบัญชีประจำปี").toUtf8();
        QByteArray seen;
        while (seen.count(title) < afterLines && child.state() == QProcess::Running) {
            if (!child.waitForReadyRead(30000))
                break;
            seen += child.readAll();
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        return seen;
    };
    // no year before: after each kill the target is absent; the kills landed inside the
    // work (its progress had begun, the working file was left behind)
    for (int lines : {1, 4, 8}) {
        const QByteArray seen = runAndKill(lines);
        EXPECT_TRUE(seen.contains(QStringLiteral("ปิดบัญชีประจำปี").toUtf8())) << seen.toStdString();
        EXPECT_TRUE(QFile::exists(target + ".closing")) << seen.toStdString();
        EXPECT_FALSE(QFile::exists(target)) << seen.toStdString();
    }
    // a year there before: it stays byte for byte, or is kept whole as the backup
    {
        TDatFrm other(f.y.dir(), TempYear::programDir());
        other.OpenYear(2569);
    }
    const QByteArray previous = FileHash(target);
    for (int lines : {1, 5, 9}) {
        const QByteArray seen = runAndKill(lines);
        EXPECT_EQ(FileHash(target), previous) << seen.toStdString();
    }
    // killed the moment the earlier year is kept as the backup, at the swap itself: the
    // name holds the earlier year or the new one
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        child.start(QStringLiteral(QUILLO_CLI), {"--app-dir", f.y.dir(), "--year", "2568", "close", "--into", "2569", "--replace"});
        ASSERT_TRUE(child.waitForStarted());
        const QDir folder(f.y.dir());
        while (child.state() == QProcess::Running && folder.entryList({"VARNOKE2569.FDB.*.bak"}).isEmpty())
            ;
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        ASSERT_TRUE(QFile::exists(target)) << round;
        TDatFrm year(f.y.dir(), TempYear::programDir());
        EXPECT_NO_THROW(year.OpenYear(2569, TDatFrm::OpenMode::Existing)) << round;
        for (const QString &bak : folder.entryList({"VARNOKE2569.FDB.*.bak"}))
            QFile::remove(folder.filePath(bak));
    }
    // and a closing left to finish afterwards gives a complete year
    QProcess child;
    child.start(QStringLiteral(QUILLO_CLI), {"--app-dir", f.y.dir(), "--year", "2568", "close", "--into", "2569", "--replace"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    EXPECT_FALSE(QFile::exists(target + ".closing"));
    f.y.open();
    TDatFrm next(f.y.dir(), TempYear::programDir());
    next.OpenYear(2569);
    ExpectSameActivities(f.y.db(), next.Util());
    ExpectCleanYear(next);
}
