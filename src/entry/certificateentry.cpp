/*
 * Keeps the payees from whom tax is withheld (TB_VENDOR) and the certificates issued to them
 * (TB_TAX). A certificate refers to its payee by VEID, so saving one requires the payee to exist,
 * and removing a payee requires that no certificate uses it. Each write runs in a transaction in a
 * fixed order: note the old row, change it, append to the change log, commit. CertificateEntry
 * starts from a seed and uses it to decide whether Save updates a certificate or adds one.
 */
#include "certificateentry.h"

#include "config.h"
#include "datfrm.h"
#include "operation.h"
#include "operationlog.h"
#include "format.h"
#include "posting.h"

#include <QSqlQuery>
#include <tuple>

namespace {
const QString kSystem = QStringLiteral("System");

// The payees (V) as the change log shows them (the certificates, T: CertificateLogRows).
ChangeLogRows payeeLogRows(TDataUtil &db)
{
    // These are the columns PayeeRegister::Save sets from the form; one added there must be added
    // here too for the log to show it.
    return ChangeLogRows(db, QLatin1Char('V'), QStringLiteral("TB_VENDOR"), {"NAME", "ADDRESS", "TAXID", "TYPES"});
}
}

std::vector<Payee> PayeeRegister::All()
{
    std::vector<Payee> all;
    QSqlQuery q = m_dat.Util().OpenQuery(QStringLiteral("SELECT ID, NAME, ADDRESS, TAXID, TYPES FROM TB_VENDOR ORDER BY ID ASC"));
    while (q.next())
        all.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                       q.value(4).toInt()});
    return all;
}

// The prompt takes index 0, so the payee at position i of All() is item i + 1. Each item starts
// with the payee's ID, as in "7..name".
QStringList PayeeRegister::Items()
{
    QStringList items{CertificateText::ChoosePayee};
    for (const Payee &p : All())
        items << QStringLiteral("%1..%2").arg(p.id).arg(p.name);
    return items;
}

// Leaves *payee untouched when the ID is not found.
bool PayeeRegister::Read(int id, Payee *payee)
{
    for (const Payee &p : All())
        if (p.id == id) {
            *payee = p;
            return true;
        }
    return false;
}

SaveResult PayeeRegister::Save(Payee &p)
{
    const QString name = p.name.trimmed(), address = p.address.trimmed(), taxId = p.taxId.trimmed();
    if (name.isEmpty())
        return SaveResult::refused(CertificateText::NoName, Field::Name);
    // Lengths are measured on the trimmed texts, and the first one over its limit is reported. The
    // three tuples must have the same type for the braced list to compile.
    for (const auto &[what, text, limit, field] : {std::tuple{QStringLiteral("ชื่อผู้ถูกหักภาษี"), name, 200, Field::Name},
                                                  std::tuple{QStringLiteral("ที่อยู่"), address, 250, Field::Script},
                                                  std::tuple{QStringLiteral("เลขภาษี"), taxId, 20, Field::Number}}) {
        const QString m = TooLongMessage(what, text, limit);
        if (!m.isEmpty())
            return SaveResult::refused(m, field);
    }
    TDataUtil &db = m_dat.Util();
    return RunSave(db, [&] {
        TDataUtil::Transaction tx(db);
        const int types = p.types != 0 ? 1 : 0;
        int id = p.id;
        ChangeLogRows logged = payeeLogRows(db);
        // A positive ID whose row has gone is treated as a new payee and gets a new ID.
        const bool existing = p.id > 0 && db.HasRows(QStringLiteral("SELECT 1 FROM TB_VENDOR WHERE ID=?"), {p.id});
        if (existing) {
            // Has to run before the UPDATE, while the old values can still be read.
            logged.before(p.id);
            db.QueryExecSQL(QStringLiteral("UPDATE TB_VENDOR SET NAME=?, ADDRESS=?, TAXID=?, TYPES=? WHERE ID=?"), {name, address, taxId, types, p.id});
        } else {
            id = db.InsertReturningId(QStringLiteral("INSERT INTO TB_VENDOR (NAME, ADDRESS, TAXID, TYPES, FLAGS) VALUES (?, ?, ?, ?, 0) RETURNING ID"),
                            {name, address, taxId, types});
            logged.inserted(id);
        }
        AppendRowsLog(m_dat, existing ? QStringLiteral("แก้ไขผู้ถูกหักภาษี") : QStringLiteral("เพิ่มผู้ถูกหักภาษี"), {&logged});
        tx.commit();
        // Set only after the commit, so a failed save leaves the caller's payee with its former
        // ID.
        p.id = id;
        return SaveResult::saved(id);
    });
}

SaveResult PayeeRegister::Remove(int id)
{
    TDataUtil &db = m_dat.Util();
    return RunSave(db, [&] {
        TDataUtil::Transaction tx(db);
        // Deleting a payee in use would leave certificates whose VEID points to nothing.
        if (db.HasRows(QStringLiteral("SELECT 1 FROM TB_TAX WHERE VEID=?"), {id}))
            return SaveResult::refused(CertificateText::PayeeInUse, Field::Name);
        ChangeLogRows logged = payeeLogRows(db);
        logged.before(id);
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_VENDOR WHERE ID=?"), {id});
        AppendRowsLog(m_dat, QStringLiteral("ลบผู้ถูกหักภาษี"), {&logged});
        tx.commit();
        return SaveResult::saved(id);
    });
}

