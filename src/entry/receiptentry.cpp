#include "receiptentry.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "posting.h"
#include "readlists.h"

#include <QSqlQuery>

namespace {

const QString kNoAmount = QStringLiteral("ยังไม่ได้กำหนดจำนวนเงิน");

// Inserts the ledger row of a receipt; returns its ID.
int insertReceipt(TDataUtil &db, const EntryContext &c, const QString &billNo, const QString &date, const QString &script,
                  Amount amount, int fund, int interestMark)
{
    return db.InsertReturningId(QStringLiteral("INSERT INTO TB_BUDGET (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, DEBT, MCODE, MATCH, CASH, "
                                               "BANK, GOVEN, RESERV1, RESERV2, RESERV3, RESERV4, MATNAME, TID, FLAGX, FLAGS) "
                                               "VALUES (?, ?, ?, ?, ?, %1, 0, 0, 0, 0, 0, 0, ?, 0, ?, %1, ' ', 0, 0, ?) RETURNING ID")
                        .arg(QLatin1String(kAmountSql)),
                    {c.r1id, c.r2id, billNo, date, script, AmountParam(amount), fund, interestMark, AmountParam(amount),
                     int(EntryKind::Receipt)});
}

QString chequeOf(TDataUtil &db, int entryId, int *bankId)
{
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT CHECKNO, BKID FROM TB_DEPOSIT WHERE RESERV=? ORDER BY ID"), {entryId});
    if (!q.next())
        return QString();
    *bankId = q.value(1).toInt();
    return q.value(0).toString().trimmed();
}

}  // namespace

SaveResult CheckEntryTexts(const QString &billNo, const QString &script)
{
    QString m = TooLongMessage(QStringLiteral("ที่เอกสาร"), billNo, 20);
    if (!m.isEmpty())
        return SaveResult::refused(m, Field::BillNo);
    m = TooLongMessage(QStringLiteral("คำอธิบาย"), script, 200);
    if (!m.isEmpty())
        return SaveResult::refused(m, Field::Script);
    return SaveResult::saved(0);
}

// ---- transfer receipt ----------------------------------------------------

ReceiptEntry::ReceiptEntry(TDatFrm &dat, const EntryContext &context) : m_dat(dat), m_ctx(context) {}

QString ReceiptEntry::Description(int fund, const QString &billNo, const QDate &date)
{
    static const char *const words[] = {"สด", "ฝากธนาคาร", "ฝากต้นสังกัด"};
    const QString word = QString::fromUtf8(words[fund >= 0 && fund <= 2 ? fund : 0]);
    return QStringLiteral("รับโอนเงิน") + word + QStringLiteral(" ตามเอกสารเลขที่ ") + billNo + QStringLiteral(" ลว.") +
           ThaiDateText(true, date);
}

ReceiptInput ReceiptEntry::Load()
{
    ReceiptInput in;
    in.date = QDate::currentDate();
    if (m_ctx.isNew())
        return in;
    TDataUtil &db = m_dat.Util();
    QSqlQuery q = OpenEntryRow(db, m_ctx.entryId, QStringLiteral("BILLNO, RECEIVE, SCRIPT, BILLDATE, RESERV1"));
    in.billNo = q.value(0).toString().trimmed();
    in.amountText = AmountFromDb(q.value(1)).toSqlText();
    in.script = q.value(2).toString().trimmed();
    in.date = KeyToDate(q.value(3).toString());
    in.fund = q.value(4).toInt();
    q.finish();
    if (in.fund == FundBank) {
        int bankId = 0;
        in.chequeNo = chequeOf(db, m_ctx.entryId, &bankId);
        in.bankId = BankExists(m_dat, bankId) ? bankId : 0;
    }
    return in;
}

