#include "desktop/shell/core/interface_language.h"

#include <QSettings>
#include <QTemporaryDir>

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

// The preference comes from the settings value "AppleLanguages" of a default
// QSettings; only its first entry counts.
class DefaultLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
        QSettings().remove("AppleLanguages");
    }
    void TearDown() override { QSettings().remove("AppleLanguages"); }

    static void prefer(const QVariant& languages)
    {
        QSettings settings;
        settings.setValue("AppleLanguages", languages);
        settings.sync();
    }

    QTemporaryDir folder_;
};

TEST_F(DefaultLanguageTest, NoPreferenceGivesEnglish)
{
    EXPECT_EQ(getDefaultLanguage(), "enu");
    prefer(QStringList());
    EXPECT_EQ(getDefaultLanguage(), "enu");
    prefer(QStringList{""});
    EXPECT_EQ(getDefaultLanguage(), "enu");
}

TEST_F(DefaultLanguageTest, FirstPreferredLanguageDecides)
{
    prefer(QStringList{"zh-Hant-TW", "de"});
    EXPECT_EQ(getDefaultLanguage(), "cht");
    prefer(QStringList{"ar", "de"});
    EXPECT_EQ(getDefaultLanguage(), "enu");
    prefer(QStringLiteral("pt-PT"));
    EXPECT_EQ(getDefaultLanguage(), "ptg");
    // Read afresh on every call.
    prefer(QStringList{"de-DE"});
    EXPECT_EQ(getDefaultLanguage(), "deu");
}

}  // namespace
