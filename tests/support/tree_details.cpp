#include "support/tree_details.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>

#include "support/file_util.h"

namespace TestSupport {

namespace {

// The bytes without touching the access time, which is part of the description.
std::string readQuietly(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
    if (fd < 0 && errno == EPERM) {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof(buf))) > 0) {
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    if (n < 0) {
        throw std::runtime_error("cannot read " + path);
    }
    return out;
}

// Short contents as they are, longer ones by length and digest.
std::string shown(const std::string& bytes)
{
    if (bytes.size() <= 64) {
        return bytes;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::ostringstream out;
    out << bytes.size() << " bytes, sha256 " << std::hex;
    for (unsigned int i = 0; i < length; ++i) {
        out << static_cast<int>(digest[i] >> 4) << static_cast<int>(digest[i] & 15);
    }
    return out.str();
}

void describeInto(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& out)
{
    for (const std::string& name : listFolder(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            throw std::runtime_error("cannot stat " + path);
        }
        std::ostringstream d;
        d << std::oct << (st.st_mode & 07777) << std::dec << " " << st.st_uid << ":" << st.st_gid;
        if (S_ISDIR(st.st_mode)) {
            out[prefix + name + "/"] = d.str();
            describeInto(path, prefix + name + "/", out);
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = readlink(path.c_str(), target, sizeof(target));
            out[prefix + name] = "link " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
            continue;
        }
        d << " m" << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " a" << st.st_atim.tv_sec << "."
          << st.st_atim.tv_nsec << " size " << st.st_size << " blocks " << (st.st_blocks > 0 ? "some" : "none")
          << " [" << shown(readQuietly(path)) << "]";
        out[prefix + name] = d.str();
    }
}

}  // namespace

std::map<std::string, std::string> describeTree(const std::string& folder)
{
    std::map<std::string, std::string> out;
    describeInto(folder, "", out);
    return out;
}

}  // namespace TestSupport
