/*
 * Copies a fiscal year's database out to a backup file and brings a backup in again as that year.
 * When the year is a local file, the connection is closed, the file is copied through
 * copyKeepingTime and the connection is opened again; on a Firebird server the work goes to
 * BackupServerYear and RestoreServerYear instead. Restore takes the year from the file's name,
 * tries a copy of the file in IsYearDatabase, renames the current year file to a dated one and
 * undoes that when a later step throws DbError. Connection and open year belong to the TDatFrm
 * passed in.
 */
#include "backuprestore.h"

#include "operationlog.h"

#include "changelog.h"
#include "datfrm.h"
#include "format.h"
#include "operation.h"
#include "programfolders.h"
#include "yearmove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath()))
        return true;
    // Canonical paths resolve symbolic links, so one file reached by two routes is recognised.
    // Both files must exist first: the canonical path of a missing file is empty, and two missing
    // files would compare as equal.
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

// Copies source over target through a temporary file beside target, keeping the source's
// modification time; target is replaced only by a complete copy.
void copyKeepingTime(const QString &source, const QString &target)
{
    const QString part = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a part file left by an interrupted run would make this
    // copy fail.
    QFile::remove(part);
    QFile src(source);
    if (!src.copy(part)) {
        const QString why = src.errorString();
        QFile::remove(part);
        throw DbError(QStringLiteral("คัดลอกแฟ้ม \"%1\" ไปยัง \"%2\" ไม่ได้: %3").arg(source, target, why));
    }
    QFile copy(part);
    // The copy takes over the source's permissions. From a read-only source it could not be opened
    // for writing below, nor used later as a live database, so the owner gets both rights.
    copy.setPermissions(copy.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (copy.open(QIODevice::ReadWrite)) {
        copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
        copy.close();
    }
    // QFile::rename does not replace an existing file either, so the old target has to go first.
    // By now the part file is complete.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(part);
        throw DbError(QStringLiteral("เขียนทับแฟ้ม \"%1\" ไม่ได้ ตรวจสอบว่าแฟ้มไม่ได้ถูกใช้งานหรือป้องกันการเขียนอยู่").arg(target));
    }
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw DbError(QStringLiteral("ตั้งชื่อแฟ้ม \"%1\" ไม่ได้").arg(target));
    }
}

// The restored year's change log row, chained onto the rows the backup brought.
void logRestored(TDatFrm &dat, const QString &source, const QString &replacedCopy)
{
    TDataUtil &db = dat.Util();
    RunRetried(db, [&] {
        // The transaction is created inside the callable, so a repeated run begins a transaction
        // of its own.
        TDataUtil::Transaction tx(db);
        AppendRestoreLog(dat, source, replacedCopy);
        tx.commit();
    });
}

QString resourceDirOf(TDataUtil &db)
{
    return QFileInfo(db.ResourcePath(QStringLiteral("quillo.conf"))).absolutePath();
}

}  // namespace

namespace BackupRestore {

QString SameFileMessage()
{
    return QStringLiteral("ไม่สามารถสำรองไฟล์ลงในที่เดียวกับไฟล์ต้นฉบับได้ เลือกไดร๊ฟท์สำรองใหม่");
}

int YearOfFile(const QString &path, int currentYear)
{
    QString name = QFileInfo(path).fileName();
    // The first dot counts, not the last, so a dated safety copy still tells its year:
    // "X2567.FDB.20240131-120000.bak" is cut to "X2567", whose last four characters give 2567.
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.left(dot);
    const int year = int(TextToInt(name.right(4)));
    return year > 0 ? year : currentYear;
}

bool IsYearDatabase(const QString &file, const QString &resourceDir, QString *why)
{
    const QString notYear = QStringLiteral("แฟ้ม \"%1\" ไม่ใช่แฟ้มข้อมูลปีงบประมาณของโปรแกรมนี้ จึงไม่ได้นำเข้ามา "
                                           "ข้อมูลปีที่ใช้อยู่ยังคงเดิม")
                                .arg(QFileInfo(file).fileName());
    if (!QFileInfo(file).isFile()) {
        if (why)
            *why = QStringLiteral("ไม่พบแฟ้ม \"%1\"").arg(file);
        return false;
    }
    // A year of the older engine: say how to bring it over, not that it is no year.
    const QString oldStructure = OldStructureMessage(file);
    if (!oldStructure.isEmpty()) {
        if (why)
            *why = oldStructure;
        return false;
    }
    // Look at a copy: opening a file with the engine may write to it.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        if (why)
            *why = QStringLiteral("สร้างโฟลเดอร์ชั่วคราวเพื่อตรวจสอบแฟ้มไม่ได้");
        return false;
    }
    const QString copy = dir.filePath(QStringLiteral("CHECK.FDB"));
    if (!QFile::copy(file, copy)) {
        if (why)
            *why = QStringLiteral("อ่านแฟ้ม \"%1\" ไม่ได้").arg(file);
        return false;
    }
    // A backup on a read-only medium yields a read-only copy, which the engine could not open for
    // writing.
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool ok = false;
    try {
        // Declared inside the try block, so it is destroyed before dir removes the folder holding
        // its file, also when connecting throws.
        TDataUtil check(dir.path(), resourceDir);
        check.SetDatabaseName(copy);
        check.ConnectDB();
        ok = check.TableExists(QStringLiteral("TB_BUDGET")) && check.TableExists(QStringLiteral("TB_REGIS1"));
        check.Disconnect();
    } catch (const DbError &) {
        ok = false;
    }
    if (!ok && why)
        *why = notYear;
    return ok;
}

