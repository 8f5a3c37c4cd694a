#include "desktop/widgets/kit/strtable.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <gtest/gtest.h>

#include "support_qt/catalogue.h"

namespace {

using ovre_test::catalogueCodes;
using ovre_test::InstalledCatalogue;

class StrTableTest : public ::testing::Test {
protected:
    void SetUp() override { StrTable::InitStrTable(); }
};

// Answers one English text with a fixed translation; every other text untranslated.
class OneTextTranslator : public QTranslator {
public:
    OneTextTranslator(const char* source, QString translation) : source_(source), translation_(std::move(translation))
    {
    }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return qstrcmp(context, "global") == 0 && qstrcmp(source, source_) == 0 ? translation_ : QString();
    }
    bool isEmpty() const override { return false; }

private:
    const char* source_;
    QString translation_;
};

QString withoutBlanks(const QString& text)
{
    QString kept;
    for (const QChar c : text) {
        if (!QStringLiteral(" \t\n\v\f\r").contains(c)) {
            kept += c;
        }
    }
    return kept;
}

TEST_F(StrTableTest, EveryCatalogueLoadsFromTheTextsBundle)
{
    for (const QString& code : catalogueCodes()) {
        InstalledCatalogue catalogue(code);
        EXPECT_TRUE(catalogue.loaded()) << code.toStdString();
    }
}

// Translation goes by English text alone: entries that repeat a text can never
// drift apart, in any language.
TEST_F(StrTableTest, RepeatedTextsTranslateAlikeInEveryLanguage)
{
    const std::pair<int, int> repeats[] = {{30, 38}, {30, 125}, {45, 52}, {122, 123}, {137, 144}, {64, 147}};
    for (const QString& code : catalogueCodes()) {
        InstalledCatalogue catalogue(code);
        ASSERT_TRUE(catalogue.loaded()) << code.toStdString();
        for (const auto& [first, repeat] : repeats) {
            EXPECT_EQ(StrTable::LoadStr(first), StrTable::LoadStr(repeat))
                << code.toStdString() << " entries " << first << " and " << repeat;
        }
    }
}

TEST_F(StrTableTest, TextsLeftOutOfGermanSpanishAndFrenchShowInEnglish)
{
    for (const char* code : {"deu", "esn", "fra"}) {
        InstalledCatalogue catalogue(code);
        ASSERT_TRUE(catalogue.loaded()) << code;
        EXPECT_EQ(StrTable::LoadStr(82), "Apply") << code;
        EXPECT_EQ(StrTable::LoadStr(127), "Next") << code;
        // The catalogue is in force: a text it has comes back translated.
        EXPECT_NE(StrTable::LoadStr(27), "Search") << code;
    }
}

TEST_F(StrTableTest, MonthAndWeekdayNamesFollowQtLocaleData)
{
    InstalledCatalogue catalogue("deu");
    ASSERT_TRUE(catalogue.loaded());
    EXPECT_EQ(StrTable::LoadStr(5), "Januar");
    EXPECT_EQ(StrTable::LoadStr(9), "Mai");
    EXPECT_EQ(StrTable::LoadStr(13), "Sonntag");
    EXPECT_EQ(StrTable::LoadStr(88), "Samstag");
    EXPECT_EQ(StrTable::LoadStr(108), "Deutsch");  // language names read the same everywhere
    EXPECT_EQ(StrTable::LoadStr(86), QString::fromUtf8("繁體中文"));
}

TEST_F(StrTableTest, EscapesInATranslationBecomeLineFeedsAndTabs)
{
    OneTextTranslator translator("Search", QStringLiteral("Zeile eins\\nZeile zwei\\tTab \\N \\T"));
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(StrTable::LoadStr(27), QStringLiteral("Zeile eins\nZeile zwei\tTab \\N \\T"));
    EXPECT_EQ(StrTable::LoadStr(27).split('\n').size(), 2);
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(StrTable::LoadStr(27), "Search");
}

