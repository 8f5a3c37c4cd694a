/*
 * Writes one pool file of the test image. The constructor creates the file and its folders and
 * writes the bytes from header(). Each addBlock then appends a divider from divider() and the
 * block's stored bytes, and close() ends the file. The block-CRC choice is read from the layout
 * once and applies to every block. The static helpers build expected bytes and paths without any
 * file.
 */
#include "support/pool_file_writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <stdexcept>
#include <vector>

#include "support/file_util.h"
#include "support/index_writer.h"

namespace TestSupport {

namespace {

const uint8_t kFlagKey = 0x01;
const uint8_t kFlagIv = 0x02;
const uint8_t kFlagHeaderCrc = 0x04;
const uint8_t kFlagBlockCrc = 0x08;

// Passing an earlier result as start continues the CRC over more bytes, as the header CRC does
// over the IV.
uint32_t crcOf(const std::string& bytes, uint32_t start = 0)
{
    return static_cast<uint32_t>(
        ::crc32(start, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// write may store fewer bytes than asked, so it is called until all are out; a zero or negative
// return throws instead of looping forever.
void writeAll(int fd, const std::string& bytes, const std::string& path)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            throw std::runtime_error("writing " + path + " failed");
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace

std::string PoolFileWriter::relativePath(int64_t id)
{
    std::vector<std::string> parts{"Pool", "file_pool"};
    std::vector<std::string> layers;
    // Each pass takes the low ten bits as one base-1024 digit and puts it in front. For id 5000,
    // 5000 >> 12 = 1, which gives Pool/file_pool/1/5000.file; any id below 4096 gives no layer.
    for (int64_t g = id >> 12; g != 0; g >>= 10) {
        layers.insert(layers.begin(), std::to_string(g & 1023));
    }
    parts.insert(parts.end(), layers.begin(), layers.end());
    parts.push_back(std::to_string(id) + ".file");
    return joinPath(parts);
}

const char* PoolFileWriter::mapSchema()
{
    return "CREATE TABLE IF NOT EXISTS file_pool_map(id INTEGER UNIQUE, checksum BLOB PRIMARY KEY NOT NULL, "
           "count INTEGER);";
}

std::string PoolFileWriter::header(const PoolFileLayout& desc)
{
    std::string h(kHeaderSize, '\0');
    h[0] = static_cast<char>(0xE2);
    h[1] = static_cast<char>(0x35);
    h[2] = static_cast<char>(0xAB);
    h[3] = static_cast<char>(0xC8);
    uint8_t flags = 0;
    std::string trailer;
    std::string iv;
    if (!desc.wrappedKey.empty()) {
        flags |= kFlagKey;
        // Wrap type 1 fits its 80-byte key and 64-byte IV inside the 256-byte key area and repeats
        // the IV after the header. Any other type takes a 256-byte key, and its optional IV
        // follows the header only.
        if (desc.wrapType == 1) {
            if (desc.wrappedKey.size() != 80 || desc.wrappedIv.size() != 64) {
                throw std::invalid_argument("pool file wrap type 1 takes an 80-byte key and a 64-byte IV");
            }
            h.replace(4, 80, desc.wrappedKey);
            h.replace(84, 64, desc.wrappedIv);
            flags |= kFlagIv;
            iv = desc.wrappedIv;
            trailer = desc.wrappedIv;
        } else {
            if (desc.wrappedKey.size() != 256 || (!desc.wrappedIv.empty() && desc.wrappedIv.size() != 256)) {
                throw std::invalid_argument("pool file wrap type 0 takes a 256-byte key and IV");
            }
            h.replace(4, 256, desc.wrappedKey);
            if (!desc.wrappedIv.empty()) {
                flags |= kFlagIv;
                iv = desc.wrappedIv;
                trailer = desc.wrappedIv;
            }
        }
    }
    if (desc.headerCrc) {
        flags |= kFlagHeaderCrc;
    }
    if (desc.blockCrc) {
        flags |= kFlagBlockCrc;
    }
    h[260] = static_cast<char>(flags);
    IndexWriter::putBe32(h, 261, static_cast<uint32_t>(desc.imgVerId));
    IndexWriter::putBe32(h, 265, static_cast<uint32_t>(desc.major));
    IndexWriter::putBe32(h, 269, static_cast<uint32_t>(desc.minor));
    h[273] = static_cast<char>(desc.compType);
    h[274] = static_cast<char>(desc.wrapType);
    // Written after every field it covers is set; the IV must be known here because the CRC
    // continues over it.
    if (desc.headerCrc) {
        IndexWriter::putBe32(h, 316, crcOf(iv, crcOf(h.substr(0, 316))));
    }
    return h + trailer;
}

std::string PoolFileWriter::divider(const std::string& stored, int32_t origLength, bool blockCrc)
{
    std::string d(kDividerSize, '\0');
    d[0] = static_cast<char>(0xE5);
    d[1] = static_cast<char>(0xBB);
    IndexWriter::putBe32(d, 2, static_cast<uint32_t>(stored.size()));
    IndexWriter::putBe32(d, 6, static_cast<uint32_t>(origLength));
    // Only the top byte of the CRC fits at byte 10. Without block CRCs, bytes 10 and 11 both stay
    // zero.
    if (blockCrc) {
        d[10] = static_cast<char>(crcOf(stored) >> 24);
    }
    return d;
}

PoolFileWriter::PoolFileWriter(std::string path, const PoolFileLayout& desc)
    : path_(std::move(path)), blockCrc_(desc.blockCrc)
{
    makeDirs(path_.substr(0, path_.rfind('/')));
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throw std::runtime_error("creating " + path_ + " failed");
    }
    writeAll(fd_, header(desc), path_);
}

PoolFileWriter::~PoolFileWriter()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void PoolFileWriter::addBlock(const std::string& stored, int32_t origLength)
{
    writeAll(fd_, divider(stored, origLength, blockCrc_) + stored, path_);
}

// fd_ is reset even when close fails, so the destructor never closes the descriptor twice.
void PoolFileWriter::close()
{
    if (fd_ >= 0 && ::close(fd_) != 0) {
        fd_ = -1;
        throw std::runtime_error("closing " + path_ + " failed");
    }
    fd_ = -1;
}

}  // namespace TestSupport
