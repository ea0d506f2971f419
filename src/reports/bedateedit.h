#pragma once
// A date picker in the Buddhist Era: shows and accepts "dd/MM/yyyy" with the
// Buddhist-Era year ("15/01/2568" is 15 January 2025), steps day, month or year with the
// arrow keys, and drops down a calendar whose heading shows the Buddhist-Era year.
// date() and setDate() are plain calendar dates.

#include <QDateEdit>

class TBEDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TBEDateEdit(QWidget *parent = nullptr);

    // "dd/MM/yyyy" with the year + 543; "" for an invalid date.
    static QString FormatBE(const QDate &date);

protected:
    QString textFromDateTime(const QDateTime &dateTime) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};
