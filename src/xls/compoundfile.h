#pragma once
// The OLE2 compound file that carries an .xls workbook: a 512-byte header, one stream,
// one directory sector, the sector allocation table (FAT) and, when the FAT needs more
// than the 109 sectors the header can list, the DIFAT sectors that list the rest.

#include <QByteArray>
#include <QString>

class QIODevice;

namespace xls {

// Streams below this size would belong in the mini stream; we never write one, so a
// shorter stream is padded with zero bytes up to this size.
constexpr int kMiniStreamCutoff = 4096;

// Writes a version-3 compound file (512-byte sectors) holding `stream` as the only
// stream, named `streamName`, under the root storage. Returns false with a message in
// *error when the device refuses a write.
bool writeCompoundFile(QIODevice *out, const QString &streamName, const QByteArray &stream,
                       QString *error);

// How the sectors of a compound file holding `streamBytes` bytes are laid out.
struct CompoundLayout {
    quint32 streamSectors = 0;
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;
    quint32 totalSectors() const { return streamSectors + 1 + fatSectors + difatSectors; }
    qint64 fileSize() const { return 512 + qint64(totalSectors()) * 512; }
};
CompoundLayout compoundLayout(qint64 streamBytes);

} // namespace xls
