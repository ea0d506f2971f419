// The program password: PBKDF2 itself, the stored form, the forms written by earlier
// versions, the master code as a setting, and the rules of the password box.
#include "passwordstore.h"
#include "tempyear.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(PasswordHash, Pbkdf2KnownVectors)
{
    // RFC 7914 section 11 and the common 4096-round vector
    EXPECT_EQ(PasswordHash::Pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    EXPECT_EQ(PasswordHash::Pbkdf2Sha256("password", "salt", 4096, 32).toHex(),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
}

TEST(PasswordHash, StoredFormMatchesOnlyTheSameText)
{
    const QString stored = PasswordHash::Make("รหัส 2568", 1000);
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$1000$"));
    EXPECT_TRUE(PasswordHash::IsHashForm(stored));
    EXPECT_FALSE(stored.contains("รหัส"));
    EXPECT_NE(stored, PasswordHash::Make("รหัส 2568", 1000));   // a fresh salt each time
    EXPECT_TRUE(PasswordHash::Matches("รหัส 2568", stored));
    for (const char *wrong : {"รหัส 2569", " รหัส 2568", "รหัส 2568 ", "", "pbkdf2-sha256"})
        EXPECT_FALSE(PasswordHash::Matches(QString::fromUtf8(wrong), stored)) << wrong;
    // a damaged hash never matches
    EXPECT_FALSE(PasswordHash::Matches("รหัส 2568", stored.left(stored.lastIndexOf('$') + 1)));
}

// Passwords stored by the hand-written PBKDF2 the program had before it used Qt's: made by
// that code for "รหัสปี 2568" with a fixed salt, at the stored rounds and at 1,000.
TEST(PasswordHash, HashesStoredByEarlierVersionsStillVerify)
{
    const char *const stored[] = {
        "pbkdf2-sha256$210000$Pxyad+IEW22OIcCqXXueFA==$665U2QHGCKNRXIERAW+Ws6xiMX81hswS1+IsMwpDh4M=",
        "pbkdf2-sha256$1000$Pxyad+IEW22OIcCqXXueFA==$vstdTptZKnHOWpdl8XpoMbG7DSfI2SaBqUzI5SSaeNU=",
    };
    for (const char *hash : stored) {
        EXPECT_TRUE(PasswordHash::Matches(QStringLiteral("รหัสปี 2568"), QLatin1String(hash))) << hash;
        EXPECT_FALSE(PasswordHash::Matches(QStringLiteral("รหัสปี 2569"), QLatin1String(hash))) << hash;
    }
}

TEST(PasswordHash, EarlierPlainFormAndEmpty)
{
    EXPECT_TRUE(PasswordHash::Matches("abc", "abc"));
    EXPECT_FALSE(PasswordHash::Matches("ABC", "abc"));
    EXPECT_FALSE(PasswordHash::Matches("abc ", "abc"));
    EXPECT_TRUE(PasswordHash::Matches("", ""));
    EXPECT_FALSE(PasswordHash::Matches("x", ""));
    EXPECT_FALSE(PasswordHash::Matches("", "abc"));
}

TEST(PasswordStore, SignInRules)
{
    TempYear y;
    PasswordStore store(y.dat());
    EXPECT_FALSE(store.HasPassword());
    EXPECT_TRUE(store.SignIn(""));           // no password: an empty entry is let in
    EXPECT_FALSE(store.SignIn("anything"));
    EXPECT_TRUE(store.SignIn(" tovr "));      // the master code, trimmed, any case
    y.dat().Settings.Password = PasswordHash::Make("secret", 1000);
    EXPECT_TRUE(store.SignIn("secret"));
    EXPECT_FALSE(store.SignIn("Secret"));
    EXPECT_FALSE(store.SignIn(" secret"));
    EXPECT_FALSE(store.SignIn(""));
    EXPECT_TRUE(store.SignIn("TOVR"));
    y.dat().Settings.Password = "legacy";     // written by an earlier version
    EXPECT_TRUE(store.SignIn("legacy"));
    EXPECT_FALSE(store.SignIn("LEGACY"));
}

TEST(PasswordStore, MasterCodeIsAHashedSettingOfTheProgramFolderOnly)
{
    TempYear y;
    const QString stored = PasswordStore::MasterCode(y.db());
    EXPECT_TRUE(PasswordHash::IsHashForm(stored)) << stored.toStdString();   // the build hashed the default
    QFile installed(TempYear::programDir() + "/quillo.conf");
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_FALSE(installed.readAll().contains("MasterCode=TOVR"));
    // a data folder's settings cannot change it
    QFile conf(y.dir() + "quillo.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[SignIn]\nMasterCode=school9\n");
    conf.close();
    EXPECT_EQ(PasswordStore::MasterCode(y.db()), stored);
    y.dat().Settings.Password = PasswordHash::Make("secret", 1000);
    PasswordStore store(y.dat());
    EXPECT_TRUE(store.SignIn(" tovr "));
    EXPECT_FALSE(store.SignIn("school9"));
    EXPECT_FALSE(store.SignIn(stored));
    // settings that could not be read let nobody in on their defaults
    y.dat().Settings.Password.clear();
    y.dat().SettingsRead = false;
    EXPECT_FALSE(store.SignIn(""));
    EXPECT_TRUE(store.SignIn("TOVR"));
}

TEST(PasswordStore, ChangingThePassword)
{
    TempYear y;
    PasswordStore store(y.dat());
    auto stored = [&] { return ScalarText(y.db(), "SELECT VALS FROM TB_CONFIG WHERE SECTOR='System' AND ITEMS='Password'"); };

    // no password yet: the old input is disabled and anything goes; the repeat must agree
    EXPECT_EQ(store.ChangePassword("", false, "abc", "abd"), PasswordStore::Change::RepeatWrong);
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(store.ChangePassword("", false, " abc ", " abc "), PasswordStore::Change::Done);
    const QString hash = stored();
    EXPECT_TRUE(PasswordHash::IsHashForm(hash)) << hash.toStdString();
    EXPECT_EQ(y.dat().Settings.Password, hash);
    EXPECT_TRUE(store.SignIn("abc"));          // the new password was trimmed
    EXPECT_FALSE(store.SignIn(" abc "));

    EXPECT_EQ(store.ChangePassword("wrong", true, "x", "x"), PasswordStore::Change::OldWrong);
    EXPECT_EQ(store.ChangePassword(" tovr", true, "x", "x"), PasswordStore::Change::OldWrong);   // not trimmed here
    EXPECT_EQ(stored(), hash);
    EXPECT_EQ(store.ChangePassword("tovr", true, "x", "x"), PasswordStore::Change::Done);
    EXPECT_EQ(store.ChangePassword("x", true, "", ""), PasswordStore::Change::Done);   // removed
    EXPECT_EQ(stored(), "");
    EXPECT_TRUE(store.SignIn(""));

    store.ChangePassword("", false, "kept", "kept");
    y.reopen();   // a year keeps its own password
    EXPECT_TRUE(PasswordStore(y.dat()).SignIn("kept"));
    EXPECT_EQ(PasswordStore::Message(PasswordStore::Change::OldWrong).toStdString(), "ใส่รหัสเก่าไม่ถูกต้อง ใส่ใหม่");
}
