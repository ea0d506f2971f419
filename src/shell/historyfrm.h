#pragma once
// The history of one entry: every row of the change log that touched it, oldest first,
// with its time, desk and user, operation and each changed column before and after.
// Read-only; Esc or "ปิด" closes it. The rows come from EntryHistory (changelogread.h).

#include <QDialog>

class EntryHistory;
class QLabel;
class QTableWidget;

class THistoryFrm : public QDialog {
    Q_OBJECT
public:
    // history: loaded.
    THistoryFrm(const EntryHistory &history, QWidget *parent = nullptr);

private:
    QLabel *m_caption;
    QTableWidget *m_grid;
};

class TDatFrm;
// Loads the history of the ledger row entryId and shows it modally (throws DbError when
// the log cannot be read).
void ShowEntryHistory(QWidget *parent, TDatFrm &dat, int entryId);
