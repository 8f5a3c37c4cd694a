// The local copy of a cloud image: every image file carries the sequence id of
// the commit that wrote it as a last ".{digits}" suffix of its name.

#include <cstdio>
#include <stdexcept>
#include <string>

#include "support/file_util.h"
#include "support/image_writer.h"

namespace TestSupport {

namespace {

bool hasSeqSuffix(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && dot + 1 < name.size() &&
           name.find_first_not_of("0123456789", dot + 1) == std::string::npos;
}

std::string baseName(const std::string& rel)
{
    const size_t slash = rel.rfind('/');
    return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

}  // namespace

void ImageWriter::writeCloudCacheNames(const TargetLayout& target)
{
    if (!target.cacheSeqId) {
        return;
    }
    if (*target.cacheSeqId < 0) {
        throw std::invalid_argument("a sequence id is not negative");
    }
    const std::string suffix = "." + std::to_string(*target.cacheSeqId);
    for (const char* folder : {"Config", "Pool"}) {
        const std::string root = joinPath({targetPath(target), folder});
        for (const std::string& rel : listTree(root)) {
            if (rel.back() == '/' || hasSeqSuffix(baseName(rel))) {
                continue;
            }
            const std::string from = joinPath({root, rel});
            if (rename(from.c_str(), (from + suffix).c_str()) != 0) {
                throw std::runtime_error("cannot rename " + from);
            }
        }
    }
}

}  // namespace TestSupport
