/*
 * Computes and stores name ids with MD5 through OpenSSL's EVP_Digest. getNameId hashes the full
 * path and its folder, reusing the folder digest a ParentIdCache keeps while consecutive paths
 * share a folder, and writes both generations into the id. The saveId overloads rebuild both forms
 * from stored bytes instead. rootNameId computes the id of "." once per process, and getNameIdV3
 * builds the longer, variable-length form from digests of single components.
 */
#include "ovrededup/filelist/img_name_id.h"

#include <openssl/evp.h>

#include <cstring>
#include <new>
#include <vector>

#include "base/checksum.h"
#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"

namespace {

const int kV1Length = 16;
const int kV2Length = 20;
// Only the first 4 bytes of the folder digest go into a generation-2 id.
const int kParentPrefixLength = 4;
const size_t kV3ComponentPrefix = 2;
const int kV3MaxComponents = 3;
const std::string strEmpty;

// MD5 over exactly the bytes given; the empty text has a digest too.
bool md5(const std::string& bytes, unsigned char digest[kV1Length])
{
    // Fails unless the digest call succeeds and writes exactly 16 bytes.
    unsigned int length = 0;
    return EVP_Digest(bytes.data(), bytes.size(), digest, &length, OVRE::Backup::md5Method(), nullptr) == 1 &&
           length == static_cast<unsigned int>(kV1Length);
}

}  // namespace

const char* ImgNameId::c_str(ImgNameIdVersion v) const
{
    switch (v) {
    case NAME_ID_V1:
        return _id.c_str();
    case NAME_ID_V2:
        return _idV2.c_str();
    }
    // A value outside the enum, which a cast can produce, gets these fallbacks.
    return nullptr;
}

int ImgNameId::length(ImgNameIdVersion v) const
{
    switch (v) {
    case NAME_ID_V1:
        return static_cast<int>(_id.size());
    case NAME_ID_V2:
        return static_cast<int>(_idV2.size());
    }
    return -1;
}

const std::string& ImgNameId::getString(ImgNameIdVersion v) const
{
    switch (v) {
    case NAME_ID_V1:
        return _id;
    case NAME_ID_V2:
        return _idV2;
    }
    return strEmpty;
}

int ImgNameId::saveId(const char* bytes, int len)
{
    if (bytes == nullptr || len != kV2Length) {
        IMGERR(0, "Error: invalid name-id size for (%d)", len);
        return -1;
    }
    // Example: stored bytes P0..P3 followed by I0..I15 give _idV2 all 20 bytes and _id the 16
    // bytes I0..I15.
    _idV2.assign(bytes, kV2Length);
    _id.assign(bytes + kParentPrefixLength, kV1Length);
    return 0;
}

int ImgNameId::saveId(const char* parent, int parentLen, const char* id, int idLen)
{
    if (parent == nullptr || parentLen != kV1Length) {
        IMGERR(0, "Error: invalid name-id size for parent (%d)", parentLen);
        return -1;
    }
    if (id == nullptr || idLen != kV1Length) {
        IMGERR(0, "Error: invalid name-id size for name id (%d)", idLen);
        return -1;
    }
    // The folder's full 16-byte id is cut to its first 4 bytes, the same prefix getNameId takes
    // from the MD5 of the folder path.
    _idV2.assign(parent, kParentPrefixLength);
    _idV2.append(id, kV1Length);
    _id.assign(id, kV1Length);
    return 0;
}

// With nothrow, a failed allocation leaves parentDigest_ null instead of throwing; getNameId
// reports that case.
ParentIdCache::ParentIdCache() : parentDigest_(new (std::nothrow) unsigned char[kV1Length]()) {}

ParentIdCache::~ParentIdCache() = default;

int getNameId(const char* path, ImgNameId& id, ParentIdCache& cache)
{
    if (path == nullptr) {
        IMGERR(0, "Error: the input path is NULL");
        return -1;
    }
    const std::string text(path);
    const std::string dir = OVRE::Backup::Path::dirname(text);
    unsigned char digest[kV1Length];
    if (!md5(text, digest)) {
        IMGERR(0, "Error: md5 of %s failed", path);
        return -1;
    }
    // A folder digest is reused only while the folder text stays the same. E.g. "a/b" then "a/c"
    // hash "a" once, and "x/y" next hashes "x". An empty cached path always recomputes.
    if (cache.parentPath_.empty() || cache.parentPath_ != dir) {
        if (!cache.parentDigest_) {
            IMGERR(0, "Error: invalid parent id cache");
            return -1;
        }
        if (!md5(dir, cache.parentDigest_.get())) {
            // Forgets the folder so that a digest left half written is never reused for it.
            cache.parentPath_.clear();
            IMGERR(0, "Error: md5 of %s failed", dir.c_str());
            return -1;
        }
        cache.parentPath_ = dir;
    }
    id._idV2.assign(reinterpret_cast<const char*>(cache.parentDigest_.get()), kParentPrefixLength);
    id._idV2.append(reinterpret_cast<const char*>(digest), kV1Length);
    id._id.assign(reinterpret_cast<const char*>(digest), kV1Length);
    return 0;
}

const ImgNameId& rootNameId(bool& ok)
{
    // Function-local statics are initialised once, even when several threads call. A failed
    // computation stays failed for the process, and root keeps whatever getNameId left in it.
    static ImgNameId root;
    static const bool computed = [] {
        ParentIdCache cache;
        return getNameId(".", root, cache) == 0;
    }();
    ok = computed;
    return root;
}

int getNameIdV3(const std::string& path, std::string& out)
{
    if (path.empty()) {
        IMGERR(0, "Error: empty input path");
        return -1;
    }
    std::vector<std::string> parts;
    if (!OVRE::Backup::Path::split(path, parts)) {
        IMGERR(0, "failed to split path [%s]", path.c_str());
        return -1;
    }
    unsigned char digest[kV1Length];
    std::string result;
    int used = 0;
    // i + 2 < size leaves the last two components out, and at most three others count. E.g. parts
    // a,b,c,d,e use a, b and c; parts a,b use none, so the result is 4 + 16 = 20 bytes.
    for (size_t i = 0; i + 2 < parts.size() && used < kV3MaxComponents; ++i) {
        // A "/" component is skipped and does not count toward the three.
        if (parts[i] == "/") {
            continue;
        }
        if (!md5(parts[i], digest)) {
            return -1;
        }
        result.append(reinterpret_cast<const char*>(digest), kV3ComponentPrefix);
        ++used;
    }
    if (!md5(OVRE::Backup::Path::dirname(path), digest)) {
        return -1;
    }
    result.append(reinterpret_cast<const char*>(digest), kParentPrefixLength);
    if (!md5(path, digest)) {
        return -1;
    }
    result.append(reinterpret_cast<const char*>(digest), kV1Length);
    // out changes only on success; any digest failure returns -1 with out as it was.
    out = result;
    return 0;
}
