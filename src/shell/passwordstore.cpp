/*
 * Hashes, checks and changes the password that opens the program, and recognises the master code.
 * The PasswordHash functions keep no state: Make packs the salt and iteration count beside the
 * hash, and Matches reads them back to repeat the derivation. PasswordStore applies them to the
 * password in the data module's settings and to the master code, which it reads once when
 * constructed. Signing in also sets the user name for the change log; changing the password writes
 * the setting and its log entry in one transaction.
 */
#include "passwordstore.h"

#include "changelog.h"
#include "datfrm.h"
#include "operation.h"
#include "operationlog.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>

namespace {

const QString kPrefix = QStringLiteral("pbkdf2-sha256");

// Gathers the differences of all bytes before answering, so the time taken does not show where the
// first mismatch lies. Only a difference in length returns early.
bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

QByteArray PasswordHash::Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, iterations, quint64(length));
}

QString PasswordHash::Make(const QString &password, int iterations)
{
    QByteArray salt(16, '\0');
    // fillRange counts 32-bit words, not bytes: the 16 bytes of salt are 4 words.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    const QByteArray hash = Pbkdf2Sha256(password.toUtf8(), salt, iterations, 32);
    // Base64 contains neither "$" nor "%", so splitting at "$" gives exactly four parts again and
    // no value is mistaken for a placeholder.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kPrefix)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool PasswordHash::IsHashForm(const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // toInt gives 0 for text that is not a number, so a malformed iteration count fails here. The
    // salt and hash parts are not examined.
    return parts.size() == 4 && parts[0] == kPrefix && parts[1].toInt() > 0;
}

bool PasswordHash::Matches(const QString &typed, const QString &stored)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    if (!IsHashForm(stored))
        return equalConstantTime(typed.toUtf8(), stored.toUtf8());   // written by earlier versions
    const QStringList parts = stored.split(QLatin1Char('$'));
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray hash = QByteArray::fromBase64(parts[3].toLatin1());
    // Without this check an undecodable hash would ask for a key of length 0, and two empty arrays
    // compare as equal.
    if (hash.isEmpty())
        return false;
    // Uses the count and length stored with the hash, not the current defaults, so changing
    // kIterations leaves existing passwords valid.
    return equalConstantTime(Pbkdf2Sha256(typed.toUtf8(), salt, parts[1].toInt(), hash.size()), hash);
}

PasswordStore::PasswordStore(TDatFrm &dat) : m_dat(dat), m_master(MasterCode(dat.Util()))
{
}

QString PasswordStore::MasterCode(const TDataUtil &db)
{
    QSettings conf(db.ProgramSettingsPath(), QSettings::IniFormat);
    return conf.value(QStringLiteral("SignIn/MasterCode")).toString().trimmed();
}

bool PasswordStore::IsMasterCode(const QString &typed, bool trim) const
{
    // Has to come first: with no master code set, the plain comparison below would accept an empty
    // text.
    if (m_master.isEmpty())
        return false;
    // The typed code is raised to upper case before hashing, so a stored hash must have been made
    // from the upper-case code.
    const QString code = (trim ? typed.trimmed() : typed).toUpper();
    if (PasswordHash::IsHashForm(m_master))
        return PasswordHash::Matches(code, m_master);
    return code == m_master.toUpper();   // a plain code written by hand
}

bool PasswordStore::SignIn(const QString &typed) const
{
    // Tried before the year's password and independent of SettingsRead, so the master code works
    // even when the settings could not be read.
    if (IsMasterCode(typed, true)) {
        SetChangeLogUser(QStringLiteral("รหัสหลัก"));
        return true;
    }
    // settings that could not be read hold defaults, not the year's password
    if (!(m_dat.SettingsRead && PasswordHash::Matches(typed, m_dat.Settings.Password)))
        return false;
    // When the year has no password the log user is left blank, since nothing was proved about who
    // signed in.
    SetChangeLogUser(m_dat.Settings.Password.isEmpty() ? QString() : QStringLiteral("รหัสผ่าน"));
    return true;
}

bool PasswordStore::HasPassword() const
{
    return !m_dat.Settings.Password.isEmpty();
}

PasswordStore::Change PasswordStore::ChangePassword(const QString &oldText, bool oldEnabled, const QString &newText,
                                                    const QString &repeat)
{
    // A disabled old field passes at once; otherwise either the master code or the stored password
    // will do. The old text is judged before the repeat, so when both are wrong OldWrong is
    // reported.
    const bool oldOk = !oldEnabled || IsMasterCode(oldText, false)
                       || PasswordHash::Matches(oldText, m_dat.Settings.Password);
    if (!oldOk)
        return Change::OldWrong;
    if (newText != repeat)
        return Change::RepeatWrong;
    // Trimmed after the comparison with the repeat: " abc " is stored as the hash of "abc", and a
    // text of spaces alone removes the password.
    const QString plain = newText.trimmed();
    // Made before the retried block, so a second attempt writes the same salt and hash.
    const QString stored = plain.isEmpty() ? QString() : PasswordHash::Make(plain);
    RunRetried(m_dat.Util(), [&] {
        TDataUtil::Transaction tx(m_dat.Util());
        SettingLogRows logged(m_dat.Util());
        // Must precede the write: the old state is noted here for describe to compare with
        // afterwards.
        logged.before(QStringLiteral("System"), QStringLiteral("Password"));
        m_dat.Config().WriteString(QStringLiteral("System"), QStringLiteral("Password"), stored);
        // the log says that the password changed, never what it is
        QStringList touched, lines;
        logged.describe(touched, lines, {QStringLiteral("Password")});
        if (!touched.isEmpty()) {
            lines << (stored.isEmpty() ? QStringLiteral("ยกเลิกรหัสผ่าน") : QStringLiteral("ตั้งรหัสผ่านใหม่"));
            AppendChangeLog(m_dat, QStringLiteral("เปลี่ยนรหัสผ่าน"), touched.join(QLatin1Char(' ')), lines.join(QLatin1Char('\n')));
        }
        // Commits the setting and its log entry together, so neither is kept without the other.
        tx.commit();
    });
    // Reached only when the transaction did not throw, so memory does not run ahead of what is
    // stored.
    m_dat.Settings.Password = stored;
    return Change::Done;
}

QString PasswordStore::Message(Change result)
{
    switch (result) {
    case Change::OldWrong:
        return QStringLiteral("ใส่รหัสเก่าไม่ถูกต้อง ใส่ใหม่");
    case Change::RepeatWrong:
        return QStringLiteral("ทวนรหัสใหม่ไม่ถูกต้อง ใส่ใหม่");
    case Change::Done:
        break;
    }
    return QStringLiteral("ตั้งค่าเสร็จแล้ว จะมีผลเมื่อเปิดโปรแกรมครั้งต่อไป");
}
