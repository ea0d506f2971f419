#pragma once
// Fonts named by reports, mapped onto the fonts installed here.
//
// Reports name the fonts of the office they were designed in ("AngsanaUPC" and the
// like). When such a family is not installed, text is drawn with an installed Thai font
// instead of whatever the system would substitute, which may have no Thai glyphs.

#include <QString>
#include <QStringList>

// The default report font.
inline const char kDefaultReportFont[] = "AngsanaUPC";

// Installed families preferred in place of a missing one, best first.
QStringList PreferredThaiFamilies();

// The rule on its own: name itself when installed (in the installed spelling), else the
// first installed preferred family, else the first installed family that covers Thai,
// else name unchanged (left to the system's own substitution).
QString ChooseFontFamily(const QString &name, const QStringList &installed,
                         const QStringList &thaiFamilies);

// ChooseFontFamily against the font database; answers are cached. Needs a
// QGuiApplication.
QString ResolveFontFamily(const QString &name);

// The size factor for text drawn in `name`: 1 when the family is installed (or nothing
// could stand in for it); for a stand-in, the factor that makes the widest amount of a
// one-inch report column ("999,999,999.99" in 14 point bold) fit that column with room
// for its margins, never above 1. The office faces the reports are laid out for are
// narrow; the installed Thai faces are wide, and at the named size would overflow the
// amount columns and break their headings. Needs a QGuiApplication.
double FallbackSizeFactor(const QString &name);
// The rule on its own: the factor for a face whose "999,999,999.99" in 14 point bold
// measures `amountWidth` points.
double SizeFactorForAmountWidth(double amountWidth);