QString Backup(TDatFrm &dat, const QString &target)
{
    TDataUtil &db = dat.Util();
    if (!db.Connected() || dat.FiscalYear == 0)
        throw DbError(QStringLiteral("ยังไม่ได้เปิดแฟ้มข้อมูลปีงบประมาณ จึงไม่มีข้อมูลให้สำรอง"));
    const QString source = db.DatabasePath();
    const QString done = QStringLiteral("สำรองข้อมูลไป \"%1\" เสร็จแล้ว").arg(QDir::toNativeSeparators(target));
    if (db.ConnectKind() == ConnectRecord::FirebirdServer) {
        // the year stays open: the server's backup tool reads it as it stands
        BackupServerYear(db.Record(), source, target);
        return done;
    }
    if (sameFile(target, source))
        throw DbError(SameFileMessage());
    db.Disconnect();
    QString failure;
    try {
        copyKeepingTime(source, target);
    } catch (const DbError &e) {
        failure = e.message();
    }
    // The year is reopened whether or not the copy succeeded; a failure is kept as text until
    // then, so the user gets the error with the year open again.
    db.ConnectDB();
    if (dat.AfterOpen)
        dat.AfterOpen();
    if (!failure.isEmpty())
        throw DbError(failure);
    return done;
}

RestoreResult Restore(TDatFrm &dat, const QString &source, const QDateTime &now)
{
    TDataUtil &db = dat.Util();
    RestoreResult result;
    result.year = YearOfFile(source, dat.FiscalYear);
    // Year 0 arises when the name holds no year and none is open. The year goes into the name of
    // the file to replace, so it must be settled before anything is touched.
    if (result.year <= 0 || result.year > 9999)
        throw DbError(QStringLiteral("ไม่ทราบปีงบประมาณของแฟ้ม \"%1\" เปิดปีงบประมาณก่อนแล้วเรียกข้อมูลใหม่").arg(source));
    if (db.ConnectKind() == ConnectRecord::FirebirdServer) {
        // the year on the server takes the file's rows in one operation; desks stay connected
        if (!db.Connected() || result.year != dat.FiscalYear)
            throw DbError(QStringLiteral("แฟ้มที่เลือกเป็นข้อมูลปี %1: เปิดปี %1 ก่อน แล้วเรียกข้อมูลใหม่").arg(result.year));
        result.replacedCopy = db.AppDir() + YearDatabaseName(result.year) + QStringLiteral(".FDB.") +
                              now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".bak");
        // (its change log row goes in with the rows)
        RestoreServerYear(dat, source, result.replacedCopy);
        dat.OpenYear(result.year);
        result.message = QStringLiteral("เรียกข้อมูลปี \"%1\" เสร็จแล้ว").arg(result.year);
        return result;
    }
    const QString target = db.AppDir() + YearDatabaseName(result.year) + QStringLiteral(".FDB");
    if (sameFile(source, target))
        throw DbError(QStringLiteral("แฟ้มที่เลือกคือแฟ้มข้อมูลปี %1 ที่ใช้อยู่แล้ว ไม่ต้องเรียกเข้ามาอีก").arg(result.year));
    QString why;
    // The check runs while the current year is still open and in place, so a refused file changes
    // nothing.
    if (!IsYearDatabase(source, resourceDirOf(db), &why))
        throw DbError(why);

    // Remembered before disconnecting, because opening the restored year may change
    // dat.FiscalYear. 0 means there is nothing to reopen.
    const int previousYear = db.Connected() ? dat.FiscalYear : 0;
    db.Disconnect();
    auto reopenPrevious = [&] {
        if (previousYear > 0) {
            try {
                dat.OpenYear(previousYear);
            } catch (const DbError &) {
                // the error of the restore is the one the user needs to see
            }
        }
    };

    if (QFileInfo::exists(target)) {
        // Renaming keeps the old data without a second copy and clears the name for the new file.
        // It needs the connection closed, as an open database file may refuse to be renamed.
        result.replacedCopy = target + QLatin1Char('.') + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".bak");
        if (!QFile::rename(target, result.replacedCopy)) {
            reopenPrevious();
            throw DbError(QStringLiteral("เก็บสำเนาแฟ้มเดิม \"%1\" ไม่ได้ จึงไม่ได้เรียกข้อมูลเข้ามา").arg(target));
        }
    }
    auto putBack = [&] {
        // The half-restored file must be removed first, or the rename back would fail on the
        // existing name. If the year had no file before, removal alone restores the earlier state.
        QFile::remove(target);
        if (!result.replacedCopy.isEmpty())
            QFile::rename(result.replacedCopy, target);
    };
    try {
        copyKeepingTime(source, target);
        RestrictToOwner(target);   // the backup's medium may have let everyone read it
        dat.OpenYear(result.year);
        logRestored(dat, source, result.replacedCopy);
    } catch (const DbError &e) {
        // The failure may have come after the restored year was opened, for example from its log
        // row; the file has to be closed before putBack can delete it.
        if (db.Connected())
            db.Disconnect();
        putBack();
        reopenPrevious();
        throw DbError(e.message() + QStringLiteral("\nแฟ้มข้อมูลเดิมถูกนำกลับคืนแล้ว"));
    }
    result.message = QStringLiteral("เรียกข้อมูลปี \"%1\" เสร็จแล้ว").arg(result.year);
    return result;
}

}  // namespace BackupRestore
