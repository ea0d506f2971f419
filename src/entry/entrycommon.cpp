/*
 * Lookups and one length check shared by the entry classes; a missing ledger row ends in a
 * DbError, while a text that fits gives an empty message.
 */
#include "entrycommon.h"

#include "datfrm.h"
#include "format.h"
#include "operation.h"
#include "posting.h"

#include <QSqlQuery>
#include <map>
#include <vector>

QString TooLongMessage(const QString &what, const QString &text, int limit)
{
    // size() counts UTF-16 units, so a Thai vowel or tone mark written above a consonant uses up
    // one of the limit.
    if (text.size() <= limit)
        return QString();
    return QStringLiteral("%1ยาวเกินไป (%2 ตัวอักษร) ใส่ได้ไม่เกิน %3 ตัวอักษร").arg(what).arg(text.size()).arg(limit);
}

QSqlQuery OpenEntryRow(TDataUtil &db, int entryId, const QString &columns)
{
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_BUDGET WHERE ID=?").arg(columns), {entryId});
    if (!q.next())
        throw DbError(QStringLiteral("ไม่พบรายการที่แก้ไข (รหัส %1) อาจถูกลบไปแล้ว").arg(entryId));
    return q;
}

bool BankExists(TDatFrm &dat, int bankId)
{
    return bankId > 0 && dat.Util().HasRows(QStringLiteral("SELECT 1 FROM TB_BANK WHERE ID=?"), {bankId});
}

Amount BankBalance(TDatFrm &dat, int bankId)
{
    return AmountFromDb(dat.Util().Scalar(QStringLiteral("SELECT BALANCE FROM TB_BANK WHERE ID=?"), {bankId}));
}
