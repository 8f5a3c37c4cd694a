/*
 * Reads and writes a flat record file whose records each hold one to four text fields, with the
 * shape fixed by the group size given to init. A version 2 file starts with the magic text, its
 * version and its group size, followed by each field written as ':' length ':' bytes. A file
 * without the magic is read as version 1, with one record per line and length-prefixed values.
 * open checks the header and binds the five read closures in ReaderImpl to the stream for the
 * version it finds, so reads work only after a successful "r" or "a+" open. Appending is allowed
 * only to an empty file or an existing version 2 file.
 */
#include "ovrededup/cloud/filedb.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/platform/device_sync.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/core/convert.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Utils {

// Marks a version 2 file; check_header_version reads exactly kMagicLength bytes and compares them
// with this text, so the two must agree in length.
const char* const gstrHeaderMagic = "@OVRE_MAGIC_IMGBKP_FILEDB";

namespace {

// Must equal strlen(gstrHeaderMagic); the header check reads this many bytes and refuses any that
// hold a NUL.
const size_t kMagicLength = 25;
// Largest field in bytes (65536), enforced both when appending and when reading a version 2 field.
const size_t kMaxValueLength = 0x10000;
// Upper bound on the digits read_number takes for one number; the INT_MAX check normally stops it
// first.
const int kMaxNumberDigits = 31;
// Written into every new header; check_header_version only accepts version 2 headers.
const Version kCurrentVersion = FILEDB_VERSION_2;

// A value ends at its first NUL, as the format always read it.
std::string cutAtNul(const char* data, size_t length)
{
    // Example: data "ab\0cd" with length 5 gives "ab"; with no NUL the whole length is kept.
    return std::string(data, strnlen(data, length));
}

// The line as getline read it, without its line feed.
std::string chomp(const char* line, size_t length)
{
    // Only a single trailing line feed is dropped; a last line without one is kept whole.
    if (length > 0 && line[length - 1] == '\n') {
        --length;
    }
    return std::string(line, length);
}

// One length-prefixed value of a version 1 line starting at `pos`: the digits
// up to ':', that many bytes, one separator byte. `pos` moves past the separator.
int takeV1Value(const std::string& text, size_t& pos, std::string& value)
{
    const size_t colon = text.find(':', pos);
    if (colon == std::string::npos) {
        CLOUD_ERR("BUG: bad parameter: [%s]", text.c_str() + pos);
        return -1;
    }
    const std::string digits = text.substr(pos, colon - pos);
    // One to six decimal digits only, so a length is at most 999999 and atoi cannot overflow; a
    // sign or a space is refused.
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) {
        CLOUD_ERR("illegal format, buf: [%s]", digits.c_str());
        return -1;
    }
    const size_t length = static_cast<size_t>(atoi(digits.c_str()));
    // The value and its separator must lie within the line.
    if (length >= text.size() - colon - 1) {
        CLOUD_ERR("illegal format, size:[%d]", static_cast<int>(length));
        return -1;
    }
    value = cutAtNul(text.data() + colon + 1, length);
    // Example: "3:abc,rest" from pos 0 has its colon at 1, and length 3 fits because 3 < 10-1-1;
    // value becomes "abc" and pos moves to 6, past the separator whatever byte it is.
    pos = colon + 1 + length + 1;
    return 1;
}

// Reads one line with getline into the caller's growable buffer *line of capacity *capacity, which
// outlives the call and is freed by its owner; returns 1 with the line in text, 0 at end of file,
// -1 on a stream error.
int readV1Line(FILE* stream, char** line, size_t* capacity, std::string& text)
{
    if (!stream) {
        CLOUD_ERR("bad parameter");
        return -1;
    }
    // Cleared so that the %m in the error log reports only what getline set.
    errno = 0;
    const ssize_t n = getline(line, capacity, stream);
    if (n < 0) {
        if (ferror(stream)) {
            CLOUD_ERR("failed to getline, errno=%m");
            return -1;
        }
        // Running out of bytes without a stream error is the clean end of a version 1 file.
        return 0;
    }
    text = chomp(*line, static_cast<size_t>(n));
    return 1;
}

