#pragma once
// The guarantee register as a spreadsheet ("Insure data", `quillo-cli export insure`): the
// title, the unit and its parent agency, the column titles and one bordered row per
// guarantee in the register's order.

struct SheetParams;
class TDatFrm;
class XlsWorkbook;

void BuildInsureSheet(XlsWorkbook &book, const SheetParams &params, TDatFrm &dat);
