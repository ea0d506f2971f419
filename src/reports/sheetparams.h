#pragma once
// What a sheet builder is given: the sheet's parameters and the builder's signature. The
// builders include this header, not the table of sheets (sheets.h), which names them.

#include <QDate>

class TDatFrm;
class XlsWorkbook;

// What a sheet is built for, set by its caller.
struct SheetParams {
    QDate StartDate;   // the period (a one-date sheet uses StartDate)
    QDate EndDate;
    int RecordId = 0;  // the record or account a sheet of one record is built for
    int Tab = 0;       // which list of a many-list window (the related-registers viewer)
};

// Fills the workbook (created with the sheet's name). Throws DbError when the year
// cannot be read.
using SheetBuilder = void (*)(XlsWorkbook &book, const SheetParams &params, TDatFrm &dat);
