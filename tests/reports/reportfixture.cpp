/*
 * Composes a report without a printer or a dialog and lets tests inspect the result. Callbacks
 * stand in for the device, the officer's question and the output, and the output callback copies
 * the pages and margins into a Composed. The other helpers only read that copy: they collect its
 * texts, measure its drawings against the margins or compare a page dump with a golden file.
 */
#include "reportfixture.h"

#include "printcontrol.h"
#include "printoutput.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>

Composed ComposeReport(TDatFrm &dat, int kind, ReportParams params, const QString &paper,
                       const QString &officer)
{
    Composed c;
    TReportHost host;
    host.device = [] { return std::make_unique<TVirtualPage>(600, 0.25); };
    host.paper = paper;
    // Returning false cancels the question, so a test that passes no officer also covers a
    // cancelled report.
    host.askText = [&](const QString &, const QString &, QString &value) {
        if (officer.isEmpty())
            return false;
        value = officer;
        return true;
    };
    // The callbacks hold references to c and the parameters, so they are valid only until this
    // function returns. If the report ends without calling output, c.pages stays empty and only
    // c.result tells why.
    host.output = [&](TPrintControl &pc) {
        c.pages = pc.Pages();
        // To look at what the tests compose: QUILLO_REPORT_PDF_DIR=<folder>.
        const QString dir = qEnvironmentVariable("QUILLO_REPORT_PDF_DIR");
        if (!dir.isEmpty()) {
            // The counter runs through the whole test process, so two reports of the same kind and
            // paper do not overwrite each other.
            static int serial = 0;
            WritePdf(pc.Pages(), QStringLiteral("%1/kind%2_%3_%4.pdf").arg(dir).arg(kind).arg(paper).arg(++serial));
        }
        c.leftMargin = pc.LeftMargin();
        c.rightLimit = pc.RightLimit();
        c.bottomLimit = pc.BottomLimit();
    };
    c.result = PrintReport(kind, params, dat, host);
    return c;
}

QStringList PageTexts(const TPageList &doc, int page)
{
    QStringList out;
    for (int n = 1; n <= doc.Count(); ++n) {
        if (page != 0 && n != page)
            continue;
        for (const TPageOp &op : doc.Page(n).ops) {
            if (op.kind == TOpKind::Text || op.kind == TOpKind::TextBox)
                out << op.text;
        }
    }
    return out;
}

int CountText(const TPageList &doc, int page, const QString &text)
{
    // Counts texts that are equal as a whole, not parts of longer ones: "500.00" is not found in
    // "1,500.00".
    return int(PageTexts(doc, page).count(text));
}

QStringList OutsideMargins(const Composed &c)
{
    const TPageList &doc = c.pages;
    QImage device(1, 1, QImage::Format_RGB32);
    // The one-pixel image exists only to give the font metrics the document's resolution. There
    // are 0.0254 metres to the inch, so 600 dots per inch become 23622 per metre, and a width in
    // pixels divided by the resolution is in inches.
    device.setDotsPerMeterX(qRound(doc.Resolution() / 0.0254));
    device.setDotsPerMeterY(qRound(doc.Resolution() / 0.0254));
    const double slack = 0.002;   // rounding to device pixels
    QStringList out;
    for (int n = 1; n <= doc.Count(); ++n) {
        const TPage &page = doc.Page(n);
        // Drawing positions are relative to the page's geometry while the limits in Composed are
        // paper inches, so the offset is added before comparing.
        const double dx = page.geometry.left, dy = page.geometry.top;
        for (const TPageOp &op : page.ops) {
            double left = std::min(op.x1, op.x2) + dx, right = std::max(op.x1, op.x2) + dx;
            double bottom = std::max(op.y1, op.y2) + dy;
            if (op.kind == TOpKind::Text) {
                const TFontDesc &f = doc.Font(op.font);
                if ((f.color & 0xffffff) == 0xC0C0C0)
                    continue;   // the page number, on the top margin line by design
                QFont font = f.toFont();
                font.setPointSizeF(f.pointSize());
                QFontMetricsF fm(font, &device);
                // A text is measured from its start point with the font's own advance and height,
                // because its second point does not give the width.
                left = op.x1 + dx;
                right = left + fm.horizontalAdvance(op.text) / doc.Resolution();
                bottom = op.y1 + dy + (fm.ascent() + fm.descent()) / doc.Resolution();
            } else if (op.kind == TOpKind::Line) {
                bottom = std::max(op.y1, op.y2) + dy;
            } else if (op.kind == TOpKind::TextBox) {
                // A cell's box starts 0.03 inside its column and is as wide as the
                // column, and reaches a line below its last row of text.
                right -= 0.03;
                // Only the top edge of a text box is held against the bottom limit.
                bottom = op.y1 + dy;
            }
            if (left < c.leftMargin - slack || right > c.rightLimit + slack || bottom > c.bottomLimit + 0.06)
                out << QStringLiteral("page %1: %2 .. %3, bottom %4: %5")
                           .arg(n)
                           .arg(left, 0, 'f', 3)
                           .arg(right, 0, 'f', 3)
                           .arg(bottom, 0, 'f', 3)
                           .arg(op.text.isEmpty() ? QStringLiteral("line") : op.text);
        }
    }
    return out;
}

::testing::AssertionResult MatchesGolden(const TPageList &doc, int page, const QString &name)
{
    const QString actual = DumpPage(doc, page);
    QFile golden(QStringLiteral(REPORTS_TEST_DATA "/") + name);
    if (!golden.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The dump takes the golden file's name in the current folder, so a first run yields a
        // file that can be looked through and then copied into the data folder. The test fails all
        // the same.
        QFile out(QDir::current().filePath(name));
        if (out.open(QIODevice::WriteOnly | QIODevice::Text))
            out.write(actual.toUtf8());
        return ::testing::AssertionFailure() << "no golden file " << name.toStdString()
                                             << "; the actual dump is in the test folder";
    }
    const QString expected = QString::fromUtf8(golden.readAll());
    if (expected == actual)
        return ::testing::AssertionSuccess();
    QFile out(QDir::current().filePath(name));
    if (out.open(QIODevice::WriteOnly | QIODevice::Text))
        out.write(actual.toUtf8());
    return ::testing::AssertionFailure() << name.toStdString() << " differs; the actual dump is "
                                         << QDir::current().filePath(name).toStdString() << "\n"
                                         << actual.toStdString();
}
