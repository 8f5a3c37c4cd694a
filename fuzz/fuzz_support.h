#pragma once
// What the fuzz targets share: a scratch target folder made once per process,
// inputs that carry several files, and the checks whose failure is a finding.
//
// A fuzz target defines LLVMFuzzerTestOneInput (and, when it prepares state,
// LLVMFuzzerInitialize). Built with -fsanitize=fuzzer it is a libFuzzer
// program; built with replay_main.cpp it runs the inputs named on its command
// line once each, which is how kept inputs replay in every build.
//
// An input that stands for several files holds them end to end, separated by
// kPartSeparator; parts beyond the ones a target reads are ignored, and
// missing parts are empty files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ovrededup/core/img_local_db_info.h"
#include "support/image_description.h"
#include "support/key_writer.h"

class RestoreKey;

namespace Fuzz {

extern const char kPartSeparator[];

std::vector<std::string> splitParts(const uint8_t* data, size_t size, size_t count);
std::string joinParts(const std::vector<std::string>& parts);

// The engine logs every damage it finds, and a log line is synced: nothing is
// logged unless OVRE_LOGFILE is set by the caller.
void quietLogs();

// {scratch}/target1, its Config and Pool folders; the scratch folder lies on
// a memory file system when there is one, and goes at exit.
class Scratch {
public:
    static Scratch& get();

    const std::string& repo() const { return repo_; }
    const std::string& target() const { return target_; }
    std::string abs(const std::string& relative) const;

private:
    Scratch();
    std::string repo_;
    std::string target_ = "target1";
};

// For targets that read SQLite databases, first thing in LLVMFuzzerInitialize:
// SQLite keeps no memory statistics (a lock around every allocation) and
// takes small allocations from a large per-connection arena, so that the
// sanitizer's allocator is paid for our code's allocations, not SQLite's.
void fastSqlite();

// Replaces the file with the bytes.
void writeFile(const std::string& path, const std::string& bytes);
// Replaces a SQLite database with the bytes and removes the journal files an
// earlier input may have left beside it.
void writeDatabase(const std::string& path, const std::string& bytes);
// What a target whose whole input is one database of the scratch target
// does first: writes the input as that database (relPath below the target),
// clears the engine's error record and hands back the scratch target.
const Scratch& takeDatabaseInput(const std::string& relPath, const uint8_t* data, size_t size);
// An index at path as the engine keeps it: one file, or a folder of parts
// {n}.idx when the header's part size (bytes 29 to 36) asks for one of at
// most 16 parts. The part size written, 0 for one file.
long long writeIndex(const std::string& path, const std::string& bytes);

// A finding: prints what failed and aborts, which libFuzzer keeps as a crash.
[[noreturn]] void fail(const std::string& what);
// A reader's -1 must leave damage (error 8) in the engine's error record; the
// record is cleared either way.
void expectOnlyDamage(long long ret, const char* what);

// How the sample target stores its data: the record versions of its indexes
// and buckets and the compression of its chunks.
struct StoredFormat {
    int compression = 1;
    int bucketVersion = 20;
    int chunkMajor = 1;
    int chunkMinor = 0;
    int virtualFileMinor = 2;
    int fileChunkMajor = 1;
    int fileChunkCrc = 1;
};

// Two versions of one share "share" (files, a folder, an empty file, a link
// and a file stored whole in the file pool; the second version changes a
// file) stored in the given format, on top of `base` (its versions, keys).
TestSupport::TargetLayout sampleTarget(TestSupport::TargetLayout base, const StoredFormat& format);
// The share-relative paths of the sample target's entries, its root first.
const std::vector<std::string>& samplePaths();
// The plain sample target in the default format, written once into the
// scratch folder; the database targets replace one file of it per input.
const TestSupport::TargetLayout& writtenSampleTarget();
// What the LLVMFuzzerInitialize of those targets does: fastSqlite,
// quietLogs, writtenSampleTarget.
void setUpSampleTarget();
// The sample target's share "share" as the readers name a share.
IMG_LOCAL_DB_INFO sampleShare();

// The record lengths the record file is opened with: those of the index
// kinds (0 for variable-length records) and a few no kind has. A selector
// byte picks one, modulo the count.
extern const int kRecordLengthCount;
long long recordLength(int selector);
// The record length an index header declares (bytes 12 to 19); -1 for a
// text too short to hold one.
long long headerRecordLength(const std::string& index);

// The encrypted target whose keys the targets that decrypt hold: RSA-wrapped,
// versions 1 to 4. Seeds are encrypted under the same keys.
TestSupport::TargetLayout keyedTarget();
const TestSupport::TargetKeys& keyedTargetKeys();
// A restore key with every version key of keyedTarget unwrapped.
const RestoreKey& keyedRestoreKey();

}  // namespace Fuzz
