// The desktop launcher: written once where a desktop folder exists, with the program,
// its folder and quoted arguments.
#include "desktopentry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DesktopShortcut, WrittenOnceWhereTheDesktopExists)
{
    QTemporaryDir home;
    EXPECT_EQ(EnsureDesktopShortcut(home.filePath("Desktop"), "/opt/quillo/quillo", "/opt/quillo/", {}), "");   // no desktop folder
    ASSERT_TRUE(QDir(home.path()).mkdir("Desktop"));
    const QString path = EnsureDesktopShortcut(home.filePath("Desktop"), "/opt/quillo/quillo", "/data/โรงเรียน/",
                                               {"--app-dir", "/data/โรงเรียน บ้านนา"});
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith(DesktopShortcutName()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("Exec=/opt/quillo/quillo --app-dir \"/data/โรงเรียน บ้านนา\"\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Path=/data/โรงเรียน/\n"));
    EXPECT_TRUE(text.contains("Type=Application\n"));
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ExeOwner);
    // an existing launcher is left alone
    EXPECT_EQ(EnsureDesktopShortcut(home.filePath("Desktop"), "/other", "/", {}), "");
    EXPECT_EQ(DesktopExecQuote("a$b"), "\"a\\\\$b\"");
}
