#pragma once
// Reading PDF files back with poppler's command-line tools.

#include <QSizeF>
#include <QString>

// Number of pages by pdfinfo; -1 when the file cannot be read.
int PdfPageCount(const QString &path);
// Size of a page in points by pdfinfo; empty when unknown.
QSizeF PdfPageSize(const QString &path, int page = 1);
// Text of the file by pdftotext (UTF-8).
QString PdfText(const QString &path);
// The same in the order the file draws it (pdftotext -raw): a Thai mark the font moves
// beside its consonant stays after it instead of being sorted by its position.
QString PdfRawText(const QString &path);
// Only the Thai consonants of a text: text extraction may split Thai words with
// spaces and lose tone marks, the consonants survive.
QString ThaiConsonants(const QString &text);
