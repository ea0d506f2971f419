#include "entrycommands.h"

#include "insfrm.h"
#include "mainfrm.h"
#include "payfrm.h"
#include "recfrm.h"
#include "rewfrm.h"
#include "widfrm.h"

void InstallEntryCommands(TMainFrm &w)
{
    // a new entry of the activity selected in the window
    auto fresh = [&w]() { return EntryContext{-1, w.SelectedActivity(1), w.SelectedActivity(2)}; };
    w.SetCommand(QStringLiteral("MenuItem7"), [&w, fresh] { OpenReceiptDialog(&w, w.Dat(), fresh()); });
    w.SetCommand(QStringLiteral("MenuItem8"), [&w, fresh] { OpenInterestDialog(&w, w.Dat(), fresh()); });
    w.SetCommand(QStringLiteral("MenuItem10"), [&w, fresh] { OpenPaymentDialog(&w, w.Dat(), fresh()); });
    w.SetCommand(QStringLiteral("MenuItem11"), [&w, fresh] { OpenBankTransferDialog(&w, w.Dat(), fresh()); });

    w.SetEditHandler(1, [&w](int id, int r1, int r2) { OpenReceiptDialog(&w, w.Dat(), {id, r1, r2}); });
    w.SetEditHandler(2, [&w](int id, int r1, int r2) { OpenInterestDialog(&w, w.Dat(), {id, r1, r2}); });
    w.SetEditHandler(3, [&w](int id, int r1, int r2) { OpenPaymentDialog(&w, w.Dat(), {id, r1, r2}); });
    w.SetEditHandler(4, [&w](int id, int r1, int r2) { OpenBankTransferDialog(&w, w.Dat(), {id, r1, r2}); });

    // the guarantee and state revenue registers, also opened by an entry of their activity
    w.SetRegisterHandler(1, [&w] { OpenGuaranteeRegister(&w, w.Dat()); });
    w.SetRegisterHandler(2, [&w] { OpenRevenueRegister(&w, w.Dat()); });
}
