#pragma once
// Hangs the reports in the main window: every report menu item and the per-activity
// submenus run through the report framework, with the window's dialogs and preview.

class TMainFrm;

void InstallReportCommands(TMainFrm &window);
