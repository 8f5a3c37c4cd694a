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

}  // namespace

void setCopyTexts(const CopyTexts& texts)
{
    std::lock_guard<std::mutex> guard(gLock);
    gTexts = texts;
}

QString errorString(OVRE::Backup::ErrorCode code)
{
    const CopyTexts texts = current();
    if (texts.errorString) {
        return texts.errorString(code);
    }
    return QStringLiteral("Operation failed.");
}

QString copyPartialText()
{
    const CopyTexts texts = current();
    if (texts.copyPartial) {
        return texts.copyPartial();
    }
    return QStringLiteral("Partially copied the file/folder (%1).");
}

QString logFileNotWritableText()
{
    const CopyTexts texts = current();
    if (texts.logFileNotWritable) {
        return texts.logFileNotWritable();
    }
    return QStringLiteral("Log file is missing or not writable. Can not provide more information.");
}

QString copyDoneText()
{
    const CopyTexts texts = current();
    if (texts.copyDone) {
        return texts.copyDone();
    }
    return QStringLiteral("Copied the file/folder (%1).");
}

QString foldersWithoutAttributesText()
{
    const CopyTexts texts = current();
    if (texts.foldersWithoutAttributes) {
        return texts.foldersWithoutAttributes();
    }
    return QStringLiteral("Could not set the attributes of these folders:");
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
        break;
    }
    return QStringLiteral("times");
}

}  // namespace DesktopApi
