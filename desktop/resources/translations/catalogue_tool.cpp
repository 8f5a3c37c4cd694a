// Keeps the translation catalogues in step with the string table.
//
//   catalogue_tool write DIR   rewrites DIR/<code>.ts for the 21 codes
//   catalogue_tool check DIR   names each catalogue that write would change; exit 1 if any
//
// The message set of every catalogue is the string table's distinct English
// texts, in table order (deu, esn and fra lack the texts of kPartialLack). The
// English catalogue is the table itself. Month and weekday names come from Qt's
// locale data and the language names are their own translation in every
// catalogue; everything else keeps what the translators wrote.

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <QXmlStreamReader>

#include <cstdio>

#include "desktop/widgets/kit/strtable.h"

namespace {

// code names the catalogue file and the language_ key of the string table, and locale picks Qt's
// locale data and fills the TS language attribute.
struct Language {
    const char* code;
    const char* locale;
};

// Its 21 entries are the 21 catalogues that run writes or checks.
constexpr Language kLanguages[] = {
    {"chs", "zh_CN"}, {"cht", "zh_TW"}, {"csy", "cs_CZ"}, {"dan", "da_DK"}, {"deu", "de_DE"}, {"enu", "en_US"},
    {"esn", "es_ES"}, {"fra", "fr_FR"}, {"hun", "hu_HU"}, {"ita", "it_IT"}, {"jpn", "ja_JP"}, {"krn", "ko_KR"},
    {"nld", "nl_NL"}, {"nor", "nb_NO"}, {"plk", "pl_PL"}, {"ptb", "pt_BR"}, {"ptg", "pt_PT"}, {"rus", "ru_RU"},
    {"sve", "sv_SE"}, {"tha", "th_TH"}, {"trk", "tr_TR"},
};

// These three catalogues lack exactly these texts, which show in English there.
const char* const kPartialCodes[] = {"deu", "esn", "fra"};
// These entries are matched against the English texts of stab, not against the keys.
const char* const kPartialLack[] = {
    "Apply",
    "Back",
    "Destination corrupted",
    "Duration",
    "File corrupted",
    "Folder attributes corrupted",
    "Last backup",
    "Never",
    "Next",
    "Shared folder corrupted",
    "hours",
    "minutes",
    "seconds",
};

// Index i stands for month i + 1 in QLocale::standaloneMonthName.
const char* const kMonthKeys[] = {"month_jan", "month_feb", "month_mar", "month_apr", "month_may", "month_jun",
                                  "month_jul", "month_aug", "month_sep", "month_oct", "month_nov", "month_dec"};
// Qt numbers the days from Monday = 1.
const char* const kWeekdayKeys[] = {"week_monday", "week_tuesday",  "week_wednesday", "week_thursday",
                                    "week_friday", "week_saturday", "week_sunday"};

// finished is false when the stored translation carries a type attribute, and such a message is
// written back with type="unfinished".
struct Translation {
    QString text;
    bool finished = false;
};

// Linear search with qstrcmp. Returns the index of the first equal entry, or -1 when there is
// none.
template <size_t N>
int indexOf(const char* key, const char* const (&keys)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (qstrcmp(key, keys[i]) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Upper-cases only the first character, using the locale's rules, and returns an empty name
// unchanged.
QString capitalised(const QLocale& locale, const QString& name)
{
    return name.isEmpty() ? name : locale.toUpper(name.left(1)) + name.mid(1);
}

// The translation Qt's locale data or the table fixes, or a null text.
QString generatedTranslation(const Language& language, const char* key, const QString& source)
{
    const QLocale locale(QLatin1String(language.locale));
    if (const int month = indexOf(key, kMonthKeys); month >= 0) {
        return capitalised(locale, locale.standaloneMonthName(month + 1, QLocale::LongFormat));
    }
    if (const int day = indexOf(key, kWeekdayKeys); day >= 0) {
        return capitalised(locale, locale.standaloneDayName(day + 1, QLocale::LongFormat));
    }
    for (const Language& named : kLanguages) {
        // A key such as language_fra gets the table's source text in every catalogue.
        if (QByteArray("language_") + named.code == key) {
            return source;  // a language's own name reads the same in every interface
        }
    }
    return QString();
}

bool isPartial(const Language& language)
{
    return indexOf(language.code, kPartialCodes) >= 0;
}

// A file that cannot be opened gives an empty hash, so every message is written as new. Each
// translation is paired with the last source seen before it. A text that appears twice keeps the
// later translation, and a translation is finished only when it has no type attribute.
QHash<QString, Translation> readCatalogue(const QString& path)
{
    QHash<QString, Translation> found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return found;
    }
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            Translation translation;
            translation.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            translation.text = xml.readElementText();
            found.insert(source, translation);
        }
    }
    return found;
}

