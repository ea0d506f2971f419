#pragma once
// The related registers the viewer shows beside the ledger: bank accounts and their
// movements, the totals of the expense categories, loan debtors, deposits with the
// parent agency and borrowing between activities. Everything here only reads, apart
// from deleting a bank movement that no entry owns, which is one operation. Each tab
// also becomes the spreadsheet "Regis data".

#include "amount.h"
#include "refusal.h"

#include <QString>
#include <QStringList>
#include <vector>

class TDatFrm;
class TDataUtil;

enum class RegisTab { Banks, Categories, Loans, Agency, Borrowing };

// A table as the spreadsheet gets it: a title, the column titles and the rows; an amount
// cell is a number.
struct RegisSheet {
    struct Cell {
        QString text;
        bool isAmount = false;
        Amount amount;
    };
    QString title;
    QStringList heads;
    std::vector<std::vector<Cell>> rows;
};

// Whether a deposit with the parent agency counts as withdrawn: marked so (status 1), or
// all of it drawn back. A deposit partly drawn back is still held. The printed register,
// the window and the sheet all say it by this rule.
bool AgencyDepositWithdrawn(int status, Amount receive, Amount withdrawal);

class RelatedRegisters {
public:
    struct Account {
        int id = 0;
        QString bacc, bname;
        Amount balance;
    };
    struct Movement {
        int id = 0;
        QString date;   // shown date
        QString billNo, script;
        Amount receive, pay, balance;
        int reserv = 0;
    };
    struct Category {
        int id = 0;
        QString name;
        Amount balance;
    };
    struct Loan {
        int id = 0;
        QString activity, billNo, date, borrower;
        Amount amount;
        QString dNumb, dDate;
        Amount docu;
        QString cNumb, cDate;
        Amount cash;
        Amount Left() const { return amount - cash - docu; }
    };
    struct Deposit {
        int id = 0;
        QString activity, billNo, date, kind;
        Amount amount;
        QString wDate, wNumb;
        Amount withdrawal;
        int status = 0;   // FLAGS2
        bool Withdrawn() const { return AgencyDepositWithdrawn(status, amount, withdrawal); }
    };
    struct Borrowing {
        int id = 0;
        QString borrowerMain, borrowerSub, lenderMain, lenderSub, billNo, date;
        Amount cash;
        QString payDate;
    };

    explicit RelatedRegisters(TDatFrm &dat);

    std::vector<Account> Accounts();            // by account number
    std::vector<Movement> Movements(int bkid);  // by date, then ID
    std::vector<Category> Categories();
    std::vector<Loan> Loans();
    std::vector<Deposit> Deposits();
    std::vector<Borrowing> Borrowings();

    // "ลบ "<number> ลว.<date>" ใช่หรือไม่ ?"
    static QString DeleteQuestion(const Movement &m);
    // Deletes a movement no entry owns and takes its amount back out of the account, in
    // one operation. A movement of an entry (delete the entry instead) and the account's
    // opening row are refused; so is a movement that is gone.
    SaveResult DeleteMovement(int movementId);

    // The tab as the spreadsheet "Regis data" gets it.
    RegisSheet Sheet(RegisTab tab);
    // Writes the tab's sheet to path (replacing the file); false with the reason when it
    // cannot, the file left as it was.
    bool WriteSheet(RegisTab tab, const QString &path, QString *error);

    static QString SheetName() { return QStringLiteral("Regis data"); }
    static QString OwnedMessage();
    static QString OpeningMessage();
    static QString GoneMessage();

private:
    TDatFrm &m_dat;
    TDataUtil &m_db;
};

class XlsWorkbook;

// The spreadsheet of a sheet table: a bold title row, a bold bordered row of column
// titles and one bordered row per row, amounts as numbers in the money pattern.
void FillRegisWorkbook(XlsWorkbook &book, const RegisSheet &sheet);
// The same saved at path; false with the reason when the file cannot be written.
bool WriteRegisSheet(const RegisSheet &sheet, const QString &sheetName, const QString &path, QString *error);
