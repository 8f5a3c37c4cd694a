/*
 * Maps the desktop's preferred language tags to catalogue codes, and catalogue codes to Qt
 * locales, through two fixed tables searched linearly. getDefaultLanguage takes the first
 * preferred tag, normalises it, and checks the Traditional Chinese and European Portuguese tags
 * before the plain subtag table. It falls back to English, and a test override replaces the
 * desktop's list.
 */
#include "desktop/shell/core/interface_language.h"

#include <QLocale>
#include <QStringList>

namespace {

struct Mapping {
    const char* key;
    const char* value;
};

// The value of `key` in a table; null when the table has no such row.
template <size_t N>
const char* lookUp(const Mapping (&table)[N], const QString& key)
{
    for (const Mapping& row : table) {
        // The first matching row wins; the comparison is exact, so keys must already be in lower
        // case.
        if (key == QLatin1String(row.key)) {
            return row.value;
        }
    }
    return nullptr;
}

// Language subtag to catalogue code. "cht" and "ptg" come only from the tag
// lists below.
constexpr Mapping kLanguages[] = {
    {"en", "enu"}, {"zh", "chs"}, {"ja", "jpn"}, {"de", "deu"}, {"ko", "krn"}, {"fr", "fra"}, {"it", "ita"},
    {"es", "esn"}, {"pt", "ptb"}, {"ru", "rus"}, {"da", "dan"}, {"no", "nor"}, {"nb", "nor"}, {"nn", "nor"},
    {"sv", "sve"}, {"nl", "nld"}, {"pl", "plk"}, {"hu", "hun"}, {"tr", "trk"}, {"cs", "csy"}, {"th", "tha"},
};

// Catalogue code to the locale of Qt's own catalogues ("qt_<locale>.qm").
constexpr Mapping kQtLocales[] = {
    {"chs", "zh_CN"}, {"cht", "zh_TW"}, {"csy", "cs"},    {"dan", "da"}, {"deu", "de"}, {"enu", "en"}, {"esn", "es"},
    {"fra", "fr"},    {"hun", "hu"},    {"ita", "it"},    {"jpn", "ja"}, {"krn", "ko"}, {"nld", "nl"}, {"nor", "nb"},
    {"plk", "pl"},    {"ptb", "pt_BR"}, {"ptg", "pt_PT"}, {"rus", "ru"}, {"sve", "sv"}, {"tha", "th"}, {"trk", "tr"},
};

QStringList& languagesOverride()
{
    // A function-local static, so there is one list per process, shared by every caller.
    static QStringList languages;
    return languages;
}

const char* const kTraditionalChineseTags[] = {"zh_tw", "zh_hk", "zh_mo", "zh_hant"};
const char* const kEuropeanPortugueseTags[] = {"pt", "pt_pt"};

template <size_t N>
bool isOneOf(const QString& tag, const char* const (&tags)[N])
{
    for (const char* one : tags) {
        if (tag == QLatin1String(one)) {
            return true;
        }
    }
    return false;
}

// "zh-Hant-TW" -> "zh_hant": the first two parts only, lower case.
QString workingTag(const QString& tag)
{
    // A tag with no '-' stays whole: "zh_TW" gives "zh_tw", and an empty tag gives an empty
    // string.
    const QStringList parts = tag.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    const QString joined = parts.size() >= 2 ? parts[0] + QLatin1Char('_') + parts[1] : parts[0];
    return joined.toLower();
}

}  // namespace

QString languageCodeForTag(const QString& tag)
{
    const QString working = workingTag(tag);
    if (isOneOf(working, kTraditionalChineseTags)) {
        return QStringLiteral("cht");
    }
    // Plain "pt" lands here too and gives "ptg"; "pt-BR" becomes "pt_br", misses both lists, and
    // reaches the subtag table as "pt", giving "ptb".
    if (isOneOf(working, kEuropeanPortugueseTags)) {
        return QStringLiteral("ptg");
    }
    // Takes the text before the first '_', for example "de" from "de_ch"; an empty tag finds no
    // row and gives "enu".
    const QString subtag = working.section(QLatin1Char('_'), 0, 0);
    const char* code = lookUp(kLanguages, subtag);
    return code != nullptr ? QString(QLatin1String(code)) : QStringLiteral("enu");
}

QLocale interfaceLocale(const QString& code)
{
    const char* locale = lookUp(kQtLocales, code);
    // A code outside the table, such as an empty one, gets English Qt catalogues.
    return locale != nullptr ? QLocale(QLatin1String(locale)) : QLocale(QLocale::English);
}

QStringList preferredDesktopLanguages()
{
    if (!languagesOverride().isEmpty()) {
        return languagesOverride();
    }
    // From LANGUAGE, else LC_ALL, LC_MESSAGES or LANG, most preferred first.
    return QLocale::system().uiLanguages();
}

void overridePreferredLanguages(const QStringList& languages)
{
    languagesOverride() = languages;
}

QString getDefaultLanguage()
{
    const QStringList preferred = preferredDesktopLanguages();
    return languageCodeForTag(preferred.isEmpty() ? QString() : preferred.first());
}
