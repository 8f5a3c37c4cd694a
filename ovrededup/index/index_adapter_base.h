#pragma once
// What the readers of one index file (virtual-file, file-chunk, chunk and
// bucket index) share: the record file, the setting handed to it, whether the
// header named a newer version than the reader knows, and the steps of opening
// and closing that do not depend on the kind of index.
//
// The reader derives as `class X : public IndexAdapterBase<X>`, declares the
// base its friend, and keeps `OpenMode _mode` and `IndexVersion _ver` with the
// enumerators MODE_READ, MODE_WRITE and VERSION_UNKNOWN; it has `int close()`.

#include <memory>
#include <string>
#include <vector>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_version_setting.h"
#include "ovrededup/guard/target_file.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/index/index_version.h"
#include "ovrededup/index/record_runs.h"

template <typename Adapter>
class IndexAdapterBase {
public:
    bool isFutureVersion() const { return _blFutureVer; }

    // The setting for later opens and for the record file already open.
    void saveSetting(const ImgVersionSetting& setting)
    {
        _setting = setting;
        if (_index) {
            _index->saveSetting(setting);
        }
    }

    // Drops the blocks kept for small reads (ImgVersionSetting::readBlocks)
    // and their memory: the next reads see the file as it is now.
    void forgetReadBlocks()
    {
        if (_index) {
            _index->forgetReadBlocks();
        }
    }

    // Written by the owner before open: path mapping and the record-CRC flag.
    ImgVersionSetting _setting;

protected:
    IndexAdapterBase() = default;
    ~IndexAdapterBase() = default;
    IndexAdapterBase(const IndexAdapterBase&) = delete;
    IndexAdapterBase& operator=(const IndexAdapterBase&) = delete;

    // The first steps of every open: the absolute path of file (an empty one
    // is refused), the close of what was open, then the new mode.
    template <typename Mode>
    int beginOpen(const ImgGuard::IndexFile& file, const std::string& repo, const std::string& target, Mode mode,
                  std::string& path)
    {
        path = file.getAbsPath(repo, target);
        if (path.empty()) {
            IMGERR(0, "Error: empty path");
            return -1;
        }
        if (self().close() != 0) {
            IMGERR(0, "Error: closing failed");
            return -1;
        }
        self()._mode = mode;
        return 0;
    }

    // A fresh record file that carries the setting.
    void makeIndex(long long recordLen, bool divider)
    {
        _index.reset(new FileIndex<std::string>(recordLen, divider));
        _index->saveSetting(_setting);
    }

    // Decides from the header at path as which version of kind the index is
    // read (a refusal is recorded and logged) and makes its record file.
    int makeVersionedIndex(const IndexKindInfo& kind, const std::string& path, bool writeMode,
                           IndexVersionDecision& decision)
    {
        if (decide_index_version(kind, _setting.seqIdQuery, path, writeMode, decision) != 0) {
            return -1;
        }
        self()._ver = static_cast<typename Adapter::IndexVersion>(decision.ver);
        _blFutureVer = decision.futureVer;
        makeIndex(decision.recordLen, false);
        return 0;
    }

    // The whole open of a fixed-length index without dividers, bounded by its
    // header's end offset: -1, or what the record file's Open gives.
    template <typename Mode>
    int openVersionedIndex(const IndexKindInfo& kind, const std::string& repo, const std::string& target,
                           const ImgGuard::IndexFile& file, int subIdxSize, Mode mode,
                           const std::shared_ptr<ImgGuard::FileHook>& hook)
    {
        const bool writeMode = mode == Adapter::MODE_WRITE;
        std::string path;
        IndexVersionDecision decision;
        if (beginOpen(file, repo, target, mode, path) != 0 ||
            makeVersionedIndex(kind, path, writeMode, decision) != 0) {
            return -1;
        }
        return _index->Open(repo, target, file, FILE_INDEX_DB_OPEN_READ, subIdxSize, writeMode ? 2 : 0, hook,
                            decision.major, decision.minor);
    }

    // Mode and version back to those of a closed reader.
    void forgetOpen()
    {
        self()._mode = Adapter::MODE_READ;
        self()._ver = Adapter::VERSION_UNKNOWN;
        _blFutureVer = false;
    }

    // Closes the record file; only once it is closed does the reader forget
    // what it had open.
    int closeIndex()
    {
        if (_index && _index->isOpen() && _index->Close() != 0) {
            IMGERR(0, "Error: closing failed");
            return -1;
        }
        _index.reset();
        forgetOpen();
        return 0;
    }

    // readRecordRuns at the record size of the version read, appending one
    // record per offset to out, in order: readOne(offset, record) and
    // decode(offset, bytes, record) fill one; damage goes to the reader's
    // recordDamage(offset, what).
    template <typename Record, typename ReadOne, typename Decode>
    int readRunsInto(const std::vector<long long>& offsets, RunPastEnd pastEnd, std::vector<Record>& out,
                     ReadOne readOne, Decode decode)
    {
        const int recordLen = Adapter::recordSize(self()._ver);
        if (recordLen <= 0) {
            return -1;
        }
        return readRecordRuns(
            *_index, offsets, recordLen, pastEnd,
            [&](long long off) { return appendRecord(out, [&](Record& record) { return readOne(off, record); }); },
            [&](long long off, const char* bytes) {
                return appendRecord(out, [&](Record& record) { return decode(off, bytes, record); });
            },
            [this](long long off, const char* what) { self().recordDamage(off, what); });
    }

    bool openedOrLog() const
    {
        if (!_index) {
            IMGERR(0, "Error: index was not opened");
            return false;
        }
        return true;
    }

    std::unique_ptr<FileIndex<std::string>> _index;
    bool _blFutureVer = false;

private:
    Adapter& self() { return static_cast<Adapter&>(*this); }
};
