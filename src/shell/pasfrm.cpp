/*
 * The box in which the user sets the program password. It decides nothing itself: the constructor
 * asks the store whether a password exists and shapes the old-password field to match, and the set
 * button hands the three texts to the store and shows the message for its answer. The store is
 * held by reference and must outlive the box.
 */
#include "pasfrm.h"

#include "passwordstore.h"
#include "prompt.h"
#include "uihelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPasFrm::TPasFrm(PasswordStore &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("PasFrm"));
    PrepareDialog(this, QStringLiteral("ตั้งรหัสเปิดโปรแกรม"), true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new TPanel(QStringLiteral("ตั้งรหัสเปิดโปรแกรม .-"), 4, this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(16, panel->titleHeight() + 12, 16, 12);
    // Builds one labelled, masked field in the given grid row; the label is numbered from the row,
    // so row 0 gets "Label1".
    auto edit = [&](const char *name, const QString &label, int row) {
        auto *l = new QLabel(label, panel);
        l->setObjectName(QStringLiteral("Label%1").arg(row + 1));
        auto *e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        // 35 is the character code of "#", which is shown in place of each typed character.
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 35;"));
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    m_old = edit("Edit1", QStringLiteral("ใส่รหัสเก่า"), 0);
    m_new = edit("Edit2", QStringLiteral("ใส่รหัสใหม่"), 1);
    m_repeat = edit("Edit3", QStringLiteral("ทวนรหัสใหม่อีกครั้ง"), 2);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *set = new QPushButton(QStringLiteral("ตั้งค่า"), panel);
    set->setObjectName(QStringLiteral("SpeedButton1"));
    SetButtonIcon(20, set);
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"), panel);
    cancel->setObjectName(QStringLiteral("SpeedButton2"));
    SetButtonIcon(30, cancel);
    row->addWidget(set);
    row->addWidget(cancel);
    grid->addLayout(row, 3, 0, 1, 2);
    outer->addWidget(panel);
    setFixedWidth(420);
    connect(set, &QPushButton::clicked, this, &TPasFrm::SpeedButton1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The enabled state set here is more than looks: SpeedButton1Click passes it on to say whether
    // the old password has to be checked.
    const bool stored = m_store.HasPassword();
    m_old->setEnabled(stored);
    if (stored) {
        m_old->clear();
    } else {
        // The field now holds a notice instead of a password, so masking is switched off to make
        // it readable.
        m_old->setEchoMode(QLineEdit::Normal);
        m_old->setText(QStringLiteral("ไม่ได้กำหนดรหัส"));
    }
    EnterMovesFocus(this);
    (stored ? m_old : m_new)->setFocus();
}

void TPasFrm::SpeedButton1Click()
{
    if (!Prompts().Ask(this, QStringLiteral("ต้องการตั้งรหัสเปิดโปรแกรมใช่หรือไม่ ?")))
        return;
    // With no stored password the old text is the notice put there by the constructor; the
    // disabled state tells the store to ignore it.
    const PasswordStore::Change r = m_store.ChangePassword(m_old->text(), m_old->isEnabled(), m_new->text(), m_repeat->text());
    // A refused change keeps the box open with its texts, so the wrong field can be corrected.
    if (r != PasswordStore::Change::Done) {
        Prompts().Error(this, PasswordStore::Message(r));
        return;
    }
    Prompts().Info(this, PasswordStore::Message(r));
    accept();
}

void ChangePassword(PasswordStore &store, QWidget *parent)
{
    TPasFrm f(store, parent);
    f.exec();
}
