// Start-up's pieces that do not need a second application object: where the
// bundled libraries are looked for, which path an open request carries, and
// the interface font.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "desktop/shell/startup.h"
#include "support_qt/print_qstring.h"

TEST(Startup, BundledLibraryPathsOnlyWhereTheBundleHasThem)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bundle = root.path() + "/Varnel.app/Contents";
    ASSERT_TRUE(QDir().mkpath(bundle + "/MacOS"));
    // No Frameworks folder, as on Linux: Qt's own paths stay.
    EXPECT_TRUE(bundledLibraryPaths(bundle + "/MacOS/Varnel").isEmpty());

    ASSERT_TRUE(QDir().mkpath(bundle + "/Frameworks/plugins"));
    EXPECT_EQ(bundledLibraryPaths(bundle + "/MacOS/Varnel"),
              (QStringList{bundle + "/Frameworks", bundle + "/Frameworks/plugins"}));
    // A relative program path is taken from the current folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(bundle));
    EXPECT_EQ(bundledLibraryPaths("MacOS/Varnel"),
              (QStringList{bundle + "/Frameworks", bundle + "/Frameworks/plugins"}));
    QDir::setCurrent(previous);

    // Frameworks without plugins: the second entry stays where the folder was.
    ASSERT_TRUE(QDir(bundle + "/Frameworks/plugins").removeRecursively());
    EXPECT_EQ(bundledLibraryPaths(bundle + "/MacOS/Varnel"),
              (QStringList{bundle + "/Frameworks", bundle + "/Frameworks"}));
}

TEST(Startup, InterfaceFontFollowsTheLanguage)
{
    EXPECT_EQ(interfaceFontFamily("tha"), "Microsoft Sans Serif");
    for (const char* code : {"enu", "jpn", "deu", "rus", "chs", ""}) {
        EXPECT_EQ(interfaceFontFamily(code), "verdana") << code;
    }
}
