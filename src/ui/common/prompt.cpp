/*
 * Shows message boxes, questions and file dialogs with Thai labels, or plays back scripted answers
 * instead. Callers go through Prompts(), which returns the installed prompt or else the one
 * desktop prompt kept here. The desktop side runs each dialog modally and turns a cancelled one
 * into false, -1 or an empty text; its file dialogs first install a translator and then a proxy
 * model for the size and date columns. The scripted side logs each call and takes its answers from
 * one queue, in order. Guarded() reports failures through the same route.
 */
#include "prompt.h"

#include "format.h"

#include "dberror.h"

#include "selfrm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>
#include <map>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

WidgetPrompt g_widgetPrompt;
// Null means that no other prompt is installed and g_widgetPrompt answers.
Prompt *g_prompt = nullptr;

// Dialogs are owned by a top-level window, so a child widget is replaced by its window. With no
// parent the active window is used, which may itself be null; the dialog then has no owner.
QWidget *owner(QWidget *parent)
{
    return parent ? parent->window() : QApplication::activeWindow();
}

// Thai texts for the parts of the toolkit's file dialog that its labels do not reach
// (tool buttons, column titles, the side bar); the toolkit has no Thai translation here.
class FileDialogTexts : public QTranslator {
public:
    // The base class calls a translator without a loaded file empty, and installTranslator() then
    // returns false and announces no language change.
    bool isEmpty() const override { return false; }
    // A null string tells Qt to go on to the next translator and finally to the source text. The
    // context test keeps common words such as "Open" or "Name" in other parts of the program from
    // being translated here.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "QFileDialog") != 0 && qstrcmp(context, "QFileSystemModel") != 0
            && qstrcmp(context, "QPlatformTheme") != 0 && qstrcmp(context, "QAbstractFileIconProvider") != 0
            && qstrcmp(context, "QFileIconProvider") != 0 && qstrcmp(context, "QDialogButtonBox") != 0)
            return QString();
        // The keys must match the toolkit's source texts to the letter, including the "&" of a
        // shortcut. A "%1" has to stay in the Thai text, because the toolkit puts the number or
        // name there afterwards.
        static const std::map<QByteArray, const char *> texts = {
            {"Back", "ย้อนกลับ"},
            {"Forward", "ไปข้างหน้า"},
            {"Parent Directory", "โฟลเดอร์ระดับบน"},
            {"Create New Folder", "สร้างโฟลเดอร์ใหม่"},
            {"List View", "แสดงเป็นรายการ"},
            {"Detail View", "แสดงรายละเอียด"},
            {"Look in:", "ค้นหาใน:"},
            {"File name:", "ชื่อไฟล์:"},
            {"Files of type:", "ชนิดไฟล์:"},
            {"Name", "ชื่อ"},
            {"Size", "ขนาด"},
            {"Type", "ชนิด"},
            {"Kind", "ชนิด"},
            {"Date Modified", "วันที่แก้ไข"},
            {"My Computer", "เครื่องนี้"},
            {"Computer", "เครื่องนี้"},
            {"New Folder", "โฟลเดอร์ใหม่"},
            {"&New Folder", "สร้างโฟลเดอร์ใหม่"},
            {"&Rename", "เปลี่ยนชื่อ"},
            {"&Delete", "ลบ"},
            {"Show &hidden files", "แสดงไฟล์ที่ซ่อน"},
            {"Recent Places", "ตำแหน่งล่าสุด"},
            {"Directory:", "โฟลเดอร์:"},
            {"Directories", "โฟลเดอร์"},
            {"&Open", "เปิด"},
            {"&Save", "บันทึก"},
            {"&Choose", "เลือก"},
            {"Open", "เปิด"},
            {"Save As", "บันทึกเป็น"},
            {"Save", "บันทึก"},
            {"&Cancel", "ยกเลิก"},
            {"folder", "โฟลเดอร์"},
            {"unknown", "ไม่ทราบ"},
            {"%1 File", "ไฟล์ %1"},
            {"%1 bytes", "%1 ไบต์"},
            {"%1 KB", "%1 กิโลไบต์"},
            {"%1 MB", "%1 เมกะไบต์"},
            {"%1 GB", "%1 กิกะไบต์"},
            {"%1 TB", "%1 เทระไบต์"},
            {"Cancel", "ยกเลิก"},
            {"File", "ไฟล์"},
            {"File Folder", "โฟลเดอร์"},
            {"Folder", "โฟลเดอร์"},
            {"Drive", "ไดรฟ์"},
            {"Unknown", "ไม่ทราบ"},
        };
        auto it = texts.find(QByteArray(source));
        return it == texts.end() ? QString() : QString::fromUtf8(it->second);
    }
};

