/*
 * Shared helpers for the fuzz targets. Each process gets one scratch repository, under /dev/shm
 * when it is a writable folder and otherwise under TMPDIR or /tmp, and the whole tree is removed
 * at exit. Inputs are cut into parts, written as index files (split into parts when the header
 * asks for a sane part size) or as SQLite databases with their side files removed first. Failures
 * abort. The sample target and the keyed target's keys are built once and cached in function
 * statics. SQLite must be configured by fastSqlite before anything else uses it, which is why
 * setUpSampleTarget calls it first.
 */
#include "fuzz_support.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/restore_key.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/index_writer.h"
#include "support/temp_dir.h"

namespace Fuzz {

// joinParts puts this between parts and splitParts cuts on it, so a joined vector splits back the
// same way as long as no part contains the separator itself.
const char kPartSeparator[] = "\n--varnel-fuzz-part--\n";

namespace {

// Two 8-byte big-endian header fields are read: the record length at byte 12 and the part size at
// byte 29. writeIndex reads the part size only when the input holds the whole 64-byte header.
const size_t kHeaderSize = 64;
const size_t kRecordLengthPos = 12;
const size_t kPartSizePos = 29;
// recordLength picks one of these by its selector modulo their count.
const long long kRecordLengths[] = {0, 12, 16, 28, 29, 32, 56, 1, 7, 1000};
const long long kMaxParts = 16;

std::string scratchBase()
{
    struct stat st;
    if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    const char* tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// Kept in a static so removeScratch, which runs from atexit, can find the folder. It stays empty
// until Scratch is built, and removeScratch then does nothing.
std::string& scratchRoot()
{
    static std::string root;
    return root;
}

void removeScratch()
{
    if (!scratchRoot().empty()) {
        TestSupport::TempDir::removeTree(scratchRoot());
    }
}

}  // namespace

// Cuts at no more than count - 1 separators. Everything after the last cut, separators included,
// becomes the final part, and resize pads with empty strings. For example, with count 3, "a<sep>b"
// gives {"a", "b", ""}, so callers can always index every part.
std::vector<std::string> splitParts(const uint8_t* data, size_t size, size_t count)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string separator(kPartSeparator);
    std::vector<std::string> parts;
    size_t pos = 0;
    while (parts.size() + 1 < count) {
        const size_t next = input.find(separator, pos);
        if (next == std::string::npos) {
            break;
        }
        parts.push_back(input.substr(pos, next - pos));
        pos = next + separator.size();
    }
    parts.push_back(input.substr(pos));
    parts.resize(count);
    return parts;
}

std::string joinParts(const std::vector<std::string>& parts)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        out += (i ? kPartSeparator : "") + parts[i];
    }
    return out;
}

void quietLogs()
{
    // The last argument is 0, so an OVRE_LOGFILE already set in the environment is kept.
    setenv("OVRE_LOGFILE", "", 0);
}

Scratch& Scratch::get()
{
    // Built on the first call, so every caller in the process shares one scratch folder.
    static Scratch scratch;
    return scratch;
}

Scratch::Scratch()
{
    std::string pattern = scratchBase() + "/ovre_fuzz.XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, which leaves pattern holding the real path.
    if (!mkdtemp(&pattern[0])) {
        fail("cannot make a scratch folder");
    }
    repo_ = pattern;
    scratchRoot() = repo_;
    atexit(removeScratch);
    TestSupport::makeDirs(abs("Config"));
    TestSupport::makeDirs(abs("Pool"));
}

std::string Scratch::abs(const std::string& relative) const
{
    // abs("") gives the target folder with a trailing slash.
    return repo_ + "/" + target_ + "/" + relative;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    TestSupport::writeFileBytes(path, bytes);
}

const int kRecordLengthCount = static_cast<int>(sizeof(kRecordLengths) / sizeof(kRecordLengths[0]));

long long recordLength(int selector)
{
    // The cast to unsigned keeps a negative selector in range. For example, -1 becomes 4294967295,
    // and 4294967295 % 10 = 5, which picks 32.
    return kRecordLengths[static_cast<unsigned>(selector) % kRecordLengthCount];
}

