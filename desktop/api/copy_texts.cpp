/*
 * Keeps one process-wide set of text lookups behind a mutex. setCopyTexts replaces the whole set,
 * and each getter copies it out under the lock, then calls the installed function or returns a
 * fixed English text.
 */
#include "desktop/api/copy_texts.h"

#include <mutex>

namespace DesktopApi {

namespace {

std::mutex gLock;
CopyTexts gTexts;

// Copies out under the lock: the copy task reads on a pool thread.
CopyTexts current()
{
    std::lock_guard<std::mutex> guard(gLock);
    return gTexts;
}

// The installed text, or the English stand-in while none is.
QString textOr(std::function<QString()> CopyTexts::*lookup, const char* english)
{
    const CopyTexts texts = current();
    // The member pointer picks one field; an empty std::function tests false and leads to the
    // English text.
    if (texts.*lookup) {
        return (texts.*lookup)();
    }
    return QString::fromUtf8(english);
}

}  // namespace

void setCopyTexts(const CopyTexts& texts)
{
    std::lock_guard<std::mutex> guard(gLock);
    gTexts = texts;
}

QString errorString(OVRE::Backup::ErrorCode code)
{
    // The fallback ignores the code, so every error reads the same until a lookup is installed.
    const CopyTexts texts = current();
    if (texts.errorString) {
        return texts.errorString(code);
    }
    return QStringLiteral("Operation failed.");
}

QString copyPartialText()
{
    return textOr(&CopyTexts::copyPartial, "Partially copied the file/folder (%1).");
}

QString logFileNotWritableText()
{
    return textOr(&CopyTexts::logFileNotWritable,
                  "Log file is missing or not writable. Can not provide more information.");
}

QString copyDoneText()
{
    return textOr(&CopyTexts::copyDone, "Copied the file/folder (%1).");
}

QString foldersWithoutAttributesText()
{
    return textOr(&CopyTexts::foldersWithoutAttributes, "Could not set the attributes of these folders:");
}

QString attributeNameText(CopyAttribute attribute)
{
    const CopyTexts texts = current();
    if (texts.attributeName) {
        return texts.attributeName(attribute);
    }
    switch (attribute) {
    case CopyAttribute::Owner:
        return QStringLiteral("owner");
    case CopyAttribute::Permissions:
        return QStringLiteral("permissions");
    case CopyAttribute::Times:
        // Times leaves the switch to share the final return, which also catches any value outside
        // the three named ones.
        break;
    }
    return QStringLiteral("times");
}

}  // namespace DesktopApi
