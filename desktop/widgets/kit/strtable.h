#pragma once
// The interface texts: one table of English source texts and keys. A text is
// translated each time it is asked for, in the context "global", through the
// translator start-up installed, so the table itself never changes language.

#include <QLocale>
#include <QString>

// The entries the program asks for, by what each text says. The numbers are
// the table's own and never change: catalogues and keys go by them.
enum StrEntry : int {
    kStrToday = 0,
    kStrApril = 1,
    kStrAugust = 2,
    kStrDecember = 3,
    kStrFebruary = 4,
    kStrJanuary = 5,
    kStrJuly = 6,
    kStrJune = 7,
    kStrMarch = 8,
    kStrMay = 9,
    kStrNovember = 10,
    kStrOctober = 11,
    kStrSeptember = 12,
    kStrSunday = 13,
    kStrMonday = 14,
    kStrTuesday = 15,
    kStrWednesday = 16,
    kStrThursday = 17,
    kStrKeyword = 18,
    kStrType = 19,
    kStrDateRange = 20,
    kStrCustomize = 21,
    kStrYesterday = 22,
    kStrLastWeek = 23,
    kStrLastMonth = 24,
    kStrFrom = 25,
    kStrTo = 26,
    kStrSearch = 27,
    kStrReset = 28,
    kStrNoData = 29,  // "No data ", blank included
    kStrCancel = 30,
    kStrItems = 31,
    kStrFirstPage = 32,
    kStrPreviousPages = 33,  // "Previous %1 pages"
    kStrLastPage = 34,
    kStrNextPages = 35,  // "Next %1 pages"
    kStrOk = 36,
    kStrLoading = 37,
    kStrCancelled = 38,  // "Cancel" as the text of a cancelled copy
    kStrCopyTo = 39,
    kStrCopyingFile = 40,
    kStrSizeLess = 41,
    kStrSizeGreater = 42,
    kStrSizeEqual = 43,
    kStrAny = 44,
    kStrAnyFolder = 46,
    kStrAnyFile = 47,
    kStrSize = 48,
    kStrName = 49,
    kStrBrowseAnotherTask = 50,
    kStrNoFoldersFound = 51,
    kStrFolder = 52,
    kStrSymbolicLink = 53,
    kStrModifiedDate = 54,
    kStrFile = 55,
    kStrErrDestinationOffline = 56,
    kStrErrOperationFailed = 57,
    kStrErrNotSupported = 58,
    kStrErrNoSpace = 59,
    kStrErrFolderNotExist = 60,
    kStrErrPathNotExist = 61,
    kStrErrRepoNotExist = 62,
    kStrErrRepoBusy = 63,
    kStrErrTargetNotExist = 64,
    kStrErrTargetBusyProtectRollback = 65,
    kStrErrTargetBusy = 66,
    kStrErrTargetBusyChecking = 67,
    kStrErrTargetBusyRollback = 68,
    kStrErrTargetBusyBackup = 69,
    kStrErrTargetBusyRestore = 70,
    kStrSkip = 71,
    kStrErrNoTargetPermission = 72,
    kStrErrPermissionDenied = 73,
    kStrErrPasswordInvalid = 74,
    kStrErrInvalidParam = 75,
    kStrNeverBackedUp = 76,  // "Never"
    kStrEnterPassword = 77,
    kStrCopyToTitle = 78,  // "Copy to...", the folder dialog's title
    kStrSharedFolder = 79,
    kStrApply = 82,
    kStrShareCorrupted = 83,
    kStrOverwrite = 84,
    kStrErrFileTypeNotSupported = 85,
    kStrErrNoAvailableVersion = 87,
    kStrSaturday = 88,
    kStrFriday = 89,
    kStrMinutes = 90,
    kStrErrTargetBroken = 91,
    kStrPathExists = 93,        // "The file/folder (%1) already exists."
    kStrCopyrightNotice = 112,  // "© %1 Ovrelle. All rights reserved."
    kStrFileCorrupted = 113,
    kStrFolderCorrupted = 114,
    kStrCopyPartial = 115,  // "Partially copied the file/folder (%1)."
    kStrSeconds = 116,
    kStrLastBackup = 118,
    kStrLogout = 119,
    kStrCloudWizardTitle = 120,
    kStrDuration = 121,
    kStrBrowseLocalTitle = 122,   // "Browse Local Backup", the open dialog's title
    kStrBrowseLocalButton = 123,  // the same text on the welcome button
    kStrHours = 124,
    kStrWizardCancel = 125,
    kStrDestinationCorrupted = 128,
    kStrErrServerMaintenance = 129,
    kStrErrNoSubscription = 130,
    kStrErrTargetKeyMismatch = 131,
    kStrErrTooManyRequests = 133,
    kStrErrCloudNoResponse = 135,  // names the ports 443 and 8443
    kStrErrConnectionExpired = 136,
    kStrSelectTask = 137,
    kStrErrBackupFilesMissing = 140,
    kStrErrNoTaskSelected = 144,
    kStrLocalBackup = 148,
    kStrErrVersionOld = 149,
    kStrAppName = 150,
    kStrWelcomeTitle = 151,
    kStrTermsOfService = 152,
    kStrPrivacyStatement = 153,
    kStrBrowseCloudButton = 155,
    kStrCumuloStorage = 156,
    kStrWelcomeDescription = 157,
    kStrLogFileNotWritable = 158,
    kStrErrShareNotCopied = 159,  // a whole shared folder is never copied
    kStrCopyDone = 160,           // "Copied the file/folder (%1)."
    kStrFoldersWithoutAttributes = 161,
    kStrAttributeOwner = 162,
    kStrAttributePermissions = 163,
    kStrAttributeTimes = 164,
    kStrErrNotATarget = 165,
    kStrAboutDescription = 166,  // "Browse and Retrieve Backup Files"
    kStrAboutVersion = 167,      // "Version: %1"
};

class StrTable {
public:
    static constexpr int kSize = 168;

    StrTable() = delete;

    // Fills both columns; start-up calls it once before other threads exist.
    static void InitStrTable();

    // Entry `index` translated, with the escapes "\n" and "\t" unescaped.
    static QString LoadStr(int index);
    // LoadStr(index) re-flowed by WrapText.
    static QString LoadStrWordWrap(int index, unsigned long width);
    // First index whose key equals `key` ignoring case, or -1.
    static int LookupStrID(QString key);

    // Breaks `text` into lines of about `width` UTF-8 bytes: a line feed goes in
    // front of the word during which the byte count reaches the width. Counting
    // is in bytes, cutting only between characters.
    static QString WrapText(const QString& text, unsigned long width);

    // The locale of the installed catalogue's language, for the few texts Qt's
    // locale data gives and the table lacks. English until start-up sets it.
    static void SetLanguageLocale(const QLocale& locale);
    static QLocale LanguageLocale();

    static const char* stab[kSize];  // English source texts
    static const char* ktab[kSize];  // keys: lower-case ASCII words
};
