// Where the program finds its files and keeps the books: run from the build tree, and
// installed (a package unpacked anywhere) with the books in the user's own folder.
#include "cli.h"
#include "programfolders.h"
#include "tempyear.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Every file under a folder with its size and time.
QStringList treeState(const QString &path)
{
    QStringList state;
    QDir dir(path);
    for (const QFileInfo &f : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        state << QStringLiteral("%1 %2 %3").arg(dir.relativeFilePath(f.filePath())).arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch());
        if (f.isDir())
            for (const QString &s : treeState(f.filePath()))
                state << f.fileName() + QLatin1Char('/') + s;
    }
    return state;
}

// A package's tree unpacked under a temporary root: <root>/usr/bin, <root>/usr/share/quillo
// with the build's template and schema script, <root>/etc/quillo/quillo.conf. The user's
// data home is a folder of its own.
class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString r = m_root.path();
        ASSERT_TRUE(QDir().mkpath(r + "/usr/bin") && QDir().mkpath(r + "/usr/share/quillo") && QDir().mkpath(r + "/etc/quillo"));
        for (const char *name : {"QUILLO.inc", "VARNOKE.FD_"})
            ASSERT_TRUE(QFile::copy(TempYear::programDir() + "/" + name, r + "/usr/share/quillo/" + name));
        ASSERT_TRUE(QFile::copy(TempYear::programDir() + "/quillo.conf", r + "/etc/quillo/quillo.conf"));
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_savedDataHome);
    }
    QString bin() const { return m_root.path() + "/usr/bin"; }
    QString userFolder() const { return m_home.path() + "/Quillo"; }

    int cli(const QStringList &args, QString *out = nullptr)
    {
        QString o, e;
        QTextStream os(&o), es(&e);
        const int code = RunCli(args, bin(), os, es);
        os.flush();
        es.flush();
        if (out)
            *out = o + e;
        return code;
    }

    QTemporaryDir m_root;
    QTemporaryDir m_home;
    QByteArray m_savedDataHome;
};

}  // namespace

TEST(ProgramFolders, TheBuildTreeKeepsEverythingInTheProgramFolder)
{
    const ProgramFolders f = LocateProgramFolders(TempYear::programDir());
    const QString dir = QDir(TempYear::programDir()).absolutePath() + "/";
    EXPECT_FALSE(f.installed);
    EXPECT_EQ(f.resourceDir, dir);
    EXPECT_EQ(f.settingsFile, dir + "quillo.conf");
    EXPECT_EQ(f.defaultDataDir, dir);   // its builder can write it
}

TEST_F(InstalledTree, FindsItsFilesFromItsOwnFolderAndKeepsNoBooksThere)
{
    const ProgramFolders f = LocateProgramFolders(bin());
    EXPECT_TRUE(f.installed);
    EXPECT_EQ(f.resourceDir, m_root.path() + "/usr/share/quillo/");
    EXPECT_EQ(f.settingsFile, m_root.path() + "/etc/quillo/quillo.conf");
    // the program folder can be written here (the test's own), the books still go elsewhere
    ASSERT_TRUE(QFileInfo(bin()).isWritable());
    EXPECT_EQ(f.defaultDataDir, userFolder() + "/");

    // the program's settings are its own: a data folder's quillo.conf changes what it may
    // (the database password) and never which file holds the master code
    QTemporaryDir data;
    QFile conf(data.path() + "/quillo.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[SignIn]\nMasterCode=school9\n");
    conf.close();
    TDataUtil db(data.path(), f.resourceDir);
    EXPECT_EQ(db.ProgramSettingsPath(), f.settingsFile);
    EXPECT_EQ(db.SettingsPath(), data.path() + "/quillo.conf");
}

TEST_F(InstalledTree, TheToolOpensTheYearInTheUsersOwnFolder)
{
    const QStringList programBefore = treeState(m_root.path());
    QString out;
    // nothing made by a command that only reads
    EXPECT_NE(cli({"--year", "2568", "check"}, &out), 0);
    EXPECT_FALSE(QFileInfo::exists(userFolder())) << out.toStdString();

    ASSERT_EQ(cli({"--year", "2568", "open"}, &out), 0) << out.toStdString();
    const QString year = userFolder() + "/VARNOKE2568.FDB";
    EXPECT_TRUE(out.contains(year)) << out.toStdString();
    EXPECT_EQ(modeOf(userFolder()), 0700);
    EXPECT_EQ(modeOf(year), 0600);
    EXPECT_TRUE(QFileInfo::exists(userFolder() + "/checked.dxt"));
    EXPECT_EQ(cli({"check"}, &out), 0) << out.toStdString();   // the year of checked.dxt there
    EXPECT_EQ(treeState(m_root.path()), programBefore);

    // --app-dir still chooses
    QTemporaryDir other;
    ASSERT_EQ(cli({"--app-dir", other.path(), "--year", "2569", "open"}, &out), 0) << out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(other.path() + "/VARNOKE2569.FDB"));
    EXPECT_FALSE(QFileInfo::exists(userFolder() + "/VARNOKE2569.FDB"));
}

TEST(DataFolder, IsMadeForItsOwnerOnlyAndSoAreTheYears)
{
    QTemporaryDir tmp;
    const QString made = tmp.path() + "/home/.local/share/Quillo";
    ASSERT_TRUE(MakeDataFolder(made));
    EXPECT_EQ(modeOf(made), 0700);
    // a folder the user chose and made is left as it is
    const QString chosen = tmp.path() + "/shared";
    ASSERT_TRUE(QDir().mkdir(chosen));
    ::chmod(QFile::encodeName(chosen).constData(), 0755);
    ASSERT_TRUE(MakeDataFolder(chosen));
    EXPECT_EQ(modeOf(chosen), 0755);
    // a file in the way is no data folder
    QFile blocker(tmp.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString why;
    EXPECT_FALSE(MakeDataFolder(tmp.path() + "/file", &why));
    EXPECT_FALSE(why.isEmpty());

    // a new year copies the (world-readable) template, but is its user's alone
    ASSERT_NE(modeOf(TempYear::programDir() + "/VARNOKE.FD_") & 0044, 0);
    TempYear y;
    EXPECT_EQ(modeOf(y.db().DatabasePath()), 0600);
}
