#pragma once
// The texts a copy shows the user. The string table and the error messages
// belong to the user interface, which sits above this library: the program
// installs its lookups at start; until then English texts stand in.

#include <functional>

#include <QString>

#include "base/error_code.h"

namespace DesktopApi {

// The attributes of a folder that a copy may be unable to set.
enum class CopyAttribute { Owner, Permissions, Times };

struct CopyTexts {
    // The message of an error code.
    std::function<QString(OVRE::Backup::ErrorCode)> errorString;
    // "Partially copied the file/folder (%1)."
    std::function<QString()> copyPartial;
    // "Log file is missing or not writable. Can not provide more information."
    std::function<QString()> logFileNotWritable;
    // "Copied the file/folder (%1)."
    std::function<QString()> copyDone;
    // "Could not set the attributes of these folders:"
    std::function<QString()> foldersWithoutAttributes;
    // The name of a folder attribute not set: "owner", "permissions" or "times".
    std::function<QString(CopyAttribute)> attributeName;
};

// Replaces the lookups; an empty function keeps the English stand-in.
void setCopyTexts(const CopyTexts& texts);

QString errorString(OVRE::Backup::ErrorCode code);
QString copyPartialText();
QString logFileNotWritableText();
QString copyDoneText();
QString foldersWithoutAttributesText();
QString attributeNameText(CopyAttribute attribute);

}  // namespace DesktopApi
