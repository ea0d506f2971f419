/*
 * Runs poppler's pdfinfo and pdftotext as child processes and picks the page count, page size or
 * text out of what they print. The readers share one runner that turns a failure into an empty
 * string, so a failed text extraction looks the same as a file without text.
 */
#include "pdftools.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // A program that cannot be started also ends here, because waitForFinished then returns false;
    // the wait is at most 30 seconds.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

int PdfPageCount(const QString &path)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF PdfPageSize(const QString &path, int page)
{
    const QString n = QString::number(page);
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, path});
    // The pattern begins at "size:" because with a page range pdfinfo puts the page number before
    // that word.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

QString PdfText(const QString &path)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                             QStringLiteral("-")});
}

QString PdfRawText(const QString &path)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                             path, QStringLiteral("-")});
}

QString ThaiConsonants(const QString &text)
{
    QString out;
    for (QChar c : text) {
        // U+0E01 to U+0E2E are the letters ก to ฮ; vowel signs and tone marks lie above this range
        // and are dropped.
        if (c.unicode() >= 0x0E01 && c.unicode() <= 0x0E2E)
            out.append(c);
    }
    return out;
}