// Takes `count` length-prefixed values off the line, then the rest.
int readV1Record(FILE* stream, char** line, size_t* capacity, std::string* values, int count, std::string& rest)
{
    // Returns 0 at a clean end and -1 if any of the count values is malformed; values taken before
    // a failure stay in the array, and callers copy them only on 1.
    std::string text;
    const int ret = readV1Line(stream, line, capacity, text);
    if (ret != 1) {
        return ret;
    }
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (takeV1Value(text, pos, values[i]) != 1) {
            return -1;
        }
    }
    // Whatever follows the last separator, up to a NUL, is the final field; it carries no length
    // prefix.
    rest = cutAtNul(text.data() + pos, text.size() - pos);
    return 1;
}

// Reads `count` fields of a version 2 record: the first may meet the clean end.
int readV2Record(FILE* stream, std::string* fields, int count)
{
    if (!stream) {
        CLOUD_ERR("bad parameter");
        return -1;
    }
    // A 0 here means the stream ended before any length digit, i.e. after the last complete
    // record.
    const int first = read_entry(stream, fields[0]);
    if (first != 1) {
        return first;
    }
    for (int i = 1; i < count; ++i) {
        if (read_entry(stream, fields[i]) != 1) {
            return -1;  // a record cut short is damage, not an end
        }
    }
    return 1;
}

// The closures copy the stream and the pointers to the line buffer and its capacity, so the stream
// and the owner of that buffer must outlive them; open and dropStream replace them when the stream
// goes.
void bindV1(FILE* stream, char** line, size_t* cap, ReaderImpl& r)
{
    r.read1 = [=](std::string& a) { return v1_read_1(stream, line, cap, a); };
    r.read2 = [=](std::string& a, std::string& b) { return v1_read_2(stream, line, cap, a, b); };
    r.read3 = [=](std::string& a, std::string& b, std::string& c) { return v1_read_3(stream, line, cap, a, b, c); };
    r.read4 = [=](std::string& a, std::string& b, int& n) { return v1_read_4(stream, line, cap, a, b, n); };
    r.read5 = [=](std::string& a, std::string& b, std::string& c, int& n) {
        return v1_read_5(stream, line, cap, a, b, c, n);
    };
}

// Version 2 closures capture only the stream, so they become unusable once it is closed.
void bindV2(FILE* stream, ReaderImpl& r)
{
    r.read1 = [=](std::string& a) { return v2_read_1(stream, a); };
    r.read2 = [=](std::string& a, std::string& b) { return v2_read_2(stream, a, b); };
    r.read3 = [=](std::string& a, std::string& b, std::string& c) { return v2_read_3(stream, a, b, c); };
    r.read4 = [=](std::string& a, std::string& b, int& n) { return v2_read_4(stream, a, b, n); };
    r.read5 = [=](std::string& a, std::string& b, std::string& c, int& n) { return v2_read_5(stream, a, b, c, n); };
}

}  // namespace

// ---- version 2 fields ----

int read_number(FILE* stream, int& value)
{
    // Reads decimal digits up to and including a ':'; returns 0 if the stream ends before any
    // digit, -1 on a non-digit, a read error or a value above INT_MAX, and otherwise 1 with the
    // number.
    long long number = 0;
    int digits = 0;
    while (digits < kMaxNumberDigits) {
        const int c = fgetc(stream);
        if (c == EOF) {
            if (ferror(stream)) {
                CLOUD_ERR("illegal format, size:[%d]", digits);
                return -1;
            }
            // End of file after some digits still yields the number, as when the header's group
            // size is the last thing in a file with no records.
            if (digits == 0) {
                return 0;
            }
            break;
        }
        if (c == ':') {
            // The ':' is consumed, so the stream is left at the byte after it; a ':' straight away
            // gives value 0.
            break;
        }
        if (c < '0' || c > '9') {
            CLOUD_ERR("illegal format, buf: [%c]", c);
            return -1;
        }
        number = number * 10 + (c - '0');
        // A length no writer makes; it could not be held either.
        if (number > INT_MAX) {
            CLOUD_ERR("illegal format, size:[%d]", digits + 1);
            return -1;
        }
        ++digits;
    }
    value = static_cast<int>(number);
    return 1;
}

