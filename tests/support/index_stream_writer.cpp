/*
 * Streams an index file to disk without holding all of it in memory. The constructor reserves the
 * header's bytes at offset 0. Records then come either whole through append or in pieces through
 * begin, add and end, and finish writes the header last, once the end offset is known. Bytes wait
 * in pending_, which starts at file offset pendingStart_, and go to disk once 1 MiB has built up;
 * writeAt patches bytes that are still in that buffer or already on disk. With a part size above 0
 * the output is a folder of part files rather than one file.
 */
#include "support/index_stream_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "support/file_util.h"

namespace TestSupport {

namespace {

// Buffered bytes are written out once they reach 1 MiB.
const size_t kFlushSize = 1 << 20;
const int kDividerSize = 4;
const int kLengthSize = 4;

// pwrite may write fewer bytes than asked, so the loop continues from where it stopped; a return
// of 0 or less throws.
void pwriteAll(int fd, const char* bytes, size_t len, off_t pos, const std::string& path)
{
    while (len > 0) {
        ssize_t n = ::pwrite(fd, bytes, len, pos);
        if (n <= 0) {
            throw std::runtime_error("writing " + path + " failed");
        }
        bytes += n;
        len -= static_cast<size_t>(n);
        pos += n;
    }
}

}  // namespace

IndexStreamWriter::IndexStreamWriter(std::string path, IndexFileLayout desc) : path_(std::move(path)), layout_(std::move(desc))
{
    // Records given in the layout are dropped; only records streamed through this object are
    // written.
    layout_.records.clear();
    if (layout_.partSize > 0) {
        makeDirs(path_);
    } else {
        // A single file needs its parent folder, taken as the text before the last slash.
        makeDirs(path_.substr(0, path_.rfind('/')));
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            throw std::runtime_error("creating " + path_ + " failed");
        }
    }
    // The header's place; its bytes come with finish().
    pending_.assign(IndexWriter::kHeaderSize, '\0');
}

IndexStreamWriter::~IndexStreamWriter()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int64_t IndexStreamWriter::framingSize() const
{
    // Divider and variable length together give 8 bytes; a fixed length without a divider gives 0.
    return (layout_.divider ? kDividerSize : 0) + (layout_.fixedLength == 0 ? kLengthSize : 0);
}

std::string IndexStreamWriter::framing(uint8_t status0, uint8_t status1, uint32_t length) const
{
    std::string out;
    if (layout_.divider) {
        // The divider magic goes low byte first, then the two status bytes; the length goes
        // big-endian, so 300 is 00 00 01 2C.
        out.push_back(static_cast<char>(IndexWriter::kDividerMagic & 0xFF));
        out.push_back(static_cast<char>(IndexWriter::kDividerMagic >> 8));
        out.push_back(static_cast<char>(status0));
        out.push_back(static_cast<char>(status1));
    }
    if (layout_.fixedLength == 0) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<char>((length >> shift) & 0xFF));
        }
    }
    return out;
}

int64_t IndexStreamWriter::append(const std::string& stored, uint8_t status0, uint8_t status1)
{
    // append is refused after finish and between begin and end.
    if (finished_ || recordStart_ >= 0) {
        throw std::logic_error("index " + path_ + ": append outside a record boundary");
    }
    if (layout_.fixedLength != 0 && static_cast<int64_t>(stored.size()) != layout_.fixedLength) {
        throw std::invalid_argument("fixed-length record of the wrong size");
    }
    pending_ += framing(status0, status1, static_cast<uint32_t>(stored.size()));
    // Taken after the framing is added, so the returned offset points at the record's stored
    // bytes.
    const int64_t offset = size();
    pending_ += stored;
    flush();
    return offset;
}

int64_t IndexStreamWriter::begin()
{
    if (finished_ || recordStart_ >= 0 || layout_.fixedLength != 0) {
        throw std::logic_error("index " + path_ + ": a record in pieces needs variable-length records");
    }
    recordStart_ = size();
    // The framing is reserved as zeros and filled by end once the length is known; the returned
    // offset is where the data starts.
    pending_.append(static_cast<size_t>(framingSize()), '\0');
    return size();
}

