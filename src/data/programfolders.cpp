#include "programfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// Relative paths of the installed layout, from the install rules (see CMakeLists.txt):
// executables -> resources, resources -> settings.
#ifndef QUILLO_REL_RESOURCES
#define QUILLO_REL_RESOURCES "../share/quillo"
#endif
#ifndef QUILLO_REL_SETTINGS
#define QUILLO_REL_SETTINGS "../../../etc/quillo"
#endif

namespace {

const QString kSchema = QStringLiteral("QUILLO.inc");
const QString kSettings = QStringLiteral("quillo.conf");

QString withSlash(const QString &dir)
{
    QString d = QDir::cleanPath(QDir(dir).absolutePath());
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

}  // namespace

QString ProgramSettingsFile(const QString &resourceDir)
{
    const QString own = withSlash(resourceDir) + kSettings;
    if (QFileInfo::exists(own))
        return own;
    const QString installed = withSlash(withSlash(resourceDir) + QLatin1String(QUILLO_REL_SETTINGS)) + kSettings;
    return QFileInfo::exists(installed) ? installed : own;
}

QString UserDataFolder()
{
    // The application data folder of the program "Quillo" (no organisation), whichever
    // executable asks: the desktop program and the command-line tool share it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillo");
}

ProgramFolders LocateProgramFolders(const QString &programDir)
{
    ProgramFolders f;
    f.programDir = withSlash(programDir);
    const QString shared = withSlash(f.programDir + QLatin1String(QUILLO_REL_RESOURCES));
    // A program folder with its own schema script is a build tree (or a copy of one).
    f.installed = !QFileInfo::exists(f.programDir + kSchema) && QFileInfo::exists(shared + kSchema);
    f.resourceDir = f.installed ? shared : f.programDir;
    f.settingsFile = ProgramSettingsFile(f.resourceDir);
    // An installed program folder is never a data folder, even for a user who could write
    // it (root): the books stay out of the program.
    f.defaultDataDir = !f.installed && QFileInfo(f.programDir).isWritable() ? f.programDir : withSlash(UserDataFolder());
    return f;
}

bool MakeDataFolder(const QString &dir, QString *error)
{
    const QString path = QDir::cleanPath(QDir(dir).absolutePath());
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    if (!QDir().mkpath(parent) || (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        || !QFileInfo(path).isDir()) {
        if (error)
            *error = QStringLiteral("สร้างโฟลเดอร์ข้อมูล \"%1\" ไม่ได้: %2")
                         .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool RestrictToOwner(const QString &file)
{
    return QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
