#pragma once
// The two-choice option dialog ("กำหนดเงื่อนไขเพิ่มเติม . . ."): a caption over two
// choices, nothing chosen at first.

#include <QDialog>
#include <QString>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

// What the dialog asks and gives back, without widgets.
class TOptionChoice {
public:
    // The warning when "ตกลง" is pressed with nothing chosen.
    static QString NothingChosen();
    // "ตกลง" with the choice made (-1 for none): an empty text when the dialog may close
    // confirmed, otherwise the warning to show while it stays open.
    QString Confirm(int chosen);
    void Cancel() { m_index = -1; m_confirmed = false; }
    int Index() const { return m_index; }
    bool Confirmed() const { return m_confirmed; }

private:
    int m_index = -1;
    bool m_confirmed = false;
};

class TSelFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSelFrm(QWidget *parent = nullptr);
    // Sets the radio group's caption and its two choices, none selected.
    void Setup(const QString &caption, const QString &first, const QString &second);
    const TOptionChoice &Choice() const { return m_choice; }
    // Replaces the warning box (tests).
    void SetWarningHandler(std::function<void(const QString &)> handler) { m_warn = std::move(handler); }

    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *First = nullptr;
    QRadioButton *Second = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

public slots:
    void OkClick();
    void CancelClick();

private:
    TOptionChoice m_choice;
    QButtonGroup *m_group = nullptr;
    std::function<void(const QString &)> m_warn;
};

// Shows the dialog modally. True when a choice was confirmed; index is 0 or 1, or -1
// when cancelled.
bool AskOption(const QString &caption, const QString &first, const QString &second, int &index,
               QWidget *parent = nullptr);
