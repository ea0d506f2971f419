/*
 * Converts connection settings to and from a fixed-layout binary record, and derives the address
 * and port to connect to. Reading and writing share one table of field offsets, so both directions
 * agree on the layout. Saving goes through toBytes into a temporary file, which then takes the
 * place of the real one.
 */
#include "connectrecord.h"

#include "dberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstdio>

namespace {

// The size includes the leading length byte, so a field of 51 holds at most 50 bytes of text.
struct Field { int offset; int size; };
// The fields adjoin without gaps: 0+51=51, 51+41=92, 92+41=133 and 133+151=284, where the
// four-byte kind starts and ends the record at 288.
constexpr Field kHost{0, 51}, kUser{51, 41}, kPassword{92, 41}, kDatabase{133, 151};
constexpr int kKindOffset = 284;

QString readShortString(const QByteArray &bytes, Field f)
{
    // Read as unsigned and capped to the field: a length byte of 200 in kUser gives 40, so the
    // text never runs into the next field.
    const int len = qMin<int>(static_cast<unsigned char>(bytes[f.offset]), f.size - 1);
    return QString::fromUtf8(bytes.constData() + f.offset + 1, len);
}

void writeShortString(QByteArray &bytes, Field f, const QString &text)
{
    QByteArray utf8 = text.toUtf8().left(f.size - 1);
    bytes[f.offset] = char(utf8.size());
    for (int i = 0; i < utf8.size(); ++i)
        bytes[f.offset + 1 + i] = utf8[i];
}

}  // namespace

ConnectRecord ConnectRecord::fromBytes(const QByteArray &bytes, const QString &fileName)
{
    // Guards the fixed offsets used below; bytes beyond kSize are ignored.
    if (bytes.size() < kSize)
        throw DbError(QStringLiteral("แฟ้มกำหนดการเชื่อมต่อ \"%1\" ไม่ถูกต้อง: ขนาด %2 ไบต์ (ต้องเป็น %3 ไบต์)")
                          .arg(fileName).arg(bytes.size()).arg(kSize));
    ConnectRecord r;
    r.hostName = readShortString(bytes, kHost);
    r.userName = readShortString(bytes, kUser);
    r.password = readShortString(bytes, kPassword);
    r.databaseName = readShortString(bytes, kDatabase);
    r.connectKind = qFromLittleEndian<qint32>(bytes.constData() + kKindOffset);
    if (r.connectKind < 0 || r.connectKind > 3)
        throw DbError(QStringLiteral("แฟ้มกำหนดการเชื่อมต่อ \"%1\" ไม่ถูกต้อง: ชนิดการเชื่อมต่อ %2 (ต้องเป็น 0 ถึง 3)")
                          .arg(fileName).arg(r.connectKind));
    // Matches the whole text only, so "localhost/3051" stays as it is here and is resolved by
    // serverHost().
    if (r.hostName.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        r.hostName = QStringLiteral("127.0.0.1");
    return r;
}

QByteArray ConnectRecord::toBytes() const
{
    QByteArray bytes(kSize, '\0');
    writeShortString(bytes, kHost, hostName);
    writeShortString(bytes, kUser, userName);
    writeShortString(bytes, kPassword, password);
    writeShortString(bytes, kDatabase, databaseName);
    qToLittleEndian<qint32>(connectKind, bytes.data() + kKindOffset);
    return bytes;
}

QString ConnectRecord::serverHost() const
{
    const int slash = hostName.lastIndexOf(QLatin1Char('/'));
    const QString host = (slash >= 0 ? hostName.left(slash) : hostName).trimmed();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("127.0.0.1");
    return host;
}

int ConnectRecord::serverPort() const
{
    const int slash = hostName.lastIndexOf(QLatin1Char('/'));
    bool ok = false;
    // A port that is absent, not a number or out of range falls back to the default: "db1/3051"
    // gives 3051, "db1/abc" and "db1/70000" give 3050.
    const int port = slash >= 0 ? hostName.mid(slash + 1).trimmed().toInt(&ok) : 0;
    return ok && port > 0 && port < 65536 ? port : kDefaultServerPort;
}

void WriteConnectFile(const QString &file, const ConnectRecord &record)
{
    const QString temp = file + QStringLiteral(".new");
    // NewOnly refuses an existing file, so a leftover from an interrupted write must go first.
    QFile::remove(temp);
    QFile f(temp);
    // made owner-only before the password goes in
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(record.toBytes()) != ConnectRecord::kSize || !f.flush()) {
        // Taken before closing and removing, which could change the error text.
        const QString why = f.errorString();
        f.close();
        QFile::remove(temp);
        throw DbError(QStringLiteral("เขียนแฟ้ม \"%1\" ไม่ได้: %2").arg(QDir::toNativeSeparators(file), why));
    }
    f.close();
    // Unlike QFile::rename, the POSIX call replaces an existing target, and in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("ตั้งชื่อแฟ้ม \"%1\" ไม่ได้").arg(QDir::toNativeSeparators(file)));
    }
}

QString ConnectFileWarning(const QString &file)
{
    const QFileInfo info(file);
    // Either read bit is enough: mode 640 warns, 600 does not.
    if (!info.exists() || !(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        return QString();
    return QStringLiteral("คำเตือน: ผู้ใช้อื่นในเครื่องนี้อ่านแฟ้ม \"%1\" ซึ่งเก็บรหัสผ่านเครื่องแม่ข่ายฐานข้อมูลได้ "
                          "ให้ตั้งให้เจ้าของอ่านได้ผู้เดียว (chmod 600 \"%1\")")
        .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
}
