#include "desktop/shell/core/help_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* const kInterfaceLanguages[] = {"chs", "cht", "csy", "dan", "deu", "enu", "esn", "fra", "hun", "ita", "jpn",
                                           "krn", "nld", "nor", "plk", "ptb", "ptg", "rus", "sve", "tha", "trk"};

QString programDir()
{
    return QString::fromUtf8(OVRE_HELP_PROGRAM_DIR);
}

QString folderOf(const QString& pagePath)
{
    return QFileInfo(pagePath).dir().dirName();
}

TEST(HelpPageTest, LanguagesWithoutPageShowEnglish)
{
    const std::pair<const char*, const char*> cases[] = {
        {"deu", "ger"}, {"fra", "fre"}, {"esn", "spn"}, {"jpn", "jpn"}, {"chs", "chs"}, {"cht", "cht"},
        {"ptb", "enu"}, {"ptg", "enu"}, {"nor", "enu"}, {"trk", "enu"}, {"hun", "enu"}, {"sve", "enu"},
        {"dan", "enu"}, {"tha", "enu"}, {"enu", "enu"},
    };
    for (const auto& [code, folder] : cases) {
        EXPECT_EQ(helpFolderForLanguage(QString::fromLatin1(code)), QString::fromLatin1(folder)) << code;
    }
}

// Every interface language finds a page where the build puts it beside the
// program, and the page is real HTML in UTF-8 (the help window reads it so).
TEST(HelpPageTest, EveryLanguageFindsAPageInTheBuild)
{
    for (const char* code : kInterfaceLanguages) {
        const QString path = helpPagePath(programDir(), QString::fromLatin1(code));
        EXPECT_EQ(folderOf(path), helpFolderForLanguage(QString::fromLatin1(code))) << code;
        QFile page(path);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << code << ": " << path.toStdString();
        const QString text = QString::fromUtf8(page.readAll());
        EXPECT_TRUE(text.contains(QLatin1String("<html"))) << code;
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << code;
        EXPECT_TRUE(text.contains(QLatin1String("Ovrelle Varnel"))) << code;
    }
}

TEST(HelpPageTest, MissingPageFallsBackToEnglish)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("help/jpn")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("help/enu")));
    QFile japanese(dir.filePath(QStringLiteral("help/jpn/varnel.html")));
    ASSERT_TRUE(japanese.open(QIODevice::WriteOnly));
    japanese.close();

    EXPECT_EQ(helpPagePath(dir.path(), QStringLiteral("jpn")), dir.filePath(QStringLiteral("help/jpn/varnel.html")));
    // The German page is missing here: English stands in, even when absent too.
    EXPECT_EQ(helpPagePath(dir.path(), QStringLiteral("deu")), dir.filePath(QStringLiteral("help/enu/varnel.html")));
    // A code that is no folder name never steers the path out of help/.
    for (const char* hostile : {"../jpn", "/etc", "", "jpn/..", "JPN"}) {
        EXPECT_EQ(helpPagePath(dir.path(), QString::fromLatin1(hostile)),
                  dir.filePath(QStringLiteral("help/enu/varnel.html")))
            << hostile;
    }
}

}  // namespace