QString escaped(const QString& text)
{
    // toHtmlEscaped leaves apostrophes alone, so they are replaced separately.
    QString out = text.toHtmlEscaped();  // & < > "
    out.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return out;
}

// A text that appears more than once in the table is written once, and the key of its first row
// decides any generated translation. In the English catalogue the source is its own finished
// translation. A generated text overrides what the catalogue held and is marked finished; any
// other message keeps its stored translation, or an empty unfinished one.
QString renderCatalogue(const Language& language, const QHash<QString, Translation>& existing)
{
    QString out;
    QTextStream ts(&out);
    ts << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
       << "<TS version=\"2.1\" language=\"" << language.locale << "\" sourcelanguage=\"en_US\">\n"
       << "<context>\n    <name>global</name>\n";
    const bool english = qstrcmp(language.code, "enu") == 0;
    QSet<QString> written;
    for (int i = 0; i < StrTable::kSize; ++i) {
        const QString source = QString::fromUtf8(StrTable::stab[i]);
        if (written.contains(source) || (isPartial(language) && indexOf(StrTable::stab[i], kPartialLack) >= 0)) {
            continue;
        }
        written.insert(source);
        Translation translation = existing.value(source);
        const QString generated = english ? source : generatedTranslation(language, StrTable::ktab[i], source);
        if (!generated.isNull()) {
            translation = {generated, true};
        }
        ts << "    <message>\n        <source>" << escaped(source) << "</source>\n        <translation"
           << (translation.finished ? "" : " type=\"unfinished\"") << ">" << escaped(translation.text)
           << "</translation>\n    </message>\n";
    }
    ts << "</context>\n</TS>\n";
    ts.flush();
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes go to a .new file first, so a failed or short write leaves the existing catalogue
// untouched.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path + QLatin1String(".new"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        return false;
    }
    file.close();
    QFile::remove(path);
    return QFile::rename(path + QLatin1String(".new"), path);
}

// Each catalogue is compared byte for byte with its rendering, and a missing file reads as empty,
// so it always differs. check reports every stale catalogue and exits 1 if any exists. write stops
// at the first file it cannot write.
int run(const QString& mode, const QString& dir)
{
    int stale = 0;
    for (const Language& language : kLanguages) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(language.code) + QLatin1String(".ts");
        const QByteArray wanted = renderCatalogue(language, readCatalogue(path)).toUtf8();
        if (wanted == readAll(path)) {
            continue;
        }
        if (mode == QLatin1String("check")) {
            std::fprintf(stderr, "%s: not in step with the string table; run catalogue_tool write\n",
                         qPrintable(path));
            ++stale;
        } else if (!writeAll(path, wanted)) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(path));
            return 1;
        }
    }
    return stale ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Exit code 2 means wrong usage, kept apart from the 1 that run returns.
    if (args.size() != 3 || (args[1] != QLatin1String("write") && args[1] != QLatin1String("check"))) {
        std::fprintf(stderr, "usage: catalogue_tool write|check DIR\n");
        return 2;
    }
    // Must come before run, because renderCatalogue reads stab and ktab.
    StrTable::InitStrTable();
    return run(args[1], args[2]);
}
