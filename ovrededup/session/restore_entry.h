#pragma once
// Restoring one entry of a version for a restore session
// (restore_controller.h): the data step through the session's concrete
// controller, the three writer callbacks it writes through (open, write,
// close, forwarded to the restore writer bridge), tolerated failures that
// make the restore partial, missing parent folders, and metadata and times
// after the data. Results go to the session's error state.

#include <string>

#include "header.pb.h"
#include "ovrededup/filelist/file_info.h"
#include "ovrededup/protocol/restore_records.h"

namespace Protocol {

class RestoreController;

class EntryRestorer {
public:
    explicit EntryRestorer(RestoreController& session) : session_(session) {}
    EntryRestorer(const EntryRestorer&) = delete;
    EntryRestorer& operator=(const EntryRestorer&) = delete;

    bool RestoreData(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest, FILE_INFO& record,
                     IMG_OVERWRITE_OPT option, bool& skipped, bool& noTraverse);
    bool RestoreOpen(const std::string& dest, IMG_OVERWRITE_OPT option, const FILE_INFO& record, bool& skipped,
                     bool& noTraverse);
    bool RestoreWrite(bool sparse, const char* data, unsigned int length);
    bool RestoreClose(bool commit, const FILE_INFO& record, bool& kept);
    // A tolerated failure: the entry is skipped (a folder is still created,
    // for its children) and the restore becomes partial.
    bool HandleBad(const FILE_INFO& record, const std::string& dest, IMG_OVERWRITE_OPT option, bool& skipped,
                   bool& noTraverse);
    bool RestoreFileEnd(bool ok, const FILE_INFO& record, const std::string& dest, tr1_restore_callback cb,
                        bool& dropped);
    // The folders cur, cur/rest..., outermost first; cur and rest lie in one
    // buffer, split where rest begins.
    bool RestoreParentPath(bool parentMeta, const IMG_LOCAL_DB_INFO& db, const std::string& destRoot, const char* cur,
                           char* rest, FILE_INFO& parentRecord, bool& parentSkipped);
    bool RestoreMeta(const IMG_LOCAL_DB_INFO& db, const std::string& dest, const FILE_INFO& record);
    // An entry's own attributes once its data, and all a folder holds, are
    // written: owner (as root), permission bits (not a link's) and times, each
    // set once, the access time too with metaData. With the partial option a
    // folder whose attributes cannot all be set is noted with those it lacks
    // (its content is in place) and a file or link is left out.
    bool RestoreAttributes(const std::string& dest, const FILE_INFO& record, bool metaData);

    // The writer kind of an entry from its mode bits.
    static FileType FileTypeOf(const FILE_INFO& record);
    static bool IsFolder(const FILE_INFO& record);
    // The results a restore with the partial option survives.
    static bool IsToleratedResult(Header_Result result);

private:
    RestoreController& session_;
    // The item opened last was a folder that was already there, opened only
    // for its attributes: nothing of it was restored.
    bool keptExistingFolder_ = false;
};

}  // namespace Protocol
