/*
 * Runs the payment dialog: it lays the inputs out on the form of TEntryFrm, fills them from
 * PaymentEntry::Load and hands them back to PaymentEntry::Save through Inputs(). The constructor
 * loads the values before it connects its signals, so loading sets off none of the handlers
 * connected here. From then on a click or an edit runs the rule methods, which enable the controls
 * that fit the chosen mode, type and withholding. The two printing dialogs leave their record ids
 * in m_formId and m_certificateId, which go along with the saved input or are given up for
 * discarding when the dialog is cancelled.
 */
#include "payfrm.h"

#include "dateedit.h"
#include "datfrm.h"
#include "f85frm.h"
#include "format.h"
#include "masterfrm.h"
#include "posting.h"
#include "readlists.h"
#include "prompt.h"
#include "uihelpers.h"
#include "venfrm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>

namespace {

// The buttons get the ids 0 and 1 in the group and numbered object names, so firstNo 3 gives
// RadioButton3 and RadioButton4. The caller's array must have room for two pointers; the row owns
// the buttons, while the group only links them.
QWidget *radioRow(QWidget *parent, QButtonGroup *group, QRadioButton **buttons, const QString &a, const QString &b, int firstNo)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    const QString words[] = {a, b};
    for (int i = 0; i < 2; ++i) {
        buttons[i] = new QRadioButton(words[i], row);
        buttons[i]->setObjectName(QStringLiteral("RadioButton%1").arg(firstNo + i));
        group->addButton(buttons[i], i);
        buttons[i]->setMinimumWidth(buttons[i]->sizeHint().width());   // the whole caption shows
        h->addWidget(buttons[i]);
    }
    h->addStretch();
    return row;
}

// Finds the caption in column 0 so that it can be greyed out together with its input. The cell
// must already hold a widget, because itemAtPosition returns null for an empty one; the callers
// therefore ask for m_row - 1 right after adding a row.
QLabel *labelOf(QGridLayout *grid, int row)
{
    return qobject_cast<QLabel *>(grid->itemAtPosition(row, 0)->widget());
}

// Several inputs side by side on one row of the form (the dialog must fit an old screen);
// the widget at `stretch` takes the room left.
QWidget *sideBySide(QWidget *parent, const std::vector<QWidget *> &widgets, int stretch = -1)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < widgets.size(); ++i) {
        // Inputs made without a parent get their owner here, so they are deleted with the row.
        widgets[i]->setParent(row);
        h->addWidget(widgets[i], int(i) == stretch ? 1 : 0);
    }
    // The default -1 matches no index, so no input grows; an empty stretch takes the room and
    // keeps them at the left.
    if (stretch < 0)
        h->addStretch();
    return row;
}

}  // namespace

