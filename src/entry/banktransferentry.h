#pragma once
// Cash of an activity paid into a bank account, or money withdrawn from an account into
// cash (entry kind 3).

#include "entrycommon.h"

class TDatFrm;

enum TransferDirection { DepositToBank = 0, WithdrawFromBank = 1 };

struct BankTransferInput {
    int bankId = 0;
    QString billNo;
    QDate date;
    QString amountText;
    int direction = DepositToBank;
    QString script;
};

class BankTransferEntry {
public:
    BankTransferEntry(TDatFrm &dat, const EntryContext &context);

    BankTransferInput Load();
    // ("นำเงินฝากเข้า" | "ถอนเงินฝากจาก") + "บัญชี " + account text (AccountText).
    static QString Description(int direction, const QString &accountText);
    static QString Question() { return QStringLiteral("บันทึกการฝาก/ถอนใช่หรือไม่ ?"); }
    static QString StatusText(int entryId) { return QStringLiteral("Tag: 4, ID: %1").arg(entryId); }

    SaveResult Save(const BankTransferInput &input);
    const EntryContext &Context() const { return m_ctx; }

private:
    TDatFrm &m_dat;
    EntryContext m_ctx;
};
