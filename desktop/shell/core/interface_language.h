#pragma once
// The interface language: the user's most preferred desktop language as one of
// the 21 catalogue codes (":/<code>.qm"). The program keeps no setting of its
// own; the preference is read afresh on every call.

#include <QString>

// The catalogue code of the first preferred language; "enu" when there is none
// or it is not one of ours.
QString getDefaultLanguage();

// The rule alone: a language tag such as "zh-Hant-TW" or "pt-BR" to its code.
QString languageCodeForTag(const QString& tag);

// The desktop's preferred languages, most preferred first: the settings value
// "AppleLanguages" of a default QSettings. On Linux the key is normally absent.
QStringList preferredDesktopLanguages();