TPayFrm::TPayFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent)
    : TEntryFrm(dat, context, PaymentText::Caption, QStringLiteral("รายละเอียดการจ่ายเงิน .-"), 3, parent), m_entry(dat, context)
{
    // rows are close together and related inputs share a row, so that the whole form
    // fits a 1024×768 screen
    m_grid->setVerticalSpacing(3);
    m_billNo = AddEdit("Edit1", QStringLiteral("ที่เอกสาร"));
    m_date = AddDate("DateTimePicker1", QStringLiteral("ลงวันที่"));
    m_amount = new QLineEdit(m_details);
    m_amount->setObjectName(QStringLiteral("Edit2"));
    m_amount->setAlignment(Qt::AlignRight);
    AddRow(QStringLiteral("จำนวนเงิน"),
           sideBySide(m_details, {m_amount, new QLabel(QStringLiteral("บาท   \"เป็นจำนวนเงินรวมค่าพัสดุ+ภาษี (ถ้ามี) แล้ว\""))}, 0));

    // the category with its list button
    m_category = AddCategoryList(QStringLiteral("จ่ายจากหมวดรายจ่าย"));

    // how and what: the two choices on one row
    auto *modes = new QButtonGroup(this);
    // A group allows one ticked button, so mode and type each need their own; in a shared one,
    // choosing a loan would clear the choice of cash or cheque.
    auto *types = new QButtonGroup(this);
    QWidget *modeRow = radioRow(m_details, modes, m_mode, QStringLiteral("เป็นเงินสด"), QStringLiteral("เป็นเช็คธนาคาร"), 1);
    QWidget *typeRow = radioRow(m_details, types, m_type, QStringLiteral("เป็นค่าใช้จ่าย"), QStringLiteral("เป็นลูกหนี้เงินยืม"), 3);
    auto *typeLabel = new QLabel(QStringLiteral("      ประเภทการจ่าย"));
    typeLabel->setBuddy(m_type[0]);
    AddRow(QStringLiteral("ลักษณะการจ่าย"), sideBySide(m_details, {modeRow, typeLabel, typeRow}, 2));

    m_bank = AddBankList("ComboBox2", QStringLiteral("เลือกบัญชี"));
    // Disabling the parent row greys out whatever sits beside the list as well, so ModeRules needs
    // no pointer to the list's button.
    m_bankRow = m_bank->parentWidget();
    m_chequeWidgets << m_bankRow << labelOf(m_grid, m_row - 1);
    // the cheque number beside the account's balance
    m_cheque = new QLineEdit(m_details);
    m_cheque->setObjectName(QStringLiteral("Edit3"));
    m_balance = new QLabel;
    m_balance->setObjectName(QStringLiteral("Label10"));
    m_balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_balance->setFrameShape(QFrame::StyledPanel);
    m_balance->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("999,999,999.99")) + 16);
    auto *balanceLabel = new QLabel(QStringLiteral("เงินฝากคงเหลือ"));
    auto *balanceUnit = new QLabel(QStringLiteral("บาท"));
    AddRow(QStringLiteral("เลขเช็ค(ถ้ามี)"), sideBySide(m_details, {m_cheque, balanceLabel, m_balance, balanceUnit}, 0));
    m_chequeWidgets << m_cheque << labelOf(m_grid, m_row - 1) << balanceLabel << m_balance << balanceUnit;

    // the loan: its number, the borrower and the contract form on one row
    m_loanNo = new QLineEdit(m_details);
    m_loanNo->setObjectName(QStringLiteral("Edit4"));
    m_loanNo->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
    auto *loanYear = new QLabel(QStringLiteral("/%1").arg(dat.FiscalYear));
    loanYear->setObjectName(QStringLiteral("Label13"));
    auto *borrowerLabel = new QLabel(QStringLiteral("ชื่อผู้ยืม"));
    m_borrower = new QLineEdit;
    m_borrower->setObjectName(QStringLiteral("Edit5"));
    borrowerLabel->setBuddy(m_borrower);
    m_loanButton = new QPushButton(QStringLiteral("พิมพ์ใบยืม"));
    m_loanButton->setObjectName(QStringLiteral("BitBtn3"));
    AddRow(QStringLiteral("เลขใบยืม"), sideBySide(m_details, {m_loanNo, loanYear, borrowerLabel, m_borrower, m_loanButton}, 3));
    // TypeRules switches this list as a whole, so a widget added to the loan row must be added
    // here too, or it stays enabled for an expense.
    m_loanWidgets << m_loanNo << labelOf(m_grid, m_row - 1) << loanYear << borrowerLabel << m_borrower << m_loanButton;

    // the withholding panel
    m_taxPanel = new QWidget(m_details);
    m_taxPanel->setObjectName(QStringLiteral("Panel3"));
    auto *tg = new QGridLayout(m_taxPanel);
    tg->setContentsMargins(0, 2, 0, 2);
    tg->setVerticalSpacing(3);
    m_taxBox = new QCheckBox(QStringLiteral("หักภาษี ณ ที่จ่ายด้วย  จำนวนเงินภาษี"), m_taxPanel);
    m_taxBox->setObjectName(QStringLiteral("CheckBox1"));
    m_tax = new QLineEdit(m_taxPanel);
    m_tax->setObjectName(QStringLiteral("Edit6"));
    m_tax->setAlignment(Qt::AlignRight);
    m_breakdown = new QLabel(QStringLiteral("(0+0)"), m_taxPanel);
    m_breakdown->setObjectName(QStringLiteral("Label12"));
    tg->addWidget(m_taxBox, 0, 0);
    tg->addWidget(m_tax, 0, 1);
    tg->addWidget(new QLabel(QStringLiteral("บาท"), m_taxPanel), 0, 2);
    tg->addWidget(m_breakdown, 0, 3);
    m_holdBox = new QCheckBox(QStringLiteral("ให้บันทึกเข้ากิจกรรมภาษีหัก ณ ที่จ่ายรอจ่าย"), m_taxPanel);
    m_holdBox->setObjectName(QStringLiteral("CheckBox2"));
    m_holdMain = new QComboBox(m_taxPanel);
    m_holdMain->setObjectName(QStringLiteral("ComboBox3"));
    tg->addWidget(m_holdBox, 1, 0);
    tg->addWidget(m_holdMain, 1, 1, 1, 3);
    m_subLabel = new QLabel(QStringLiteral("กิจกรรมย่อย"), m_taxPanel);
    m_holdSub = new QComboBox(m_taxPanel);
    m_holdSub->setObjectName(QStringLiteral("ComboBox4"));
    tg->addWidget(m_subLabel, 2, 0, Qt::AlignRight);
    tg->addWidget(m_holdSub, 2, 1, 1, 3);
    m_taxChequeLabel = new QLabel(QStringLiteral("กรณีสั่งจ่ายทันทีไม่รอจ่าย เช็คเลขที่"), m_taxPanel);
    m_taxCheque = new QLineEdit(m_taxPanel);
    m_taxCheque->setObjectName(QStringLiteral("Edit7"));
    tg->addWidget(m_taxChequeLabel, 3, 0, Qt::AlignRight);
    tg->addWidget(m_taxCheque, 3, 1);
    m_certButton = new QPushButton(QStringLiteral("พิมพ์รับรองภาษี"), m_taxPanel);
    m_certButton->setObjectName(QStringLiteral("BitBtn4"));
    tg->addWidget(m_certButton, 3, 2, 1, 2, Qt::AlignLeft);
    tg->setColumnStretch(1, 1);
    // The panel is placed without AddRow, so m_row is advanced by hand; otherwise the description
    // added next would land in the same grid row.
    m_grid->addWidget(m_taxPanel, m_row++, 0, 1, 3);

    m_script = AddEdit("Edit8", QStringLiteral("คำอธิบาย"));
    m_fields = {{Field::Amount, m_amount},   {Field::Bank, m_bank},         {Field::BillNo, m_billNo},
                {Field::Cheque, m_cheque},   {Field::Script, m_script},     {Field::Date, m_date},
                {Field::Category, m_category}, {Field::Tax, m_tax},         {Field::Borrower, m_borrower},
                {Field::Number, m_loanNo},   {Field::TaxCheque, m_taxCheque}, {Field::Holding, m_holdMain}};

    // open
    ClearControls(m_details);
    m_breakdown->setText(QStringLiteral("(0+0)"));
    FillCategories(0);
    FillBanks(m_bank);
    m_mode[0]->setChecked(true);
    m_type[0]->setChecked(true);
    {
        const QSignalBlocker block(m_holdMain);
        m_holdMain->addItems(dat.Util().FillList(QStringLiteral("SELECT ID, RNAME FROM TB_REGIS1 ORDER BY ID ASC"),
                                                 {QStringLiteral("ID"), QStringLiteral("RNAME")}));
    }
    // Load also runs for a new payment: the loan number and the holding activities are shown in
    // both cases, the other values only for a stored payment. The main holding list must be filled
    // by now, or there would be nothing to select from.
    const PaymentInput in = m_entry.Load();
    SelectItemByID(m_holdMain, in.holdR1);
    // This reads the main activity now selected, so it has to follow the selection above.
    FillHoldingSubs(in.holdR2);
    m_tax->clear();
    m_taxCheque->clear();
    {
        const QSignalBlocker b1(m_billNo), b2(m_date), b3(modes), b4(types), b5(m_amount);
        m_loanNo->setText(in.loanNo);
        if (!context.isNew()) {
            m_billNo->setText(in.billNo);
            m_amount->setText(in.amountText);
            m_script->setText(in.script);
            m_date->setDate(in.date);
            m_mode[in.mode == PayCheque ? 1 : 0]->setChecked(true);
            m_type[in.type == PayLoan ? 1 : 0]->setChecked(true);
            SelectItemByID(m_category, in.categoryId);
            if (in.mode == PayCheque) {
                FillBanks(m_bank, in.bankId);
                m_cheque->setText(in.chequeNo);
            }
            m_borrower->setText(in.borrower);
            const QSignalBlocker b6(m_taxBox), b7(m_holdBox);
            m_taxBox->setChecked(in.taxWithheld);
            m_holdBox->setChecked(in.holding);
            m_tax->setText(in.taxText);
            m_taxCheque->setText(in.taxChequeNo);
        }
    }
    // Mode and type can be chosen only while the payment is new; a stored one shows them but keeps
    // them.
    for (QRadioButton *r : {m_mode[0], m_mode[1], m_type[0], m_type[1]})
        r->setEnabled(context.isNew());
    // TypeRules must run before TaxRules, which checks whether the tax panel is enabled. TaxRules
    // gets false so that the tax loaded from a stored payment is not replaced by a computed one.
    ModeRules();
    TypeRules();
    TaxRules(false);
    // The entered amount includes the tax, so 1000 with 10 withheld is split into 990 and 10.
    if (!context.isNew())
        m_breakdown->setText(PaymentEntry::Breakdown(GrossAmount() - TaxAmount(), TaxAmount()));
    ShowBalance(m_bank, m_balance);

    // The mode also decides whether an immediate tax cheque can be entered, hence HoldingRules.
    // idClicked answers to the user's clicks, not to setChecked in code.
    connect(modes, &QButtonGroup::idClicked, this, [this] { ModeRules(); HoldingRules(); Describe(); });
    connect(types, &QButtonGroup::idClicked, this, [this] { TypeRules(); Describe(); });
    connect(m_billNo, &QLineEdit::textEdited, this, [this] { Describe(); });
    connect(m_date, &TDateEdit::dateChanged, this, [this] { Describe(); });
    connect(m_bank, &QComboBox::currentIndexChanged, this, [this] { ShowBalance(m_bank, m_balance); });
    // Ticking computes the tax afresh and unticking empties it, so a tax typed by hand survives
    // neither.
    connect(m_taxBox, &QCheckBox::toggled, this, [this] { TaxRules(true); });
    // The sub-activities are read again as well, which puts the choice back on the first one.
    connect(m_holdBox, &QCheckBox::toggled, this, [this] { HoldingRules(); FillHoldingSubs(0); });
    connect(m_holdMain, &QComboBox::currentIndexChanged, this, [this] { FillHoldingSubs(0); });
    // While tax is withheld, the tax field follows every edit of the amount. textEdited is not
    // sent for setText, so amounts set in code do not come through here.
    connect(m_amount, &QLineEdit::textEdited, this, [this] {
        if (m_taxBox->isChecked())
            m_tax->setText(PaymentEntry::TaxFor(TextToAmount(m_amount->text()), m_dat.Settings.TaxRate).toSqlText());
    });
    connect(m_loanButton, &QPushButton::clicked, this, &TPayFrm::BitBtn3Click);
    connect(m_certButton, &QPushButton::clicked, this, &TPayFrm::BitBtn4Click);
    setMinimumWidth(780);
}

