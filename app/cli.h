#pragma once
// The headless command-line tool: every command runs on a year database in a data
// folder without a display.

#include <QStringList>
#include <QTextStream>

// Runs one command line (without the program name). Returns the exit code. With
// showProgress, long commands report how far they are on err.
int RunCli(const QStringList &args, const QString &programDir, QTextStream &out, QTextStream &err,
           bool showProgress = false);
