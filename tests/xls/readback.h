#pragma once
// Reads an .xls file back through tests/xls/xls_dump.py (python3-xlrd plus our own checks
// of the raw structures) and returns its JSON report.

#include <QJsonObject>
#include <QString>

// The python3 that can import xlrd, or "" when there is none.
QString pythonWithXlrd();

// The report on `path`; on failure an empty object and the reason in *error.
QJsonObject readBack(const QString &path, QString *error, bool containerOnly = false);

#define REQUIRE_XLRD()                                                              \
    do {                                                                            \
        if (pythonWithXlrd().isEmpty())                                             \
            GTEST_SKIP() << "python3-xlrd is not installed; cannot read files back"; \
    } while (0)