// The cheque button alone decides; anything else counts as cash.
int TPayFrm::Mode() const
{
    return m_mode[1]->isChecked() ? PayCheque : PayCash;
}

int TPayFrm::Type() const
{
    return m_type[1]->isChecked() ? PayLoan : PayExpense;
}

// Rebuilds the list with signals blocked, so that clearing and refilling do not pass for choices
// of the user. With no categories the index is -1, and a select of 0 or less keeps the first item.
void TPayFrm::FillCategories(int select)
{
    const QSignalBlocker block(m_category);
    m_category->clear();
    for (const NamedRow &row : CategoryRows(m_dat.Util()))
        m_category->addItem(NamedItemText(row));
    // a new payment starts on the first category, an edit on its own
    m_category->setCurrentIndex(m_category->count() > 0 ? 0 : -1);
    if (select > 0)
        SelectItemByID(m_category, select);
}

// Switches the controls without emptying them: an account chosen earlier is still there when the
// user goes to cash and back, and Inputs() leaves it out while the mode is cash.
void TPayFrm::ModeRules()
{
    for (QWidget *w : m_chequeWidgets)
        w->setEnabled(Mode() == PayCheque);
}

// Qt keeps a child disabled as long as its parent is, so the panel is the main switch of the
// withholding inputs, and their own states count only while it is enabled. A new expense opens it;
// a loan closes it without clearing what was entered.
void TPayFrm::TypeRules()
{
    const bool loan = Type() == PayLoan;
    for (QWidget *w : m_loanWidgets)
        w->setEnabled(loan);
    m_taxPanel->setEnabled(!loan && m_ctx.isNew());
    // a stored expense keeps its certificate button
    if (!loan && !m_ctx.isNew()) {
        // The certificate button can work only inside an enabled panel, so the panel is opened and
        // its other children are disabled one by one. The button itself also needs the tax box
        // ticked.
        m_taxPanel->setEnabled(true);
        for (QWidget *w : m_taxPanel->findChildren<QWidget *>())
            w->setEnabled(w == m_certButton && m_taxBox->isChecked());
    }
}

