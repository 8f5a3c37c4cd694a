// The index files and file pool a version load opens or looks for:
//
//   Config/virtual_file.index/0.idx   header of the virtual-file index (fixed 56-byte records)
//   Pool/chunk_index/0.idx            header of the chunk index (fixed 16- or 29-byte records)
//   Pool/file_pool/file_pool_map.db   table file_pool_map(id, checksum, count), empty
//   Pool/file_pool/file_id.counter    present; this system never reads its content
//
// Each index is a folder of parts (the header's part size is not 0) holding
// the header alone: its end offset is 64, so no record is stored yet.

#include <filesystem>
#include <stdexcept>

#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/index_writer.h"
#include "support/writer_sqlite.h"

namespace TestSupport {

namespace {

const char kFilePoolSchema[] =
    "CREATE TABLE IF NOT EXISTS file_pool_map(id INTEGER UNIQUE, checksum BLOB PRIMARY KEY NOT NULL, count INTEGER);";

void writeHeaderOnly(const std::string& path, int major, int minor, int64_t fixedLength, int64_t partSize)
{
    std::filesystem::remove_all(path);  // the artefact is replaced as a whole
    IndexFileLayout desc;
    desc.major = major;
    desc.minor = minor;
    desc.fixedLength = fixedLength;
    desc.partSize = partSize;
    IndexWriter::write(path, desc);
}

int64_t chunkIndexRecordLength(int major, int minor)
{
    if (major == 0 && (minor == 1 || minor == 2)) {
        return 16;
    }
    if (major == 1 && minor == 0) {
        return 29;
    }
    throw std::invalid_argument("no chunk index record format " + std::to_string(major) + "." +
                                std::to_string(minor));
}

}  // namespace

void ImageWriter::writeIndexFiles(const TargetLayout& target)
{
    if (!target.indexFiles || target.data) {
        return;  // with data, writeData wrote the indexes with their records
    }
    const IndexFilesLayout& desc = *target.indexFiles;
    if (desc.partSize <= 0) {
        throw std::invalid_argument("the version's indexes are folders of parts: partSize must be above 0");
    }
    const std::string root = targetPath(target);
    if (desc.virtualFileIndex) {
        writeHeaderOnly(joinPath({root, "Config", "virtual_file.index"}), 0, desc.virtualFileMinor, 56,
                        desc.partSize);
    }
    if (desc.chunkIndex) {
        writeHeaderOnly(joinPath({root, "Pool", "chunk_index"}), desc.chunkIndexMajor, desc.chunkIndexMinor,
                        chunkIndexRecordLength(desc.chunkIndexMajor, desc.chunkIndexMinor), desc.partSize);
    }
    if (desc.filePool) {
        const std::string folder = joinPath({root, "Pool", "file_pool"});
        makeDirs(folder);
        WriterSqlite::Db db(joinPath({folder, "file_pool_map.db"}));
        db.exec(kFilePoolSchema);
        db.close();
        writeFileBytes(joinPath({folder, "file_id.counter"}), std::string());
    }
}

}  // namespace TestSupport
