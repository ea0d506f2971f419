/*
 * Measures peak memory and fills a year with invented activities for the report benchmarks.
 * addActivities first works out the balances of all sub-activities of a main activity, inserts the
 * main row with their sums, and then inserts the sub rows under its new ID. All rows go in through
 * one transaction, committed at the end.
 */
#pragma once
// What the report benchmarks share: the peak memory of the process and a year filled with
// main activities and sub-activities of every size of balance.

#include "datfrm.h"
#include "datautil.h"

#include <QSqlQuery>
#include <sys/resource.h>

#include <vector>

inline long peakRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Picked with m % 5, and kSubNames with (m + s) % 8: a change in the length of either list needs
// the same change in its modulus.
inline const char *const kMainNames[] = {
    "เงินอุดหนุนการจัดการศึกษาขั้นพื้นฐาน - รายหัว", "เงินอุดหนุนปัจจัยพื้นฐาน", "เงินอุดหนุนอาหารกลางวัน",
    "เงินรายได้สถานศึกษา", "เงินอุดหนุนโครงการเรียนฟรี 15 ปี อย่างมีคุณภาพ",
};
inline const char *const kSubNames[] = {
    "บำรุงการศึกษา - ระดมทรัพยากร", "บริจาคไม่ระบุวัตถุประสงค์", "บริจาคค่าอาหารกลางวัน", "บริจาคทุนการศึกษา",
    "เงินใช้จ่ายเพื่อกิจการอาหารกลางวัน", "เงินบำรุงลูกเสือ เนตรนารี ยุวกาชาด", "ค่าหนังสือเรียน", "ค่าเครื่องแบบนักเรียน",
};

// Main activities with subs sub-activities each, with balances of every size.
inline void addActivities(TDatFrm &dat, int mains, int subs)
{
    TDataUtil &db = dat.Util();
    TDataUtil::Transaction tx(db);
    // Amounts are bound as whole units of 1/10000 and scaled in SQL, so no balance passes through
    // a floating-point value on the way.
    QSqlQuery main = db.Prepare(QStringLiteral(
        "INSERT INTO TB_REGIS1 (RNAME, CASH, BANK, GOVEN, FLAGS) VALUES (?, CAST(? AS BIGINT)*0.0001, "
        "CAST(? AS BIGINT)*0.0001, CAST(? AS BIGINT)*0.0001, 0)"));
    QSqlQuery sub = db.Prepare(QStringLiteral(
        "INSERT INTO TB_REGIS2 (R1ID, RNAME, CASH, BANK, GOVEN, FLAGS) VALUES (?, ?, CAST(? AS BIGINT)*0.0001, "
        "CAST(? AS BIGINT)*0.0001, CAST(? AS BIGINT)*0.0001, 0)"));
    for (int m = 0; m < mains; ++m) {
        qint64 cash = 0, bank = 0, goven = 0;
        std::vector<qint64> sc(static_cast<size_t>(subs)), sb(static_cast<size_t>(subs)), sg(static_cast<size_t>(subs));
        for (int s = 0; s < subs; ++s) {
            // Runs from -5,000.00 to 14,999.99, so some balances are negative: m = 0, s = 1 gives
            // 104729 * 100 - 50000000 = -39527100 units, or -3,952.71.
            sc[size_t(s)] = (qint64(m * 7919 + s * 104729) % 2000000) * 100 - 50000000;
            sb[size_t(s)] = (qint64(m * 15485863 + s * 32452843) % 900000000) * 10;
            sg[size_t(s)] = s % 3 == 0 ? qint64(m + s) * 1000000 : 0;
            cash += sc[size_t(s)];
            bank += sb[size_t(s)];
            goven += sg[size_t(s)];
        }
        main.bindValue(0, QStringLiteral("%1 ที่ %2").arg(QString::fromUtf8(kMainNames[m % 5])).arg(m + 1));
        main.bindValue(1, cash);
        main.bindValue(2, bank);
        main.bindValue(3, goven);
        db.Exec(main);
        // Read before any further insert, as the sub rows need it for R1ID.
        const qint64 id = db.LastID(QStringLiteral("TB_REGIS1"));
        for (int s = 0; s < subs; ++s) {
            sub.bindValue(0, id);
            sub.bindValue(1, QString::fromUtf8(kSubNames[(m + s) % 8]));
            sub.bindValue(2, sc[size_t(s)]);
            sub.bindValue(3, sb[size_t(s)]);
            sub.bindValue(4, sg[size_t(s)]);
            db.Exec(sub);
        }
    }
    tx.commit();
}
