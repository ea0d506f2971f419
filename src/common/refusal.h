#pragma once
// How an entry or register class says no: the message to show and the input it is about.
// Classes return a SaveResult; deep inside an operation they may throw Refused instead,
// which rolls the operation back and comes out of RunOperation as a refused SaveResult.

#include <QString>
#include <exception>

// The inputs a refusal can point at; each dialog maps them to its own controls.
enum class Field {
    None,
    BillNo,
    Date,
    Amount,
    Fund,
    Bank,
    Cheque,
    Script,
    Direction,
    Name,
    Cash,
    BankFund,
    Goven,
    Account,
    Balance,
    Category,
    Tax,
    Payee,
    Borrower,
    Form,
    Number,
    TaxCheque,
    Holding,
    // the loan contract form's own inputs
    Position,
    Unit,
    Province,
    Lender,
    Purpose,
    Lines,
    Days,
    // the list of rows an entry is made against (a deposit, a payment, a loan)
    Rows,
};

struct Refusal {
    QString message;
    Field field = Field::None;
    bool offerList = false;   // the refusal is a Yes/No question offering the master list of `field`
};

struct SaveResult {
    bool ok = false;
    int id = -1;
    Refusal refusal;

    static SaveResult saved(int id)
    {
        SaveResult r;
        r.ok = true;
        r.id = id;
        return r;
    }
    static SaveResult refused(const QString &message, Field field, bool offerList = false)
    {
        SaveResult r;
        r.refusal = {message, field, offerList};
        return r;
    }
    static SaveResult refused(const Refusal &refusal)
    {
        SaveResult r;
        r.refusal = refusal;
        return r;
    }
};

// Thrown inside an operation to refuse it; everything the operation wrote is rolled back.
class Refused : public std::exception {
public:
    explicit Refused(Refusal refusal) : m_refusal(std::move(refusal)) {}
    Refused(const QString &message, Field field, bool offerList = false) : m_refusal{message, field, offerList} {}
    const Refusal &refusal() const { return m_refusal; }
    const char *what() const noexcept override { return "refused"; }

private:
    Refusal m_refusal;
};
