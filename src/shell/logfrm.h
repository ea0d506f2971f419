#pragma once
// The sign-in box: one password input; "ตกลง" lets the user in or says the code is wrong
// and waits for another try, without limit; "ยกเลิก" gives up.

#include <QDialog>

class PasswordStore;
class QLineEdit;

class TLogFrm : public QDialog {
    Q_OBJECT
public:
    TLogFrm(const PasswordStore &store, QWidget *parent = nullptr);
    bool SignedIn() const { return m_result; }

public slots:
    void BitBtn1Click();

private:
    const PasswordStore &m_store;
    QLineEdit *m_edit;
    bool m_result = false;
};

// Shows the sign-in box modally; true when the user was let in.
bool SignIn(const PasswordStore &store, QWidget *parent);
