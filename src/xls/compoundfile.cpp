#include "compoundfile.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace xls {

namespace {

constexpr int kSectorSize = 512;
constexpr quint32 kEntriesPerFatSector = kSectorSize / 4;          // 128
constexpr quint32 kHeaderDifatEntries = 109;
constexpr quint32 kFatNumbersPerDifatSector = kEntriesPerFatSector - 1; // last one links on

constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kNoStream = 0xFFFFFFFF;

// The class id Excel 97-2003 gives its workbooks' root storage.
constexpr unsigned char kExcelClsid[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

void put16(char *p, quint16 v) { qToLittleEndian(v, p); }
void put32(char *p, quint32 v) { qToLittleEndian(v, p); }

// One 128-byte directory entry.
void putDirEntry(char *e, const QString &name, quint8 type, quint32 child, quint32 start,
                 quint32 size, const unsigned char *clsid)
{
    std::memset(e, 0, 128);
    if (type != 0) {
        const int units = std::min<int>(name.size(), 31);
        for (int i = 0; i < units; ++i)
            put16(e + 2 * i, name.at(i).unicode());
        put16(e + 0x40, quint16((units + 1) * 2)); // length in bytes with the terminator
        e[0x42] = char(type);
        e[0x43] = 1; // black: a one-node tree is trivially balanced
    }
    put32(e + 0x44, kNoStream); // left sibling
    put32(e + 0x48, kNoStream); // right sibling
    put32(e + 0x4C, child);
    if (clsid)
        std::memcpy(e + 0x50, clsid, 16);
    put32(e + 0x74, start);
    put32(e + 0x78, size); // the high half at 0x7C stays zero in version 3
}

bool writeAll(QIODevice *out, const char *data, qint64 size, QString *error)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = out->write(data + done, size - done);
        if (n <= 0) {
            if (error)
                *error = out->errorString();
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

CompoundLayout compoundLayout(qint64 streamBytes)
{
    CompoundLayout l;
    const qint64 padded = std::max<qint64>(streamBytes, kMiniStreamCutoff);
    l.streamSectors = quint32((padded + kSectorSize - 1) / kSectorSize);
    // The FAT has to describe its own sectors and the DIFAT sectors too; grow both until
    // they cover everything.
    l.fatSectors = 1;
    for (;;) {
        const quint32 difat = l.fatSectors > kHeaderDifatEntries
            ? (l.fatSectors - kHeaderDifatEntries + kFatNumbersPerDifatSector - 1)
                / kFatNumbersPerDifatSector
            : 0;
        const quint32 total = l.streamSectors + 1 + l.fatSectors + difat;
        const quint32 fat = (total + kEntriesPerFatSector - 1) / kEntriesPerFatSector;
        if (fat <= l.fatSectors) {
            l.difatSectors = difat;
            return l;
        }
        l.fatSectors = fat;
    }
}

bool writeCompoundFile(QIODevice *out, const QString &streamName, const QByteArray &stream,
                       QString *error)
{
    const CompoundLayout l = compoundLayout(stream.size());
    const quint32 dirSector = l.streamSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + l.fatSectors;

    auto fatSectorNumber = [&](quint32 i) { return firstFat + i; };

    // Header.
    char header[kSectorSize];
    std::memset(header, 0, sizeof header);
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header, signature, 8);
    put16(header + 0x18, 0x003E); // minor version
    put16(header + 0x1A, 0x0003); // major version 3: 512-byte sectors
    put16(header + 0x1C, 0xFFFE); // little-endian
    put16(header + 0x1E, 9);      // sector size 2^9
    put16(header + 0x20, 6);      // mini sector size 2^6
    put32(header + 0x2C, l.fatSectors);
    put32(header + 0x30, dirSector);
    put32(header + 0x38, kMiniStreamCutoff);
    put32(header + 0x3C, kEndOfChain); // no mini FAT
    put32(header + 0x40, 0);
    put32(header + 0x44, l.difatSectors ? firstDifat : kEndOfChain);
    put32(header + 0x48, l.difatSectors);
    for (quint32 i = 0; i < kHeaderDifatEntries; ++i)
        put32(header + 0x4C + 4 * i, i < l.fatSectors ? fatSectorNumber(i) : kFreeSect);
    if (!writeAll(out, header, kSectorSize, error))
        return false;

    // The stream, then zeros up to the end of its last sector (which also covers the
    // padding of a short stream up to the mini-stream cutoff).
    if (!writeAll(out, stream.constData(), stream.size(), error))
        return false;
    const qint64 tail = qint64(l.streamSectors) * kSectorSize - stream.size();
    if (tail > 0) {
        const QByteArray zeros(int(tail), '\0');
        if (!writeAll(out, zeros.constData(), zeros.size(), error))
            return false;
    }
    const quint32 streamSize = quint32(std::max<qint64>(stream.size(), kMiniStreamCutoff));

    // Directory: the root storage, the stream, two unused entries.
    char dir[kSectorSize];
    putDirEntry(dir, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0, kExcelClsid);
    putDirEntry(dir + 128, streamName, 2, kNoStream, 0, streamSize, nullptr);
    putDirEntry(dir + 256, QString(), 0, kNoStream, 0, 0, nullptr);
    putDirEntry(dir + 384, QString(), 0, kNoStream, 0, 0, nullptr);
    if (!writeAll(out, dir, kSectorSize, error))
        return false;

    // FAT: the stream's chain, the directory's one-sector chain, then the FAT and DIFAT
    // sectors marked as such; the rest free.
    QByteArray fat(int(l.fatSectors * kSectorSize), '\xFF');
    char *f = fat.data();
    for (quint32 s = 0; s < l.streamSectors; ++s)
        put32(f + 4 * s, s + 1 < l.streamSectors ? s + 1 : kEndOfChain);
    put32(f + 4 * dirSector, kEndOfChain);
    for (quint32 i = 0; i < l.fatSectors; ++i)
        put32(f + 4 * fatSectorNumber(i), kFatSect);
    for (quint32 i = 0; i < l.difatSectors; ++i)
        put32(f + 4 * (firstDifat + i), kDifSect);
    if (!writeAll(out, fat.constData(), fat.size(), error))
        return false;

    // DIFAT sectors: 127 FAT sector numbers each (past the header's 109) and a link to the
    // next DIFAT sector.
    if (l.difatSectors) {
        QByteArray difat(int(l.difatSectors * kSectorSize), '\xFF');
        char *d = difat.data();
        quint32 next = kHeaderDifatEntries;
        for (quint32 i = 0; i < l.difatSectors; ++i) {
            char *sector = d + i * kSectorSize;
            for (quint32 k = 0; k < kFatNumbersPerDifatSector && next < l.fatSectors; ++k, ++next)
                put32(sector + 4 * k, fatSectorNumber(next));
            put32(sector + 4 * kFatNumbersPerDifatSector,
                  i + 1 < l.difatSectors ? firstDifat + i + 1 : kEndOfChain);
        }
        if (!writeAll(out, difat.constData(), difat.size(), error))
            return false;
    }
    return true;
}

} // namespace xls
