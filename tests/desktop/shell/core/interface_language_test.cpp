#include "desktop/shell/core/interface_language.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(InterfaceLanguageTest, TagsToCatalogueCodes)
{
    const std::pair<const char*, const char*> cases[] = {
        // Only the second part of the tag decides Traditional Chinese.
        {"zh-Hant", "cht"},
        {"zh-Hant-TW", "cht"},
        {"zh-Hant-HK", "cht"},
        {"zh-TW", "cht"},
        {"zh-HK", "cht"},
        {"zh-MO", "cht"},
        {"zh-Hans-HK", "chs"},
        {"zh-Hans", "chs"},
        {"zh-CN", "chs"},
        {"zh", "chs"},
        {"zh-SG", "chs"},
        // European Portuguese only for the bare language and Portugal.
        {"pt", "ptg"},
        {"pt-PT", "ptg"},
        {"pt-BR", "ptb"},
        {"pt-AO", "ptb"},
        {"pt-PT-x", "ptg"},
        {"nb", "nor"},
        {"nb-NO", "nor"},
        {"nn-NO", "nor"},
        {"no", "nor"},
        {"EN-us", "enu"},
        {"en-GB", "enu"},
        {"es-419", "esn"},
        {"DE", "deu"},
        {"de-AT", "deu"},
        {"ja-JP", "jpn"},
        {"ko", "krn"},
        {"fr-CA", "fra"},
        {"it", "ita"},
        {"ru", "rus"},
        {"da", "dan"},
        {"sv", "sve"},
        {"nl-BE", "nld"},
        {"pl", "plk"},
        {"hu", "hun"},
        {"tr", "trk"},
        {"cs", "csy"},
        {"th", "tha"},
        // Outside the table, or no tag at all.
        {"fil", "enu"},
        {"yue-Hant-HK", "enu"},
        {"ar", "enu"},
        {"", "enu"},
        {"-", "enu"},
        {"-TW", "enu"},
        {"cht", "enu"},
        // Empty parts are kept; a tag written with "_" meets the lists as it is.
        {"zh-", "chs"},
        {"zh_TW", "cht"},
        {"pt_PT", "ptg"},
    };
    for (const auto& [tag, code] : cases) {
        EXPECT_EQ(languageCodeForTag(QString::fromLatin1(tag)), QLatin1String(code)) << tag;
    }
}

// The preference is the desktop's list of languages; only its first entry
// counts. Here a stand-in for the list; the locale environment itself is
// tried on the real program (tests/desktop/screen).
class DefaultLanguageTest : public ::testing::Test {
protected:
    void TearDown() override { overridePreferredLanguages(QStringList()); }

    static void prefer(const QStringList& languages) { overridePreferredLanguages(languages); }
};

TEST_F(DefaultLanguageTest, WithoutAStandInTheListIsTheSystemLocales)
{
    EXPECT_EQ(preferredDesktopLanguages(), QLocale::system().uiLanguages());
    prefer(QStringList{"ja"});
    EXPECT_EQ(preferredDesktopLanguages(), QStringList{"ja"});
    prefer(QStringList());
    EXPECT_EQ(preferredDesktopLanguages(), QLocale::system().uiLanguages());
}

TEST_F(DefaultLanguageTest, AnEmptyFirstEntryGivesEnglish)
{
    prefer(QStringList{""});
    EXPECT_EQ(getDefaultLanguage(), "enu");
    prefer(QStringList{"", "de"});
    EXPECT_EQ(getDefaultLanguage(), "enu");
}

TEST_F(DefaultLanguageTest, FirstPreferredLanguageDecides)
{
    prefer(QStringList{"zh-Hant-TW", "de"});
    EXPECT_EQ(getDefaultLanguage(), "cht");
    prefer(QStringList{"ar", "de"});
    EXPECT_EQ(getDefaultLanguage(), "enu");
    prefer(QStringList{"pt-PT"});
    EXPECT_EQ(getDefaultLanguage(), "ptg");
    // Read afresh on every call.
    prefer(QStringList{"de-DE"});
    EXPECT_EQ(getDefaultLanguage(), "deu");
}

// Qt's own catalogues are looked up under these locales; the Debian package
// holds most of them (not Norwegian Bokmål nor Thai: English then).
TEST(InterfaceLocaleTest, EachCodeHasTheLocaleOfItsLanguage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"deu", "de"},    {"jpn", "ja"},    {"chs", "zh_CN"}, {"cht", "zh_TW"}, {"ptb", "pt_BR"},
        {"ptg", "pt_PT"}, {"nor", "nb_NO"}, {"krn", "ko_KR"}, {"enu", "en_US"}, {"xyz", "en_US"},
    };
    for (const auto& [code, locale] : cases) {
        EXPECT_EQ(interfaceLocale(QLatin1String(code)).name().left(int(qstrlen(locale))), QLatin1String(locale))
            << code;
    }
    // Every code maps to its own language, not to English by accident.
    for (const char* code : {"chs", "csy", "dan", "deu", "esn", "fra", "hun", "ita", "jpn", "krn", "nld", "nor",
                             "plk", "ptb", "rus", "sve", "tha", "trk"}) {
        EXPECT_NE(interfaceLocale(QLatin1String(code)).language(), QLocale::English) << code;
    }
}

}  // namespace
