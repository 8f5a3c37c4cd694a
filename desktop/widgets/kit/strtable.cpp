/*
 * A fixed table pairs each string index's English text with a lookup key. InitStrTable copies
 * those pointers into the static arrays stab and ktab, and it must run before LoadStr or
 * LookupStrID; otherwise they find only null slots and return an empty string or -1. LoadStr
 * translates an entry through the Qt catalogue under the context "global" and turns escaped \n and
 * \t into real control characters. LookupStrID maps a key back to its index, and WrapText breaks
 * text into lines by UTF-8 byte count. One program-wide locale is also kept for the chosen
 * language.
 */
#include "desktop/widgets/kit/strtable.h"

#include <QByteArray>
#include <QCoreApplication>

namespace {

// text is both the English that is shown and the catalogue's source message; key is the name
// LookupStrID matches against.
struct Entry {
    const char* text;
    const char* key;
};

// Repeated English texts (entries 38/125 of 30, 52 of 45, 123 of 122, 144 of
// 137, 147 of 64) share one catalogue message, so they always translate alike.
// The table's maker is named only as "Ovrelle".
const Entry kEntries[StrTable::kSize] = {
    {QT_TRANSLATE_NOOP("global", "Today"), "today"},
    {QT_TRANSLATE_NOOP("global", "April"), "month_apr"},
    {QT_TRANSLATE_NOOP("global", "August"), "month_aug"},
    {QT_TRANSLATE_NOOP("global", "December"), "month_dec"},
    {QT_TRANSLATE_NOOP("global", "February"), "month_feb"},
    {QT_TRANSLATE_NOOP("global", "January"), "month_jan"},
    {QT_TRANSLATE_NOOP("global", "July"), "month_jul"},
    {QT_TRANSLATE_NOOP("global", "June"), "month_jun"},
    {QT_TRANSLATE_NOOP("global", "March"), "month_mar"},
    {QT_TRANSLATE_NOOP("global", "May"), "month_may"},
    {QT_TRANSLATE_NOOP("global", "November"), "month_nov"},
    {QT_TRANSLATE_NOOP("global", "October"), "month_oct"},
    {QT_TRANSLATE_NOOP("global", "September"), "month_sep"},
    {QT_TRANSLATE_NOOP("global", "Sunday"), "week_sunday"},
    {QT_TRANSLATE_NOOP("global", "Monday"), "week_monday"},
    {QT_TRANSLATE_NOOP("global", "Tuesday"), "week_tuesday"},
    {QT_TRANSLATE_NOOP("global", "Wednesday"), "week_wednesday"},
    {QT_TRANSLATE_NOOP("global", "Thursday"), "week_thursday"},
    {QT_TRANSLATE_NOOP("global", "Keyword"), "history_keyword"},
    {QT_TRANSLATE_NOOP("global", "Type"), "history_type"},
    {QT_TRANSLATE_NOOP("global", "Date Range"), "history_date_range"},
    {QT_TRANSLATE_NOOP("global", "Customize"), "history_customize"},
    {QT_TRANSLATE_NOOP("global", "Yesterday"), "history_yesterday"},
    {QT_TRANSLATE_NOOP("global", "Last Week"), "history_last_week"},
    {QT_TRANSLATE_NOOP("global", "Last Month"), "history_last_month"},
    {QT_TRANSLATE_NOOP("global", "From"), "history_from"},
    {QT_TRANSLATE_NOOP("global", "To"), "history_to"},
    {QT_TRANSLATE_NOOP("global", "Search"), "history_search"},
    {QT_TRANSLATE_NOOP("global", "Reset"), "history_reset"},
    {QT_TRANSLATE_NOOP("global", "No data "), "history_no_data"},  // the blank belongs to the text
    {QT_TRANSLATE_NOOP("global", "Cancel"), "btn_cancel"},
    {QT_TRANSLATE_NOOP("global", "item(s)"), "history_items"},
    {QT_TRANSLATE_NOOP("global", "First Page"), "first_page"},
    {QT_TRANSLATE_NOOP("global", "Previous %1 pages"), "prev_x_pages"},
    {QT_TRANSLATE_NOOP("global", "Last Page"), "last_page"},
    {QT_TRANSLATE_NOOP("global", "Next %1 pages"), "next_x_pages"},
    {QT_TRANSLATE_NOOP("global", "OK"), "btn_ok"},
    {QT_TRANSLATE_NOOP("global", "Loading..."), "loading"},
    {QT_TRANSLATE_NOOP("global", "Cancel"), "error_cancel"},
    {QT_TRANSLATE_NOOP("global", "Copy to"), "copy_to"},
    {QT_TRANSLATE_NOOP("global", "Copying file"), "copy_file"},
    {QT_TRANSLATE_NOOP("global", "is less than"), "size_less"},
    {QT_TRANSLATE_NOOP("global", "is greater than"), "size_greater"},
    {QT_TRANSLATE_NOOP("global", "equals"), "size_equal"},
    {QT_TRANSLATE_NOOP("global", "Any"), "any"},
    {QT_TRANSLATE_NOOP("global", "Folder"), "folder"},
    {QT_TRANSLATE_NOOP("global", "Any folder"), "any_folder"},
    {QT_TRANSLATE_NOOP("global", "Any file"), "any_file"},
    {QT_TRANSLATE_NOOP("global", "Size"), "size_title"},
    {QT_TRANSLATE_NOOP("global", "Name"), "file_name"},
    {QT_TRANSLATE_NOOP("global", "Browse another backup task"), "browse_other_backup_file"},
    {QT_TRANSLATE_NOOP("global", "No folders found."), "no_such_directory"},
    {QT_TRANSLATE_NOOP("global", "Folder"), "type_folder"},
    {QT_TRANSLATE_NOOP("global", "Symbolic link"), "type_symlink"},
    {QT_TRANSLATE_NOOP("global", "Modified Date"), "last_modified_time"},
    {QT_TRANSLATE_NOOP("global", "File"), "type_file"},
    {QT_TRANSLATE_NOOP("global", "Failed to access the backup destination."), "error_destination_offline"},
    {QT_TRANSLATE_NOOP("global", "Operation failed."), "error_system"},
    {QT_TRANSLATE_NOOP("global", "This action is not supported."), "error_not_support"},
    {QT_TRANSLATE_NOOP("global", "The available disk space on this device is insufficient."), "error_local_no_space"},
    {QT_TRANSLATE_NOOP("global", "The folder does not exist."), "error_folder_not_exist"},
    {QT_TRANSLATE_NOOP("global", "File or directory does not exist."), "error_path_not_exist"},
    {QT_TRANSLATE_NOOP("global", "The backup destination does not exist."), "error_repo_not_exist"},
    {QT_TRANSLATE_NOOP("global", "The backup destination is busy. Please try again later."), "error_repository_busy"},
    {QT_TRANSLATE_NOOP("global", "The specified folder does not exist on the backup destination."),
     "error_target_not_exist"},
    {QT_TRANSLATE_NOOP("global",
                       "Due to some previous erroneous operations, a rollback is required to protect your data. "
                       "This operation will be performed automatically after the rollback."),
     "error_target_busy_protect_rollback"},
    {QT_TRANSLATE_NOOP("global", "Cannot perform this operation because other operations are in process."),
     "error_target_busy"},
    {QT_TRANSLATE_NOOP("global", "Checking stored data... Please try again later."), "error_target_busy_checking"},
    {QT_TRANSLATE_NOOP("global", "This task is temporarily unavailable. Please try again later."),
     "error_target_busy_rollback"},
    {QT_TRANSLATE_NOOP("global", "Cannot perform this operation because a backup task is in progress."),
     "error_target_busy_backup"},
    {QT_TRANSLATE_NOOP("global", "Cannot perform this operation because a restore task is in progress."),
     "error_target_busy_restore"},
    {QT_TRANSLATE_NOOP("global", "Skip"), "btn_skip"},
    {QT_TRANSLATE_NOOP("global",
                       "Insufficient privileges to access some subfolders under the destination shared folder. "
                       "Please contact the destination administrator for assistance."),
     "error_no_target_permission_action"},
    {QT_TRANSLATE_NOOP("global", "Permission denied."), "error_permission_denied"},
    {QT_TRANSLATE_NOOP("global", "Invalid password"), "error_task_password_invalid"},
    {QT_TRANSLATE_NOOP("global", "Value of parameter is invalid."), "error_invalid_param_value"},
    {QT_TRANSLATE_NOOP("global", "Never"), "not_backup_yet"},
    {QT_TRANSLATE_NOOP("global", "Enter password"), "input_password"},
    {QT_TRANSLATE_NOOP("global", "Copy to..."), "save_file"},
    {QT_TRANSLATE_NOOP("global", "Shared Folder"), "type_shared_folder"},
    {QT_TRANSLATE_NOOP("global",
                       "This desktop tool helps you browse and retrieve different versions of backup data created "
                       "by Tessera Backup. Click the button below and open the .bkpi file in your backup target to "
                       "start browsing."),
     "msg_welcome_explanation"},
    {QT_TRANSLATE_NOOP("global", "Český"), "language_csy"},
    {QT_TRANSLATE_NOOP("global", "Apply"), "commit"},
    {QT_TRANSLATE_NOOP("global", "Shared folder corrupted"), "broken_share"},
    {QT_TRANSLATE_NOOP("global", "Overwrite"), "btn_overwrite"},
    {QT_TRANSLATE_NOOP("global", "File type not supported."), "error_not_support_file_type"},
    {QT_TRANSLATE_NOOP("global", "繁體中文"), "language_cht"},
    {QT_TRANSLATE_NOOP("global", "No available backup versions."), "error_no_available_version"},
    {QT_TRANSLATE_NOOP("global", "Saturday"), "week_saturday"},
    {QT_TRANSLATE_NOOP("global", "Friday"), "week_friday"},
    {QT_TRANSLATE_NOOP("global", "minutes"), "time_minutes"},
    {QT_TRANSLATE_NOOP("global", "Stored data on the backup destination are corrupted."), "error_target_broken"},
    {QT_TRANSLATE_NOOP("global", "简体中文"), "language_chs"},
    {QT_TRANSLATE_NOOP("global", "The file/folder (%1) already exists."), "msg_path_exists"},
    {QT_TRANSLATE_NOOP("global", "Please restart %1 to apply the new language settings."), "msg_language_restart"},
    {QT_TRANSLATE_NOOP("global", "Dansk"), "language_dan"},
    {QT_TRANSLATE_NOOP("global", "English"), "language_enu"},
    {QT_TRANSLATE_NOOP("global", "Magyar"), "language_hun"},
    {QT_TRANSLATE_NOOP("global", "Italiano"), "language_ita"},
    {QT_TRANSLATE_NOOP("global", "日本語"), "language_jpn"},
    {QT_TRANSLATE_NOOP("global", "한국어"), "language_krn"},
    {QT_TRANSLATE_NOOP("global", "Nederlands"), "language_nld"},
    {QT_TRANSLATE_NOOP("global", "Norsk"), "language_nor"},
    {QT_TRANSLATE_NOOP("global", "Polski"), "language_plk"},
    {QT_TRANSLATE_NOOP("global", "Português do Brasil"), "language_ptb"},
    {QT_TRANSLATE_NOOP("global", "Português Europeu"), "language_ptg"},
    {QT_TRANSLATE_NOOP("global", "Русский"), "language_rus"},
    {QT_TRANSLATE_NOOP("global", "Svenska"), "language_sve"},
    {QT_TRANSLATE_NOOP("global", "Deutsch"), "language_deu"},
    {QT_TRANSLATE_NOOP("global", "Français"), "language_fra"},
    {QT_TRANSLATE_NOOP("global", "Español"), "language_esn"},
    {QT_TRANSLATE_NOOP("global", "System default"), "language_def"},
    {QT_TRANSLATE_NOOP("global", "© %1 Ovrelle. All rights reserved."), "msg_about"},
    {QT_TRANSLATE_NOOP("global", "File corrupted"), "broken_file"},
    {QT_TRANSLATE_NOOP("global", "Folder attributes corrupted"), "broken_folder"},
    {QT_TRANSLATE_NOOP("global", "Partially copied the file/folder (%1)."), "msg_copy_partial"},
    {QT_TRANSLATE_NOOP("global", "seconds"), "time_seconds"},
    {QT_TRANSLATE_NOOP("global", "Log in to your Ovrelle Cumulo Account"), "cumulo_restore_wizard_login_subtitle"},
    {QT_TRANSLATE_NOOP("global", "Last backup"), "last_backup_time"},
    {QT_TRANSLATE_NOOP("global", "Logout"), "logout"},
    {QT_TRANSLATE_NOOP("global", "Browse / Restore Cumulo Backup"), "cumulo_restore_wizard_title"},
    {QT_TRANSLATE_NOOP("global", "Duration"), "duration"},
    {QT_TRANSLATE_NOOP("global", "Browse Local Backup"), "browse_backup_file"},
    {QT_TRANSLATE_NOOP("global", "Browse Local Backup"), "btn_browse_backup_file"},
    {QT_TRANSLATE_NOOP("global", "hours"), "time_hours"},
    {QT_TRANSLATE_NOOP("global", "Cancel"), "cancel"},
    {QT_TRANSLATE_NOOP("global", "Back"), "back_label"},
    {QT_TRANSLATE_NOOP("global", "Next"), "next_label"},
    {QT_TRANSLATE_NOOP("global", "Destination corrupted"), "status_target_broken"},
    {QT_TRANSLATE_NOOP("global", "The server is under maintenance. Please try again later."),
     "error_server_maintenance"},
    {QT_TRANSLATE_NOOP("global", "No active subscription found. Please check your subscriptions."),
     "error_no_active_subscription"},
    {QT_TRANSLATE_NOOP("global", "Target linked by another task"), "error_target_key_mismatch"},
    {QT_TRANSLATE_NOOP("global", "Authentication failed. Please check your authentication credentials."),
     "error_auth_fail"},
    {QT_TRANSLATE_NOOP("global", "Too many requests have been sent. Please try again later."),
     "error_requests_too_many"},
    {QT_TRANSLATE_NOOP("global",
                       "No response from the destination server. Please check your network status and try again "
                       "later."),
     "error_no_response"},
    {QT_TRANSLATE_NOOP("global",
                       "No response from the destination server. Please check your network status, make sure the "
                       "destination ports 443 and 8443 are available, and try again later."),
     "error_cumulo_backup_destination_no_response"},
    {QT_TRANSLATE_NOOP("global", "Connection expired. Please sign in again."), "error_timeout"},
    {QT_TRANSLATE_NOOP("global", "Select your backup task"), "cumulo_restore_wizard_target_subtitle"},
    {QT_TRANSLATE_NOOP("global",
                       "Insufficient privileges to access this destination shared folder. Please contact the "
                       "destination administrator for assistance."),
     "error_no_repo_permission_action"},
    {QT_TRANSLATE_NOOP("global", "The backup format of this target is not supported."), "error_target_not_support"},
    {QT_TRANSLATE_NOOP("global", "Some backup files are missing from the target folder."),
     "error_dest_file_not_exist"},
    {QT_TRANSLATE_NOOP("global", "The selected backup version does not exist."), "error_version_not_exist"},
    {QT_TRANSLATE_NOOP("global",
                       "Insufficient privileges to access this shared folder. Please contact the system "
                       "administrator for assistance."),
     "error_client_perm_denied"},
    {QT_TRANSLATE_NOOP("global", "Timeout. Please try again."), "error_data_session_expired"},
    {QT_TRANSLATE_NOOP("global", "Select your backup task"), "error_no_select_backup_task"},
    {QT_TRANSLATE_NOOP("global", "Want to know more about Ovrelle Cumulo service?"),
     "cumulo_restore_wizard_web_link"},
    {QT_TRANSLATE_NOOP("global", "Browser default"), "language_def_disable"},
    {QT_TRANSLATE_NOOP("global", "The specified folder does not exist on the backup destination."),
     "target_not_exist"},
    {QT_TRANSLATE_NOOP("global", "Local backup"), "menu_local_backup"},
    {QT_TRANSLATE_NOOP("global", "Version incompatible. Please update Varnel to the latest version."),
     "error_version_old"},
    {QT_TRANSLATE_NOOP("global", "Ovrelle Varnel"), "app_name"},
    {QT_TRANSLATE_NOOP("global", "Welcome To Ovrelle Varnel"), "welcome_title"},
    {QT_TRANSLATE_NOOP("global", "Terms of Service"), "termsofservice"},
    {QT_TRANSLATE_NOOP("global", "Privacy Statement"), "privacy_policy"},
    {QT_TRANSLATE_NOOP("global", "Partially copied the file/folder (%1), error log is here(%2)."),
     "msg_copy_partial_v2"},
    {QT_TRANSLATE_NOOP("global", "Browse backup in Ovrelle Cumulo Storage"), "browse_cumulo_backup_file"},
    {QT_TRANSLATE_NOOP("global", "Cumulo Storage"), "menu_cumulo_backup"},
    {QT_TRANSLATE_NOOP("global",
                       "This desktop tool helps you browse and retrieve different versions of backup data created "
                       "by Tessera Backup. Click the icon below to open the .bkpi file in your local disk or log "
                       "in to Ovrelle Cumulo Storage and start browsing. For more details, please click the "
                       "question mark at the upper right corner."),
     "welcome_description"},
    {QT_TRANSLATE_NOOP("global", "Log file is missing or not writable. Can not provide more information."),
     "msg_logfile_not_writable"},
    {QT_TRANSLATE_NOOP("global",
                       "Cannot copy this shared folder. You can only copy files/folders within this shared folder."),
     "error_not_support_copy_share"},
    {QT_TRANSLATE_NOOP("global", "Copied the file/folder (%1)."), "msg_copy_done"},
    {QT_TRANSLATE_NOOP("global", "Could not set the attributes of these folders:"), "msg_folder_attributes_not_set"},
    {QT_TRANSLATE_NOOP("global", "owner"), "attribute_owner"},
    {QT_TRANSLATE_NOOP("global", "permissions"), "attribute_permissions"},
    {QT_TRANSLATE_NOOP("global", "times"), "attribute_times"},
    {QT_TRANSLATE_NOOP("global", "The selected file or folder is not a backup target."), "error_not_a_target"},
    {QT_TRANSLATE_NOOP("global", "Browse and Retrieve Backup Files"), "about_description"},
    {QT_TRANSLATE_NOOP("global", "Version: %1"), "about_version"},
};

// White space of the C library's default locale; bytes from 128 up never are.
bool isBlankByte(char byte)
{
    switch (byte) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return true;
    default:
        return false;
    }
}

