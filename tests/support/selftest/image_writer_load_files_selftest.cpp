// The writer's index headers, file pool, version logs and guard state file,
// checked byte by byte from the outside.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

// Checks from the outside what the image writer puts on disk for the load-time files: each index's
// fixed 64-byte header, the file pool's SQLite map and counter, the per-version log files and the
// guard folder's state file. be reads a big-endian integer of any width, expectHeader uses it to
// walk one header field by field, and tableSql pulls a table's CREATE statement out of
// sqlite_master. Each test writes a target, rewrites one artefact through the writer's own method
// and checks the result, then ends with a description the writer must refuse.
uint64_t be(const std::string& bytes, size_t at, size_t width)
{
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) {
        // Shifts in one byte per step, most significant first, so bytes 00 00 01 02 read at width
        // 4 give 0x0102 = 258.
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return v;
}

// The layout checked is 4 magic bytes, major at 4 and minor at 8 (4 bytes each), record length at
// 12 and end offset at 20 (8 bytes each), part size at 29 (8 bytes), and the CRC-32 of bytes 0 to
// 59 in the last 4 bytes; byte 28 and bytes 37 to 59 are not compared.
void expectHeader(const std::string& path, uint64_t major, uint64_t minor, uint64_t fixedLength, uint64_t partSize)
{
    // Makes a failing field name the index file it came from.
    SCOPED_TRACE(path);
    const std::string h = readFileBytes(path);
    // ASSERT returns from this function at once, so the substr and be reads below never index past
    // a short file.
    ASSERT_EQ(h.size(), 64u);
    EXPECT_EQ(h.substr(0, 4), std::string("\x70\x53\xa8\x6e", 4));
    EXPECT_EQ(be(h, 4, 4), major);
    EXPECT_EQ(be(h, 8, 4), minor);
    EXPECT_EQ(be(h, 12, 8), fixedLength);
    EXPECT_EQ(be(h, 20, 8), 64u);  // end offset: no record yet
    EXPECT_EQ(be(h, 29, 8), partSize);
    // crc32 is seeded with 0 and covers exactly the 60 bytes in front of the stored checksum.
    EXPECT_EQ(be(h, 60, 4), crc32(0, reinterpret_cast<const Bytef*>(h.data()), 60));
}

// Returns the stored CREATE text, or an empty string when no object has that name; a failed open
// is only recorded by EXPECT, and the code goes on.
std::string tableSql(const std::string& path, const std::string& table)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = ?1;", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::string sql;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        // The column text is copied into a std::string before sqlite3_finalize releases it.
        sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return sql;
}

}  // namespace

TEST(ImageWriterLoadFiles, IndexHeadersAndFilePool)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t;
    t.indexFiles = IndexFilesLayout();
    const std::string root = writer.writeTarget(t);
    // The default index layout gives minor 2 for both files, record lengths of 56 and 16, and the
    // same part size.
    expectHeader(root + "/Config/virtual_file.index/0.idx", 0, 2, 56, 8388608);
    expectHeader(root + "/Pool/chunk_index/0.idx", 0, 2, 16, 8388608);
    EXPECT_EQ(tableSql(root + "/Pool/file_pool/file_pool_map.db", "file_pool_map"),
              "CREATE TABLE file_pool_map(id INTEGER UNIQUE, checksum BLOB PRIMARY KEY NOT NULL, count INTEGER)");
    EXPECT_TRUE(pathExists(root + "/Pool/file_pool/file_id.counter"));

    // Rewritten with other formats: each index replaced as a whole.
    t.indexFiles->chunkIndexMajor = 1;
    t.indexFiles->chunkIndexMinor = 0;
    t.indexFiles->virtualFileMinor = 1;
    t.indexFiles->partSize = 4096;
    // Only the index files are rewritten here; the rest of the target stays as writeTarget left
    // it.
    writer.writeIndexFiles(t);
    expectHeader(root + "/Config/virtual_file.index/0.idx", 0, 1, 56, 4096);
    // Chunk index format 1.0 changes the record length from 16 to 29, so the length follows the
    // chosen format.
    expectHeader(root + "/Pool/chunk_index/0.idx", 1, 0, 29, 4096);
    // Only the new 0.idx is left in the folder, so nothing from the earlier format remains beside
    // it.
    EXPECT_EQ(listTree(root + "/Pool/chunk_index"), (std::vector<std::string>{"0.idx"}));

    t.indexFiles->chunkIndexMinor = 5;
    // Minor 5 is not an accepted chunk index format.
    EXPECT_THROW(writer.writeIndexFiles(t), std::invalid_argument);

    // Unset: none of them.
    TargetLayout bare;
    // A distinct id gives a target folder of its own beside the first one.
    bare.id = "bare";
    const std::string bareRoot = writer.writeTarget(bare);
    EXPECT_FALSE(pathExists(bareRoot + "/Config/virtual_file.index"));
    EXPECT_FALSE(pathExists(bareRoot + "/Pool/chunk_index"));
    EXPECT_FALSE(pathExists(bareRoot + "/Pool/file_pool"));
}

TEST(ImageWriterLoadFiles, VersionLogs)
{
    TempDir dir;
    TargetLayout t;
    VersionLayout v1 = VersionLayout::make(1, "Complete", 1700000000);
    v1.fileLogZip = std::string("PK\x03\x04zip", 7);
    VersionLayout v2 = VersionLayout::make(12, "Complete", 1700000001);
    v2.fileLog = "plain";
    VersionLayout v3 = VersionLayout::make(13, "Complete", 1700000002);
    t.versions = {v1, v2, v3};
    const std::string root = ImageWriter(dir.path()).writeTarget(t);
    // Version 13 has neither log set and gets no file; the zipped log is named log_<id>.zip and
    // the plain one log_<id>.
    EXPECT_EQ(listTree(root + "/Versionlog"), (std::vector<std::string>{"log_1.zip", "log_12"}));
    EXPECT_EQ(readFileBytes(root + "/Versionlog/log_1.zip"), std::string("PK\x03\x04zip", 7));
    EXPECT_EQ(readFileBytes(root + "/Versionlog/log_12"), "plain");
}

TEST(ImageWriterLoadFiles, GuardFolderAndState)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t;
    const std::string root = writer.writeTarget(t);
    // By default the Guard folder exists but holds no files.
    EXPECT_EQ(listTree(root + "/Guard"), std::vector<std::string>());

    t.guard.version = 1;
    t.guard.state = "write-begin";
    writer.writeGuard(t);
    // Generated state JSON has sorted keys and ends with a newline.
    EXPECT_EQ(readFileBytes(root + "/Guard/config.json"), "{\"state\":\"write-begin\",\"version\":1}\n");

    t.guard.configText = "raw";
    writer.writeGuard(t);
    // configText is written as is and overrides the version and state fields.
    EXPECT_EQ(readFileBytes(root + "/Guard/config.json"), "raw");

    t.guard = GuardLayout();
    // folder false removes the whole Guard folder that the earlier writes filled.
    t.guard.folder = false;
    writer.writeGuard(t);
    EXPECT_FALSE(pathExists(root + "/Guard"));

    t.guard.state = "ready";
    // A state with no folder to hold it is refused.
    EXPECT_THROW(writer.writeGuard(t), std::invalid_argument);
}
