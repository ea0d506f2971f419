/*
 * A date field that shows day/month/year in the Buddhist Era over a Gregorian QDate. Typing, the
 * arrow keys and the drop-down calendar all end in setDate, which ignores invalid dates, rewrites
 * the text and signals a real change. Text that does not parse is replaced by the last good date.
 * The constructor sets today's date, so there is a valid date to fall back on from the start.
 */
#include "dateedit.h"

#include "format.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

TDateEdit::TDateEdit(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("DateText"));
    m_edit->setInputMask(QStringLiteral("99/99/9999;_"));
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->installEventFilter(this);
    // Focus given to the whole widget lands in the text, so a form can treat it like a plain edit.
    setFocusProxy(m_edit);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("DateButton"));
    m_button->setArrowType(Qt::DownArrow);
    // Clicking the button leaves the focus in the text, so editingFinished does not fire then;
    // showPopup commits the typed text itself.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setToolTip(QStringLiteral("เลือกวันที่จากปฏิทิน"));
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    const int w = m_edit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 24;
    m_edit->setMinimumWidth(w);

    // the drop-down calendar, with its own heading in Thai and the Buddhist Era
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto *pv = new QVBoxLayout(m_popup);
    pv->setContentsMargins(4, 4, 4, 4);
    auto *nav = new QHBoxLayout;
    auto *prev = new QToolButton(m_popup);
    prev->setArrowType(Qt::LeftArrow);
    auto *next = new QToolButton(m_popup);
    next->setArrowType(Qt::RightArrow);
    m_heading = new QLabel(m_popup);
    m_heading->setAlignment(Qt::AlignCenter);
    nav->addWidget(prev);
    nav->addWidget(m_heading, 1);
    nav->addWidget(next);
    pv->addLayout(nav);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setNavigationBarVisible(false);
    m_calendar->setLocale(QLocale(QLocale::Thai, QLocale::Thailand));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(true);
    pv->addWidget(m_calendar);

    connect(prev, &QToolButton::clicked, this, [this] { m_calendar->showPreviousMonth(); });
    connect(next, &QToolButton::clicked, this, [this] { m_calendar->showNextMonth(); });
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this] { updateHeading(); });
    // A click and Enter both pick a day. A double click reaches pick more than once, which is
    // harmless because setDate signals only a changed date.
    connect(m_calendar, &QCalendarWidget::clicked, this, &TDateEdit::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &TDateEdit::pick);
    connect(m_button, &QToolButton::clicked, this, &TDateEdit::showPopup);
    connect(m_edit, &QLineEdit::editingFinished, this, &TDateEdit::commitText);

    setDate(QDate::currentDate());
}

// Pads day and month to two digits and the year to four: 5 March 2024 becomes "05/03/2567". An
// invalid date gives an empty text.
QString TDateEdit::FormatBE(const QDate &date)
{
    if (!date.isValid())
        return QString();
    const DateBE be = DecodeDateBE(date);
    return QStringLiteral("%1/%2/%3")
        .arg(be.day, 2, 10, QLatin1Char('0'))
        .arg(be.month, 2, 10, QLatin1Char('0'))
        .arg(be.year, 4, 10, QLatin1Char('0'));
}

// Accepts "/", "." or "-" between the parts and one or two digits for day and month, but needs a
// four-digit year. Anything else gives an invalid date.
QDate TDateEdit::ParseBE(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})\\s*[/.-]\\s*(\\d{1,2})\\s*[/.-]\\s*(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return QDate();
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    int year = m.captured(3).toInt();
    // Years above 2450 are taken as Buddhist Era, the rest as Gregorian: 2567 becomes 2567 - 543 =
    // 2024, while a typed 2024 stays as it is.
    if (year > 2450)
        year -= 543;
    return QDate(year, month, day);   // invalid for an impossible day or month
}

void TDateEdit::setDate(const QDate &date)
{
    if (!date.isValid())
        return;
    const bool changed = date != m_date;
    m_date = date;
    // Rewritten even when the date is the same, which brings the text to the standard form:
    // "05/03/2024" turns into "05/03/2567" without a signal.
    m_edit->setText(FormatBE(date));
    if (changed)
        emit dateChanged(m_date);
}

QString TDateEdit::text() const
{
    return m_edit->text();
}

void TDateEdit::commitText()
{
    const QDate d = ParseBE(m_edit->text());
    // An impossible date such as 31/02/2567 is dropped and the text returns to the last accepted
    // one.
    if (d.isValid())
        setDate(d);
    else
        m_edit->setText(FormatBE(m_date));
}

void TDateEdit::updateHeading()
{
    const int month = m_calendar->monthShown();
    const int year = m_calendar->yearShown() + 543;
    m_heading->setText(MonthName(month, false) + QLatin1Char(' ') + QString::number(year));
}

void TDateEdit::pick(const QDate &date)
{
    m_popup->hide();
    setDate(date);
    m_edit->setFocus();
}

void TDateEdit::showPopup()
{
    // Takes over a date still being typed, so that the calendar opens on it.
    commitText();
    m_calendar->setSelectedDate(m_date);
    m_calendar->setCurrentPage(m_date.year(), m_date.month());
    // Called directly because currentPageChanged stays silent when the calendar already shows that
    // month.
    updateHeading();
    // Must come before the placing below, which relies on the final width and height.
    m_popup->adjustSize();
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        // Opens above the field when there is no room beneath. With the screen ending at 1079, a
        // field from 875 to 900 and a popup 250 high, 900 + 250 passes the end, so the top moves
        // to 875 - 250 = 625.
        if (pos.y() + m_popup->height() > area.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        pos.setX(qMin(pos.x(), area.right() - m_popup->width()));
    }
    m_popup->move(pos);
    m_popup->show();
    m_calendar->setFocus();
}

bool TDateEdit::popupVisible() const
{
    return m_popup->isVisible();
}

bool TDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Tested before the plain arrows; otherwise Alt+Down would step the date back a day
        // instead of opening the calendar.
        if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
            showPopup();
            return true;
        }
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // Commits first so that the step counts from the typed date. Up is one day later and
            // Down one earlier, across month and year ends: Up on 31/12/2567 gives 01/01/2568.
            commitText();
            setDate(m_date.addDays(key->key() == Qt::Key_Up ? 1 : -1));
            return true;
        }
        // Enter is not consumed: the date is committed and the key travels on.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            commitText();   // the window's Enter handling moves on afterwards
    }
    return QWidget::eventFilter(watched, event);
}