int skip_colon_or_eof(FILE* stream)
{
    // Returns 1 for a ':' (consumed), 0 for a clean end of file, and -1 for any other byte, which
    // is also consumed, or for a read error.
    const int c = fgetc(stream);
    if (c == ':') {
        return 1;
    }
    if (c != EOF) {
        CLOUD_ERR("BUG: not colon or eof:  size[%d], buf: [%c]", 1, c);
        return -1;
    }
    if (ferror(stream)) {
        CLOUD_ERR("BUG: not colon:  size[%d], buf: [%c]", 0, '\0');
        return -1;
    }
    return 0;
}

int read_str(FILE* stream, int length, std::string& value)
{
    // Lengths outside 0..65536 are refused before the buffer is sized, so a damaged length cannot
    // drive a huge allocation.
    if (length < 0 || static_cast<size_t>(length) > kMaxValueLength) {
        CLOUD_ERR("illegal format, size:[%d]", length);
        return -1;
    }
    std::string buffer(static_cast<size_t>(length), '\0');
    // A zero length reads nothing at all.
    const size_t n = length == 0 ? 0 : fread(&buffer[0], 1, buffer.size(), stream);
    if (n != buffer.size()) {
        // A file that ends inside a field yields 0 here; read_entry still turns any result other
        // than 1 into -1.
        if (feof(stream)) {
            return 0;
        }
        CLOUD_ERR("illegal format, size:[%d]", static_cast<int>(n));
        return -1;
    }
    value = cutAtNul(buffer.data(), buffer.size());
    // The ':' after the bytes is the leading colon of the next field as do_append writes it; end
    // of file here means this was the last field in the file.
    return skip_colon_or_eof(stream) == -1 ? -1 : 1;
}

int read_entry(FILE* stream, std::string& value)
{
    // Returns 1 with one field, 0 only when the stream ended before the field began, and -1
    // otherwise. Example: at "3:abc:5:..." it yields "abc" and leaves the stream at "5:...".
    int length = 0;
    const int ret = read_number(stream, length);
    if (ret == 0) {
        return 0;
    }
    if (ret < 0) {
        CLOUD_ERR("failed to read len, err=[%d]", ret);
        return -1;
    }
    const int str = read_str(stream, length, value);
    if (str != 1) {
        CLOUD_ERR("failed to read str, err=[%d]", str);
        return -1;
    }
    return 1;
}

int v2_read_1(FILE* stream, std::string& a)
{
    return readV2Record(stream, &a, 1);
}

int v2_read_2(FILE* stream, std::string& a, std::string& b)
{
    // Fields are read into locals and copied out only when the whole record was read.
    std::string f[2];
    const int ret = readV2Record(stream, f, 2);
    if (ret == 1) {
        a = f[0];
        b = f[1];
    }
    return ret;
}

int v2_read_3(FILE* stream, std::string& a, std::string& b, std::string& c)
{
    std::string f[3];
    const int ret = readV2Record(stream, f, 3);
    if (ret == 1) {
        a = f[0];
        b = f[1];
        c = f[2];
    }
    return ret;
}

int v2_read_4(FILE* stream, std::string& a, std::string& b, int& n)
{
    std::string f[3];
    const int ret = readV2Record(stream, f, 3);
    if (ret == 1) {
        a = f[0];
        b = f[1];
        // The last field is the text written by IntToStr; StrToInt turns it back into the number.
        n = StrToInt(f[2]);
    }
    return ret;
}

int v2_read_5(FILE* stream, std::string& a, std::string& b, std::string& c, int& n)
{
    std::string f[4];
    const int ret = readV2Record(stream, f, 4);
    if (ret == 1) {
        a = f[0];
        b = f[1];
        c = f[2];
        n = StrToInt(f[3]);
    }
    return ret;
}

