#pragma once
// What is added to a year database on every opening: missing tables and columns of
// databases made by older versions, then the default activities and categories.

#include <QStringList>

class TDataUtil;

// Adds the missing columns and tables, each guarded by a metadata check, in one
// transaction. Returns the number of change statements it ran (0 on an up-to-date year).
int UpgradeSchema(TDataUtil &db);

struct SeedResult {
    int mainActivities = 0;   // rows added to each table
    int subActivities = 0;
    int categories = 0;
    int movedTaxEntries = 0;  // withholding-tax entries moved to the first sub-activity
    int taxSubActivity = 0;   // that sub-activity's ID (0 when none moved)
};

// Seeds the empty master tables and moves entries of the withholding-tax activity
// (taxActivityId) onto its first sub-activity when it has sub-activities. Runs inside
// the caller's transaction.
SeedResult SeedDefaults(TDataUtil &db, int taxActivityId);

// The main activities, sub-activities and categories a new year starts with.
const QStringList &DefaultMainActivities();
const QStringList &DefaultSubActivities();
const QStringList &DefaultCategories();
