// Stand-ins until the file store's read side lands (reading a file of a
// version); they refuse, so that nothing is restored from a half-built store.

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/version.h"

int Version::RestoreOpen(const IMG_LOCAL_DB_INFO&, const std::string& path, FILE_INFO& info)
{
    info.clear();
    IMGERR(0, "Error: reading %s is not available in this build", path.c_str());
    return -1;
}

long long Version::RestoreRead(char*, long long, bool& sparse, std::list<CHUNK_RESTORE_INFO>& chunks,
                               std::list<RSA_ENC_VKEY>& keys, bool& compressed)
{
    sparse = false;
    compressed = false;
    chunks.clear();
    keys.clear();
    IMGERR(0, "Error: reading file data is not available in this build");
    return -1;
}
