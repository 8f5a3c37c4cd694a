#include "ovrededup/index/file_index.h"

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/file_index_io.h"

template <typename KeyT>
std::string FileIndex<KeyT>::getHeaderPath(const std::string& indexPath, bool subIndexed)
{
    if (indexPath.empty()) {
        IMGERR(0, "Error: invalid input");
        return std::string();
    }
    return subIndexed ? FileSubIndexIO::getSubIndexPath(indexPath, 0) : indexPath;
}

template class FileIndex<std::string>;
