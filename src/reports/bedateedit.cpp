#include "bedateedit.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QToolButton>

namespace {

constexpr int kEraShift = 543;
const QString kFormat = QStringLiteral("dd/MM/yyyy");

// The year of a "dd/MM/yyyy" text moved by delta years, when it has all four digits;
// the text is left alone otherwise (a year still being typed).
QString shiftYear(const QString &text, int delta)
{
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return text;
    const QString year = text.mid(slash + 1);
    bool ok = false;
    const int value = year.toInt(&ok);
    if (!ok || year.size() != 4)
        return text;
    const int shifted = value + delta;
    if (shifted < 1000 || shifted > 9999)
        return text.left(slash + 1) + QStringLiteral("0000");   // no such year: refused
    return text.left(slash + 1) + QString::number(shifted);
}

// The drop-down calendar, its heading in the Buddhist Era.
class BECalendar : public QCalendarWidget {
public:
    explicit BECalendar(QWidget *parent = nullptr) : QCalendarWidget(parent)
    {
        setLocale(QLocale(QLocale::Thai, QLocale::Thailand));
        setGridVisible(true);
        connect(this, &QCalendarWidget::currentPageChanged, this, [this] { relabel(); });
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QCalendarWidget::showEvent(event);
        relabel();
    }

private:
    void relabel()
    {
        if (auto *year = findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton")))
            year->setText(QString::number(yearShown() + kEraShift));
    }
};

} // namespace

TBEDateEdit::TBEDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(kFormat);
    setCalendarPopup(true);
    setCalendarWidget(new BECalendar(this));
    setDate(QDate::currentDate());
}

QString TBEDateEdit::FormatBE(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return shiftYear(date.toString(kFormat), kEraShift);
}

QString TBEDateEdit::textFromDateTime(const QDateTime &dateTime) const
{
    return FormatBE(dateTime.date());
}

QDateTime TBEDateEdit::dateTimeFromText(const QString &text) const
{
    return QDateEdit::dateTimeFromText(shiftYear(text, -kEraShift));
}

QValidator::State TBEDateEdit::validate(QString &input, int &pos) const
{
    // The parser checks the Gregorian text; a year still being typed is checked as it
    // stands, and the Gregorian range is wide enough for every Buddhist-Era prefix.
    QString gregorian = shiftYear(input, -kEraShift);
    const bool fullYear = gregorian != input;
    const QValidator::State state = QDateEdit::validate(gregorian, pos);
    input = fullYear ? shiftYear(gregorian, kEraShift) : gregorian;
    return state;
}

void TBEDateEdit::fixup(QString &input) const
{
    QString gregorian = shiftYear(input, -kEraShift);
    QDateEdit::fixup(gregorian);
    input = shiftYear(gregorian, kEraShift);
}
