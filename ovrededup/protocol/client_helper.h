#pragma once
// The restore controller's handle on the restore writer: at most one item open
// at a time, open/data/metadata/close forwarded to the writer, the written size
// checked against the record, and the writer's error kinds turned into results.

#include <cstdint>
#include <string>

#include "header.pb.h"

#include "ovrededup/filelist/file_info.h"
#include "ovrededup/restore/client_restore.h"

namespace Protocol {

class DebugHelper;

class ClientHelper {
public:
    // State flag: an item is open through this helper.
    static constexpr uint32_t STATE_ITEM_OPEN = 0x20;

    ClientHelper() = default;
    // An item still open is discarded.
    ~ClientHelper();
    ClientHelper(const ClientHelper&) = delete;
    ClientHelper& operator=(const ClientHelper&) = delete;

    void SetDebugHelper(DebugHelper& debug) { _debug = &debug; }
    void setCanelHook(bool (*hook)()) { _cancelHook = hook; }

    // The destination folder every item must lie below (ClientRestore::SetDestRoot).
    int SetDestRoot(const std::string& folder, Header_Result& result);

    // Each reports a failure by its result and, where the writer names a kind,
    // by `result`; `result` is left alone otherwise.
    int RestoreOpen(const std::string& path, IMG_OVERWRITE_OPT opt, FileType type, Header_Result& result);
    int RestoreWrite(const char* data, int len, bool sparse, Header_Result& result);
    // Positional writes of a regular file from several threads
    // (ClientRestore::DataWriteAt): 0 or the errno. Once they are done, the
    // failure of one as the result, or where the content now ends (-1 or 0).
    int RestoreWriteAt(struct iovec* iov, int count, long long offset) const;
    void RestoreWriteAtFailed(int err, Header_Result& result);
    int RestoreWrittenTo(long long end, bool endsSparse, Header_Result& result);
    int RestoreWriteMeta(const FILE_INFO& info, Header_Result& result);
    // After the last data and before RestoreClose: does the written size match
    // the record? Folders, and any item when `check` is false, are consistent.
    int checkConsistency(bool check, const FILE_INFO& info, bool& consistent);
    // Commits on success, discards otherwise; the item is closed either way.
    int RestoreClose(bool success, const FILE_INFO& info, Header_Result& result);

    static Header_Result parse_restore_error(ClientRestore::Error error);

    bool IsOpen() const { return _state & STATE_ITEM_OPEN; }
    ClientRestore& GetWriter() { return _writer; }

private:
    uint32_t _state = 0;
    ClientRestore _writer;
    DebugHelper* _debug = nullptr;
    bool (*_cancelHook)() = nullptr;
};

}  // namespace Protocol
