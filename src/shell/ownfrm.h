#pragma once
// The agency settings box (TOwnFrm) and the money-keeping committee box (TSigFrm).

#include <QDialog>

class QComboBox;
class QLineEdit;
class TDatFrm;

class TOwnFrm : public QDialog {
    Q_OBJECT
public:
    TOwnFrm(TDatFrm &dat, QWidget *parent = nullptr);

public slots:
    void SpeedButton1Click();

private:
    TDatFrm &m_dat;
    QLineEdit *m_edits[7];
    QComboBox *m_reward, *m_insure, *m_taxId, *m_font;
};

class TSigFrm : public QDialog {
    Q_OBJECT
public:
    TSigFrm(TDatFrm &dat, QWidget *parent = nullptr);

public slots:
    void SpeedButton1Click();

private:
    TDatFrm &m_dat;
    QLineEdit *m_edits[3];
};

// The menu command "ตั้งค่ารายละเอียดหน่วยงาน".
void EditAgencySettings(TDatFrm &dat, QWidget *parent);
// The committee names, checked before the daily balance report is composed.
void EditSigners(TDatFrm &dat, QWidget *parent);
