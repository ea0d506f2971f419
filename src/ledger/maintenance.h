#pragma once
// Maintenance of a whole year: rebuilding every stored balance from the rows, checking
// that the stored balances match such a rebuild, emptying the ledger, and removing rows
// that point at activities or accounts that are gone. Each runs as one operation.

#include "amount.h"

#include <QString>
#include <QStringList>
#include <vector>

class TDatFrm;
class ProgressSink;

// A stored balance that differs from what the rows give.
struct Drift {
    QString table;
    int id = 0;
    QString column;
    Amount stored;
    Amount expected;
    bool storedNull = false;
    QString describe() const;
};

// choice 0: the selected activity only; choice 1: every balance of the year (its change
// log row, RecalculateLogName, says how many rows' balances changed and the year's
// totals before and after).
void RecalculateBalances(TDatFrm &dat, int choice, int selectedMain, int selectedSub, ProgressSink *progress = nullptr);
// Recomputes every stored balance in memory and lists those that differ; writes nothing.
std::vector<Drift> CheckBalances(TDatFrm &dat, ProgressSink *progress = nullptr);

// Everything `check` looks at in a year.
struct YearCheck {
    std::vector<Drift> drifts;   // stored balances that differ from a rebuild
    // links that do not hold (an entry and its bank movement or revenue rows disagree, a
    // row names an entry that is gone) and ID generators behind their rows: faults that
    // a recalculation cannot repair
    QStringList faults;
    // differences real books can have for a while (opening entries not yet complete)
    QStringList warnings;
    bool clean() const { return drifts.empty() && faults.empty(); }
};
// The balances (CheckBalances), the links between entries and their side rows, the ID
// generators (those the opening just repaired included) and the bank funds of the
// activities against the accounts. Writes nothing.
YearCheck CheckYear(TDatFrm &dat, ProgressSink *progress = nullptr);

void CancelAllData(TDatFrm &dat, ProgressSink *progress = nullptr);
// Returns the number of rows removed.
int JunkCheck(TDatFrm &dat, ProgressSink *progress = nullptr);

inline QString RecalculateLogName() { return QStringLiteral("คำนวณยอดใหม่ทั้งปี"); }

// The texts the window shows for these commands.
namespace MaintenanceText {
inline const QString Done = QStringLiteral("ดำเนินการเสร็จแล้ว");
inline const QString RecalcCaption = QStringLiteral("ปรับปรุงยอดคงเหลือ");
inline const QString RecalcSelected = QStringLiteral("ปรับปรุงเฉพาะกิจกรรมที่เลือกอยู่");
inline const QString RecalcAll = QStringLiteral("ปรับปรุงทุกกิจกรรม กิจกรรมย่อย");
inline const QString CancelQuestion =
    QStringLiteral("โปรแกรมจะยกเลิกจำนวนเงิน และรายการรับจ่ายทั้งหมด ยืนยันจะยกเลิกข้อมูลใช่หรือไม่ ?");
inline const QString JunkQuestion = QStringLiteral("ยืนยันจะตรวจสอบ/ลบข้อมูลขยะในระบบใช่หรือไม่ ?");
}
