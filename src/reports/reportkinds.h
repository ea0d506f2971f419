#pragma once
// The report kinds: the small integers that select a report, as the report menu carries
// them in its tags and the dialogs pass them to PrintReport. Kinds 0 to 22 are fixed
// reports; 100 to 9999 are the budget-external money register of one activity (main
// activity x 100 + sub-activity) and from 10000 the spending of one activity by expense
// category (main activity x 10000 + sub-activity); 23 to 99 are no kind.

#include "printcontrol.h"

#include <QString>
#include <vector>

// Which dates a report asks for.
enum class TPeriodKind {
    None,         // no period
    Range,        // from - to
    SingleDate,   // one date
    SetByCaller,  // the dialog that starts the report sets it
};

struct TReportKind {
    int kind = -1;
    QString title;
    TPrinterOrientation orientation = poPortrait;
    TPeriodKind period = TPeriodKind::None;
    bool pageNumber = true;
};

// The fixed kinds 0 to 22, in kind order.
const std::vector<TReportKind> &FixedReportKinds();

// Whether a kind prints one record named by ReportParams::ReportRecordId (a form of one
// payment, the register of one account...): not at all, optionally (0: all of them) or
// always.
enum class TRecordUse { None, Optional, Required };
TRecordUse ReportRecordUse(int kind);

bool IsRegisterKind(int kind);   // 100..9999
bool IsCategoryKind(int kind);   // from 10000
// A kind PrintReport knows: fixed, register or category.
bool IsReportKind(int kind);
// The kind's row of the table; kind -1 for a number that is no kind.
TReportKind ReportKindOf(int kind);

// An activity: main activity (TB_REGIS1.ID) and sub-activity (TB_REGIS2.ID, 0 = none).
struct TActivityRef {
    int r1 = 0;
    int r2 = 0;
    bool operator==(const TActivityRef &o) const { return r1 == o.r1 && r2 == o.r2; }
};

// The kind of an activity's register and of its category report.
int RegisterKind(int r1, int r2);
int CategoryKind(int r1, int r2);
// Whether the kind can name the activity: a register kind holds main and sub-activity
// IDs below 100 (and a main activity from 1), a category kind sub-activity IDs below
// 10000. Outside those the number would name another activity or another report.
bool CanEncodeRegister(int r1, int r2);
bool CanEncodeCategory(int r1, int r2);
// The activity a register or category kind names; {0, 0} for other kinds.
TActivityRef ActivityOfKind(int kind);
