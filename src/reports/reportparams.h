#pragma once
// What a report builder is given: the report's parameters and the builder's signature.
// The builders include this header, not PrintReport's (printreport.h), which includes them.

#include "reportkinds.h"

#include <QDate>
#include <QString>

class TDatFrm;
class ProgressSink;

// What a report prints, set by its caller before PrintReport.
struct ReportParams {
    QDate StartDate;            // the period; builders filter BILLDATE by their date keys
    QDate EndDate;
    int ReportRecordId = 0;     // the record a single-record report prints
    QString FinanceOfficerName; // kind 12; asked for by PrintReport
    int DailyLines = 0;         // kind 7: 0 only activities with money, 1 all of them
    int DailyZeros = 0;         // kind 7: a zero amount prints 0.00 (0) or blank (1)
    // The activity of a register or category report; when left {0, 0}, PrintReport takes
    // the one the kind names.
    TActivityRef Activity;
};

// A report builder: reads the year and composes pages on an open document. Throws
// DbError or TPrintError when it cannot go on.
using ReportBuilder = void (*)(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                               ProgressSink *progress);