// ---- version 1 records ----

int split_string_final(const std::string& line, char delimiter, std::string& first, std::string& rest)
{
    // The search only checks that the delimiter is present; the split itself goes by takeV1Value's
    // length prefix and ':'.
    if (line.find(delimiter) == std::string::npos) {
        CLOUD_ERR("BUG: bad parameter: [%s]", line.c_str());
        return -1;
    }
    size_t pos = 0;
    if (takeV1Value(line, pos, first) != 1) {
        return -1;
    }
    rest = cutAtNul(line.data() + pos, line.size() - pos);
    return 1;
}

int v1_read_1(FILE* stream, char** line, size_t* capacity, std::string& a)
{
    std::string text;
    const int ret = readV1Line(stream, line, capacity, text);
    if (ret == 1) {
        // A one-field version 1 record is the whole line without its line feed, cut at any NUL; no
        // length prefix is parsed.
        a = cutAtNul(text.data(), text.size());
    }
    return ret;
}

int v1_read_2(FILE* stream, char** line, size_t* capacity, std::string& a, std::string& b)
{
    std::string v[1];
    std::string rest;
    const int ret = readV1Record(stream, line, capacity, v, 1, rest);
    if (ret == 1) {
        a = v[0];
        b = rest;
    }
    return ret;
}

int v1_read_3(FILE* stream, char** line, size_t* capacity, std::string& a, std::string& b, std::string& c)
{
    std::string v[2];
    std::string rest;
    const int ret = readV1Record(stream, line, capacity, v, 2, rest);
    if (ret == 1) {
        a = v[0];
        b = v[1];
        c = rest;
    }
    return ret;
}

int v1_read_4(FILE* stream, char** line, size_t* capacity, std::string& a, std::string& b, int& n)
{
    std::string v[2];
    std::string rest;
    const int ret = readV1Record(stream, line, capacity, v, 2, rest);
    if (ret == 1) {
        a = v[0];
        b = v[1];
        // The text after the second value is the number.
        n = StrToInt(rest);
    }
    return ret;
}

int v1_read_5(FILE* stream, char** line, size_t* capacity, std::string& a, std::string& b, std::string& c, int& n)
{
    std::string v[3];
    std::string rest;
    const int ret = readV1Record(stream, line, capacity, v, 3, rest);
    if (ret == 1) {
        a = v[0];
        b = v[1];
        c = v[2];
        n = StrToInt(rest);
    }
    return ret;
}

// ---- header, appending, flushing ----

int check_header_version(FILE* stream, const std::string& path, GroupSize groupSize, char** line,
                         size_t* lineCapacity, Version& version, ReaderImpl& readers)
{
    // Returns 0 once either version is recognised and -1 on any header fault. The buffer is
    // zero-filled with one spare byte so that strlen and strcmp see a terminated string even after
    // a short read.
    char magic[kMagicLength + 1] = {};
    const size_t n = fread(magic, 1, kMagicLength, stream);
    // A short read, an embedded NUL or other text means there is no header: the file is treated as
    // version 1, and no group size is checked. It is rewound so that its first line is read as a
    // record.
    if (n < kMagicLength || strlen(magic) != kMagicLength || strcmp(magic, gstrHeaderMagic) != 0) {
        version = FILEDB_VERSION_1;
        bindV1(stream, line, lineCapacity, readers);
        rewind(stream);
        return 0;
    }
    if (skip_colon_or_eof(stream) != 1) {
        CLOUD_ERR("DB [%s]: failed to skip colon", path.c_str());
        return -1;
    }
    int fileVersion = 0;
    if (read_number(stream, fileVersion) != 1) {
        CLOUD_ERR("DB [%s]: failed to read version id", path.c_str());
        return -1;
    }
    if (fileVersion != FILEDB_VERSION_1 && fileVersion != FILEDB_VERSION_2) {
        CLOUD_ERR("DB [%s] version not match, can NOT read (file version: [%d], current ver: [%d])", path.c_str(),
                  fileVersion, kCurrentVersion);
        return -1;
    }
    int fileGroup = 0;
    if (read_number(stream, fileGroup) != 1) {
        CLOUD_ERR("DB [%s]: failed to read group size", path.c_str());
        return -1;
    }
    // Values outside GROUP_SIZE_1..GROUP_SIZE_5 are mapped to 0 before they are compared with the
    // expected group size.
    const int known = fileGroup >= GROUP_SIZE_1 && fileGroup <= GROUP_SIZE_5 ? fileGroup : 0;
    if (known != groupSize) {
        CLOUD_ERR("DB [%s] group size failed: group size:[%d], size_should_be [%d]", path.c_str(), fileGroup,
                  static_cast<int>(groupSize));
        return -1;
    }
    // A header naming version 1 passes the first version check but is refused here, after the
    // group size check, so version 1 is read only from files without the magic.
    if (fileVersion != FILEDB_VERSION_2) {
        CLOUD_ERR("DB [%s] bad version id [%d]", path.c_str(), fileVersion);
        return -1;
    }
    version = FILEDB_VERSION_2;
    bindV2(stream, readers);
    return 0;
}

