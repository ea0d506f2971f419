#pragma once
// Where the program finds its own files and where it keeps the user's books.
//
// Run from the build tree, the program folder holds everything: the executables, the
// template database, the schema script, the icon and the program's settings
// "quillo.conf". Installed (from the package, or a package unpacked anywhere), the
// executables are in <prefix>/bin, the template, schema script and icon in
// <prefix>/share/quillo and the settings in /etc/quillo (for the prefix /usr), each found
// from the executables' own folder, so an unpacked tree runs in place.

#include <QString>

struct ProgramFolders {
    QString programDir;     // the executables
    QString resourceDir;    // template, schema script, icon
    QString settingsFile;   // the program's own quillo.conf (the master code's hash)
    bool installed = false;
    // The data folder when none is chosen: the program folder of a build tree its user can
    // write; else (an installed program, a read-only build tree) the user's own folder.
    QString defaultDataDir;
};

ProgramFolders LocateProgramFolders(const QString &programDir);

// The program's own settings file for a resource folder: the folder's own quillo.conf
// (build tree), else the installed settings folder's.
QString ProgramSettingsFile(const QString &resourceDir);

// The user's own data folder: <data home>/Quillo (~/.local/share/Quillo).
QString UserDataFolder();

// Creates the data folder (and its parents) when missing; the folder itself is made
// readable by its owner only. A folder that exists is left as it is. On failure gives the
// reason in Thai.
bool MakeDataFolder(const QString &dir, QString *error = nullptr);

// Makes a year file readable and writable by its owner only.
bool RestrictToOwner(const QString &file);