void IndexStreamWriter::add(const char* bytes, size_t len)
{
    if (recordStart_ < 0) {
        throw std::logic_error("index " + path_ + ": add outside a record");
    }
    pending_.append(bytes, len);
    if (pending_.size() >= kFlushSize) {
        flush();
    }
}

void IndexStreamWriter::end(uint8_t status0, uint8_t status1)
{
    if (recordStart_ < 0) {
        throw std::logic_error("index " + path_ + ": end outside a record");
    }
    // Counts only the bytes after the framing: begin at 64 with 8-byte framing and 100 bytes added
    // gives 172 - 64 - 8 = 100.
    const int64_t length = size() - recordStart_ - framingSize();
    if (length > UINT32_MAX) {
        throw std::invalid_argument("record too long for its length field");
    }
    // The framing may already be on disk after a flush; writeAt patches it wherever it now lies.
    writeAt(recordStart_, framing(status0, status1, static_cast<uint32_t>(length)));
    recordStart_ = -1;
    flush();
}

void IndexStreamWriter::finish()
{
    if (finished_) {
        return;
    }
    if (recordStart_ >= 0) {
        throw std::logic_error("index " + path_ + ": finished inside a record");
    }
    const int64_t end = size();
    // The header goes at offset 0 with endOffset if one is set, else the real end of the data.
    writeAt(0, IndexWriter::header(layout_, layout_.endOffset.value_or(end)));
    // Everything, however little is left.
    const std::string rest = std::move(pending_);
    pending_.clear();
    writeToDisk(pendingStart_, rest.data(), rest.size());
    pendingStart_ += static_cast<int64_t>(rest.size());
    finished_ = true;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void IndexStreamWriter::flush()
{
    // The framing of a record under way is filled in later, in memory or on disk.
    if (pending_.size() < kFlushSize) {
        return;
    }
    writeToDisk(pendingStart_, pending_.data(), pending_.size());
    pendingStart_ += static_cast<int64_t>(pending_.size());
    pending_.clear();
}

void IndexStreamWriter::writeAt(int64_t pos, const std::string& bytes)
{
    // Positions at or after pendingStart_ are still in the buffer and are patched there; earlier
    // ones are rewritten on disk.
    if (pos >= pendingStart_) {
        pending_.replace(static_cast<size_t>(pos - pendingStart_), bytes.size(), bytes);
        return;
    }
    writeToDisk(pos, bytes.data(), bytes.size());
}

std::string IndexStreamWriter::partPath(int64_t part) const
{
    return joinPath({path_, IndexWriter::partRelativePath(part)});
}

void IndexStreamWriter::writeToDisk(int64_t pos, const char* bytes, size_t len)
{
    if (layout_.partSize <= 0) {
        pwriteAll(fd_, bytes, len, static_cast<off_t>(pos), path_);
        return;
    }
    while (len > 0) {
        // Part size 100, position 250, 80 bytes: 50 bytes go to part 2 at offset 50, then 30 to
        // part 3 at offset 0.
        const int64_t part = pos / layout_.partSize;
        const int64_t inPart = pos % layout_.partSize;
        const size_t piece = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(len), layout_.partSize - inPart));
        // A part listed in absentParts is skipped, but positions still advance past it, so later
        // parts keep their offsets.
        if (!layout_.absentParts.count(part)) {
            const std::string path = partPath(part);
            makeDirs(path.substr(0, path.rfind('/')));
            // No O_TRUNC, so bytes already written to a part stay when a later piece or a framing
            // patch is written into it.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) {
                throw std::runtime_error("creating " + path + " failed");
            }
            pwriteAll(fd, bytes, piece, static_cast<off_t>(inPart), path);
            ::close(fd);
        }
        bytes += piece;
        len -= piece;
        pos += static_cast<int64_t>(piece);
    }
}

}  // namespace TestSupport
