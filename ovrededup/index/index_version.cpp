/*
 * Holds each index kind's version table and turns an index header into one of that kind's version
 * values. Each kind is a function-local static with rows of {major, minor, value, record length}
 * and two optional format strings, and lookups scan the rows in order. The probes check that the
 * index and its header exist, read major, minor and record length from the header, and map that
 * pair to a value; when nothing is on disk they fall back to the newest row. decide_index_version
 * runs the kind's probe and then accepts either a known pair or an unknown newer pair whose
 * records are long enough.
 */
#include "ovrededup/index/index_version.h"

#include "base/filelog.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/file_index.h"

namespace {

// The first matching row wins; null when no row has the pair, including the -1.-1 that
// IndexVersionDecision starts with.
const IndexVersionRow* findRow(const IndexKindInfo& kind, int major, int minor)
{
    for (const IndexVersionRow& row : kind.rows) {
        if (row.major == major && row.minor == minor) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

int compareIndexVersion(int aMajor, int aMinor, int bMajor, int bMinor)
{
    // Weights major by a million and minor by a thousand in 64 bits: 0.2 gives 2000 and 1.0 gives
    // 1000000, so comparing 0.2 with 1.0 returns -1.
    long long a = aMajor * 1000000LL + aMinor * 1000LL;
    long long b = bMajor * 1000000LL + bMinor * 1000LL;
    return a < b ? -1 : (a > b ? 1 : 0);
}

const IndexKindInfo& virtualFileIndexKind()
{
    // Both rows use 56-byte records, so only the pair tells 0.1 from 0.2.
    static const IndexKindInfo kind{{{0, 1, 1, 56}, {0, 2, 2, 56}},
                                    "Error: trying to write an unknwon virtual file version[%d.%d]",
                                    "Error: a future virtual file version with shorter leng[%lld], current[%d]"};
    return kind;
}

const IndexKindInfo& fileChunkIndexKind()
{
    static const IndexKindInfo kind{{{0, 1, 1, 0}, {1, 0, 2, 0}}, nullptr, nullptr};
    return kind;
}

const IndexKindInfo& chunkIndexKind()
{
    // Version 1.0 changes the record length from 16 to 29, so a header naming 1.0 with length 16
    // is refused by decide_index_version.
    static const IndexKindInfo kind{{{0, 1, 1, 16}, {0, 2, 2, 16}, {1, 0, 3, 29}},
                                    "Error: trying to write an unknwon chunk index version[%d.%d]",
                                    "Error: a future chunk index version with shorter leng[%lld], current[%d]"};
    return kind;
}

const IndexKindInfo& bucketIndexKind()
{
    // The trailing true sends decide_index_version through get_bucket_index_ver; with no
    // write-refusal text, an unknown pair in write mode is judged as on a read.
    static const IndexKindInfo kind{{{0, 1, 1, 12}, {1, 0, 2, 28}, {2, 0, 3, 32}, {2, 1, 4, 32}},
                                    nullptr,
                                    "Error: a future bucket index version with shorter leng[%lld], current[%d]",
                                    true};
    return kind;
}

const IndexVersionRow* version_row(const IndexKindInfo& kind, int value)
{
    for (const IndexVersionRow& row : kind.rows) {
        if (row.value == value) {
            return &row;
        }
    }
    return nullptr;
}

// Unlike parse_version_number, an unknown pair leaves the error state untouched.
int known_version(const IndexKindInfo& kind, int major, int minor)
{
    const IndexVersionRow* row = findRow(kind, major, minor);
    return row ? row->value : 0;
}

int parse_version_number(const IndexKindInfo& kind, int major, int minor)
{
    const IndexVersionRow* row = findRow(kind, major, minor);
    if (row) {
        return row->value;
    }
    // No row in these tables has value 0, so 0 marks failure here.
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, "", "");
    return 0;
}

int get_index_ver(const IndexKindInfo& kind, const SeqIdQueryFunc& mapper, const std::string& indexPath,
                  bool checkCrc, int& major, int& minor, long long& fixLen)
{
    bool exists = false;
    bool isFolder = false;
    // The index path is tested directly; only the header path below is checked through the mapper.
    if (PathExistCheck(indexPath, exists, isFolder) != 0) {
        IMGERR(0, "Error: checking path exist [%s] failed", indexPath.c_str());
        return 0;
    }
    if (exists) {
        // The header's location depends on whether the index is a folder, which is why isFolder
        // from the check above is passed in.
        std::string headerPath = FileIndex<std::string>::getHeaderPath(indexPath, isFolder);
        bool headerExists = false;
        bool headerIsFolder = false;
        if (ImgOpenManager::checkExist(mapper, headerPath, headerExists, headerIsFolder) != 0) {
            IMGERR(0, "Error: checking path exist [%s] failed", headerPath.c_str());
            return 0;
        }
        if (headerExists) {
            if (FileIndex<std::string>::getHeaderInfo(mapper, indexPath, checkCrc, major, minor, fixLen) != 0) {
                // A bad-file error from the header read is left for the caller to report. 0 is
                // returned either way, although major, minor and fixLen may already hold what was
                // read.
                if (ImgErrorCode::getErrno() != ImgErrorCode::IMG_ERR_BAD_FILE) {
                    IMGERR(0, "Error: asking version number on %s failed", indexPath.c_str());
                }
                return 0;
            }
            return parse_version_number(kind, major, minor);
        }
    }
    // A missing index or header counts as the newest row: for the chunk kind that is 1.0, value 3,
    // length 29.
    major = kind.newest().major;
    minor = kind.newest().minor;
    fixLen = kind.newest().recordLen;
    return kind.newest().value;
}

int probe_index_ver(const IndexKindInfo& kind, const SeqIdQueryFunc& mapper, const std::string& indexPath,
                    bool checkCrc)
{
    int major = -1;
    int minor = -1;
    long long fixLen = -1;
    return get_index_ver(kind, mapper, indexPath, checkCrc, major, minor, fixLen);
}

int get_bucket_index_ver(const SeqIdQueryFunc& mapper, const std::string& indexPath, bool checkCrc, int& major,
                         int& minor, long long& fixLen)
{
    const IndexKindInfo& kind = bucketIndexKind();
    bool exists = false;
    bool isFolder = false;
    // Unlike get_index_ver, existence of the index path itself is asked of the mapper, and no
    // separate header path is checked.
    if (ImgOpenManager::checkExist(mapper, indexPath, exists, isFolder) != 0) {
        IMGERR(0, "Error: checking path exist [%s] failed", indexPath.c_str());
        return 0;
    }
    if (!exists) {
        major = kind.newest().major;
        minor = kind.newest().minor;
        fixLen = kind.newest().recordLen;
        return kind.newest().value;
    }
    if (FileIndex<std::string>::getHeaderInfo(mapper, indexPath, checkCrc, major, minor, fixLen) != 0) {
        if (ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_BAD_FILE) {
            IMGERR(0, "Error: invalid file index header[%s]", indexPath.c_str());
        } else {
            IMGERR(0, "Error: asking version number on %s failed", indexPath.c_str());
        }
        return 0;
    }
    return parse_version_number(kind, major, minor);
}

int decide_index_version(const IndexKindInfo& kind, const SeqIdQueryFunc& mapper, const std::string& absPath,
                         bool writeMode, IndexVersionDecision& out)
{
    // Reset, so that a probe failing before the header read leaves major and minor at -1.
    out = IndexVersionDecision();
    long long fixLen = -1;
    out.ver = kind.bucketProbe ? get_bucket_index_ver(mapper, absPath, false, out.major, out.minor, fixLen)
                               : get_index_ver(kind, mapper, absPath, false, out.major, out.minor, fixLen);
    out.recordLen = fixLen;
    const IndexVersionRow& newest = kind.newest();
    const IndexVersionRow* row = findRow(kind, out.major, out.minor);
    bool accept = false;
    if (row) {
        // A known pair must carry exactly its row's length: a chunk header 1.0 with length 29
        // becomes value 3, while length 28 is refused.
        if (fixLen == row->recordLen) {
            // A probe that failed after reading version and length still names the version.
            out.ver = row->value;
            accept = true;
        } else {
            ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, "", "");
            IMGERR(0, "Error: invalid fixLeng[%lld]", fixLen);
        }
    } else if (writeMode && kind.writeRefusal) {
        parse_version_number(kind, out.major, out.minor);
        IMGERR(0, "%s", OVRE::Backup::stringf(kind.writeRefusal, out.major, out.minor).c_str());
    } else if (compareIndexVersion(out.major, out.minor, newest.major, newest.minor) < 0) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, "", "");
        IMGERR(0, "Error: unknown version[%d.%d]", out.major, out.minor);
    } else if (fixLen >= newest.recordLen) {
        out.ver = newest.value;
        out.futureVer = true;
        accept = true;
    } else {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, "", "");
        IMGERR(0, "%s",
               OVRE::Backup::stringf(kind.futureLengthMessage, fixLen, static_cast<int>(newest.recordLen)).c_str());
    }
    // Every refusal records absPath plus ":header" and returns -1; out keeps the probed pair and
    // length.
    if (!accept) {
        ImgErrorCode::addOpt(absPath + ":header");
        IMGERR(0, "Error: invalid version info");
        return -1;
    }
    return 0;
}