long long headerRecordLength(const std::string& index)
{
    // An index shorter than 20 bytes has no whole field and gives -1.
    if (index.size() < kRecordLengthPos + 8) {
        return -1;
    }
    unsigned long long field = 0;
    for (size_t i = 0; i < 8; ++i) {
        field = (field << 8) | static_cast<unsigned char>(index[kRecordLengthPos + i]);
    }
    return static_cast<long long>(field);
}

long long writeIndex(const std::string& path, const std::string& bytes)
{
    long long partSize = 0;
    if (bytes.size() >= kHeaderSize) {
        unsigned long long field = 0;
        for (size_t i = 0; i < 8; ++i) {
            field = (field << 8) | static_cast<unsigned char>(bytes[kPartSizePos + i]);
        }
        // Worked example: for a 100-byte input whose field holds 30, parts = (100 + 29) / 30 = 4.
        // That is no more than 16, so the index is written with a part size of 30. A field of 0,
        // or one that makes more than 16 parts, leaves partSize at 0.
        const unsigned long long parts = field ? (bytes.size() + field - 1) / field : 0;
        if (field > 0 && field <= static_cast<unsigned long long>(INT32_MAX) &&
            parts <= static_cast<unsigned long long>(kMaxParts)) {
            partSize = static_cast<long long>(field);
        }
    }
    // Clears whatever the previous input left at this path, since one input may write a single
    // file and the next a folder of parts.
    TestSupport::TempDir::removeTree(path);
    TestSupport::IndexWriter::writeBytes(path, bytes, partSize);
    return partSize;
}

void fastSqlite()
{
    const int kSlotSize = 512;
    const int kSlots = 2048;
    // sqlite3_config succeeds only before SQLite is initialized. It turns off memory statistics
    // and sets 2048 lookaside slots of 512 bytes each.
    if (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK ||
        sqlite3_config(SQLITE_CONFIG_LOOKASIDE, kSlotSize, kSlots) != SQLITE_OK) {
        fail("SQLite was set up before fastSqlite");
    }
}

void writeDatabase(const std::string& path, const std::string& bytes)
{
    // If a previous input's WAL or journal were left in place, SQLite would apply it to the new
    // bytes when opening the database.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        unlink((path + suffix).c_str());
    }
    writeFile(path, bytes);
}

const Scratch& takeDatabaseInput(const std::string& relPath, const uint8_t* data, size_t size)
{
    const Scratch& s = Scratch::get();
    writeDatabase(s.abs(relPath), std::string(reinterpret_cast<const char*>(data), size));
    ImgErrorCode::clearError();
    return s;
}

void fail(const std::string& what)
{
    fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    // abort makes libFuzzer keep the input as a crash.
    abort();
}

void expectOnlyDamage(long long ret, const char* what)
{
    // Only a return of exactly -1 is checked, and it must carry the bad-file error. The error is
    // cleared in every case so the next call starts clean.
    if (ret == -1 && ImgErrorCode::getErrno() != ImgErrorCode::IMG_ERR_BAD_FILE) {
        fail(std::string(what) + " failed with error " + std::to_string(static_cast<int>(ImgErrorCode::getErrno())) +
             ", not damage");
    }
    ImgErrorCode::clearError();
}

namespace {

std::vector<TestSupport::EntryLayout> sampleEntries()
{
    using TestSupport::EntryLayout;
    std::vector<EntryLayout> out = {
        EntryLayout::file("notes.txt", "meeting at noon\n"),
        EntryLayout::folder("docs"),
        EntryLayout::file("docs/report.ods", TestSupport::deterministicBytes(7, 5000)),
        EntryLayout::file("docs/repeat.txt", std::string(3000, 'r') + TestSupport::deterministicBytes(8, 300)),
        EntryLayout::emptyFile("docs/empty"),
        EntryLayout::symlink("latest", "docs/report.ods"),
        EntryLayout::file("docs/whole.bin", TestSupport::deterministicBytes(9, 2500)),
    };
    // Later code reaches entries by index, so the order of the list above matters: index 2 is
    // docs/report.ods and index 6 is docs/whole.bin.
    out[2].chunkSizes = {1000, 1500};
    out[6].filePool = true;
    return out;
}

}  // namespace

