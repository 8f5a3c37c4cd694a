// Section-config files on any bytes: a target's "_Ovre_TaskConfig" is listed
// section by section, each of the first sections loaded, and the task section
// read the way a target's properties are, every value through the option reads
// of every type.

#include <list>
#include <string>

#include "backup/option_read.h"
#include "backup/target_manager.h"
#include "backup/task.h"
#include "base/option_map.h"
#include "base/section_config.h"
#include "fuzz_support.h"

namespace {

const size_t kMaxSectionsLoaded = 8;

void readEveryWay(const OVRE::Backup::OptionMap& config, const std::string& key)
{
    using OVRE::Backup::readOption;
    std::string text;
    int small = 0;
    long long big = 0;
    bool flag = false;
    std::list<std::string> texts;
    readOption(config, key, text);
    readOption(config, key, small);
    readOption(config, key, big);
    readOption(config, key, flag);
    readOption(config, key, texts);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietLogs();
    Fuzz::Scratch::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using OVRE::Backup::SectionConfig;
    const Fuzz::Scratch& s = Fuzz::Scratch::get();
    const std::string folder = s.abs("");
    const std::string path = OVRE::Backup::Task::getTaskConfigPath(folder);
    Fuzz::writeFile(path, std::string(reinterpret_cast<const char*>(data), size));

    std::list<std::string> names;
    if (SectionConfig::listSection(path, names)) {
        size_t loaded = 0;
        for (const std::string& name : names) {
            if (loaded++ == kMaxSectionsLoaded) {
                break;
            }
            Json::Value values;
            SectionConfig::loadSection(path, name, values);
        }
    }
    OVRE::Backup::OptionMap config;
    if (OVRE::Backup::TargetManager::getTargetConfigFromPath(folder, config)) {
        for (const char* key : {"name", "ip", "host_name", "backup_apps", "backup_folders", "enable_thumb"}) {
            readEveryWay(config, key);
        }
    }
    return 0;
}
