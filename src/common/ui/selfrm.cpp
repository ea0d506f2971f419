#include "selfrm.h"

#include "prompt.h"
#include "uihelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TSelFrm::TSelFrm(QWidget *parent) : QDialog(parent)
{
    PrepareDialog(this, QStringLiteral("กำหนดเงื่อนไขเพิ่มเติม . . ."));
    auto *outer = new QVBoxLayout(this);
    auto *panel = new TPanel(QStringLiteral("เงื่อนไขเพิ่มเติม .-"), 3, this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *pl = new QVBoxLayout(panel);
    pl->setContentsMargins(10, panel->titleHeight() + 8, 10, 10);
    m_group = new QGroupBox(panel);
    m_group->setObjectName(QStringLiteral("RadioGroup1"));
    auto *gl = new QVBoxLayout(m_group);
    m_first = new QRadioButton(m_group);
    m_first->setObjectName(QStringLiteral("Choice0"));
    m_second = new QRadioButton(m_group);
    m_second->setObjectName(QStringLiteral("Choice1"));
    gl->addWidget(m_first);
    gl->addWidget(m_second);
    pl->addWidget(m_group);
    outer->addWidget(panel);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    auto *ok = new QPushButton(QStringLiteral("ตกลง"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    SetButtonIcon(0, ok);
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    SetButtonIcon(30, cancel);
    bar->addWidget(ok);
    bar->addWidget(cancel);
    outer->addLayout(bar);
    connect(ok, &QPushButton::clicked, this, &TSelFrm::OkClick);
    connect(cancel, &QPushButton::clicked, this, [this] { m_index = -1; reject(); });
    setMinimumWidth(380);
}

void TSelFrm::Setup(const QString &caption, const QString &first, const QString &second)
{
    m_group->setTitle(caption);
    m_first->setText(first);
    m_second->setText(second);
    for (QRadioButton *r : {m_first, m_second}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    m_index = -1;
}

int TSelFrm::Choose(const QString &caption, const QString &first, const QString &second)
{
    Setup(caption, first, second);
    if (exec() != QDialog::Accepted)
        return -1;
    return m_index;
}

void TSelFrm::OkClick()
{
    if (!m_first->isChecked() && !m_second->isChecked()) {
        Prompts().Warning(this, QStringLiteral("ยังไม่ได้เลือกรายการ"));
        return;
    }
    m_index = m_first->isChecked() ? 0 : 1;
    accept();
}
