#pragma once
// Withholding-tax certificates of payments and the register of payees (TB_VENDOR) they
// name. The withholder's particulars are settings remembered from the last print.

#include "entrycommon.h"

#include <vector>

class TDatFrm;

struct Payee {
    int id = -1;
    QString name;
    QString address;
    QString taxId;
    int types = 0;   // 0 natural person, 1 juristic person
};

namespace CertificateText {
inline const QString Caption = QStringLiteral("รายละเอียดหนังสือรับรองภาษี .-");
inline const QString NoPayee = QStringLiteral("ยังไม่ได้เลือกรายชื่อผู้ถูกหักภาษี ณ ที่จ่าย");
inline const QString PayeeGone = QStringLiteral("ไม่พบรายชื่อผู้ถูกหักภาษีที่เลือก อาจถูกลบไปแล้ว เลือกรายชื่อใหม่");
inline const QString NoName = QStringLiteral("ยังไม่ได้ระบุชื่อผู้ถูกหักภาษี");
inline const QString PayeeInUse = QStringLiteral("ลบรายชื่อนี้ไม่ได้ เพราะมีหนังสือรับรองการหักภาษีที่ใช้รายชื่อนี้อยู่");
inline const QString ChoosePayee = QStringLiteral("0..เลือกผู้ขาย");
inline QString TypeName(int types) { return types != 0 ? QStringLiteral("นิติบุคคล") : QStringLiteral("บุคคลธรรมดา"); }
inline QString DeleteQuestion(const QString &name) { return QStringLiteral("ลบ \"%1\" ใช่หรือไม่ ?").arg(name); }
}

class PayeeRegister {
public:
    explicit PayeeRegister(TDatFrm &dat) : m_dat(dat) {}
    std::vector<Payee> All();
    // "<ID>..<NAME>" items, the first "0..เลือกผู้ขาย".
    QStringList Items();
    // False when there is no such payee.
    bool Read(int id, Payee *payee);
    // Inserts (id -1) or updates; sets the ID.
    SaveResult Save(Payee &payee);
    // Refused while a certificate names the payee.
    SaveResult Remove(int id);

private:
    TDatFrm &m_dat;
};

// What the payment dialog hands over.
struct CertificateSeed {
    int bdid = -1;            // the payment (-1 while it is new)
    int certificateId = -1;   // a certificate printed earlier from the same payment dialog
    int r1id = 0;
    int r2id = 0;
    Amount tax;
    Amount amount;
    QDate date;
};

struct CertificateInput {
    QString company;
    QString address;
    QString taxNo;
    QString signer;
    QString signerPosition;
    QDate date;
    int payeeId = 0;
    Amount amount;
    Amount tax;
};

class CertificateEntry {
public:
    CertificateEntry(TDatFrm &dat, const CertificateSeed &seed);
    // The withholder from the settings, the payment's figures and date, the payee of the
    // certificate the payment has (0 when none).
    CertificateInput Load();
    // Remembers the withholder, then writes the certificate: the one this payment (or
    // dialog) already has, else a new one. Returns its ID.
    SaveResult Save(const CertificateInput &input);
    int CertificateId() const { return m_seed.certificateId; }

private:
    int existing();

    TDatFrm &m_dat;
    CertificateSeed m_seed;
};