CertificateEntry::CertificateEntry(TDatFrm &dat, const CertificateSeed &seed) : m_dat(dat), m_seed(seed) {}

// The seed's certificate ID comes first if its row still exists; otherwise the oldest certificate
// with the seed's BDID is taken. 0 means there is none, and Save then inserts.
int CertificateEntry::existing()
{
    TDataUtil &db = m_dat.Util();
    if (m_seed.certificateId > 0 && db.HasRows(QStringLiteral("SELECT 1 FROM TB_TAX WHERE ID=?"), {m_seed.certificateId}))
        return m_seed.certificateId;
    if (m_seed.bdid > 0) {
        const QVariant id = db.Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_TAX WHERE BDID=? ORDER BY ID"), {m_seed.bdid});
        if (id.isValid())
            return id.toInt();
    }
    return 0;
}

// Amount, tax and date come from the seed even when a certificate is already stored; only the
// payee is read from the stored row. The signer and position fall back to the year settings when
// the configuration has no value.
CertificateInput CertificateEntry::Load()
{
    TConfig &c = m_dat.Config();
    const YearSettings &s = m_dat.Settings;
    CertificateInput in;
    in.company = s.Company;
    in.address = s.Address;
    in.taxNo = c.ReadString(kSystem, QStringLiteral("TaxNO"), QString());
    in.signer = c.ReadString(kSystem, QStringLiteral("TaxSig"), s.BossName);
    in.signerPosition = c.ReadString(kSystem, QStringLiteral("TaxPos"), s.Position);
    in.date = m_seed.date.isValid() ? m_seed.date : QDate::currentDate();
    in.amount = m_seed.amount;
    in.tax = m_seed.tax;
    if (const int id = existing())
        in.payeeId = m_dat.Util().Scalar(QStringLiteral("SELECT VEID FROM TB_TAX WHERE ID=?"), {id}).toInt();
    return in;
}

SaveResult CertificateEntry::Save(const CertificateInput &in)
{
    if (in.payeeId < 1)
        return SaveResult::refused(CertificateText::NoPayee, Field::Name);
    TDataUtil &db = m_dat.Util();
    return RunSave(db, [&] {
        TDataUtil::Transaction tx(db);
        // Checked before the first write, so a refusal here leaves the settings below unchanged.
        if (!db.HasRows(QStringLiteral("SELECT 1 FROM TB_VENDOR WHERE ID=?"), {in.payeeId}))
            return SaveResult::refused(CertificateText::PayeeGone, Field::Name);
        TConfig &c = m_dat.Config();
        c.WriteString(kSystem, QStringLiteral("Company"), in.company.trimmed());
        c.WriteString(kSystem, QStringLiteral("Address"), in.address.trimmed());
        c.WriteString(kSystem, QStringLiteral("TaxNO"), in.taxNo.trimmed());
        c.WriteString(kSystem, QStringLiteral("TaxSig"), in.signer.trimmed());
        c.WriteString(kSystem, QStringLiteral("TaxPos"), in.signerPosition.trimmed());
        // 5 March 2024 is stored as 20240305, an invalid date as an empty text.
        const QString date = in.date.isValid() ? in.date.toString(QStringLiteral("yyyyMMdd")) : QString();
        int id = existing();
        const bool edited = id > 0;
        ChangeLogRows logged = CertificateLogRows(db);
        logged.before(id);
        if (id > 0) {
            // A single arg() call replaces both %1 markers, so price and tax share the same amount
            // expression. BDID, R1ID and R2ID keep the values from the insert.
            db.QueryExecSQL(QStringLiteral("UPDATE TB_TAX SET VEID=?, PRICE=%1, TAX=%1, XDATE=? WHERE ID=?").arg(QLatin1String(kAmountSql)),
                            {in.payeeId, AmountParam(in.amount), AmountParam(in.tax), date, id});
        } else {
            // Without a BDID the row stores -1. existing() searches by BDID only when it is
            // positive, so such a certificate is found again by its own ID alone.
            id = db.InsertReturningId(QStringLiteral("INSERT INTO TB_TAX (BDID, R1ID, R2ID, VEID, PRICE, TAX, XDATE, FLAGS) VALUES (?, ?, ?, ?, %1, %1, ?, 0) RETURNING ID")
                                .arg(QLatin1String(kAmountSql)),
                            {m_seed.bdid > 0 ? m_seed.bdid : -1, m_seed.r1id, m_seed.r2id, in.payeeId, AmountParam(in.amount),
                             AmountParam(in.tax), date});
            logged.inserted(id);
        }
        AppendRowsLog(m_dat, edited ? QStringLiteral("แก้ไขหนังสือรับรองการหักภาษี") : QStringLiteral("บันทึกหนังสือรับรองการหักภาษี"),
                      {&logged});
        tx.commit();
        // Load takes company and address from these settings in memory, so they follow the saved
        // values, but only once the commit has succeeded.
        m_dat.Settings.Company = in.company.trimmed();
        m_dat.Settings.Address = in.address.trimmed();
        // Remembering the ID makes a second Save on this object update the certificate, even when
        // the seed has no BDID to find it by.
        m_seed.certificateId = id;
        return SaveResult::saved(id);
    });
}
