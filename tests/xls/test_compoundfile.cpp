#include "compoundfile.h"
#include "readback.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The container alone, read back by xlrd's compound-file reader and walked by the checker.
// The sizes sit on the edges of the layout: a stream short enough for the mini stream
// (padded to 4096 instead), the largest stream whose FAT fits the header's 109 entries, one
// byte more (the first DIFAT sector), and one that needs a chain of two DIFAT sectors.
TEST(CompoundFile, StreamsOfEveryLayoutReadBack)
{
    REQUIRE_XLRD();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    struct Case { qint64 size; int fatSectors; int difatSectors; };
    // 109 FAT sectors describe 109 * 128 sectors: 13842 of stream, 1 of directory, 109 of FAT.
    const Case cases[] = {
        {100, 1, 0},
        {4096, 1, 0},
        {13842 * 512, 109, 0},
        {13842 * 512 + 1, 110, 1},
        {17000000, 262, 2},
    };
    for (const Case &c : cases) {
        QByteArray stream(int(c.size), Qt::Uninitialized);
        QRandomGenerator gen(quint32(c.size));
        for (qint64 i = 0; i < c.size; ++i)
            stream[int(i)] = char(gen.bounded(256));

        const QString path = dir.filePath(QStringLiteral("c%1.bin").arg(c.size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QString error;
        ASSERT_TRUE(xls::writeCompoundFile(&file, QStringLiteral("Workbook"), stream, &error)) << error.toStdString();
        file.close();
        const xls::CompoundLayout layout = xls::compoundLayout(c.size);
        EXPECT_EQ(QFileInfo(path).size(), layout.fileSize()) << c.size;

        const QJsonObject report = readBack(path, &error, true);
        ASSERT_FALSE(report.isEmpty()) << error.toStdString();
        EXPECT_EQ(report["problems"].toArray(), QJsonArray()) << c.size << " "
            << QJsonDocument(report["problems"].toArray()).toJson().toStdString();
        const QJsonObject container = report["container"].toObject();
        EXPECT_EQ(container["fat_sectors"].toInt(), c.fatSectors) << c.size;
        EXPECT_EQ(container["difat_sectors"].toInt(), c.difatSectors) << c.size;

        QByteArray expected = stream;
        if (expected.size() < xls::kMiniStreamCutoff)
            expected.append(QByteArray(xls::kMiniStreamCutoff - expected.size(), '\0'));
        EXPECT_EQ(container["stream_size"].toInt(), expected.size()) << c.size;
        EXPECT_EQ(report["sha256"].toString(),
                  QString::fromLatin1(QCryptographicHash::hash(expected, QCryptographicHash::Sha256).toHex()))
            << c.size;
        QFile::remove(path);
    }
}
