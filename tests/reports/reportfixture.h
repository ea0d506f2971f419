#pragma once
// Composing reports of a test year and looking into the composed pages.

#include "pagelist.h"
#include "printreport.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

class TDatFrm;

struct Composed {
    TReportResult result;
    TPageList pages;
    double leftMargin = 0, rightLimit = 0, bottomLimit = 0;   // paper inches
};

// Runs PrintReport for the kind on the virtual sheet of the named paper; the pages are
// kept instead of previewed. officer answers the finance officer's question (empty:
// the question is cancelled).
Composed ComposeReport(TDatFrm &dat, int kind, ReportParams params = {},
                       const QString &paper = QStringLiteral("A4"),
                       const QString &officer = QString());

// The texts of a page (0: of every page), in drawing order.
QStringList PageTexts(const TPageList &doc, int page = 0);
// How many times a text stands on a page.
int CountText(const TPageList &doc, int page, const QString &text);
// Every drawing of the document that reaches outside the margins, described; empty
// when all of it lies between the margins and above the bottom margin.
QStringList OutsideMargins(const Composed &c);
// The golden file under tests/reports/data compared with the dump of a page; on a
// difference the actual dump is written next to the build's test folder to look at.
::testing::AssertionResult MatchesGolden(const TPageList &doc, int page, const QString &name);
