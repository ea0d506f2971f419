#pragma once
// Settings of the program itself that change what the window offers, read from
// "quillo.conf" (the data folder's, else the program folder's).

class TDataUtil;

// [Reports] ShowHidden: the window then also offers the report and spreadsheet items it
// hides by default (the 2515-regulation group and the daily balance spreadsheet).
bool ShowHiddenReportItems(const TDataUtil &db);
