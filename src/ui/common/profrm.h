#pragma once
// The progress window of long operations: borderless, on top, centred, "Please wait . . .";
// its panel shows the title and "[<position> of <maximum>]". Each step repaints and lets
// pending window events through so the screen follows a long loop.

#include "progress.h"

#include <QDialog>
#include <functional>

class QProgressBar;
class QPushButton;
class TPanel;

class TProFrm : public QDialog, public ProgressSink {
    Q_OBJECT
public:
    explicit TProFrm(QWidget *parent = nullptr);

    void setTitle(const QString &title) override;
    void setMax(int max) override;
    void step() override;
    bool cancelled() const override { return m_cancelled; }

    // Called by the cancel button; without one the button does nothing.
    std::function<void()> OnCancel;

    int Position() const { return m_position; }
    int Maximum() const { return m_max; }
    QString PanelCaption() const;
    int PanelTag() const;

private:
    void refresh();

    TPanel *m_panel;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QString m_title;
    int m_max = 0;
    int m_position = 0;
    bool m_cancelled = false;
};
