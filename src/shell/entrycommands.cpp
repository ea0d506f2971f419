/*
 * Connects the main window's menu commands and ledger edit requests with the dialogs that enter or
 * change records. InstallEntryCommands stores small callables in the window; each opens its dialog
 * with the window as parent and the window's data. Menu commands start from the activities
 * selected at that moment, while edit requests bring the entry's id and activities along.
 */
#include "entrycommands.h"

#include "insfrm.h"
#include "dbtfrm.h"
#include "depfrm.h"
#include "dewfrm.h"
#include "mainfrm.h"
#include "payfrm.h"
#include "rdefrm.h"
#include "recfrm.h"
#include "rewfrm.h"
#include "rpyfrm.h"
#include "uihelpers.h"
#include "widfrm.h"

#include <QComboBox>

void InstallEntryCommands(TMainFrm &w)
{
    // a new entry of the activity selected in the window
    auto fresh = [&w]() { return EntryContext{-1, w.SelectedActivity(1), w.SelectedActivity(2)}; };
    // the window follows the repayment dialog's borrower search
    auto follow = [&w](int r1, int r2) {
        // The main activity is selected before the sub-activity, whose id is looked up in the
        // second list. With r2 at 0 that list is left alone, and a missing ComboBox2 skips the
        // step.
        w.SelectMainActivity(r1);
        if (r2 != 0)
            if (auto *sub = w.findChild<QComboBox *>(QStringLiteral("ComboBox2")))
                SelectItemByID(sub, r2);
    };
    w.SetCommand(QStringLiteral("MenuItem7"), [&w, fresh] { OpenReceiptDialog(&w, w.Dat(), fresh()); });
    w.SetCommand(QStringLiteral("MenuItem8"), [&w, fresh] { OpenInterestDialog(&w, w.Dat(), fresh()); });
    w.SetCommand(QStringLiteral("MenuItem10"), [&w, fresh] { OpenPaymentDialog(&w, w.Dat(), fresh()); });
    w.SetCommand(QStringLiteral("MenuItem11"), [&w, fresh] { OpenBankTransferDialog(&w, w.Dat(), fresh()); });
    w.SetCommand(QStringLiteral("MenuItem12"), [&w, fresh] { OpenAgencyDepositDialog(&w, w.Dat(), fresh()); });
    w.SetCommand(QStringLiteral("MenuItem13"), [&w, fresh] { OpenAgencyWithdrawalDialog(&w, w.Dat(), fresh()); });
    w.SetCommand(QStringLiteral("MenuItem14"), [&w, fresh] { OpenRefundDialog(&w, w.Dat(), fresh()); });
    // The repayment command also hands over follow, so a borrower found in the dialog moves the
    // window to that borrower's activity.
    w.SetCommand(QStringLiteral("MenuItem15"), [&w, fresh, follow] { OpenRepaymentDialog(&w, w.Dat(), fresh(), follow); });
    // Borrowing takes just the two activity ids, with no entry id.
    w.SetCommand(QStringLiteral("MenuItem16"), [&w, fresh] { OpenBorrowDialog(&w, w.Dat(), fresh().r1id, fresh().r2id); });

    w.SetEditHandler(EntryDialog::Receipt, [&w](int id, int r1, int r2) { OpenReceiptDialog(&w, w.Dat(), {id, r1, r2}); });
    w.SetEditHandler(EntryDialog::BankInterest, [&w](int id, int r1, int r2) { OpenInterestDialog(&w, w.Dat(), {id, r1, r2}); });
    w.SetEditHandler(EntryDialog::Payment, [&w](int id, int r1, int r2) { OpenPaymentDialog(&w, w.Dat(), {id, r1, r2}); });
    w.SetEditHandler(EntryDialog::BankTransfer, [&w](int id, int r1, int r2) { OpenBankTransferDialog(&w, w.Dat(), {id, r1, r2}); });

    // the guarantee and state revenue registers, also opened by an entry of their activity
    w.SetRegisterHandler(KindOwner::GuaranteeRegister, [&w] { OpenGuaranteeRegister(&w, w.Dat()); });
    // Registers open as a whole, without an entry id or activity.
    w.SetRegisterHandler(KindOwner::RevenueRegister, [&w] { OpenRevenueRegister(&w, w.Dat()); });
    w.SetEditHandler(EntryDialog::AgencyDeposit, [&w](int id, int r1, int r2) { OpenAgencyDepositDialog(&w, w.Dat(), {id, r1, r2}); });
    w.SetEditHandler(EntryDialog::AgencyWithdrawal, [&w](int id, int r1, int r2) { OpenAgencyWithdrawalDialog(&w, w.Dat(), {id, r1, r2}); });
    w.SetEditHandler(EntryDialog::ExpenseRefund, [&w](int id, int r1, int r2) { OpenRefundDialog(&w, w.Dat(), {id, r1, r2}); });
    // Editing passes no follow callback, so the window stays on the activity of the entry being
    // edited.
    w.SetEditHandler(EntryDialog::LoanRepayment, [&w](int id, int r1, int r2) { OpenRepaymentDialog(&w, w.Dat(), {id, r1, r2}); });
}