bool do_append(FILE* stream, const std::string& value)
{
    // Checked here as well as in appendRecord, so a direct call cannot write a field that read_str
    // would refuse.
    if (value.size() > kMaxValueLength) {
        CLOUD_ERR("BUG: bad param: string size[%d]", static_cast<int>(value.size()));
        return false;
    }
    // Each field becomes ':' length ':' bytes, so "ab" is written as ":2:ab". The leading ':' ends
    // the number or bytes before it (the group size or the previous field) for the reader.
    const int printed = fprintf(stream, "%c%zu%c", ':', value.size(), ':');
    if (printed <= 0) {
        CLOUD_ERR("failed to fprintf [%c%zu%c], ret=[%d], err=%m", ':', value.size(), ':', printed);
        return false;
    }
    // fwrite with a zero item size returns 0, which would look like a failure, so an empty field
    // stops after its ":0:".
    if (value.empty()) {
        return true;
    }
    const size_t items = fwrite(value.data(), value.size(), 1, stream);
    if (items != 1) {
        CLOUD_ERR("failed to fwrite [%s], ret=[%zu], err=%m", value.c_str(), items);
        return false;
    }
    return true;
}

bool do_flush(FILE* stream, const std::string& path, bool syncEachRecord)
{
    // Without per-record sync, appended data may sit in the stdio buffer until close or another
    // flush.
    if (!syncEachRecord) {
        return true;
    }
    if (fflush(stream) != 0) {
        CLOUD_ERR("failed to fflush [%s], err=[%m]", path.c_str());
        return false;
    }
    // After fflush hands the record to the kernel, fsync pushes it to storage before appendRecord
    // counts it.
    if (fsync(fileno(stream)) != 0) {
        CLOUD_ERR("failed to fdatasync [%s], id [%d], err=[%m]", path.c_str(), fileno(stream));
        return false;
    }
    return true;
}

// ---- FileDB ----

FileDB::~FileDB()
{
    if (stream_) {
        fclose(stream_);
        stream_ = nullptr;
    }
    // The file is deleted only when a path was set, removeOnDestroy_ is true and debugLevel_ is
    // -1; a file that is already gone is not an error.
    if (!path_.empty() && debugLevel_ == -1 && removeOnDestroy_ && unlink(path_.c_str()) != 0 && errno != ENOENT) {
        CLOUD_ERR("failed to unlink [%s], err:[%m]", path_.c_str());
    }
    path_.clear();
    // Frees the getline buffer used by version 1 reads; free of a null pointer does nothing.
    free(line_);
}

