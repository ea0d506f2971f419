#pragma once
// A date input in the Buddhist Era: the text is day/month/year with leading zeros and a
// Buddhist-Era year ("01/10/2567"), typed through a mask or picked from a drop-down
// calendar whose heading shows the Thai month and the Buddhist-Era year. A typed text that
// is not a date puts the last good date back. Up and Down step one day.

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QToolButton;
class QFrame;

class TDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    QString text() const;
    QLineEdit *lineEdit() const { return m_edit; }

    // "dd/MM/yyyy" with the Buddhist-Era year; "" for a null date.
    static QString FormatBE(const QDate &date);
    // Reads "d/M/yyyy" (separators '/', '-' or '.'): a year above 2450 is Buddhist Era,
    // any other is taken as it is. A null date for anything that is not a real date.
    static QDate ParseBE(const QString &text);

    void showPopup();
    bool popupVisible() const;
    QCalendarWidget *calendar() const { return m_calendar; }

signals:
    void dateChanged(const QDate &date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commitText();
    void updateHeading();
    void pick(const QDate &date);

    QDate m_date;
    QLineEdit *m_edit;
    QToolButton *m_button;
    QFrame *m_popup;
    QLabel *m_heading;
    QCalendarWidget *m_calendar;
};
