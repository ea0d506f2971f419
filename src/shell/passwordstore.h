#pragma once
// The program password of a year (setting System/Password): stored as a salted
// PBKDF2-HMAC-SHA256 hash "pbkdf2-sha256$<iterations>$<salt>$<hash>" (base64), or empty
// for no password. A non-empty value without that form was written by earlier versions
// and matches a typed text equal to it. The master code that always lets the officer in
// is a setting of the program folder ("quillo.conf", [SignIn] MasterCode, the hash of the
// code in upper case; no master code when it is not set); a data folder's quillo.conf
// cannot set it.

#include <QByteArray>
#include <QString>

class TDatFrm;
class TDataUtil;

namespace PasswordHash {
inline constexpr int kIterations = 210000;
// PBKDF2-HMAC-SHA256, by Qt's implementation.
QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);
// The stored form of a password with a fresh random salt.
QString Make(const QString &password, int iterations = kIterations);
bool IsHashForm(const QString &stored);
// Whether typed matches the stored value (exact, case-sensitive, untrimmed); an empty
// stored value matches only an empty text.
bool Matches(const QString &typed, const QString &stored);
}

class PasswordStore {
public:
    explicit PasswordStore(TDatFrm &dat);

    // The stored master code of the program folder's "quillo.conf" (empty when not set).
    static QString MasterCode(const TDataUtil &db);
    // Whether a typed text is the master code (in any case; trimmed when `trim`).
    bool IsMasterCode(const QString &typed, bool trim) const;

    // Sign-in: the master code (trimmed, any case) or the stored password.
    bool SignIn(const QString &typed) const;
    bool HasPassword() const;

    enum class Change { Done, OldWrong, RepeatWrong };
    // The password dialog's rules: the old password is the master code in any case (not
    // trimmed), the stored password, or anything when none is stored (oldEnabled false);
    // the repeat must equal the new one. On success stores the hash of the trimmed new
    // password (empty for none) in the year and in memory.
    Change ChangePassword(const QString &oldText, bool oldEnabled, const QString &newText, const QString &repeat);
    static QString Message(Change result);

private:
    TDatFrm &m_dat;
    QString m_master;
};