// Length of the UTF-8 sequence that starts at `at`, cut to what is left.
int sequenceLength(const QByteArray& bytes, int at)
{
    // ASCII and continuation bytes 0x80 to 0xBF fall through as length 1, so a stray byte still
    // moves the scan on by one.
    const auto lead = static_cast<unsigned char>(bytes[at]);
    int length = 1;
    // The lead byte decides the length: 0xC3 of "é" (C3 A9) gives 2, 0xE2 gives 3, and 0xF0 and up
    // give 4.
    if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    // The cut keeps a truncated sequence at the end from reaching past the array: a lone 0xE2 as
    // the last byte yields 1.
    return qMin(length, bytes.size() - at);
}

// Drops the blank that started a pending word, so a new line does not open with the space that
// separated it from the previous text.
void stripLeadingBlanks(QByteArray& word)
{
    int blanks = 0;
    // Counts blank bytes from the front only; a word made of nothing but blanks ends up empty.
    while (blanks < word.size() && isBlankByte(word[blanks])) {
        ++blanks;
    }
    word.remove(0, blanks);
}

// A function-local static is built on first use, so it exists whenever it is read, whatever order
// static objects start in. It is English until SetLanguageLocale replaces it.
QLocale& languageLocale()
{
    static QLocale locale(QLocale::English);
    return locale;
}

}  // namespace

