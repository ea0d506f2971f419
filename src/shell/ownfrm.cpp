/*
 * Two modal boxes that edit stored settings: the agency's details with its activity codes and
 * print font, and the three names of the money-keeping committee. Each constructor builds the
 * widgets and fills them from a value struct loaded through the data module. The save button
 * gathers the widgets back into the same kind of struct and writes it in one call. A box closes as
 * accepted after a successful write; a failed one leaves it open with the typed text intact. The
 * functions at the end run the boxes and return when they close.
 */
#include "ownfrm.h"

#include "agencysettings.h"
#include "datfrm.h"
#include "format.h"
#include "prompt.h"
#include "uihelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TOwnFrm::TOwnFrm(TDatFrm &dat, QWidget *parent) : QDialog(parent), m_dat(dat)
{
    setObjectName(QStringLiteral("OwnFrm"));
    PrepareDialog(this, QStringLiteral("ตั้งค่ารายละเอียดหน่วยงาน"));
    auto *outer = new QVBoxLayout(this);
    auto *panel = new TPanel(QStringLiteral("ตั้งค่ารายละเอียดหน่วยงาน .-"), 5, this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(16, panel->titleHeight() + 14, 16, 12);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Captures row by reference, so the order of the calls is the order on screen: the seven edits
    // take rows 0 to 6 and the combos follow from row 7.
    auto addRow = [&](QWidget *w, const QString &label) {
        auto *l = new QLabel(label, panel);
        l->setBuddy(w);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1);
        ++row;
    };
    // The position ties everything together: label i belongs to m_edits[i], named "Edit" plus i +
    // 1, and to the same field in the loading code below and in SpeedButton1Click. The tax rate,
    // for example, is m_edits[6] and "Edit7". Inserting a label means shifting all of these.
    static const char *const labels[7] = {"หน่วยงานต้นสังกัด", "ชื่อหน่วยงาน", "ที่อยู่", "ชื่อผู้บริหาร",
                                          "ตำแหน่งผู้บริหาร", "ที่หนังสือส่งออก", "หักภาษีที่จ่ายร้อยละ"};
    for (int i = 0; i < 7; ++i) {
        m_edits[i] = new QLineEdit(panel);
        m_edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        addRow(m_edits[i], QString::fromUtf8(labels[i]));
    }
    // The parent body is shown but cannot be typed over; saving writes the loaded text back with
    // the rest.
    m_edits[0]->setReadOnly(true);
    // Room for ten characters plus 16 pixels for the frame; without the maximum the field would
    // stretch with column 1.
    m_edits[6]->setMaximumWidth(m_edits[6]->fontMetrics().horizontalAdvance(QStringLiteral("00000.0000")) + 16);
    auto combo = [&](const char *name, const QString &label, bool editable) {
        auto *c = new QComboBox(panel);
        c->setObjectName(QLatin1String(name));
        c->setEditable(editable);
        c->setMaxVisibleItems(20);
        addRow(c, label);
        return c;
    };
    m_reward = combo("ComboBox1", QStringLiteral("รหัสเงินรายได้แผ่นดิน"), false);
    m_insure = combo("ComboBox2", QStringLiteral("รหัสเงินประกันสัญญา"), false);
    m_taxId = combo("ComboBox4", QStringLiteral("รหัสภาษีหัก ณ ที่จ่าย"), false);
    m_font = combo("ComboBox3", QStringLiteral("แบบตัวอักษรใช้พิมพ์"), true);
    outer->addWidget(panel);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    auto *save = new QPushButton(QStringLiteral("บันทึก"), this);
    save->setObjectName(QStringLiteral("SpeedButton1"));
    SetButtonIcon(31, save);
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    cancel->setObjectName(QStringLiteral("SpeedButton2"));
    SetButtonIcon(30, cancel);
    // Dialog push buttons are auto-default in Qt, so Enter in a field could press one of them;
    // here Enter is meant to move to the next field (EnterMovesFocus).
    for (QPushButton *b : {save, cancel})
        b->setAutoDefault(false);
    bar->addWidget(save);
    bar->addWidget(cancel);
    outer->addLayout(bar);
    connect(save, &QPushButton::clicked, this, &TOwnFrm::SpeedButton1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(620);

    // the values
    ClearControls(this);
    // Declared outside the guarded call: when the query fails the list stays empty and the box
    // still opens, with no codes to pick.
    QStringList mains;
    Guarded(this, [&] {
        mains = m_dat.Util().FillList(QStringLiteral("SELECT * FROM TB_REGIS1 ORDER BY ID ASC"), {QStringLiteral("ID"), QStringLiteral("RNAME")});
    });
    // The three code boxes choose from one list of main activities, so the items must be in place
    // before SelectItemByID looks for the stored codes.
    for (QComboBox *c : {m_reward, m_insure, m_taxId})
        c->addItems(mains);
    const AgencyValues v = LoadAgency(m_dat);
    FillFontList(m_font, v.font);
    m_edits[0]->setText(v.owner);
    m_edits[1]->setText(v.company);
    m_edits[2]->setText(v.address);
    m_edits[3]->setText(v.bossName);
    m_edits[4]->setText(v.position);
    m_edits[5]->setText(v.number);
    m_edits[6]->setText(v.taxRate);
    SelectItemByID(m_reward, v.reward);
    SelectItemByID(m_insure, v.insure);
    SelectItemByID(m_taxId, v.taxId);
    // The font box is editable, so a stored font that is missing from the list is still shown; it
    // has to come after the list is filled.
    m_font->setEditText(v.font);
    EnterMovesFocus(this);
    // The first edit is read-only, so typing starts in the second.
    m_edits[1]->setFocus();
}

// Asks for confirmation, reads the widgets back by the same indexes the constructor used, and
// saves them together. A "no" leaves the box open and nothing written.
void TOwnFrm::SpeedButton1Click()
{
    if (!Prompts().Ask(this, QStringLiteral("บันทึกข้อมูลใช่หรือไม่ ?")))
        return;
    AgencyValues v;
    v.owner = m_edits[0]->text();
    v.company = m_edits[1]->text();
    v.address = m_edits[2]->text();
    v.bossName = m_edits[3]->text();
    v.position = m_edits[4]->text();
    v.number = m_edits[5]->text();
    v.taxRate = m_edits[6]->text();
    // An item's text carries the ID together with the activity's name; ItemID takes the ID back
    // out, and that is what gets stored.
    v.reward = ItemID(m_reward->currentText());
    v.insure = ItemID(m_insure->currentText());
    v.taxId = ItemID(m_taxId->currentText());
    // For an editable box this is the typed text, so a font outside the list is accepted as well.
    v.font = m_font->currentText();
    // On failure the box stays open, so the user can try again without retyping.
    if (!Guarded(this, [&] { SaveAgency(m_dat, v); }))
        return;
    Prompts().Info(this, QStringLiteral("บันทึกข้อมูลเสร็จแล้ว"));
    accept();
}

TSigFrm::TSigFrm(TDatFrm &dat, QWidget *parent) : QDialog(parent), m_dat(dat)
{
    setObjectName(QStringLiteral("SigFrm"));
    PrepareDialog(this, QStringLiteral("รายชื่อคณะกรรมการเก็บรักษาเงิน"));
    auto *outer = new QVBoxLayout(this);
    auto *panel = new TPanel(QStringLiteral("รายชื่อคณะกรรมการเก็บรักษาเงิน .-"), 6, this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(16, panel->titleHeight() + 14, 16, 12);
    grid->setColumnStretch(1, 1);
    // Kept outside the guarded call so that a failed load still leaves a struct to build the three
    // fields from.
    Signers s;
    Guarded(this, [&] { s = LoadSigners(m_dat); });
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(QStringLiteral("ชื่อกรรมการคนที่ %1").arg(i + 1), panel);
        m_edits[i] = new QLineEdit(s.people[i], panel);
        m_edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        l->setBuddy(m_edits[i]);
        grid->addWidget(l, i, 0);
        grid->addWidget(m_edits[i], i, 1);
    }
    outer->addWidget(panel);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    auto *ok = new QPushButton(QStringLiteral("ตกลง"), this);
    ok->setObjectName(QStringLiteral("SpeedButton1"));
    // As in the agency box, keeps Enter from pressing the button while it moves between the names.
    ok->setAutoDefault(false);
    SetButtonIcon(0, ok);
    bar->addWidget(ok);
    outer->addLayout(bar);
    connect(ok, &QPushButton::clicked, this, &TSigFrm::SpeedButton1Click);
    setMinimumWidth(480);
    EnterMovesFocus(this);
    m_edits[0]->setFocus();
}

// Saves the three names in field order without asking first; the box closes only when the write
// succeeded.
void TSigFrm::SpeedButton1Click()
{
    Signers s;
    for (int i = 0; i < 3; ++i)
        s.people[i] = m_edits[i]->text();
    if (Guarded(this, [&] { SaveSigners(m_dat, s); }))
        accept();
}

// The result of exec is dropped, so a caller cannot tell a save from a cancel and must reload the
// settings if it needs the current ones.
void EditAgencySettings(TDatFrm &dat, QWidget *parent)
{
    TOwnFrm f(dat, parent);
    f.exec();
}

void EditSigners(TDatFrm &dat, QWidget *parent)
{
    TSigFrm f(dat, parent);
    f.exec();
}