SaveResult ReceiptEntry::Save(const ReceiptInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    const Amount amount = TextToAmount(in.amountText);
    if (amount.isZero())
        return SaveResult::refused(kNoAmount, Field::Amount);
    const int fund = in.fund == FundBank || in.fund == FundAgency ? in.fund : FundCash;
    const int bankId = in.bankId;
    if (fund == FundBank && bankId < 1)
        return SaveResult::refused(QStringLiteral("ยังไม่ได้ระบุบัญชีธนาคาร ต้องการเพิ่มบัญชีธนาคารก่อนหรือไม่ ?"), Field::Bank, true);
    SaveResult texts = CheckEntryTexts(in.billNo, in.script);
    if (!texts.ok)
        return texts;
    if (fund == FundBank) {
        const QString m = TooLongMessage(QStringLiteral("เลขที่เช็ค"), in.chequeNo, 20);
        if (!m.isEmpty())
            return SaveResult::refused(m, Field::Cheque);
    }

    const QString date = DateToKey(in.date);
    WantedMovement want;
    want.wanted = fund == FundBank;
    want.bankId = bankId;
    want.billNo = in.billNo;
    want.billDate = date;
    want.script = in.script;
    want.receive = amount;
    want.writeCheque = true;
    want.chequeNo = in.chequeNo;
    return SaveEntryWithMovement(m_dat, m_ctx, want, [&](TDataUtil &db, int id) {
        if (id < 0)
            return insertReceipt(db, m_ctx, in.billNo, date, in.script, amount, fund, 0);
        db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET BILLNO=?, BILLDATE=?, RESERV4=%1, SCRIPT=?, RECEIVE=%1, RESERV1=? WHERE ID=?")
                            .arg(QLatin1String(kAmountSql)),
                        {in.billNo, date, AmountParam(amount), in.script, AmountParam(amount), fund, id});
        return id;
    });
}

// ---- bank interest -------------------------------------------------------

InterestEntry::InterestEntry(TDatFrm &dat, const EntryContext &context) : m_dat(dat), m_ctx(context) {}

QString InterestEntry::Description(const QString &accountText)
{
    return QStringLiteral("รับดอกเบี้ยเงินฝากจากบัญชี ") + accountText + QStringLiteral(" เข้าบัญชี");
}

InterestInput InterestEntry::Load()
{
    InterestInput in;
    in.date = QDate::currentDate();
    if (m_ctx.isNew())
        return in;
    TDataUtil &db = m_dat.Util();
    std::optional<BankRow> bank;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT BILLNO, RECEIVE, SCRIPT, BKID, BILLDATE FROM TB_DEPOSIT WHERE RESERV=? ORDER BY ID"),
                               {m_ctx.entryId});
    if (q.next()) {
        in.billNo = q.value(0).toString().trimmed();
        in.amountText = AmountFromDb(q.value(1)).toSqlText();
        bank = FindBank(db, q.value(3).toInt());
        in.date = KeyToDate(q.value(4).toString());
    } else {
        // an interest entry that lost its movement: show what the ledger holds
        q = OpenEntryRow(db, m_ctx.entryId, QStringLiteral("BILLNO, RECEIVE, SCRIPT, BILLDATE"));
        in.billNo = q.value(0).toString().trimmed();
        in.amountText = AmountFromDb(q.value(1)).toSqlText();
        in.date = KeyToDate(q.value(3).toString());
    }
    in.bankId = bank ? bank->id : 0;
    in.script = Description(bank ? AccountText(*bank) : QString());
    return in;
}

SaveResult InterestEntry::Save(const InterestInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    const int bankId = in.bankId;
    if (bankId == 0)
        return SaveResult::refused(QStringLiteral("ยังไม่ได้กำหนดบัญชีธนาคาร ต้องการเพิ่มบัญชีธนาคารก่อนหรือไม่ ?"), Field::Bank, true);
    const Amount amount = TextToAmount(in.amountText);
    if (amount.isZero())
        return SaveResult::refused(kNoAmount, Field::Amount);
    SaveResult texts = CheckEntryTexts(in.billNo, in.script);
    if (!texts.ok)
        return texts;

    const QString date = DateToKey(in.date);
    WantedMovement want;
    want.wanted = true;
    want.bankId = bankId;
    want.billNo = in.billNo;
    want.billDate = date;
    want.script = in.script;
    want.receive = amount;
    return SaveEntryWithMovement(m_dat, m_ctx, want, [&](TDataUtil &db, int id) {
        if (id < 0)
            return insertReceipt(db, m_ctx, in.billNo, date, in.script, amount, FundBank, 1);
        db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET BILLNO=?, BILLDATE=?, SCRIPT=?, RECEIVE=%1, RESERV4=%1 WHERE ID=?")
                            .arg(QLatin1String(kAmountSql)),
                        {in.billNo, date, in.script, AmountParam(amount), AmountParam(amount), id});
        return id;
    });
}