bool FileDB::init(const std::string& path, GroupSize groupSize, bool removeOnDestroy, bool syncEachRecord,
                  int debugLevel)
{
    // Only records the settings; nothing is opened until open is called.
    if (groupSize == GROUP_SIZE_NONE) {
        CLOUD_ERR("BUG: bad param [%s]", path_.c_str());
        return false;
    }
    path_ = path;
    groupSize_ = groupSize;
    removeOnDestroy_ = removeOnDestroy;
    syncEachRecord_ = syncEachRecord;
    debugLevel_ = debugLevel;
    inited_ = true;
    // New closures are empty, so every read fails until open binds them.
    readers_.reset(new ReaderImpl());
    return true;
}

Result FileDB::writeHeader()
{
    Result ret;
    // Without a positive group size no header is written, and ret is returned as constructed
    // rather than RESULT_OK.
    if (groupSize_ <= 0) {
        CLOUD_ERR("BUG: bad param: [%d]", static_cast<int>(groupSize_));
        return ret;
    }
    // No ':' follows the group size; the leading ':' of the first appended field ends that number
    // for read_number.
    const int printed = fprintf(stream_, "%s%c%d%c%d", gstrHeaderMagic, ':', kCurrentVersion, ':',
                                static_cast<int>(groupSize_));
    if (printed <= 0) {
        ret.setErrno(errno);
        CLOUD_ERR("failed to fprintf [%s], ret=[%d], err=%m", gstrHeaderMagic, ret.get());
        return ret;
    }
    ret.set(Result::RESULT_OK);
    return ret;
}

Result FileDB::open(const char* mode)
{
    Result ret;
    // Refused before init or without a mode; ret is returned as constructed.
    if (!inited_ || mode == nullptr) {
        CLOUD_ERR("bad parameter");
        return ret;
    }
    const std::string m = mode;
    const bool write = m == "w" || m == "w+";
    const bool append = m == "a" || m == "a+";
    // Only these five modes are accepted; "w" and "w+" write a fresh header and bind no readers,
    // so reads then fail.
    if (!write && !append && m != "r") {
        CLOUD_ERR("bad param: [%s]", mode);
        return ret;
    }
    // Any open stream is closed first; if fclose fails, the object is left with no stream.
    if (stream_) {
        const int closed = fclose(stream_);
        stream_ = nullptr;
        if (closed != 0) {
            ret.setErrno(errno);
            CLOUD_ERR("failed to fclose [%s], err:[%m]", path_.c_str());
            return ret;
        }
    }
    // Readers bound to the stream just closed must not outlive it.
    readers_.reset(new ReaderImpl());
    stream_ = fopen(path_.c_str(), mode);
    if (!stream_) {
        ret.setErrno(errno);
        // A missing file is returned without a log line; other open failures are logged.
        if (ret.get() != Result::RESULT_NOT_FOUND) {
            CLOUD_ERR("failed to fopen [%s], err:[%m]", path_.c_str());
        }
        return ret;
    }
    if (write) {
        return writeHeader();
    }
    if (append) {
        return startAppending(m == "a+");
    }
    // In read mode the header decides the version and binds readers_ to stream_, which is left at
    // the first record.
    if (check_header_version(stream_, path_, groupSize_, &line_, &lineCapacity_, version_, *readers_) != 0) {
        dropStream();
        return ret;
    }
    ret.set(Result::RESULT_OK);
    return ret;
}