// Both arrays start all null. Only InitStrTable fills them, and LoadStr and LookupStrID check for
// null slots.
const char* StrTable::stab[StrTable::kSize] = {};
const char* StrTable::ktab[StrTable::kSize] = {};

void StrTable::InitStrTable()
{
    // Copies pointers only, not strings, so calling it again writes the same values. Any slot of
    // kEntries without an initializer is zero and stays null here too.
    for (int i = 0; i < kSize; ++i) {
        stab[i] = kEntries[i].text;
        ktab[i] = kEntries[i].key;
    }
}

QString StrTable::LoadStr(int index)
{
    // Out-of-range indices and slots that are still null return an empty QString without reading
    // the table.
    if (index < 0 || index >= kSize || !stab[index]) {
        return QString();
    }
    // With no installed translation for this text, translate returns the English source unchanged;
    // -1 means no plural form is chosen.
    QString text = QCoreApplication::translate("global", stab[index], nullptr, -1);
    // Translations may carry a backslash and an n as two characters; this turns "A\\nB" into A, a
    // line feed and B. Tabs are handled the same way below.
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\\t"), QLatin1String("\t"));
    return text;
}

void StrTable::SetLanguageLocale(const QLocale& locale)
{
    // Replaces the single stored locale; every later LanguageLocale call returns a copy of it.
    languageLocale() = locale;
}

