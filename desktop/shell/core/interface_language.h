#pragma once
// The interface language: the user's most preferred desktop language as one of
// the 21 catalogue codes (":/<code>.qm"). The program keeps no setting of its
// own; the preference is read afresh on every call.

#include <QLocale>
#include <QString>
#include <QStringList>

// The catalogue code of the first preferred language; "enu" when there is none
// or it is not one of ours.
QString getDefaultLanguage();

// The rule alone: a language tag such as "zh-Hant-TW" or "pt-BR" to its code.
QString languageCodeForTag(const QString& tag);

// The locale of a catalogue code, under which Qt's own catalogues of the
// language are found (file dialogs, the standard buttons Qt draws).
QLocale interfaceLocale(const QString& code);

// The desktop's preferred languages, most preferred first. On Linux that is
// the locale environment: LANGUAGE (a ":"-separated list), else LC_ALL,
// LC_MESSAGES or LANG, as QLocale::system().uiLanguages() reads it.
QStringList preferredDesktopLanguages();

// Stands in for the desktop's list until called with an empty list: the
// environment is read once per process, and tests switch languages within one.
void overridePreferredLanguages(const QStringList& languages);