Result FileDB::startAppending(bool streamReads)
{
    // An empty file gets a header; an existing one must carry a version 2 header for groupSize_
    // before appending is allowed.
    Result ret;
    struct stat st;
    if (fstat(fileno(stream_), &st) != 0) {
        CLOUD_ERR("failed to fstat [%d], err:[%m]", fileno(stream_));
        CLOUD_ERR("failed to fstat [%s], err:[%m]", path_.c_str());
        return ret;
    }
    if (st.st_size == 0) {
        return writeHeader();
    }
    // "a" cannot read: the check goes through a stream of its own.
    FILE* check = streamReads ? stream_ : fopen(path_.c_str(), "r");
    if (!check) {
        ret.setErrno(errno);
        CLOUD_ERR("failed to fopen [%s], err:[%m]", path_.c_str());
        return ret;
    }
    // With "a" the check runs on a separate stream that is closed just below, so the closures it
    // binds go into scratch and are thrown away; with "a+" they are bound to stream_ and reads
    // work.
    ReaderImpl scratch;
    const int checked = check_header_version(check, path_, groupSize_, &line_, &lineCapacity_, version_,
                                             check == stream_ ? *readers_ : scratch);
    if (check != stream_) {
        fclose(check);
    }
    if (checked != 0) {
        dropStream();
        return ret;
    }
    // Version 2 records after legacy lines would make neither readable.
    if (version_ != FILEDB_VERSION_2) {
        CLOUD_ERR("DB [%s] bad version id [%d]", path_.c_str(), static_cast<int>(version_));
        dropStream();
        return ret;
    }
    ret.set(Result::RESULT_OK);
    return ret;
}

void FileDB::dropStream()
{
    // Every caller here has a live stream_; the readers are replaced so that no closure keeps the
    // closed stream.
    fclose(stream_);
    stream_ = nullptr;
    readers_.reset(new ReaderImpl());
}

bool FileDB::readerReady(GroupSize shape, bool bound) const
{
    // Readers are bound only by opening for reading.
    if (!readers_ || groupSize_ != shape || !bound) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    return true;
}

int FileDB::reported(int ret) const
{
    // Negative results are logged with the path; 0 and 1 pass through unchanged.
    if (ret < 0) {
        CLOUD_ERR("failed to read [%s]", path_.c_str());
    }
    return ret;
}

int FileDB::read(std::string& a)
{
    // Each read overload returns 1 with a record, 0 at the clean end of the file, and -1 when the
    // group size differs from init's, no reader is bound, or the record is damaged.
    return readerReady(GROUP_SIZE_1, readers_ && readers_->read1) ? reported(readers_->read1(a)) : -1;
}

int FileDB::read(std::string& a, std::string& b)
{
    return readerReady(GROUP_SIZE_2, readers_ && readers_->read2) ? reported(readers_->read2(a, b)) : -1;
}

int FileDB::read(std::string& a, std::string& b, std::string& c)
{
    return readerReady(GROUP_SIZE_3, readers_ && readers_->read3) ? reported(readers_->read3(a, b, c)) : -1;
}

int FileDB::read(std::string& a, std::string& b, int& n)
{
    return readerReady(GROUP_SIZE_4, readers_ && readers_->read4) ? reported(readers_->read4(a, b, n)) : -1;
}

int FileDB::read(std::string& a, std::string& b, std::string& c, int& n)
{
    return readerReady(GROUP_SIZE_5, readers_ && readers_->read5) ? reported(readers_->read5(a, b, c, n)) : -1;
}

bool FileDB::appendRecord(const std::string* fields, int count, GroupSize shape)
{
    // The stream must be open, the first field must not be empty, and the shape must match the
    // group size given to init.
    if (!stream_ || fields[0].empty() || groupSize_ != shape) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    // Checked before the first byte: no record is left half written for a size.
    for (int i = 0; i < count; ++i) {
        if (fields[i].size() > kMaxValueLength) {
            CLOUD_ERR("BUG: bad param: string size[%d]", static_cast<int>(fields[i].size()));
            return false;
        }
    }
    // A write error in a later field can leave the earlier fields of this record in the file.
    for (int i = 0; i < count; ++i) {
        if (!do_append(stream_, fields[i])) {
            return false;
        }
    }
    if (!do_flush(stream_, path_, syncEachRecord_)) {
        return false;
    }
    // close flushes and syncs only when this count is nonzero.
    ++appendCount_;
    return true;
}

bool FileDB::append_to_file(const std::string& a)
{
    return appendRecord(&a, 1, GROUP_SIZE_1);
}

bool FileDB::append_to_file(const std::string& a, const std::string& b)
{
    const std::string f[] = {a, b};
    return appendRecord(f, 2, GROUP_SIZE_2);
}

