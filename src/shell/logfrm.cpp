/*
 * Asks for the password in a modal box and reduces the outcome to one bool. The constructor lays
 * out the field and wires both buttons; the confirm button runs BitBtn1Click, which hands the text
 * to the password store and sets m_result just before accept when the store agrees. The free
 * function SignIn keeps the box on its stack and reads that flag after exec has returned.
 */
#include "logfrm.h"

#include "passwordstore.h"
#include "prompt.h"
#include "uihelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLogFrm::TLogFrm(const PasswordStore &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("LogFrm"));
    PrepareDialog(this, QStringLiteral("ลงชื่อเข้าใช้"), true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new TPanel(QStringLiteral("ลงชื่อใช้โปรแกรม .-"), 1, this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *pl = new QVBoxLayout(panel);
    pl->setContentsMargins(16, panel->titleHeight() + 12, 16, 12);
    auto *label = new QLabel(QStringLiteral("ใส่รหัสเปิดโปรแกรม .-"), panel);
    label->setObjectName(QStringLiteral("Label1"));
    pl->addWidget(label);
    m_edit = new QLineEdit(panel);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_edit->setEchoMode(QLineEdit::Password);
    // show '#' for each character, as the program always has
    m_edit->setStyleSheet(QStringLiteral("lineedit-password-character: 35;"));
    pl->addWidget(m_edit);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("ตกลง"), panel);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button it also answers Enter typed in the password field.
    ok->setDefault(true);
    SetButtonIcon(0, ok);
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"), panel);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    SetButtonIcon(30, cancel);
    row->addWidget(ok);
    row->addWidget(cancel);
    pl->addLayout(row);
    outer->addWidget(panel);
    setFixedWidth(360);
    connect(ok, &QPushButton::clicked, this, &TLogFrm::BitBtn1Click);
    // Esc and the window's close button bypass this lambda, yet count the same: m_result starts
    // false and becomes true only next to accept.
    connect(cancel, &QPushButton::clicked, this, [this] { m_result = false; reject(); });
    m_edit->setFocus();
}

void TLogFrm::BitBtn1Click()
{
    if (m_store.SignIn(m_edit->text())) {
        m_result = true;
        accept();
        return;
    }
    Prompts().Error(this, QStringLiteral("ใส่รหัสไม่ถูกต้อง โปรดตรวจสอบ"));
    m_edit->clear();
    m_edit->setFocus();
}

bool SignIn(const PasswordStore &store, QWidget *parent)
{
    TLogFrm f(store, parent);
    f.exec();
    return f.SignedIn();
}
