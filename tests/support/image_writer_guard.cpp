// The integrity guard's folder and state file:
//
//   Guard/              present or absent
//   Guard/config.json   line 1: {"state":"committed"|"save-begin"|"ready"|"write-begin","version":n}

#include <json/json.h>

#include <filesystem>
#include <stdexcept>

#include "support/file_util.h"
#include "support/image_writer.h"

namespace TestSupport {

void ImageWriter::writeGuard(const TargetSpec& target)
{
    const GuardSpec& guard = target.guard;
    const std::string folder = joinPath({targetPath(target), "Guard"});
    std::filesystem::remove_all(folder);
    if (!guard.folder) {
        if (guard.version || guard.state || guard.configText) {
            throw std::invalid_argument("a guard config needs the Guard folder");
        }
        return;
    }
    makeDirs(folder);
    std::string text;
    if (guard.configText) {
        text = *guard.configText;
    } else if (guard.version || guard.state) {
        Json::Value v(Json::objectValue);
        if (guard.version) {
            v["version"] = *guard.version;
        }
        if (guard.state) {
            v["state"] = *guard.state;
        }
        Json::FastWriter writer;  // one line with its "\n"
        text = writer.write(v);
    } else {
        return;
    }
    writeFileBytes(joinPath({folder, "config.json"}), text);
}

}  // namespace TestSupport
