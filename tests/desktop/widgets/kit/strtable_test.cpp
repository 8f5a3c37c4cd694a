/*
 * Checks the string table that maps keys and numbered entries to English texts, which are
 * translated through Qt, against every installed catalogue. Entries are found by key with
 * LookupStrID and read with LoadStr. LoadStr passes the English text through the installed
 * translators, turns escaped line feeds and tabs into real ones, and gives an empty string for a
 * number outside the table. A fixture fills the table before each test. Catalogue tests install
 * one language at a time through InstalledCatalogue, and one test installs a translator of its own
 * to control a single text. WrapText and LoadStrWordWrap break text by UTF-8 byte width, and the
 * last test checks, across every catalogue, that a break never splits a character.
 */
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

// InitStrTable runs before each test, so every test reads a filled table whatever ran before it.
class StrTableTest : public ::testing::Test {
protected:
    void SetUp() override { StrTable::InitStrTable(); }
};

// Answers one English text with a fixed translation; every other text untranslated.
class OneTextTranslator : public QTranslator {
public:
    // Only the pointer to the source text is kept, so that text must outlive the translator; the
    // test passes a literal.
    OneTextTranslator(const char* source, QString translation) : source_(source), translation_(std::move(translation))
    {
    }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // An empty QString tells Qt there is no translation, so every other text falls back to
        // English.
        return qstrcmp(context, "global") == 0 && qstrcmp(source, source_) == 0 ? translation_ : QString();
    }
    // Reporting that it is not empty lets it count as holding translations.
    bool isEmpty() const override { return false; }

private:
    const char* source_;
    QString translation_;
};

// The text of the entry with `key`.
QString textOf(const char* key)
{
    // An unknown key gives -1, and LoadStr turns -1 into an empty string, so a misspelt key reads
    // as empty here.
    return StrTable::LoadStr(StrTable::LookupStrID(QString::fromLatin1(key)));
}

// Drops the six ASCII blanks, so two texts can be compared while ignoring the blanks a wrap
// removes and the line feeds it adds.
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
    // If one catalogue fails to load, the failure message names its language code.
    for (const QString& code : catalogueCodes()) {
        InstalledCatalogue catalogue(code);
        EXPECT_TRUE(catalogue.loaded()) << code.toStdString();
    }
}

// Translation goes by English text alone: entries that repeat a text can never
// drift apart, in any language.
TEST_F(StrTableTest, RepeatedTextsTranslateAlikeInEveryLanguage)
{
    // Each pair is two keys expected to carry the same English text, so a translation looked up by
    // that text must come out the same for both.
    const std::pair<const char*, const char*> repeats[] = {{"btn_cancel", "error_cancel"},
                                                           {"btn_cancel", "cancel"},
                                                           {"folder", "type_folder"},
                                                           {"browse_backup_file", "btn_browse_backup_file"},
                                                           {"cumulo_restore_wizard_target_subtitle",
                                                            "error_no_select_backup_task"},
                                                           {"error_target_not_exist", "target_not_exist"}};
    for (const QString& code : catalogueCodes()) {
        InstalledCatalogue catalogue(code);
        ASSERT_TRUE(catalogue.loaded()) << code.toStdString();
        for (const auto& [first, repeat] : repeats) {
            EXPECT_EQ(textOf(first), textOf(repeat))
                << code.toStdString() << " entries " << first << " and " << repeat;
        }
    }
}

TEST_F(StrTableTest, TextsLeftOutOfGermanSpanishAndFrenchShowInEnglish)
{
    for (const char* code : {"deu", "esn", "fra"}) {
        InstalledCatalogue catalogue(code);
        ASSERT_TRUE(catalogue.loaded()) << code;
        // Apply and next_label are left out of these three catalogues and so come back in English.
        // Checking Search in the same loop shows that the catalogue really was in force.
        EXPECT_EQ(StrTable::LoadStr(kStrApply), "Apply") << code;
        EXPECT_EQ(textOf("next_label"), "Next") << code;
        // The catalogue is in force: a text it has comes back translated.
        EXPECT_NE(StrTable::LoadStr(kStrSearch), "Search") << code;
    }
}

