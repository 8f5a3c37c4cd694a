/*
 * Builds the sign-in page address from a host, a locale segment and a fixed page version sent as a
 * query. The host comes from an environment variable or a built-in default, and the segment is
 * looked up from the interface language code. The environment is read again on each call, so a
 * changed variable takes effect with the next address.
 */
#include "desktop/shell/login_address.h"

#include <QHash>

namespace {

const char kPageVersion[] = "3.0.0-2072";
const char kDefaultHost[] = "account.cumulo.example";
const char kDefaultTestHost[] = "account-test.cumulo.example";

const QHash<QString, QString>& localeSegments()
{
    // A function-local static, built once on the first call; C++ makes that first initialisation
    // thread-safe.
    static const QHash<QString, QString> segments = {
        {"enu", "en-global"}, {"cht", "zh-tw"}, {"chs", "zh-cn"}, {"jpn", "ja-jp"}, {"deu", "de-de"},
        {"krn", "ko-kr"},     {"fra", "fr-fr"}, {"ita", "it-it"}, {"esn", "es-es"}, {"ptb", "pt-br"},
        {"rus", "ru-ru"},     {"dan", "da-dk"}, {"nor", "nn-no"}, {"sve", "sv-se"}, {"nld", "nl-nl"},
        {"plk", "pl-pl"},     {"hun", "hu-hu"}, {"ptg", "pt-eu"}, {"trk", "tr-tr"}, {"csy", "cs-cz"},
        {"tha", "th-th"},
    };
    return segments;
}

QString hostFromEnvironment(const char* name, const char* fallback)
{
    // An unset variable and one set to an empty string both give the built-in default.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

}  // namespace

QString loginLocaleSegment(const QString& language_code)
{
    // The lookup is case-sensitive, and any code not in the table falls back, including an empty
    // code or "ENU" in capitals.
    return localeSegments().value(language_code, QStringLiteral("en-global"));
}

QString loginHost()
{
    return hostFromEnvironment("VARNEL_SIGNIN_HOST", kDefaultHost);
}

QString loginTestHost()
{
    return hostFromEnvironment("VARNEL_SIGNIN_TEST_HOST", kDefaultTestHost);
}

QUrl loginPageUrl(const QString& language_code, bool test_env)
{
    const QString address = QStringLiteral("https://%1/%2/wjx/?version=Varnel/%3")
                                .arg(test_env ? loginTestHost() : loginHost(), loginLocaleSegment(language_code),
                                     QString::fromLatin1(kPageVersion));
    return QUrl(address, QUrl::TolerantMode);
}