TEST_F(StrTableTest, EnglishTextsAndKeys)
{
    EXPECT_EQ(StrTable::LoadStr(57), "Operation failed.");
    EXPECT_EQ(StrTable::LoadStr(29), "No data ");  // the trailing blank is part of the text
    EXPECT_EQ(StrTable::LoadStr(112).arg(2023), QString::fromUtf8("© 2023 Ovrelle. All rights reserved."));
    EXPECT_EQ(StrTable::LoadStr(-1), QString());
    EXPECT_EQ(StrTable::LoadStr(StrTable::kSize), QString());
    const QRegularExpression key("^[a-z0-9_]+$");
    for (int i = 0; i < StrTable::kSize; ++i) {
        ASSERT_NE(StrTable::stab[i], nullptr) << i;
        EXPECT_TRUE(key.match(StrTable::ktab[i]).hasMatch()) << StrTable::ktab[i];
        EXPECT_EQ(StrTable::LookupStrID(StrTable::ktab[i]), i) << "keys are unique: " << StrTable::ktab[i];
    }
}

TEST_F(StrTableTest, LookupIgnoresCase)
{
    EXPECT_EQ(StrTable::LookupStrID("BTN_Cancel"), 30);
    EXPECT_EQ(StrTable::LookupStrID("cancel"), 125);
    EXPECT_EQ(StrTable::LookupStrID("btn_cancel "), -1);
    EXPECT_EQ(StrTable::LookupStrID(""), -1);
}

TEST(WrapTextTest, Cases)
{
    struct Case {
        const char* text;
        unsigned long width;
        const char* wrapped;
    } cases[] = {
        {"abcd efgh ijkl", 10, "abcd\nefgh ijkl"},  // the blank before the word that reaches the width breaks
        {"abcdefghi", 10, "abcdefghi"},             // width - 1 bytes stay as they are
        {"", 10, ""},
        {"abcdefghij", 10, "\nabcdefghij"},  // the tenth byte breaks in front of the word
        {"abcdefghijklmnopqrstuvwxyz", 10, "\nabcdefghi\nj\nklmnopqrs\ntuvwxyz"},  // a long word is cut at each break
        {"one two three four five six", 8, "one\ntwo\nthree\nfour\nfive six"},
        {"ab  cd   efgh ij", 6, "ab\ncd\nefgh\nij"},  // the blanks in front of a break go
        {"anything at all", 0, "anything at all"},
        // Three bytes a character: the break comes after a third as many characters.
        {"一二三 四五六", 10, "\n一二三\n四五六"},
        {"一二三四五六七八", 10, "\n一二三\n四\n五六七八"},
        {"日本語の文章を折り返す", 8, "\n日本\n語\nの文\n章\nを折\nり返す"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrTable::WrapText(QString::fromUtf8(c.text), c.width), QString::fromUtf8(c.wrapped))
            << c.text << " at " << c.width;
    }
}

// Long runs without blanks (Japanese, Thai) must wrap into valid text: the
// break never splits a character, nothing but blanks is lost, and every line
// feed added sits between two characters.
TEST_F(StrTableTest, WrappingKeepsEveryCharacterOfEveryCatalogue)
{
    for (const QString& code : catalogueCodes()) {
        InstalledCatalogue catalogue(code);
        ASSERT_TRUE(catalogue.loaded()) << code.toStdString();
        for (int i = 0; i < StrTable::kSize; ++i) {
            const QString text = StrTable::LoadStr(i);
            for (unsigned long width : {5ul, 10ul, 17ul, 40ul}) {
                const QString wrapped = StrTable::LoadStrWordWrap(i, width);
                ASSERT_FALSE(wrapped.contains(QChar::ReplacementCharacter))
                    << code.toStdString() << " entry " << i << " at " << width;
                ASSERT_EQ(withoutBlanks(wrapped), withoutBlanks(text))
                    << code.toStdString() << " entry " << i << " at " << width;
            }
        }
    }
}

}  // namespace