// With setAmount the tax is computed from the gross amount and the TaxRate setting, and the
// breakdown is rewritten. Without it both texts stay and only the enabling is renewed.
void TPayFrm::TaxRules(bool setAmount)
{
    const bool tax = m_taxBox->isChecked();
    if (setAmount) {
        const Amount amount = TextToAmount(m_amount->text());
        // Without the tick t is zero: an amount of 500 gives a breakdown of 500 and 0, while the
        // tax field is emptied rather than filled with a zero.
        const Amount t = tax ? PaymentEntry::TaxFor(amount, m_dat.Settings.TaxRate) : Amount();
        m_tax->setText(tax ? t.toSqlText() : QString());
        m_breakdown->setText(PaymentEntry::Breakdown(amount - t, t));
    }
    // For a loan the panel is closed, and for a stored payment TypeRules has already set each
    // child, so these three are left alone in both cases.
    if (m_taxPanel->isEnabled() && m_ctx.isNew()) {
        m_tax->setEnabled(tax);
        m_certButton->setEnabled(tax);
        m_holdBox->setEnabled(tax);
    }
    HoldingRules();
}

// Withheld tax is either held in an activity or paid at once by cheque, so the two sets of inputs
// are never open together. With tax ticked and holding unticked, a cash payment opens neither. A
// stored payment stays as TypeRules left it.
void TPayFrm::HoldingRules()
{
    if (!m_ctx.isNew())
        return;
    const bool tax = m_taxBox->isChecked();
    const bool hold = tax && m_holdBox->isChecked();
    m_holdMain->setEnabled(hold);
    // An activity without sub-activities leaves nothing to choose. Because of this count,
    // FillHoldingSubs calls this method after every refill.
    m_holdSub->setEnabled(hold && m_holdSub->count() > 0);
    m_subLabel->setEnabled(m_holdSub->isEnabled());
    const bool now = tax && !m_holdBox->isChecked() && Mode() == PayCheque;
    m_taxCheque->setEnabled(now);
    m_taxChequeLabel->setEnabled(now);
}