TestSupport::TargetLayout sampleTarget(TestSupport::TargetLayout base, const StoredFormat& format)
{
    using namespace TestSupport;
    TargetLayout t = std::move(base);
    // When the base has no versions, versions 1 and 2 are added. Both then get the same share,
    // except that version 2 has other text in notes.txt.
    if (t.versions.empty()) {
        t.versions.push_back(VersionLayout::make(1, "Complete", kTimeBase + 1));
        t.versions.push_back(VersionLayout::make(2, "Complete", kTimeBase + 2));
    }
    t.versions[0].shares = {ShareLayout::make("share", sampleEntries())};
    std::vector<EntryLayout> later = sampleEntries();
    later[0].content = "meeting moved\n";
    t.versions[1].shares = {ShareLayout::make("share", later)};
    IndexFilesLayout indexes;
    indexes.chunkIndexMajor = format.chunkMajor;
    indexes.chunkIndexMinor = format.chunkMinor;
    indexes.virtualFileMinor = format.virtualFileMinor;
    t.indexFiles = indexes;
    DataLayout data;
    data.compression = format.compression;
    data.bucketVersion = format.bucketVersion;
    // Repeats are cited only for a chunk index of major version 1.
    data.citeRepeats = format.chunkMajor == 1;
    data.fileChunkMajor = format.fileChunkMajor;
    data.fileChunkCrc = format.fileChunkCrc;
    data.bucketSize = 6000;
    data.filePoolBlock = 1000;
    t.data = data;
    t.compressed = format.compression != 0;
    return t;
}

const std::vector<std::string>& samplePaths()
{
    static const std::vector<std::string> paths = [] {
        // The list starts with the share root "." and then takes each entry's path in
        // sampleEntries order.
        std::vector<std::string> out = {"."};
        for (const TestSupport::EntryLayout& e : sampleEntries()) {
            out.push_back(e.path());
        }
        return out;
    }();
    return paths;
}

const TestSupport::TargetLayout& writtenSampleTarget()
{
    static const TestSupport::TargetLayout target = [] {
        TestSupport::TargetLayout made = sampleTarget(TestSupport::TargetLayout(), StoredFormat());
        made.id = Scratch::get().target();
        // Any earlier copy of the target is removed before it is written, and this happens only
        // once per process.
        TestSupport::TempDir::removeTree(Scratch::get().repo() + "/" + made.id);
        TestSupport::ImageWriter(Scratch::get().repo()).writeTarget(made);
        return made;
    }();
    return target;
}

void setUpSampleTarget()
{
    // fastSqlite comes first because it fails once SQLite has been set up.
    fastSqlite();
    quietLogs();
    writtenSampleTarget();
}

IMG_LOCAL_DB_INFO sampleShare()
{
    IMG_LOCAL_DB_INFO db;
    db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
    db.share = OVRE::Backup::ShareInfo("share");
    return db;
}

TestSupport::TargetLayout keyedTarget()
{
    TestSupport::TargetLayout target;
    target.encrypted = true;
    for (int id = 1; id <= 4; ++id) {
        target.versions.push_back(TestSupport::VersionLayout::make(id, "Complete", TestSupport::kTimeBase + id));
    }
    TestSupport::resolveVersions(target);
    return target;
}

const TestSupport::TargetKeys& keyedTargetKeys()
{
    // The keys are derived once, from a layout of four encrypted versions with ids 1 to 4.
    static const TestSupport::TargetKeys keys = TestSupport::KeyWriter::keysFor(keyedTarget());
    return keys;
}

const RestoreKey& keyedRestoreKey()
{
    static const RestoreKey key = [] {
        const TestSupport::TargetKeys& keys = keyedTargetKeys();
        RestoreKey made;
        if (!made.init(keyedTarget().uniKey, OVRE::Backup::KEY_WRAP_RSA, keys.privateKey)) {
            fail("the restore key does not take the writer's private key");
        }
        // The writer wraps each version's plain key and iv, and the restore key must unwrap them.
        // The first version that fails to unwrap aborts the run.
        for (const auto& [version, plain] : keys.versionKeys) {
            if (!made.unwrapEmplace(version, TestSupport::KeyWriter::wrap(keys, plain.key),
                                    TestSupport::KeyWriter::wrap(keys, plain.iv))) {
                fail("the restore key does not unwrap version " + std::to_string(version));
            }
        }
        return made;
    }();
    return key;
}

}  // namespace Fuzz
