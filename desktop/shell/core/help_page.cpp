/*
 * Finds the help page beside the executable: a catalogue code is mapped to a help folder, the
 * folder name is checked to be one lower-case word, and the page there is used only if it exists
 * as a file. Every other path ends at the English page.
 */
#include "desktop/shell/core/help_page.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "base/path/path_util.h"
#include "desktop/shell/core/interface_language.h"

namespace {

const char kEnglishFolder[] = "enu";
const char kPageName[] = "varnel.html";

QString pagePathIn(const QString& programDir, const QString& folder)
{
    // Converts through UTF-8 both ways, so a program folder with non-ASCII characters survives the
    // round trip through std::string.
    const std::string path = OVRE::Backup::Path::join(programDir.toUtf8().toStdString(), "help",
                                                      folder.toUtf8().toStdString(), kPageName);
    return QString::fromUtf8(path.c_str());
}

// A folder name is one lower-case word: nothing else may steer the path.
bool isFolderName(const QString& folder)
{
    if (folder.isEmpty()) {
        return false;
    }
    for (const QChar c : folder) {
        // A dot, slash, digit or capital letter rejects the name, so ".." or "a/b" can never lead
        // out of the help folder.
        if (c < QLatin1Char('a') || c > QLatin1Char('z')) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString helpFolderForLanguage(const QString& code)
{
    if (code == QLatin1String("deu")) {
        return QStringLiteral("ger");
    }
    if (code == QLatin1String("fra")) {
        return QStringLiteral("fre");
    }
    if (code == QLatin1String("esn")) {
        return QStringLiteral("spn");
    }
    static const char* const kEnglishHelp[] = {"ptb", "ptg", "nor", "trk", "hun", "sve", "dan", "tha"};
    for (const char* english : kEnglishHelp) {
        if (code == QLatin1String(english)) {
            return QLatin1String(kEnglishFolder);
        }
    }
    return code;
}

QString helpPagePath(const QString& programDir, const QString& code)
{
    const QString folder = helpFolderForLanguage(code);
    // A rejected folder goes straight to English without touching the disk.
    if (!isFolderName(folder)) {
        return pagePathIn(programDir, QLatin1String(kEnglishFolder));
    }
    const QString own = pagePathIn(programDir, folder);
    if (QFileInfo(own).isFile()) {
        return own;
    }
    return pagePathIn(programDir, QLatin1String(kEnglishFolder));
}

QString helpPagePath()
{
    return helpPagePath(QCoreApplication::applicationDirPath(), getDefaultLanguage());
}