// The file list's sizes and dates in Thai: the toolkit writes them in the desktop's
// language ("Dec", "KiB").
class ThaiFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Rewrites the displayed text of column 1 (size) and column 3 (date) of QFileSystemModel.
    // Other roles and columns, or a source of another model type, pass through unchanged, so
    // icons, alignment and the like stay those of the toolkit.
    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        // The view hands in an index of this proxy; fileInfo() understands indexes of the source
        // model, hence the mapping.
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == 3) {
            const QDateTime t = info.lastModified();
            return t.isValid() ? KeyToThaiDate(DateToKey(t.date())) + t.time().toString(QStringLiteral(" HH:mm")) : QString();
        }
        if (info.isDir())
            return QString();
        const qint64 bytes = info.size();
        static const char *const units[] = {"ไบต์", "กิโลไบต์", "เมกะไบต์", "กิกะไบต์"};
        double value = double(bytes);
        int unit = 0;
        // Divides by 1024 until the value fits its unit: 1536 bytes become 1.5 in the second unit,
        // while 500 bytes stay the whole number 500. The limit of 3 keeps unit inside the table,
        // so 2048 gigabytes are shown as 2048.0 of the last unit.
        while (value >= 1024 && unit < 3) {
            value /= 1024;
            ++unit;
        }
        return (unit == 0 ? QString::number(bytes) : QString::number(value, 'f', 1)) + QLatin1Char(' ') + QString::fromUtf8(units[unit]);
    }
};

// Installs the Thai texts once; before a file dialog is built.
void UseFileDialogTexts()
{
    // A static initialiser runs once, however many dialogs are opened. The translator is left
    // alive for the rest of the run because the application keeps a pointer to it.
    static FileDialogTexts *texts = [] {
        auto *t = new FileDialogTexts;
        QCoreApplication::installTranslator(t);
        return t;
    }();
    (void)texts;
}

// The file dialog with Thai labels, built by the toolkit (not the desktop's own dialog)
// so that its labels can be set.
void PrepareFileDialog(QFileDialog &d, bool save)
{
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setLabelText(QFileDialog::LookIn, QStringLiteral("ค้นหาใน:"));
    d.setLabelText(QFileDialog::FileName, QStringLiteral("ชื่อไฟล์:"));
    d.setLabelText(QFileDialog::FileType, QStringLiteral("ชนิดไฟล์:"));
    d.setLabelText(QFileDialog::Accept, save ? QStringLiteral("บันทึก") : QStringLiteral("เปิด"));
    d.setLabelText(QFileDialog::Reject, QStringLiteral("ยกเลิก"));
    // The proxy model works with the toolkit's own dialog, which the option above selects. As a
    // child of the dialog it is deleted together with it.
    d.setProxyModel(new ThaiFileColumns(&d));
}

// Blocks until the box is closed. The standard button keeps its role and only its caption is
// replaced.
void box(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox m(icon, title, text, QMessageBox::Ok, owner(parent));
    m.button(QMessageBox::Ok)->setText(QStringLiteral("ตกลง"));
    m.exec();
}

}  // namespace

// Look the prompt up for each use instead of keeping the reference: SetPrompt() may change it, and
// a scripted prompt goes away with its test.
Prompt &Prompts()
{
    return g_prompt ? *g_prompt : static_cast<Prompt &>(g_widgetPrompt);
}

// Prompts do not stack. Installing one forgets the one before, and the destructor of
// ScriptedPrompt goes back to the desktop dialogs, not to an earlier script. An installed prompt
// must be taken out before it is destroyed.
void SetPrompt(Prompt *prompt)
{
    g_prompt = prompt;
}

// ---- desktop dialogs -------------------------------------------------------

void WidgetPrompt::Error(QWidget *parent, const QString &text)
{
    box(parent, QMessageBox::Critical, QStringLiteral("ข้อผิดพลาด"), text);
}

void WidgetPrompt::Info(QWidget *parent, const QString &text)
{
    box(parent, QMessageBox::Information, QStringLiteral("ข้อมูล"), text);
}

void WidgetPrompt::Warning(QWidget *parent, const QString &text)
{
    box(parent, QMessageBox::Warning, QStringLiteral("คำเตือน"), text);
}

bool WidgetPrompt::Ask(QWidget *parent, const QString &text)
{
    QMessageBox m(QMessageBox::Question, QStringLiteral("ยืนยัน"), text, QMessageBox::Yes | QMessageBox::No, owner(parent));
    m.button(QMessageBox::Yes)->setText(QStringLiteral("ใช่"));
    m.button(QMessageBox::No)->setText(QStringLiteral("ไม่ใช่"));
    // No is the default, so a stray Enter does not confirm. Qt also gives Escape to the single
    // button with the No role, so closing the box counts as No.
    m.setDefaultButton(QMessageBox::No);
    return m.exec() == QMessageBox::Yes;
}

bool WidgetPrompt::Input(QWidget *parent, const QString &caption, const QString &label, QString &value)
{
    QInputDialog d(owner(parent));
    d.setWindowTitle(caption);
    d.setLabelText(label);
    d.setTextValue(value);
    d.setOkButtonText(QStringLiteral("ตกลง"));
    d.setCancelButtonText(QStringLiteral("ยกเลิก"));
    if (d.exec() != QDialog::Accepted)
        return false;
    // Written after the dialog was accepted, so a cancelled input leaves the caller's value alone.
    value = d.textValue();
    return true;
}

