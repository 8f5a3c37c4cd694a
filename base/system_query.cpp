/*
 * Reads figures from the running system: the online processor count from sysconf, and memory sizes
 * from "name: value" lines of Linux process files. getVmByFields is the one reader the memory
 * questions share. It takes the wanted names from the keys of the caller's map, fills each value
 * the first time its name appears, and stops reading once every name has a value. getMemoryUsage
 * and getRssVm only choose the file and the names, then turn the kB figures into bytes.
 */
#include "base/system_query.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

// Closes the file on every return path of getVmByFields, the early failures included.
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

// The line buffer comes from malloc because getline may grow it with realloc, so it has to be
// released with free.
struct BufferFree {
    void operator()(char* buffer) const { free(buffer); }
};

// The pieces of a line between ":" separators; runs of separators count as one.
std::vector<std::string> splitAtColons(const char* line)
{
    std::vector<std::string> pieces;
    const char* p = line;
    while (*p) {
        while (*p == ':') {
            ++p;
        }
        if (!*p) {
            break;
        }
        // "MemTotal:    16 kB" gives the two pieces "MemTotal" and "    16 kB\n". A line with a
        // second colon gives three pieces and is skipped by the size check in getVmByFields.
        const char* end = strchr(p, ':');
        if (!end) {
            end = p + strlen(p);
        }
        pieces.emplace_back(p, end);
        p = end;
    }
    return pieces;
}

}  // namespace

int GetCoreNum()
{
    // sysconf gives -1 on failure. Falling back to 1 means callers always get at least one
    // processor to size work by.
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count <= 0) {
        OVRE_LOG_ERR("Failed to get max CPU:  sysconf '_SC_NPROCESSORS_ONLN', ret: [%ld], errno=%m", count);
        return 1;
    }
    return static_cast<int>(count);
}

bool getVmByFields(const std::string& path, std::map<std::string, long long>& fields)
{
    std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "r"));
    if (!file) {
        OVRE_LOG_ERR("failed to fopen %s", path.c_str());
        return false;
    }
    size_t capacity = 512;
    std::unique_ptr<char, BufferFree> buffer(static_cast<char*>(malloc(capacity)));
    if (!buffer) {
        OVRE_LOG_ERR("failed to malloc buffer, length [%zd]", static_cast<ssize_t>(capacity));
        return false;
    }

    // The names still without a value; reading ends as soon as this set is empty.
    std::set<std::string> left;
    for (const auto& field : fields) {
        left.insert(field.first);
    }
    while (!left.empty()) {
        // getline may free the buffer and allocate a larger one, so ownership is handed to it and
        // taken back from whatever pointer it returns. This way a moved buffer is still freed
        // exactly once.
        char* line = buffer.release();
        ssize_t length = getline(&line, &capacity, file.get());
        buffer.reset(line);
        if (length < 0) {
            // A negative length at end of file ends the loop, and any missing names are reported
            // below. Only an allocation failure stops the read at once.
            if (!feof(file.get()) && errno == ENOMEM) {
                OVRE_LOG_ERR("failed to malloc buffer, length [%zd]", static_cast<ssize_t>(capacity));
                return false;
            }
            break;
        }
        std::vector<std::string> pieces = splitAtColons(buffer.get());
        // A name met a second time is already out of `left`, so only its first line counts.
        if (pieces.size() != 2 || !left.count(pieces[0])) {
            continue;
        }
        const char* value = pieces[1].c_str();
        // Leading blanks are skipped, and atoll stops at the unit: "  16 kB" gives 16.
        value += strspn(value, " \t\n\v\f\r");
        fields[pieces[0]] = atoll(value);
        left.erase(pieces[0]);
    }
    if (!left.empty()) {
        OVRE_LOG_ERR("Error: failed to parse path [%s], left[%zd]", path.c_str(), static_cast<ssize_t>(left.size()));
        return false;
    }
    return true;
}

bool getMemoryUsage(Memory_Usage& usage)
{
    std::map<std::string, long long> fields = {
        {"MemTotal", 0}, {"MemFree", 0}, {"Buffers", 0}, {"Cached", 0}, {"Shmem", 0}, {"SReclaimable", 0},
    };
    if (!getVmByFields("/proc/meminfo", fields)) {
        OVRE_LOG_ERR("Error: getMemoryUsage failed");
        return false;
    }
    // The file's figures are in kB, hence the factor of 1024.
    usage.total = fields["MemTotal"] * 1024;
    // With MemTotal 1000, Shmem 20, SReclaimable 30, Cached 300, Buffers 50 and MemFree 200, the
    // sum is 440 kB, so used is 450560 bytes.
    usage.used = (fields["MemTotal"] + fields["Shmem"] - fields["SReclaimable"] - fields["Cached"] -
                  fields["Buffers"] - fields["MemFree"]) *
                 1024;
    return true;
}

bool getRssVm(int pid, long long& rss)
{
    std::map<std::string, long long> fields = {{"VmRSS", 0}};
    if (!getVmByFields("/proc/" + std::to_string(pid) + "/status", fields)) {
        OVRE_LOG_ERR("Error: getRssVm failed");
        return false;
    }
    // VmRSS is given in kB, so multiplying by 1024 gives bytes.
    rss = fields["VmRSS"] * 1024;
    return true;
}

}  // namespace Backup
}  // namespace OVRE
