#pragma once
// The one way the program talks to the user outside its own forms: message boxes, Yes/No
// questions, input boxes, the two-choice option box and the file dialogs. Windows call
// Prompts(); tests install a ScriptedPrompt that records every question and answers it
// from a queue.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class QWidget;

class Prompt {
public:
    virtual ~Prompt() = default;
    // Modal boxes with an OK button.
    virtual void Error(QWidget *parent, const QString &text) = 0;
    virtual void Info(QWidget *parent, const QString &text) = 0;
    virtual void Warning(QWidget *parent, const QString &text) = 0;
    // A Yes/No question; true only for Yes.
    virtual bool Ask(QWidget *parent, const QString &text) = 0;
    // An input box pre-filled with value; false when cancelled (value unchanged).
    virtual bool Input(QWidget *parent, const QString &caption, const QString &label, QString &value) = 0;
    // Two choices under a caption; 0 or 1, or -1 when cancelled.
    virtual int Option(QWidget *parent, const QString &caption, const QString &first, const QString &second) = 0;
    // File dialogs; an empty text when cancelled. The save dialog asks before overwriting.
    virtual QString OpenFile(QWidget *parent, const QString &title, const QString &dir, const QString &filter) = 0;
    virtual QString SaveFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter) = 0;
};

// Runs f; a database or other failure it raises is shown in an error box over parent.
// Returns whether f finished.
bool Guarded(QWidget *parent, const std::function<void()> &f);

// The prompt in use: the dialogs of the desktop unless another one was installed.
Prompt &Prompts();
// Installs a prompt (not owned); nullptr restores the desktop dialogs.
void SetPrompt(Prompt *prompt);

// The extension a save dialog adds to a name typed without one: the first "*.ext" of the
// filter ("" when it has none).
QString DefaultSuffix(const QString &filter);

// The question before a save dialog's choice replaces an existing file.
QString OverwriteQuestion(const QString &path);

// Message boxes and dialogs of the desktop (file dialogs with Thai labels).
class WidgetPrompt : public Prompt {
public:
    void Error(QWidget *parent, const QString &text) override;
    void Info(QWidget *parent, const QString &text) override;
    void Warning(QWidget *parent, const QString &text) override;
    bool Ask(QWidget *parent, const QString &text) override;
    bool Input(QWidget *parent, const QString &caption, const QString &label, QString &value) override;
    int Option(QWidget *parent, const QString &caption, const QString &first, const QString &second) override;
    QString OpenFile(QWidget *parent, const QString &title, const QString &dir, const QString &filter) override;
    QString SaveFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter) override;
};

// For tests: every call is recorded as "<kind>: <text>"; questions, inputs, options and
// file dialogs take their answer from the front of the queue. A question with an empty
// queue is answered No / cancel and counted in Unanswered.
class ScriptedPrompt : public Prompt {
public:
    enum Kind { ErrorBox, InfoBox, WarningBox, Question, InputBox, OptionBox, OpenDialog, SaveDialog };
    struct Entry {
        Kind kind;
        QString text;
    };
    struct Answer {
        bool yes = false;   // Ask; Input confirms with yes
        QString text;       // Input, OpenFile, SaveFile
        int option = -1;    // Option
    };

    ScriptedPrompt() { SetPrompt(this); }
    ~ScriptedPrompt() override { SetPrompt(nullptr); }

    ScriptedPrompt &Yes() { m_answers.push_back({true, {}, -1}); return *this; }
    ScriptedPrompt &No() { m_answers.push_back({false, {}, -1}); return *this; }
    ScriptedPrompt &Text(const QString &text) { m_answers.push_back({true, text, -1}); return *this; }
    ScriptedPrompt &Cancel() { m_answers.push_back({false, {}, -1}); return *this; }
    ScriptedPrompt &Choose(int option) { m_answers.push_back({true, {}, option}); return *this; }

    const std::vector<Entry> &Log() const { return m_log; }
    // The texts of the recorded calls of one kind, in order.
    QStringList Texts(Kind kind) const;
    QString LastText(Kind kind) const;
    int Unanswered() const { return m_unanswered; }
    int Pending() const { return int(m_answers.size()); }
    void Clear() { m_log.clear(); m_answers.clear(); m_unanswered = 0; }

    void Error(QWidget *, const QString &text) override { m_log.push_back({ErrorBox, text}); }
    void Info(QWidget *, const QString &text) override { m_log.push_back({InfoBox, text}); }
    void Warning(QWidget *, const QString &text) override { m_log.push_back({WarningBox, text}); }
    bool Ask(QWidget *parent, const QString &text) override;
    bool Input(QWidget *parent, const QString &caption, const QString &label, QString &value) override;
    int Option(QWidget *parent, const QString &caption, const QString &first, const QString &second) override;
    QString OpenFile(QWidget *parent, const QString &title, const QString &dir, const QString &filter) override;
    QString SaveFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter) override;

private:
    Answer next();

    std::vector<Entry> m_log;
    std::deque<Answer> m_answers;
    int m_unanswered = 0;
};
