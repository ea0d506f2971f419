#include "prompt.h"

#include "dberror.h"

#include "selfrm.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

WidgetPrompt g_widgetPrompt;
Prompt *g_prompt = nullptr;

QWidget *owner(QWidget *parent)
{
    return parent ? parent->window() : QApplication::activeWindow();
}

void box(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox m(icon, title, text, QMessageBox::Ok, owner(parent));
    m.button(QMessageBox::Ok)->setText(QStringLiteral("ตกลง"));
    m.exec();
}

}  // namespace

Prompt &Prompts()
{
    return g_prompt ? *g_prompt : static_cast<Prompt &>(g_widgetPrompt);
}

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
    value = d.textValue();
    return true;
}

int WidgetPrompt::Option(QWidget *parent, const QString &caption, const QString &first, const QString &second)
{
    int index = -1;
    AskOption(caption, first, second, index, owner(parent));
    return index;
}

QString WidgetPrompt::OpenFile(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(owner(parent), title, dir, filter);
}

QString WidgetPrompt::SaveFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter)
{
    QFileDialog d(owner(parent), title, QString(), filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("fdb"));
    d.selectFile(suggested);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return QString();
    return d.selectedFiles().first();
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

QString ScriptedPrompt::LastText(Kind kind) const
{
    const QStringList t = Texts(kind);
    return t.isEmpty() ? QString() : t.last();
}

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

bool ScriptedPrompt::Ask(QWidget *, const QString &text)
{
    m_log.push_back({Question, text});
    return next().yes;
}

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

QString ScriptedPrompt::SaveFile(QWidget *, const QString &title, const QString &suggested, const QString &)
{
    m_log.push_back({SaveDialog, title + QStringLiteral(" | ") + suggested});
    return next().text;
}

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
