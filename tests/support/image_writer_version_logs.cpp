// The file logs of versions: Versionlog/log_{id}.zip and Versionlog/log_{id},
// the id in decimal, written byte for byte as the description gives them.

#include "support/file_util.h"
#include "support/image_writer.h"

namespace TestSupport {

void ImageWriter::writeVersionLogs(const TargetLayout& desc)
{
    TargetLayout target = desc;
    resolveVersions(target);
    const std::string folder = joinPath({targetPath(target), "Versionlog"});
    for (const VersionLayout& v : target.versions) {
        const std::string base = joinPath({folder, "log_" + std::to_string(v.id)});
        if (v.fileLogZip) {
            writeFileBytes(base + ".zip", *v.fileLogZip);
        }
        if (v.fileLog) {
            writeFileBytes(base, *v.fileLog);
        }
    }
}

}  // namespace TestSupport
