/*
 * Asks the user to pick one of two choices in a modal dialog. AskOption() builds the form, sets
 * its texts and runs it; the OK handler passes the checked button's id to TOptionChoice, which
 * either stores it or returns a warning that keeps the dialog open. The result is read from that
 * choice object and not from the dialog's exit code.
 */
#include "selfrm.h"

#include "prompt.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

QString TOptionChoice::NothingChosen()
{
    return QStringLiteral("ยังไม่ได้เลือกรายการ");
}

// Accepts 0 and 1; another value, such as -1 for nothing checked, returns the warning and leaves
// the stored state as it was.
QString TOptionChoice::Confirm(int chosen)
{
    if (chosen != 0 && chosen != 1)
        return NothingChosen();
    m_index = chosen;
    m_confirmed = true;
    return QString();
}

TSelFrm::TSelFrm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("กำหนดเงื่อนไขเพิ่มเติม . . ."));
    setModal(true);

    auto *panel = new QGroupBox(QStringLiteral("เงื่อนไขเพิ่มเติม .-"), this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    RadioGroup1 = new QGroupBox(panel);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    First = new QRadioButton(RadioGroup1);
    Second = new QRadioButton(RadioGroup1);
    m_group = new QButtonGroup(this);
    // These ids are what checkedId() returns and what Confirm() accepts. While neither button is
    // checked, checkedId() is -1.
    m_group->addButton(First, 0);
    m_group->addButton(Second, 1);
    auto *choices = new QVBoxLayout(RadioGroup1);
    choices->addWidget(First);
    choices->addWidget(Second);
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(picture, 0, Qt::AlignTop);
    panelLayout->addWidget(RadioGroup1, 1);

    OkButton = new QPushButton(QStringLiteral("ตกลง"), this);
    OkButton->setObjectName(QStringLiteral("SpeedButton1"));
    CancelButton = new QPushButton(QStringLiteral("ยกเลิก"), this);
    CancelButton->setObjectName(QStringLiteral("SpeedButton2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);

    // Prompts() is looked up when the warning is shown, so a prompt installed after the form was
    // built is still used.
    m_warn = [this](const QString &text) { Prompts().Warning(this, text); };
    connect(OkButton, &QPushButton::clicked, this, &TSelFrm::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &TSelFrm::CancelClick);
}

void TSelFrm::Setup(const QString &caption, const QString &first, const QString &second)
{
    // Starts from a fresh choice, or a form set up again could hand back its previous answer.
    m_choice = TOptionChoice();
    RadioGroup1->setTitle(caption);
    First->setText(first);
    Second->setText(second);
    // Nothing chosen; an exclusive group would keep one button checked.
    m_group->setExclusive(false);
    First->setChecked(false);
    Second->setChecked(false);
    m_group->setExclusive(true);
    adjustSize();
}

void TSelFrm::OkClick()
{
    const QString warning = m_choice.Confirm(m_group->checkedId());
    if (!warning.isEmpty()) {
        m_warn(warning);
        return;
    }
    accept();
}

void TSelFrm::CancelClick()
{
    m_choice.Cancel();
    reject();
}

bool AskOption(const QString &caption, const QString &first, const QString &second, int &index,
               QWidget *parent)
{
    TSelFrm form(parent);
    form.Setup(caption, first, second);
    form.exec();
    // Closing the window by Escape skips CancelClick(), but the choice is still unconfirmed from
    // Setup(), so index becomes -1 there too.
    index = form.Choice().Confirmed() ? form.Choice().Index() : -1;
    return index >= 0;
}
