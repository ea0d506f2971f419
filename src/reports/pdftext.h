#pragma once
// PDF files whose text can be searched and copied.
//
// A second replay of the display list: every text run is shaped by pango and drawn
// through cairo's PDF surface, which stores with each glyph cluster the characters it
// came from, so Thai tone and vowel marks extract as themselves and not as the font's
// positioned variants. Each run is placed where the composer measured it (the same
// baseline, the same line breaks in text boxes), rules and fills are drawn as the
// painter draws them, and the fonts are embedded as subsets.

#include "pagelist.h"

#include <QString>
#include <functional>

// Writes pages from..to (1-based, both valid) of doc as PDF through write, which takes
// each piece of the file as it is produced and returns false to stop. On failure returns
// false with a message in *error.
bool WriteTextPdf(const TPageList &doc, int from, int to,
                  const std::function<bool(const char *data, size_t size)> &write,
                  const QString &creator, QString *error);
