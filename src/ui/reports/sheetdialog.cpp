#include "sheetdialog.h"

#include "prompt.h"
#include "sheets.h"

#include <QFileInfo>

QString AskSheetPath(QWidget *parent, const QString &suggested)
{
    QString path = Prompts().SaveFile(parent, QStringLiteral("บันทึกเป็นไฟล์สเปรดชีต"), suggested, SheetFileFilter());
    if (path.isEmpty())
        return path;
    if (QFileInfo(path).suffix().isEmpty()) {
        // the dialog adds the extension itself; a name that reaches here without one is
        // asked about again under its full name
        path += QStringLiteral(".xls");
        if (QFileInfo::exists(path) && !Prompts().Ask(parent, OverwriteQuestion(path)))
            return QString();
    }
    return path;
}

bool SaveSheetAndTell(QWidget *parent, XlsWorkbook &book, const QString &path, const QString &doneText)
{
    const QString failed = SaveSheetFile(book, path);
    if (!failed.isEmpty()) {
        Prompts().Error(parent, failed);
        return false;
    }
    Prompts().Info(parent, doneText);
    return true;
}
