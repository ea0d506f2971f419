#pragma once
// The guarantee register as a spreadsheet: one sheet "Insure data" with the title, the
// unit and its parent agency, the column titles and one bordered row per guarantee in
// the register's order.

#include "refusal.h"

#include <QString>

class TDatFrm;

namespace InsureSheetText {
inline const QString SheetName = QStringLiteral("Insure data");
inline const QString Filter = QStringLiteral("Spread Sheet File(s). (*.xls);;All File(s). (*.*)");
QString Done(const QString &path);   // "บันทึกลง "<file>" เสร็จแล้ว"
}

// Writes the sheet to `path` (replacing a file there). A file that cannot be written is
// refused with the reason and leaves whatever was at the path as it was.
SaveResult WriteInsureSheet(TDatFrm &dat, const QString &path);
