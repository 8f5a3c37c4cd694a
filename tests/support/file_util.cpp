/*
 * POSIX file helpers for the test support code: whole-file reading and writing, flipping one byte
 * in place, creating folder chains, joining paths, making bytes reproducible from a seed, and
 * sorted folder listings. Failures throw runtime_error with the path and the errno text.
 * Interrupted reads and writes are retried.
 */
#include "support/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>

namespace TestSupport {

namespace {

// Must be called straight after the failing call, while errno still describes it.
[[noreturn]] void fail(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " " + path + ": " + strerror(errno));
}

// Owns a descriptor and closes it on destruction; copies are disabled so it is closed once.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// Takes ownership of fd and closes it. A read error ends the reading like end of file, returning
// the bytes read so far.
std::string readToEnd(int fd)
{
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return out;
}

std::string readFileBytes(const std::string& path)
{
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        fail("open", path);
    }
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd.get(), buf, sizeof(buf));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fail("read", path);
        }
        if (n == 0) {
            return out;
        }
        out.append(buf, static_cast<size_t>(n));
    }
}

void writeFileBytes(const std::string& path, const std::string& bytes)
{
    // Creates or truncates the file with mode 0644, as the umask allows.
    Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        fail("create", path);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that returns zero counts as a failure, so the loop cannot spin without progress.
        if (n <= 0) {
            fail("write", path);
        }
        done += static_cast<size_t>(n);
    }
}

void flipByte(const std::string& path, off_t offset)
{
    Fd fd(open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) {
        fail("open", path);
    }
    unsigned char byte = 0;
    if (pread(fd.get(), &byte, 1, offset) != 1) {
        throw std::runtime_error("flipByte: no byte at offset " + std::to_string(offset) + " of " + path);
    }
    // Inverts every bit, so 0x5A becomes 0xA5; an offset past the end throws before any write.
    byte ^= 0xFF;
    if (pwrite(fd.get(), &byte, 1, offset) != 1) {
        fail("pwrite", path);
    }
}

void makeDirs(const std::string& path)
{
    if (path.empty()) {
        return;
    }
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 skips a leading slash. "/a/b" makes "/a" then "/a/b", and the
        // last pass, with npos, takes the whole path.
        pos = path.find('/', pos + 1);
        std::string prefix = path.substr(0, pos);
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
            fail("mkdir", prefix);
        }
    }
    struct stat st;
    // Catches an existing non-folder, because mkdir's EEXIST is accepted above.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw std::runtime_error("makeDirs: not a folder: " + path);
    }
}

std::string joinPath(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (out.empty()) {
            out = part;
            continue;
        }
        // Drops trailing slashes from what is built so far and leading slashes from the next part.
        // {"root/", "/x"} gives "root/x" and {"/", "a"} gives "/a"; all-slash parts are skipped.
        while (!out.empty() && out.back() == '/' && out.size() > 1) {
            out.pop_back();
        }
        size_t skip = part.find_first_not_of('/');
        if (skip == std::string::npos) {
            continue;
        }
        if (out != "/") {
            out += '/';
        }
        out += part.substr(skip);
    }
    return out;
}

std::string deterministicBytes(uint32_t seed, size_t size)
{
    // mt19937's output sequence is fixed by the standard; distributions are not.
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // Each byte is the low byte of one generator output, so a seed always yields the same
        // bytes.
        out[i] = static_cast<char>(gen() & 0xFF);
    }
    return out;
}

bool pathExists(const std::string& path)
{
    struct stat st;
    // lstat makes a dangling symbolic link count as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> listFolder(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        fail("opendir", folder);
    }
    std::vector<std::string> names;
    while (struct dirent* ent = readdir(dir)) {
        std::string name = ent->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> listTree(const std::string& folder)
{
    std::vector<std::string> out;
    std::function<void(const std::string&)> walk = [&](const std::string& rel) {
        for (const std::string& name : listFolder(rel.empty() ? folder : folder + "/" + rel)) {
            std::string childRel = rel.empty() ? name : rel + "/" + name;
            struct stat st;
            if (lstat((folder + "/" + childRel).c_str(), &st) != 0) {
                fail("lstat", childRel);
            }
            // lstat leaves links to folders unfollowed. Folders are listed with a trailing slash
            // before their contents, and the final sort orders the whole tree.
            if (S_ISDIR(st.st_mode)) {
                out.push_back(childRel + "/");
                walk(childRel);
            } else {
                out.push_back(childRel);
            }
        }
    };
    walk("");
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace TestSupport
