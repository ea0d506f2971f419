#pragma once
// Hangs the entry dialogs in the main window: the menu commands that start a new entry
// and the ledger's edit command for the entries of each dialog.

class TMainFrm;

void InstallEntryCommands(TMainFrm &window);