QLocale StrTable::LanguageLocale()
{
    return languageLocale();
}

QString StrTable::LoadStrWordWrap(int index, unsigned long width)
{
    // Translation comes first, so the width applies to the bytes of the translated text.
    return WrapText(LoadStr(index), width);
}

int StrTable::LookupStrID(QString key)
{
    // Converted to the local 8-bit encoding so it can be compared byte by byte with the keys.
    const QByteArray local = key.toLocal8Bit();
    for (int i = 0; i < kSize; ++i) {
        // qstricmp ignores case, so "BTN_CANCEL" finds "btn_cancel"; the scan returns the first
        // matching index.
        if (ktab[i] && qstricmp(local.constData(), ktab[i]) == 0) {
            return i;
        }
    }
    // This is also the result before InitStrTable has run, when every key slot is null.
    return -1;
}

// Every byte counts towards the width, but a whole character is the unit that
// moves, so a break never lands inside a multi-byte sequence. A break puts the
// line feed in front of the pending word; the character during which the count
// reaches the width starts the next word and is not counted on the new line.
QString StrTable::WrapText(const QString& text, unsigned long width)
{
    // The width is counted in UTF-8 bytes: an ASCII letter adds 1, "é" adds 2 and a CJK character
    // adds 3.
    const QByteArray bytes = text.toUtf8();
    QByteArray output;
    QByteArray word;
    unsigned long counter = 0;
    // Only the first blank of a run ends a word; later blanks in the same run join the pending
    // word.
    bool previousBlank = false;
    // at advances by whole sequences, so bytes[at] is always a lead byte or a stray single byte.
    for (int at = 0; at < bytes.size();) {
        const int length = sequenceLength(bytes, at);
        // Only a one-byte sequence can be blank, since every blank byte is ASCII.
        const bool blank = length == 1 && isBlankByte(bytes[at]);
        const unsigned long before = counter;
        counter += static_cast<unsigned long>(length);
        // Fires only on the character that crosses the width. Trace "ab cde" at width 5: the blank
        // flushes "ab", then "d" takes the count from 4 to 5, so the pending " c" loses its blank
        // and moves after a line feed, giving "ab\ncde". At width 0 the test never holds and no
        // break is made.
        if (before < width && counter >= width) {
            stripLeadingBlanks(word);
            output += '\n';
            output += word;
            // The new line's count starts at the moved word's bytes, 1 for "c" above; the crossing
            // character, appended just below, is not added.
            counter = static_cast<unsigned long>(word.size());
            word.clear();
        } else if (blank && !previousBlank) {
            output += word;
            word.clear();
        }
        // Appended after the checks, so the character that caused a break or ended a word begins
        // the new pending word.
        word += bytes.mid(at, length);
        previousBlank = blank;
        at += length;
    }
    // The last pending word is never followed by a blank or a break, so it is flushed here.
    output += word;
    // Breaks fall only between whole sequences, so the bytes decode back without splitting a
    // character.
    return QString::fromUtf8(output);
}