TEST_F(StrTableTest, MonthAndWeekdayNamesFollowQtLocaleData)
{
    InstalledCatalogue catalogue("deu");
    ASSERT_TRUE(catalogue.loaded());
    // With the German catalogue in force, month and weekday entries are expected in German.
    EXPECT_EQ(StrTable::LoadStr(kStrJanuary), "Januar");
    EXPECT_EQ(StrTable::LoadStr(kStrMay), "Mai");
    EXPECT_EQ(StrTable::LoadStr(kStrSunday), "Sonntag");
    EXPECT_EQ(StrTable::LoadStr(kStrSaturday), "Samstag");
    EXPECT_EQ(textOf("language_deu"), "Deutsch");  // language names read the same everywhere
    EXPECT_EQ(textOf("language_cht"), QString::fromUtf8("繁體中文"));
}

TEST_F(StrTableTest, EscapesInATranslationBecomeLineFeedsAndTabs)
{
    // In the C++ literal each \\n is a backslash followed by an n. LoadStr turns lowercase \n and
    // \t into a line feed and a tab and leaves uppercase \N and \T as written.
    OneTextTranslator translator("Search", QStringLiteral("Zeile eins\\nZeile zwei\\tTab \\N \\T"));
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(StrTable::LoadStr(kStrSearch), QStringLiteral("Zeile eins\nZeile zwei\tTab \\N \\T"));
    // Exactly one line feed results, so the text splits into two parts.
    EXPECT_EQ(StrTable::LoadStr(kStrSearch).split('\n').size(), 2);
    QCoreApplication::removeTranslator(&translator);
    // With the translator removed, the English text comes back, so the translated result was not
    // kept from the earlier lookup.
    EXPECT_EQ(StrTable::LoadStr(kStrSearch), "Search");
}

TEST_F(StrTableTest, EnglishTextsAndKeys)
{
    EXPECT_EQ(StrTable::LoadStr(kStrErrOperationFailed), "Operation failed.");
    EXPECT_EQ(StrTable::LoadStr(kStrNoData), "No data ");  // the trailing blank is part of the text
    // The notice holds a placeholder that arg fills with the year.
    EXPECT_EQ(StrTable::LoadStr(kStrCopyrightNotice).arg(2023),
              QString::fromUtf8("© 2023 Ovrelle. All rights reserved."));
    // Numbers outside 0 to kSize - 1 give an empty string instead of reading beyond the table.
    EXPECT_EQ(StrTable::LoadStr(-1), QString());
    EXPECT_EQ(StrTable::LoadStr(StrTable::kSize), QString());
    const QRegularExpression key("^[a-z0-9_]+$");
    // Every slot needs a text and a lowercase key, and looking up that key must return this very
    // slot, which fails if the same key sits at a lower index.
    for (int i = 0; i < StrTable::kSize; ++i) {
        ASSERT_NE(StrTable::stab[i], nullptr) << i;
        EXPECT_TRUE(key.match(StrTable::ktab[i]).hasMatch()) << StrTable::ktab[i];
        EXPECT_EQ(StrTable::LookupStrID(StrTable::ktab[i]), i) << "keys are unique: " << StrTable::ktab[i];
    }
}

