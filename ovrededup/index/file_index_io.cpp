#include "ovrededup/index/file_index_io.h"

#include <vector>

#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"

namespace {

const long long kPartsPerFolder = 4096;  // parts directly in a folder
const int kLayerBits = 10;               // each layer folder holds 1024 names

}  // namespace

std::string FileSubIndexIO::getSubIndexPath(const std::string& folder, long long id)
{
    if (id < 0 || folder.empty()) {
        IMGERR(0, "Error: invalid input");
        return std::string();
    }
    std::vector<std::string> parts{folder};
    std::vector<std::string> layers;
    for (long long g = id / kPartsPerFolder; g != 0; g >>= kLayerBits) {
        layers.push_back(std::to_string(g & ((1LL << kLayerBits) - 1)));
    }
    parts.insert(parts.end(), layers.rbegin(), layers.rend());
    parts.push_back(std::to_string(id) + STR_SUB_INDEX_TAIL);
    return OVRE::Backup::Path::join(parts);
}
