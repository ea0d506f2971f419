#pragma once
// The password box: old password (disabled when none is stored), new password and its
// repeat; "ตั้งค่า" asks, checks and stores through PasswordStore.

#include <QDialog>

class PasswordStore;
class QLineEdit;

class TPasFrm : public QDialog {
    Q_OBJECT
public:
    TPasFrm(PasswordStore &store, QWidget *parent = nullptr);

public slots:
    void SpeedButton1Click();

private:
    PasswordStore &m_store;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_repeat;
};

// The menu command "สร้างรหัสเปิดโปรแกรม".
void ChangePassword(PasswordStore &store, QWidget *parent);
