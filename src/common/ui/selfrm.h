#pragma once
// The two-choice option box: a caption over two radio buttons, nothing chosen at first;
// "ตกลง" without a choice warns "ยังไม่ได้เลือกรายการ" and stays open.

#include <QDialog>

class QGroupBox;
class QRadioButton;

class TSelFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSelFrm(QWidget *parent = nullptr);
    // Sets the caption and the two choices, shows the box modally; 0 or 1, -1 when cancelled.
    int Choose(const QString &caption, const QString &first, const QString &second);
    // Prepares the box without showing it (Choose does this first).
    void Setup(const QString &caption, const QString &first, const QString &second);
    int Index() const { return m_index; }

public slots:
    void OkClick();

private:
    QGroupBox *m_group;
    QRadioButton *m_first;
    QRadioButton *m_second;
    int m_index = -1;
};
