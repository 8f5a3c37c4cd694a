#pragma once
// The record file: an append-only list of records, each a fixed tuple of text
// fields (and at most one integer), written in order and read back in order
// from the start. The scratch format of the lists of a cloud restore.
//
// Version 2 (the only one written):
//
//   offset  width  meaning
//   0       25     "@OVRE_MAGIC_IMGBKP_FILEDB"
//   25      1      ':'
//   26      n      version, ASCII decimal ("2")
//   26+n    1      ':'
//   27+n    1      group size, one digit 1..5 (the record shape)
//   then records back to back; a record is its fields in shape order, a field
//   is ':' <byte length, ASCII decimal> ':' <that many raw bytes>. The
//   integer of shapes 4 and 5 is a field of its own holding its decimal text.
//
// Version 1 (legacy, read only): no header, one record per line:
//   shape 1: the line; shapes 2-5: <n>':'<n bytes><one separator byte>...,
//   the last value (or the integer's text) running to the line end.
//
// Shapes: 1 text; 2 text text; 3 text text text; 4 text text int;
// 5 text text text int. Values are at most 65536 bytes and end at a NUL.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "ovrededup/cloud/result.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Utils {

enum GroupSize : int {
    GROUP_SIZE_NONE = 0,
    GROUP_SIZE_1 = 1,
    GROUP_SIZE_2 = 2,
    GROUP_SIZE_3 = 3,
    GROUP_SIZE_4 = 4,
    GROUP_SIZE_5 = 5,
};

enum Version : int {
    FILEDB_VERSION_NONE = 0,
    FILEDB_VERSION_1 = 1,
    FILEDB_VERSION_2 = 2,
};

extern const char* const gstrHeaderMagic;

// The five record readers of one file, bound to its stream when it is opened
// for reading. Each returns 1 with the fields filled, 0 at the end, -1 on error.
struct ReaderImpl {
    std::function<int(std::string&)> read1;
    std::function<int(std::string&, std::string&)> read2;
    std::function<int(std::string&, std::string&, std::string&)> read3;
    std::function<int(std::string&, std::string&, int&)> read4;
    std::function<int(std::string&, std::string&, std::string&, int&)> read5;
};

class FileDB {
public:
    FileDB() = default;
    // Closes without the sync of close(); unlinks the file when set up with
    // remove-on-destroy at debug level -1.
    ~FileDB();
    FileDB(const FileDB&) = delete;
    FileDB& operator=(const FileDB&) = delete;

    bool init(const std::string& path, GroupSize groupSize, bool removeOnDestroy, bool syncEachRecord,
              int debugLevel);
    bool is_init() const { return inited_; }

    // "w", "w+": a new file with its header. "a", "a+": the header for an
    // empty file, the header check for one with records. "r": the header
    // check, which binds the readers.
    Result open(const char* mode);

    int read(std::string& a);
    int read(std::string& a, std::string& b);
    int read(std::string& a, std::string& b, std::string& c);
    int read(std::string& a, std::string& b, int& n);
    int read(std::string& a, std::string& b, std::string& c, int& n);

    bool append_to_file(const std::string& a);
    bool append_to_file(const std::string& a, const std::string& b);
    bool append_to_file(const std::string& a, const std::string& b, const std::string& c);
    bool append_to_file(const std::string& a, const std::string& b, int n);
    bool append_to_file(const std::string& a, const std::string& b, const std::string& c, int n);

    uint64_t append_counts() const { return appendCount_; }
    // Counted through a stream of its own; 0 on any error.
    long record_counts();
    // Syncs to the device when anything was ever appended through this object.
    Result close();
    const std::string& get_path() const { return path_; }
    bool is_open() const { return stream_ != nullptr; }
    // True when removed or missing. Does not close the stream.
    bool remove();

private:
    bool appendRecord(const std::string* fields, int count, GroupSize shape);
    bool readerReady(GroupSize shape, bool bound) const;
    int reported(int ret) const;
    Result writeHeader();
    // A file whose header is refused is not left open: nothing can be
    // appended to it or read from it.
    void dropStream();
    // open's end for "a" and "a+" (streamReads): a new file gets its header,
    // an old one must have a version 2 header to take more records.
    Result startAppending(bool streamReads);

    FILE* stream_ = nullptr;
    char* line_ = nullptr;
    size_t lineCapacity_ = 0;
    int debugLevel_ = -1;
    GroupSize groupSize_ = GROUP_SIZE_NONE;
    bool removeOnDestroy_ = false;
    bool inited_ = false;
    bool syncEachRecord_ = false;
    Version version_ = FILEDB_VERSION_NONE;
    std::unique_ptr<ReaderImpl> readers_;
    uint64_t appendCount_ = 0;
    std::string path_;
};

// The format, one field and one record at a time.
int check_header_version(FILE* stream, const std::string& path, GroupSize groupSize, char** line,
                         size_t* lineCapacity, Version& version, ReaderImpl& readers);
bool do_append(FILE* stream, const std::string& value);
bool do_flush(FILE* stream, const std::string& path, bool syncEachRecord);
int read_number(FILE* stream, int& value);
int skip_colon_or_eof(FILE* stream);
int read_str(FILE* stream, int length, std::string& value);
int read_entry(FILE* stream, std::string& value);
int v2_read_1(FILE* stream, std::string& a);
int v2_read_2(FILE* stream, std::string& a, std::string& b);
int v2_read_3(FILE* stream, std::string& a, std::string& b, std::string& c);
int v2_read_4(FILE* stream, std::string& a, std::string& b, int& n);
int v2_read_5(FILE* stream, std::string& a, std::string& b, std::string& c, int& n);
int split_string_final(const std::string& line, char delimiter, std::string& first, std::string& rest);
int v1_read_1(FILE* stream, char** line, size_t* capacity, std::string& a);
int v1_read_2(FILE* stream, char** line, size_t* capacity, std::string& a, std::string& b);
int v1_read_3(FILE* stream, char** line, size_t* capacity, std::string& a, std::string& b, std::string& c);
int v1_read_4(FILE* stream, char** line, size_t* capacity, std::string& a, std::string& b, int& n);
int v1_read_5(FILE* stream, char** line, size_t* capacity, std::string& a, std::string& b, std::string& c, int& n);

}  // namespace Utils
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
