// Writes a 60,000-row by 10-column workbook (the size of a busy year's cash book) and prints
// how long filling and saving took, the file size and the peak resident memory.
//
//     bench_xls [rows] [output.xls]

#include "xlsworkbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// A high-water mark that never falls: the difference between two calls is how far the peak rose
// between them, not what is in use now.
double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 60000;
    constexpr int kColumns = 10;
    QTemporaryDir dir;
    // The default file goes with the temporary directory when main returns; a path from the
    // command line stays.
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath("bench.xls");
    const double rssAtStart = peakRssMiB();

    QElapsedTimer timer;
    timer.start();
    XlsWorkbook book(QString::fromUtf8("สมุดเงินสด"));
    XlsCellStyle moneyStyle;
    moneyStyle.numberFormat = QStringLiteral("#,##0.00");
    moneyStyle.setBorders(XlsCellStyle::Line::Thin);
    const int money = book.addStyle(moneyStyle);
    XlsCellStyle textStyle;
    textStyle.left = textStyle.right = XlsCellStyle::Line::Thin;
    const int text = book.addStyle(textStyle);
    const QString item = QString::fromUtf8("ค่าวัสดุสำนักงาน รายการที่ ");
    for (int r = 0; r < rows; ++r) {
        book.setText(r, 0, item + QString::number(r), text);
        // Row 45 gets the same text as row 5, so 40 texts serve all rows, while column 0 has a new
        // one in each row.
        book.setText(r, 1, QString::fromUtf8("บช. %1").arg(r % 40), text); // repeats: shared
        // Widened before multiplying: the last default row gives 59999 * 7919 * 9 = 4,276,188,729
        // in column 9, more than an int holds. The remainder of 76,188,729 units is 7,618.8729.
        for (int c = 2; c < kColumns; ++c)
            book.setNumber(r, c, Amount::fromUnits(int64_t(r) * 7919 * c % 100000000), money);
    }
    // restart returns the fill time and sets the clock back to zero, so saveMs holds the save
    // alone.
    const qint64 fillMs = timer.restart();
    if (!book.save(path)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(book.errorString()));
        return 1;
    }
    const qint64 saveMs = timer.elapsed();
    const double fileMiB = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    // Read after the save, so memory used while writing counts too.
    const double peak = peakRssMiB();

    std::printf("rows x columns      %d x %d\n", rows, kColumns);
    std::printf("fill cells          %lld ms\n", static_cast<long long>(fillMs));
    std::printf("save                %lld ms\n", static_cast<long long>(saveMs));
    std::printf("total               %lld ms\n", static_cast<long long>(fillMs + saveMs));
    std::printf("file size           %.1f MiB\n", fileMiB);
    std::printf("peak RSS            %.1f MiB (%.1f MiB before the workbook)\n", peak, rssAtStart);
    std::printf("peak RSS growth     %.2f x file size\n", (peak - rssAtStart) / fileMiB);
    return 0;
}
