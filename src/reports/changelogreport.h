#pragma once
// The register of changes to the year's data (kind 22): every row of the change log
// whose time lies in the period, with its time, desk and user, operation, the rows it
// touched and each changed column before and after. A row's lines wrap within their
// cells; a row goes on the next page whole when it does not fit under the last one, and
// one taller than a page continues there line by line, never cut inside a line. Under
// the table: the number of rows and whether the log's chain holds.

#include "reportparams.h"

#include <QStringList>

void BuildChangeLogReport(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);

// A line of text broken into lines no wider than width with the current font: between
// words where the text allows (Thai words too), else between letters; the lines after
// the first stand further in than the first.
QStringList WrapReportLine(const TPrintControl &pc, const QString &text, double width);