int WidgetPrompt::Option(QWidget *parent, const QString &caption, const QString &first, const QString &second)
{
    int index = -1;
    // AskOption() sets index on both outcomes, so its return value is not needed here.
    AskOption(caption, first, second, index, owner(parent));
    return index;
}

QString WidgetPrompt::OpenFile(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
{
    UseFileDialogTexts();
    QFileDialog d(owner(parent), title, dir, filter);
    PrepareFileDialog(d, false);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return QString();
    return d.selectedFiles().first();
}

QString WidgetPrompt::SaveFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter)
{
    UseFileDialogTexts();
    QFileDialog d(owner(parent), title, QString(), filter);
    PrepareFileDialog(d, true);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setOption(QFileDialog::DontConfirmOverwrite);   // asked below, in Thai
    // The suffix is added to a name typed without one before selectedFiles() returns it, so the
    // overwrite test below sees the final name: "backup" with a "*.fdb" filter is checked as
    // "backup.fdb".
    d.setDefaultSuffix(DefaultSuffix(filter));
    d.selectFile(suggested);
    // Refusing to overwrite opens the same dialog again with its folder and name kept. The loop
    // ends with a new file name, a confirmed overwrite or a cancel.
    for (;;) {
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return QString();
        const QString path = d.selectedFiles().first();
        if (!QFileInfo::exists(path) || Ask(&d, OverwriteQuestion(path)))
            return path;
    }
}

// Takes letters and digits after the first "*." and stops at anything else: "*.tar.gz" gives
// "tar", and "*.*" gives an empty text.
QString DefaultSuffix(const QString &filter)
{
    // the first "*.ext" of the filter: "ไฟล์ฐานข้อมูล (*.fdb);;ทุกไฟล์ (*)" gives "fdb"
    const int star = filter.indexOf(QStringLiteral("*."));
    if (star < 0)
        return QString();
    int end = star + 2;
    while (end < filter.size() && filter[end].isLetterOrNumber())
        ++end;
    return filter.mid(star + 2, end - star - 2);
}

QString OverwriteQuestion(const QString &path)
{
    return QStringLiteral("มีไฟล์ \"%1\" อยู่แล้ว ต้องการเขียนทับใช่หรือไม่ ?").arg(QDir::toNativeSeparators(path));
}

// ---- scripted answers ------------------------------------------------------

QStringList ScriptedPrompt::Texts(Kind kind) const
{
    QStringList out;
    for (const Entry &e : m_log)
        if (e.kind == kind)
            out << e.text;
    return out;
}

// Empty both when no call of this kind was logged and when the last one had an empty text.
QString ScriptedPrompt::LastText(Kind kind) const
{
    const QStringList t = Texts(kind);
    return t.isEmpty() ? QString() : t.last();
}

// The default Answer (no, empty text, -1) reads as a cancel for each kind of dialog, so a script
// that runs short does not block. The counter lets a test notice it.
ScriptedPrompt::Answer ScriptedPrompt::next()
{
    if (m_answers.empty()) {
        ++m_unanswered;
        return Answer();
    }
    Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

// The queue does not know which kind of call an answer was meant for; it goes strictly by order. A
// Yes() that meets a file dialog, for instance, gives an empty path, which means cancelled.
bool ScriptedPrompt::Ask(QWidget *, const QString &text)
{
    m_log.push_back({Question, text});
    return next().yes;
}

// The log holds the value the box would have been pre-filled with, taken before the answer
// replaces it.
bool ScriptedPrompt::Input(QWidget *, const QString &caption, const QString &label, QString &value)
{
    m_log.push_back({InputBox, caption + QStringLiteral(" | ") + label + QStringLiteral(" | ") + value});
    const Answer a = next();
    if (!a.yes)
        return false;
    value = a.text;
    return true;
}

int ScriptedPrompt::Option(QWidget *, const QString &caption, const QString &first, const QString &second)
{
    m_log.push_back({OptionBox, caption + QStringLiteral(" | ") + first + QStringLiteral(" | ") + second});
    return next().option;
}

QString ScriptedPrompt::OpenFile(QWidget *, const QString &title, const QString &dir, const QString &)
{
    m_log.push_back({OpenDialog, title + QStringLiteral(" | ") + dir});
    return next().text;
}

// No overwrite question is asked here, so a save takes one answer from the queue even when the
// file exists.
QString ScriptedPrompt::SaveFile(QWidget *, const QString &title, const QString &suggested, const QString &)
{
    m_log.push_back({SaveDialog, title + QStringLiteral(" | ") + suggested});
    return next().text;
}

// DbError is caught first so that its own message() is shown. An exception that is neither a
// DbError nor a std::exception passes on to the caller, and whatever f did before it failed is not
// undone here.
bool Guarded(QWidget *parent, const std::function<void()> &f)
{
    try {
        f();
        return true;
    } catch (const DbError &e) {
        Prompts().Error(parent, e.message());
    } catch (const std::exception &e) {
        Prompts().Error(parent, QString::fromUtf8(e.what()));
    }
    return false;
}
