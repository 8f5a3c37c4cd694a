#pragma once
// An index written record by record, for indexes too big to build in memory:
// the same bytes as IndexWriter::write (index_writer.h), with the header
// written last, once the end offset is known. Bytes go to disk in batches; a
// variable-length record may be written in pieces and its framing filled in
// when it ends.
//
// With a part size the index is a folder of parts {n}.idx (index_writer.h),
// otherwise one file.

#include <cstdint>
#include <string>

#include "support/index_writer.h"

namespace TestSupport {

class IndexStreamWriter {
public:
    // desc gives the header fields and the framing; its records are ignored.
    IndexStreamWriter(std::string path, IndexFileLayout desc);
    ~IndexStreamWriter();
    IndexStreamWriter(const IndexStreamWriter&) = delete;
    IndexStreamWriter& operator=(const IndexStreamWriter&) = delete;

    // A whole record; its offset (that of its bytes after the framing).
    int64_t append(const std::string& stored, uint8_t status0 = 0, uint8_t status1 = 0);

    // A variable-length record in pieces: begin gives its offset, add appends
    // stored bytes, end fills in the framing.
    int64_t begin();
    void add(const char* bytes, size_t len);
    void add(const std::string& bytes) { add(bytes.data(), bytes.size()); }
    void end(uint8_t status0, uint8_t status1);

    // The offset the next record's framing starts at.
    int64_t size() const { return pendingStart_ + static_cast<int64_t>(pending_.size()); }
    // The header with the end offset; nothing may be added afterwards.
    void finish();

private:
    int64_t framingSize() const;
    std::string framing(uint8_t status0, uint8_t status1, uint32_t length) const;
    void flush();
    void writeAt(int64_t pos, const std::string& bytes);
    void writeToDisk(int64_t pos, const char* bytes, size_t len);
    std::string partPath(int64_t part) const;

    std::string path_;
    IndexFileLayout layout_;
    std::string pending_;
    int64_t pendingStart_ = 0;
    int64_t recordStart_ = -1;  // framing of the record under way
    bool finished_ = false;
    int fd_ = -1;               // the one file, when not in parts
};

}  // namespace TestSupport
