#pragma once
// Rows of the master lists as the engine hands them to the dialogs: IDs, names and
// amounts. How a row shows in a list is the widgets' business (uihelpers.h).

#include "amount.h"

#include <QString>

struct BankRow {
    int id = 0;
    QString account;   // BACC
    QString name;      // BNAME
    Amount balance;
};

// A row of a list with a name and a balance: expense categories, activities.
struct NamedRow {
    int id = 0;
    QString name;
    Amount balance;
};

// How entries name an account in their descriptions: "<BACC> :: <BNAME>".
inline QString AccountText(const BankRow &bank)
{
    return bank.account + QStringLiteral(" :: ") + bank.name;
}
