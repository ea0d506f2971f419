#pragma once
// Receipts of money for an activity: a transfer or other receipt held as cash, paid into
// a bank account or deposited with the parent agency; and bank interest.

#include "entrycommon.h"

class TDatFrm;

// Where a receipt is held (TB_BUDGET.RESERV1).
enum ReceiptFund { FundCash = 0, FundBank = 1, FundAgency = 2 };

struct ReceiptInput {
    QString billNo;
    QDate date;
    QString amountText;
    int fund = FundCash;
    int bankId = 0;     // 0: none chosen
    QString chequeNo;
    QString script;
};

class ReceiptEntry {
public:
    ReceiptEntry(TDatFrm &dat, const EntryContext &context);

    // The stored entry (or empty inputs dated today for a new one).
    ReceiptInput Load();
    // "รับโอนเงิน" + fund word + " ตามเอกสารเลขที่ " + number + " ลว." + short Thai date.
    static QString Description(int fund, const QString &billNo, const QDate &date);
    static QString Question() { return QStringLiteral("บันทึกการรับโอนใช่หรือไม่ ?"); }
    static QString StatusText(int entryId) { return QStringLiteral("Tag: 1, ID: %1").arg(entryId); }

    // Checks and saves in one operation; a refusal writes nothing.
    SaveResult Save(const ReceiptInput &input);
    const EntryContext &Context() const { return m_ctx; }

private:
    TDatFrm &m_dat;
    EntryContext m_ctx;
};

struct InterestInput {
    int bankId = 0;
    QString billNo;
    QDate date;
    QString amountText;
    QString script;
};

class InterestEntry {
public:
    InterestEntry(TDatFrm &dat, const EntryContext &context);

    InterestInput Load();
    // "รับดอกเบี้ยเงินฝากจากบัญชี " + account text (AccountText) + " เข้าบัญชี".
    static QString Description(const QString &accountText);
    static QString Question() { return QStringLiteral("บันทึกรับดอกเบี้ยเงินฝากธนาคารใช่หรือไม่ ?"); }
    static QString StatusText(int entryId) { return QStringLiteral("Tag: 2, ID: %1").arg(entryId); }

    SaveResult Save(const InterestInput &input);
    const EntryContext &Context() const { return m_ctx; }

private:
    TDatFrm &m_dat;
    EntryContext m_ctx;
};

// The checks every entry makes of its common texts: document number and description.
SaveResult CheckEntryTexts(const QString &billNo, const QString &script);
