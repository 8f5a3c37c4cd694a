#pragma once
// The desktop program's scratch folder: one per user and per controller, made
// fresh with a unique name and mode 0700 under the user's runtime folder (or
// the system's temporary folder), its owner checked after creation. Removal
// takes links inside it as links, never what they point to.

#include <QString>

#include "base/temp_manager/scoped_temp_folder.h"

class ProgramTempFolder {
public:
    // Creates the folder; path() is empty when that failed (logged).
    ProgramTempFolder();
    // Removes the folder with everything in it.
    ~ProgramTempFolder();
    ProgramTempFolder(const ProgramTempFolder&) = delete;
    ProgramTempFolder& operator=(const ProgramTempFolder&) = delete;

    QString path() const;

    // Removes a folder tree without following any link; a missing folder
    // counts as removed. The main window's clean-up goes through here too.
    static bool removeTree(const QString& path);

private:
    OVRE::Backup::ScopedTempFolder folder_;
};