// A name in the program must reach the entry whose key it stands for: the
// numbers are the system's own, and a slip of one shows another text.
TEST_F(StrTableTest, EachNamedEntryHasTheKeyOfItsText)
{
    // Each named constant is paired with the key its text is stored under; the constants are plain
    // numbers, so only this table ties them to their keys.
    const struct {
        StrEntry entry;
        const char* key;
    } named[] = {
        {kStrToday, "today"},
        {kStrApril, "month_apr"},
        {kStrAugust, "month_aug"},
        {kStrDecember, "month_dec"},
        {kStrFebruary, "month_feb"},
        {kStrJanuary, "month_jan"},
        {kStrJuly, "month_jul"},
        {kStrJune, "month_jun"},
        {kStrMarch, "month_mar"},
        {kStrMay, "month_may"},
        {kStrNovember, "month_nov"},
        {kStrOctober, "month_oct"},
        {kStrSeptember, "month_sep"},
        {kStrSunday, "week_sunday"},
        {kStrMonday, "week_monday"},
        {kStrTuesday, "week_tuesday"},
        {kStrWednesday, "week_wednesday"},
        {kStrThursday, "week_thursday"},
        {kStrKeyword, "history_keyword"},
        {kStrType, "history_type"},
        {kStrDateRange, "history_date_range"},
        {kStrCustomize, "history_customize"},
        {kStrYesterday, "history_yesterday"},
        {kStrLastWeek, "history_last_week"},
        {kStrLastMonth, "history_last_month"},
        {kStrFrom, "history_from"},
        {kStrTo, "history_to"},
        {kStrSearch, "history_search"},
        {kStrReset, "history_reset"},
        {kStrNoData, "history_no_data"},
        {kStrCancel, "btn_cancel"},
        {kStrItems, "history_items"},
        {kStrFirstPage, "first_page"},
        {kStrPreviousPages, "prev_x_pages"},
        {kStrLastPage, "last_page"},
        {kStrNextPages, "next_x_pages"},
        {kStrOk, "btn_ok"},
        {kStrLoading, "loading"},
        {kStrCancelled, "error_cancel"},
        {kStrCopyTo, "copy_to"},
        {kStrCopyingFile, "copy_file"},
        {kStrSizeLess, "size_less"},
        {kStrSizeGreater, "size_greater"},
        {kStrSizeEqual, "size_equal"},
        {kStrAny, "any"},
        {kStrAnyFolder, "any_folder"},
        {kStrAnyFile, "any_file"},
        {kStrSize, "size_title"},
        {kStrName, "file_name"},
        {kStrBrowseAnotherTask, "browse_other_backup_file"},
        {kStrNoFoldersFound, "no_such_directory"},
        {kStrFolder, "type_folder"},
        {kStrSymbolicLink, "type_symlink"},
        {kStrModifiedDate, "last_modified_time"},
        {kStrFile, "type_file"},
        {kStrErrDestinationOffline, "error_destination_offline"},
        {kStrErrOperationFailed, "error_system"},
        {kStrErrNotSupported, "error_not_support"},
        {kStrErrNoSpace, "error_local_no_space"},
        {kStrErrFolderNotExist, "error_folder_not_exist"},
        {kStrErrPathNotExist, "error_path_not_exist"},
        {kStrErrRepoNotExist, "error_repo_not_exist"},
        {kStrErrRepoBusy, "error_repository_busy"},
        {kStrErrTargetNotExist, "error_target_not_exist"},
        {kStrErrTargetBusyProtectRollback, "error_target_busy_protect_rollback"},
        {kStrErrTargetBusy, "error_target_busy"},
        {kStrErrTargetBusyChecking, "error_target_busy_checking"},
        {kStrErrTargetBusyRollback, "error_target_busy_rollback"},
        {kStrErrTargetBusyBackup, "error_target_busy_backup"},
        {kStrErrTargetBusyRestore, "error_target_busy_restore"},
        {kStrSkip, "btn_skip"},
        {kStrErrNoTargetPermission, "error_no_target_permission_action"},
        {kStrErrPermissionDenied, "error_permission_denied"},
        {kStrErrPasswordInvalid, "error_task_password_invalid"},
        {kStrErrInvalidParam, "error_invalid_param_value"},
        {kStrNeverBackedUp, "not_backup_yet"},
        {kStrEnterPassword, "input_password"},
        {kStrCopyToTitle, "save_file"},
        {kStrSharedFolder, "type_shared_folder"},
        {kStrApply, "commit"},
        {kStrShareCorrupted, "broken_share"},
        {kStrOverwrite, "btn_overwrite"},
        {kStrErrFileTypeNotSupported, "error_not_support_file_type"},
        {kStrErrNoAvailableVersion, "error_no_available_version"},
        {kStrSaturday, "week_saturday"},
        {kStrFriday, "week_friday"},
        {kStrMinutes, "time_minutes"},
        {kStrErrTargetBroken, "error_target_broken"},
        {kStrPathExists, "msg_path_exists"},
        {kStrCopyrightNotice, "msg_about"},
        {kStrFileCorrupted, "broken_file"},
        {kStrFolderCorrupted, "broken_folder"},
        {kStrCopyPartial, "msg_copy_partial"},
        {kStrSeconds, "time_seconds"},
        {kStrLastBackup, "last_backup_time"},
        {kStrLogout, "logout"},
        {kStrCloudWizardTitle, "cumulo_restore_wizard_title"},
        {kStrDuration, "duration"},
        {kStrBrowseLocalTitle, "browse_backup_file"},
        {kStrBrowseLocalButton, "btn_browse_backup_file"},
        {kStrHours, "time_hours"},
        {kStrWizardCancel, "cancel"},
        {kStrDestinationCorrupted, "status_target_broken"},
        {kStrErrServerMaintenance, "error_server_maintenance"},
        {kStrErrNoSubscription, "error_no_active_subscription"},
        {kStrErrTargetKeyMismatch, "error_target_key_mismatch"},
        {kStrErrTooManyRequests, "error_requests_too_many"},
        {kStrErrCloudNoResponse, "error_cumulo_backup_destination_no_response"},
        {kStrErrConnectionExpired, "error_timeout"},
        {kStrSelectTask, "cumulo_restore_wizard_target_subtitle"},
        {kStrErrBackupFilesMissing, "error_dest_file_not_exist"},
        {kStrErrNoTaskSelected, "error_no_select_backup_task"},
        {kStrLocalBackup, "menu_local_backup"},
        {kStrErrVersionOld, "error_version_old"},
        {kStrAppName, "app_name"},
        {kStrWelcomeTitle, "welcome_title"},
        {kStrTermsOfService, "termsofservice"},
        {kStrPrivacyStatement, "privacy_policy"},
        {kStrBrowseCloudButton, "browse_cumulo_backup_file"},
        {kStrCumuloStorage, "menu_cumulo_backup"},
        {kStrWelcomeDescription, "welcome_description"},
        {kStrLogFileNotWritable, "msg_logfile_not_writable"},
        {kStrErrShareNotCopied, "error_not_support_copy_share"},
    };
    for (const auto& n : named) {
        // The constant must equal the slot that its key finds.
        EXPECT_EQ(StrTable::LookupStrID(QString::fromLatin1(n.key)), n.entry) << n.key;
    }
}

