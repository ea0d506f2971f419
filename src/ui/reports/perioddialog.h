#pragma once
// The period dialog of the reports ("เลือกวันที่"): a date range, or one date.

#include <QDate>
#include <QDialog>
#include <QString>

class QGridLayout;
class QLabel;
class QPushButton;
class TDateEdit;

// What the dialog shows and gives back, without widgets.
class TPeriodChoice {
public:
    TPeriodChoice(bool range, const QDate &start, const QDate &end)
        : m_range(range), m_start(start), m_end(end) {}
    bool Range() const { return m_range; }
    QString Label1() const;
    QString Label2() const;
    bool SecondPickerShown() const { return m_range; }
    // "ตกลง": the picked dates are taken (the second only in range mode).
    void Confirm(const QDate &first, const QDate &second);
    bool Confirmed() const { return m_confirmed; }
    QDate Start() const { return m_start; }
    QDate End() const { return m_end; }

private:
    bool m_range;
    QDate m_start, m_end;
    bool m_confirmed = false;
};

class TDteFrm : public QDialog {
    Q_OBJECT
public:
    explicit TDteFrm(QWidget *parent = nullptr);
    // Fills the pickers and labels for the mode.
    void Setup(bool range, const QDate &start, const QDate &end);
    const TPeriodChoice &Choice() const { return m_choice; }

    TDateEdit *Date1 = nullptr;
    TDateEdit *Date2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

public slots:
    void OkClick();

private:
    TPeriodChoice m_choice{true, QDate(), QDate()};
    QGridLayout *m_grid = nullptr;
};

// Shows the dialog modally; true when confirmed, with the dates written back (in
// single-date mode only start).
bool ShowPeriodDialog(bool range, QDate &start, QDate &end, QWidget *parent = nullptr);
