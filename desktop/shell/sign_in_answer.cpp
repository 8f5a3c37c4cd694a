/*
 * Splits the sign-in answer on semicolons and fills AuthInfo only after every check has passed.
 */
#include "desktop/shell/sign_in_answer.h"

#include <QStringList>

namespace {

const QChar kSeparator = QLatin1Char(';');
const int kNeededEntries = 4;
const int kRegionEntry = 4;

}  // namespace

bool parseSignInAnswer(const QString& answer, AuthInfo& auth, QString& error)
{
    const QStringList entries = answer.split(kSeparator);
    // split() of an empty string gives one empty entry, so an empty answer is tested separately
    // and reported as 0 entries; "a;b;c" gives 3 entries and is refused.
    if (answer.isEmpty() || entries.size() < kNeededEntries) {
        error = QStringLiteral("sign-in answer has %1 entries, %2 needed")
                    .arg(answer.isEmpty() ? 0 : entries.size())
                    .arg(kNeededEntries);
        return false;
    }
    // With exactly four entries, or an empty fifth one, the region is "eu"; entries after the
    // fifth are ignored.
    QString region = QStringLiteral("eu");
    if (entries.size() > kRegionEntry && !entries.at(kRegionEntry).isEmpty()) {
        region = entries.at(kRegionEntry);
        if (!isDnsLabel(region)) {
            // The region becomes part of the storage host name.
            error = QStringLiteral("sign-in answer has a region that is not one DNS label");
            return false;
        }
    }
    auth.accessToken = entries.at(0);
    auth.projectId = entries.at(1);
    auth.remoteKey = entries.at(2);
    auth.remoteSecret = entries.at(3);
    auth.region = region;
    return true;
}