// Lists the sub-activities of the selected main holding activity, whose id is taken from the item
// text and bound to the query. A select of 0 or less leaves the first one chosen, and the blocked
// signals keep the refill quiet.
void TPayFrm::FillHoldingSubs(int select)
{
    const QSignalBlocker block(m_holdSub);
    m_holdSub->clear();
    m_holdSub->addItems(m_dat.Util().FillList(QStringLiteral("SELECT ID, RNAME FROM TB_REGIS2 WHERE R1ID=? ORDER BY ID ASC"),
                                              {QStringLiteral("ID"), QStringLiteral("RNAME")}, {ItemID(m_holdMain->currentText())}));
    m_holdSub->setCurrentIndex(m_holdSub->count() > 0 ? 0 : -1);
    if (select > 0)
        SelectItemByID(m_holdSub, select);
    HoldingRules();
}

// Composes the description from type, mode, document number and date, replacing text the user
// typed before. For a stored payment it does nothing, so the saved wording stays until the user
// edits it.
void TPayFrm::Describe()
{
    if (m_ctx.isNew())
        m_script->setText(PaymentEntry::Description(Type(), Mode(), m_billNo->text(), m_date->date()));
}

// The balance belongs to the selected account, so it is shown anew once the list has changed.
void TPayFrm::BankListChanged()
{
    ShowBalance(m_bank, m_balance);
}

// The category list is handled here, and requests for other fields go on to the base form.
void TPayFrm::OfferList(Field field, QComboBox *list)
{
    if (field != Field::Category) {
        TEntryFrm::OfferList(field, list);
        return;
    }
    // The id is noted before the list opens, because FillCategories clears the items and the
    // selection with them.
    const int current = ItemID(m_category->currentText());
    OpenCategoryList(this, m_dat, 1);
    FillCategories(current);
}

