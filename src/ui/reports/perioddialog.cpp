/*
 * Asks for one date or for a range of two in a small frameless dialog. ShowPeriodDialog() is the
 * way in: it calls Setup() to fit the labels and pickers to the mode, runs the dialog, and copies
 * the dates out only after OK. TPeriodChoice holds the mode and the chosen dates apart from the
 * widgets.
 */
#include "perioddialog.h"

#include "dateedit.h"
#include "uihelpers.h"

#include <QLineEdit>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString TPeriodChoice::Label1() const
{
    return m_range ? QStringLiteral("ตั้งแต่วันที่") : QStringLiteral("สำหรับวันที่");
}

QString TPeriodChoice::Label2() const
{
    return m_range ? QStringLiteral("ถึงวันที่") : QStringLiteral("ระบุวันที่ข้อมูลที่ต้องการ");
}

// With a single date the second value is ignored and m_end stays as it was.
void TPeriodChoice::Confirm(const QDate &first, const QDate &second)
{
    m_start = first;
    if (m_range)
        m_end = second;
    m_confirmed = true;
}

TDteFrm::TDteFrm(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("เลือกวันที่"));
    setModal(true);
    setObjectName(QStringLiteral("DteFrm"));

    auto *panel = new QGroupBox(QStringLiteral("กำหนดวันที่ .-"), this);
    panel->setObjectName(QStringLiteral("Panel1"));
    Label1 = new QLabel(panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    Date1 = new TDateEdit(panel);
    Date1->setObjectName(QStringLiteral("Date1"));
    Date2 = new TDateEdit(panel);
    Date2->setObjectName(QStringLiteral("Date2"));
    m_grid = new QGridLayout(panel);
    m_grid->addWidget(Label1, 0, 0);
    m_grid->addWidget(Date1, 0, 1);
    m_grid->addWidget(Label2, 1, 0);
    m_grid->addWidget(Date2, 1, 1);

    OkButton = new QPushButton(QStringLiteral("ตกลง"), this);
    OkButton->setObjectName(QStringLiteral("SpeedButton1"));
    CancelButton = new QPushButton(QStringLiteral("ยกเลิก"), this);
    CancelButton->setObjectName(QStringLiteral("SpeedButton2"));
    OkButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto *layout = new QVBoxLayout(this);
    // The dialog follows its layout's size hint, so it also adjusts when Setup() hides the second
    // picker.
    layout->setSizeConstraint(QLayout::SetFixedSize);   // a fixed-size box
    layout->addWidget(panel);
    layout->addLayout(buttons);
    // The window has no frame, so it draws its own border. The selector is the object name set
    // above, which keeps the border off the child widgets.
    setStyleSheet(QStringLiteral("#DteFrm { border: 1px solid palette(dark); }"));

    // Enter moves from picker to picker and on to "ตกลง", and confirms there
    EnterMovesFocus(this);
    SetSaveButton(this, OkButton);
    connect(OkButton, &QPushButton::clicked, this, &TDteFrm::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because Setup() writes to the labels, pickers and grid made above.
    Setup(true, QDate::currentDate(), QDate::currentDate());
}

void TDteFrm::Setup(bool range, const QDate &start, const QDate &end)
{
    m_choice = TPeriodChoice(range, start, end);
    Label1->setText(m_choice.Label1());
    Label2->setText(m_choice.Label2());
    Date1->setDate(start);
    Date2->setDate(end);
    Date2->setVisible(m_choice.SecondPickerShown());
    // One date: the hint takes the whole row in place of the second picker.
    m_grid->removeWidget(Label2);
    // Span 1 leaves column 1 to Date2, and span 2 covers both columns. The label is removed first
    // because its span is given when it is added.
    m_grid->addWidget(Label2, 1, 0, 1, range ? 1 : 2);
}

void TDteFrm::OkClick()
{
    // The choice is stored before accept() ends exec(), since ShowPeriodDialog() reads it straight
    // afterwards.
    m_choice.Confirm(Date1->date(), Date2->date());
    accept();
}

// Returns false on cancel and leaves `start` and `end` untouched, so callers keep their own
// defaults.
bool ShowPeriodDialog(bool range, QDate &start, QDate &end, QWidget *parent)
{
    TDteFrm form(parent);
    form.Setup(range, start, end);
    if (form.exec() != QDialog::Accepted || !form.Choice().Confirmed())
        return false;
    start = form.Choice().Start();
    end = form.Choice().End();
    return true;
}