TEST_F(StrTableTest, LookupIgnoresCase)
{
    // Mixed case still finds btn_cancel, while "cancel" is a separate key with its own entry.
    EXPECT_EQ(StrTable::LookupStrID("BTN_Cancel"), kStrCancel);
    EXPECT_EQ(StrTable::LookupStrID("cancel"), kStrWizardCancel);
    // A trailing blank is not trimmed, and the empty key matches nothing; both give -1.
    EXPECT_EQ(StrTable::LookupStrID("btn_cancel "), -1);
    EXPECT_EQ(StrTable::LookupStrID(""), -1);
}

// Widths count UTF-8 bytes, not characters, and a width of 0 leaves the text unwrapped. The
// expected strings fix where each break lands, including a leading line feed when the first word
// already reaches the width, and the blanks that are dropped at a break.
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
        // The texts are decoded from UTF-8, so the CJK cases test the byte counting with three
        // bytes a character.
        EXPECT_EQ(StrTable::WrapText(QString::fromUtf8(c.text), c.width), QString::fromUtf8(c.wrapped))
            << c.text << " at " << c.width;
    }
}

// Long runs without blanks (Japanese, Thai) must wrap into valid text: the
// break never splits a character, nothing but blanks is lost, and every line
// feed added sits between two characters.
TEST_F(StrTableTest, WrappingKeepsEveryCharacterOfEveryCatalogue)
{
    // Every entry of every catalogue is wrapped at four widths, from narrow enough to break most
    // words to wide enough to leave short texts whole.
    for (const QString& code : catalogueCodes()) {
        InstalledCatalogue catalogue(code);
        ASSERT_TRUE(catalogue.loaded()) << code.toStdString();
        for (int i = 0; i < StrTable::kSize; ++i) {
            const QString text = StrTable::LoadStr(i);
            for (unsigned long width : {5ul, 10ul, 17ul, 40ul}) {
                const QString wrapped = StrTable::LoadStrWordWrap(i, width);
                // A split multi-byte sequence would decode to the replacement character, so its
                // absence shows that each break fell between characters.
                ASSERT_FALSE(wrapped.contains(QChar::ReplacementCharacter))
                    << code.toStdString() << " entry " << i << " at " << width;
                // Comparing with blanks removed shows that only blanks were dropped and only line
                // feeds were added.
                ASSERT_EQ(withoutBlanks(wrapped), withoutBlanks(text))
                    << code.toStdString() << " entry " << i << " at " << width;
            }
        }
    }
}

}  // namespace