// Zero without the tick, even if the tax field still holds text, so callers need not test the box
// themselves.
Amount TPayFrm::TaxAmount() const
{
    return m_taxBox->isChecked() ? TextToAmount(m_tax->text()) : Amount();
}

Amount TPayFrm::GrossAmount() const
{
    return TextToAmount(m_amount->text());
}

QDate TPayFrm::PaymentDate() const
{
    return m_date->date();
}

// Takes the controls as they stand, disabled ones included, so the loan number and the tax text
// are passed on whatever the type is. The exception is the account, which is 0 for cash. List ids
// are read back from the item texts.
PaymentInput TPayFrm::Inputs() const
{
    PaymentInput in;
    in.billNo = m_billNo->text();
    in.date = m_date->date();
    in.amountText = m_amount->text();
    in.categoryId = ItemID(m_category->currentText());
    in.mode = Mode();
    in.type = Type();
    in.bankId = Mode() == PayCheque ? ItemID(m_bank->currentText()) : 0;
    in.chequeNo = m_cheque->text();
    in.loanNo = m_loanNo->text();
    in.borrower = m_borrower->text();
    in.taxWithheld = m_taxBox->isChecked();
    in.taxText = m_tax->text();
    in.holding = m_holdBox->isChecked();
    in.holdR1 = ItemID(m_holdMain->currentText());
    in.holdR2 = m_holdSub->count() > 0 ? ItemID(m_holdSub->currentText()) : 0;
    in.taxChequeNo = m_taxCheque->text();
    in.script = m_script->text();
    in.formId = m_formId;
    in.certificateId = m_certificateId;
    return in;
}

// The controls change only after a successful save, so a refused payment stays on screen as it was
// entered. If the tax was zero, the tick goes, since nothing was withheld.
SaveResult TPayFrm::SaveEntry()
{
    const SaveResult r = m_entry.Save(Inputs());
    if (r.ok && TextToAmount(m_tax->text()).isZero() && m_taxBox->isChecked()) {
        // Unblocked, the toggle would run TaxRules(true) and rewrite the tax field and the
        // breakdown.
        const QSignalBlocker block(m_taxBox);
        m_taxBox->setChecked(false);
    }
    return r;
}

// Passes on the id of a form saved earlier from this dialog, if there is one. The loan number and
// borrower are copied back however the form is closed; the id is taken over only when positive, so
// an earlier one is not lost.
void TPayFrm::BitBtn3Click()
{
    const LoanFormSeed seed{m_ctx.entryId, m_formId, m_ctx.r1id, m_ctx.r2id, m_loanNo->text(), m_borrower->text()};
    // The activity texts come from the base form's inputs by object name, and the pointers are
    // used directly, so both names must stay as they are.
    TF85Frm f(m_dat, seed, findChild<QLineEdit *>(QStringLiteral("EditMain"))->text(),
              findChild<QLineEdit *>(QStringLiteral("EditSub"))->text(), this);
    f.exec();
    if (f.FormId() > 0)
        m_formId = f.FormId();
    m_loanNo->setText(f.LoanNo());
    m_borrower->setText(f.Borrower());
}

// Works from the screen, not from the stored payment: tax, amount and date are what the inputs
// show at this moment. A positive id that comes back replaces the earlier one and is handed in
// again the next time.
void TPayFrm::BitBtn4Click()
{
    CertificateSeed seed;
    seed.bdid = m_ctx.entryId;
    seed.certificateId = m_certificateId;
    seed.r1id = m_ctx.r1id;
    seed.r2id = m_ctx.r2id;
    seed.tax = TextToAmount(m_tax->text());
    seed.amount = GrossAmount();
    seed.date = m_date->date();
    TVenFrm f(m_dat, seed, this);
    f.exec();
    if (f.CertificateId() > 0)
        m_certificateId = f.CertificateId();
}

// Escape and closing the window end here too, while an accepted dialog does not. The result of
// Guarded is not tested, so the dialog closes even if discarding fails.
void TPayFrm::reject()
{
    // a form or certificate printed for a payment that is not saved does not stay behind
    if (m_formId > 0 || m_certificateId > 0)
        Guarded(this, [&] { m_entry.DiscardUnlinked(m_formId, m_certificateId); });
    TEntryFrm::reject();
}

// True means that the dialog was accepted; cancelling gives false.
bool OpenPaymentDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context)
{
    TPayFrm f(dat, context, parent);
    return f.exec() == QDialog::Accepted;
}
