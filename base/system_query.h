#pragma once
// Questions to the running system: processors, the machine's memory and a
// process's resident size. The memory questions read the Linux process files;
// where those do not exist they answer false.

#include <map>
#include <string>

namespace OVRE {
namespace Backup {

struct Memory_Usage {
    long long total = 0;  // bytes
    long long used = 0;   // bytes
};

// Online processors; 1 when the platform reports none.
int GetCoreNum();
// Reads "name: value" lines of `path` into the wanted names (the keys of
// `fields`); false when the file cannot be read or a name has no value.
bool getVmByFields(const std::string& path, std::map<std::string, long long>& fields);
bool getMemoryUsage(Memory_Usage& usage);
bool getRssVm(int pid, long long& rss);

}  // namespace Backup
}  // namespace OVRE