bool FileDB::append_to_file(const std::string& a, const std::string& b, const std::string& c)
{
    const std::string f[] = {a, b, c};
    return appendRecord(f, 3, GROUP_SIZE_3);
}

bool FileDB::append_to_file(const std::string& a, const std::string& b, int n)
{
    // The int is stored as decimal text in the third of three fields, so a GROUP_SIZE_4 record
    // holds as many fields as a GROUP_SIZE_3 one.
    const std::string f[] = {a, b, IntToStr(n)};
    return appendRecord(f, 3, GROUP_SIZE_4);
}

bool FileDB::append_to_file(const std::string& a, const std::string& b, const std::string& c, int n)
{
    const std::string f[] = {a, b, c, IntToStr(n)};
    return appendRecord(f, 4, GROUP_SIZE_5);
}

long FileDB::record_counts()
{
    // Counts records from the start of the file using its own stream, line buffer and readers, so
    // stream_ and its position are untouched; records still in stream_'s stdio buffer are not
    // counted.
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return 0;
    }
    FILE* stream = fopen(path_.c_str(), "r");
    if (!stream) {
        CLOUD_ERR("failed to fopen [%s], err:[%m]", path_.c_str());
        return 0;
    }
    char* line = nullptr;
    size_t capacity = 0;
    Version version = FILEDB_VERSION_NONE;
    ReaderImpl readers;
    long count = 0;
    // A bad header marks the count as failed, so the loop is skipped.
    if (check_header_version(stream, path_, groupSize_, &line, &capacity, version, readers) != 0) {
        count = -1;
    }
    while (count >= 0) {
        std::string a, b, c;
        int n = 0;
        int ret = -1;
        switch (groupSize_) {
        case GROUP_SIZE_NONE:
            CLOUD_ERR("failed to read with unknown type, [%s]", path_.c_str());
            break;
        case GROUP_SIZE_1:
            ret = readers.read1(a);
            break;
        case GROUP_SIZE_2:
            ret = readers.read2(a, b);
            break;
        case GROUP_SIZE_3:
            ret = readers.read3(a, b, c);
            break;
        case GROUP_SIZE_4:
            ret = readers.read4(a, b, n);
            break;
        case GROUP_SIZE_5:
            ret = readers.read5(a, b, c, n);
            break;
        default:
            break;
        }
        // 0 is the clean end after the last full record.
        if (ret == 0) {
            break;
        }
        if (ret != 1) {
            if (groupSize_ != GROUP_SIZE_NONE) {
                CLOUD_ERR("failed to read filedb");
            }
            count = -1;
            break;
        }
        ++count;
    }
    fclose(stream);
    free(line);
    // Any failure, including a bad header or a damaged record, reports 0 rather than a partial
    // count.
    return count < 0 ? 0 : count;
}

Result FileDB::close()
{
    Result ret;
    if (!stream_) {
        ret.set(Result::RESULT_OK);
        return ret;
    }
    // Only a stream that has been appended to is flushed and synced; those errors are logged, the
    // close still goes ahead, and only its result is returned.
    if (appendCount_ != 0) {
        if (fflush(stream_) != 0) {
            CLOUD_ERR("failed to fflush [%s], err=[%m]", path_.c_str());
        }
        if (OVRE::Backup::Platform::deviceSync(fileno(stream_)) != 0) {
            CLOUD_ERR("failed to fsync [%s] err=[%m]", path_.c_str());
        }
    }
    const int closed = fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) {
        ret.setErrno(errno);
        CLOUD_ERR("failed to fclose [%s], err:[%m]", path_.c_str());
        return ret;
    }
    ret.set(Result::RESULT_OK);
    return ret;
}

bool FileDB::remove()
{
    // A file that is already gone counts as removed; any open stream is left as it is.
    if (unlink(path_.c_str()) != 0 && errno != ENOENT) {
        CLOUD_ERR("failed to unlink [%s], err:[%m]", path_.c_str());
        return false;
    }
    return true;
}

}  // namespace Utils
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
