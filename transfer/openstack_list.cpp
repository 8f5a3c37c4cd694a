// Listing through the helper's "listObjects", one page per request:
//
//   request  "Prefix"      <object path of the folder>/ (empty: the container)
//            "Marker"      the previous page's "NextMarker"; left out when empty
//            "Delimiter"   "/" for one level; left out for a recursive listing
//   reply    "count"       entries of the page; missing or 0: nothing to read
//            "folder"      [{"Name": common prefix ending in "/"}] (one level)
//            "file"        [{"Name", "Properties": {"ContentType",
//                           "LastModified", "ContentLength", "ETag"}}]
//            "NextMarker"  present while more pages follow
//
// A large object lists as a zero-size manifest plus a folder of segments
// below its name; the listings show it once, as a file of its full size.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/error_code.h"
#include "base/json_util.h"
#include "base/path/path_util.h"
#include "transfer/openstack_log.h"
#include "transfer/operation_trace.h"
#include "transfer/transfer_agent_openstack.h"

namespace OVRE {
namespace Backup {

namespace {

// Strips every trailing '/': "a//" gives "a"; "///" gives "" because find_last_not_of returns npos
// and the erase starts at 0.
std::string withoutTrailingSlashes(std::string name)
{
    const size_t end = name.find_last_not_of('/');
    name.erase(end == std::string::npos ? 0 : end + 1);
    return name;
}

// The entry's name below the prefix; false for a name outside it, or the
// prefix itself, which names no entry of the folder.
bool relativeName(const Json::Value& element, const std::string& prefix, std::string& name)
{
    if (!element.isObject() || !element.isMember("Name")) {
        return false;
    }
    std::string full;
    try {
        full = Json::asString(element["Name"]);
    } catch (const std::exception&) {
        return false;
    }
    // With prefix "dir/", the name "dir/a" gives "a", while "dir/" itself and "other/a" are
    // skipped. With an empty prefix, only an empty name is skipped.
    if (full.compare(0, prefix.size(), prefix) != 0 || full.size() == prefix.size()) {
        OPENSTACK_LOG("skip entry [%s] outside prefix [%s]", full.c_str(), prefix.c_str());
        return false;
    }
    name = full.substr(prefix.size());
    return true;
}

bool emptyPage(const Json::Value& reply)
{
    // A missing count means nothing to read. A count that is not an integer, such as text, leaves
    // the page to be read.
    if (!reply.isMember("count")) {
        return true;
    }
    const Json::Value& count = reply["count"];
    return count.isIntegral() && Json::asLargestInt(count) == 0;
}

// Accepts what strtoll takes whole, leading blanks and a sign included: "12" and "-3" pass; "",
// "12x" and out-of-range values fail.
bool wholeNumber(const std::string& text, long long& value)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && errno != ERANGE;
}

}  // namespace

bool sort_compare_string(const FileInfo& a, const FileInfo& b)
{
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    return a.getRpath() < b.getRpath();
}

bool is_ovre_segment_format(const std::string& name)
{
    // errno is saved and restored, so callers see the same errno whatever the parsing sets.
    const int savedErrno = errno;
    std::vector<std::string> parts;
    Path::split(name, parts);
    // A segment name has four path parts. The first is a decimal number strtod consumes whole,
    // without overflow or an underflow to zero. The next three are whole numbers, where the total
    // is above kOpenStackSegmentSize and the second equals it.
    bool segment = parts.size() == 4;
    if (segment) {
        char* end = nullptr;
        errno = 0;
        const double stamp = std::strtod(parts[0].c_str(), &end);
        const bool rangeFault = errno == ERANGE && (stamp == 0.0 || std::isinf(stamp));
        segment = !parts[0].empty() && *end == '\0' && !rangeFault;
    }
    long long total = 0;
    long long segmentSize = 0;
    long long index = 0;
    // The && chain stops at a false segment, so parts is indexed here only when it has four
    // entries.
    segment = segment && wholeNumber(parts[1], total) && wholeNumber(parts[2], segmentSize) &&
              wholeNumber(parts[3], index) && total > kOpenStackSegmentSize && segmentSize == kOpenStackSegmentSize;
    errno = savedErrno;
    return segment;
}

bool TransferAgentOpenStack::list_dir_ex(const std::string& path, std::list<FileInfo>& entries, std::string& marker,
                                         bool recursive, bool placeholderAsDir)
{
    OperationTrace trace(*this, "list_dir_ex", path);
    AuthInfoRefresh refresh(*this);
    if (getContainer().empty() || !isValidRelativePath(path, true)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    if (!checkContainerAndClients(1)) {
        return false;
    }
    refresh.arm();
    if (cancelRequested()) {
        return false;
    }

    // Folder "a/b" lists under prefix "<object path>/"; the container root uses an empty prefix,
    // so every name is taken whole.
    std::string prefix = getObjectPath(path, true);
    if (!prefix.empty()) {
        prefix += Path::DELIMITER;
    }
    Json::Value request(Json::objectValue);
    request["fn"] = "listObjects";
    request["container"] = getContainer();
    request["Prefix"] = prefix;
    if (!marker.empty()) {
        request["Marker"] = marker;
    }
    if (!recursive) {
        request["Delimiter"] = Path::DELIMITER;
    }
    Json::Value reply;
    if (!getClient()->send(request, reply)) {
        return convertTransferResponse(false, reply, true, ovreSourceName(__FILE__), __LINE__, "list_dir_ex");
    }

    // The incoming marker is kept to detect a reply that does not move the listing on.
    const std::string previous = marker;
    marker.clear();
    if (reply.isMember("NextMarker")) {
        try {
            // A NextMarker that is not text counts as none, which ends the caller's paging.
            marker = Json::asString(reply["NextMarker"]);
        } catch (const std::exception&) {
            marker.clear();
        }
    }
    // A helper that hands back the marker it was given would page forever.
    if (!marker.empty() && marker == previous) {
        OPENSTACK_LOG("listing of [%s] does not advance past marker [%s]", prefix.c_str(), marker.c_str());
        setError(ERR_TRANSFER_UNKNOWN);
        return false;
    }
    // The marker is already updated, so an empty page that still carries NextMarker keeps the
    // caller paging.
    if (emptyPage(reply)) {
        return true;
    }

    std::string name;
    // Folders come first in the page and lose their trailing slashes: "dir/sub/" under prefix
    // "dir/" becomes directory "sub".
    if (reply["folder"].isArray()) {
        for (const Json::Value& element : reply["folder"]) {
            if (!relativeName(element, prefix, name)) {
                continue;
            }
            FileInfo entry(withoutTrailingSlashes(name));
            entry.setDirType();
            entries.push_back(entry);
        }
    }
    if (reply["file"].isArray()) {
        for (const Json::Value& element : reply["file"]) {
            if (!relativeName(element, prefix, name)) {
                continue;
            }
            FileInfo entry;
            // A placeholder object of a folder is listed as that directory, not as a file.
            if (placeholderAsDir && is_placeholder_object(element)) {
                entry.setRpath(withoutTrailingSlashes(name));
                entry.setDirType();
            } else {
                entry.setRpath(name);
                entry.setRegType();
            }
            properties_to_finfo(element, entry);
            entries.push_back(entry);
        }
    }
    return true;
}

bool TransferAgentOpenStack::list_dir(const std::string& path, std::list<FileInfo>& entries, bool wantSize)
{
    OperationTrace trace(*this, "list_dir", path, wantSize ? "true" : "false");
    // One-level pages are gathered into entries, then the same name listed as folder and file is
    // merged.
    entries.clear();
    std::string marker;
    do {
        if (!list_dir_ex(path, entries, marker, false, true)) {
            return false;
        }
        if (cancelRequested()) {
            return false;
        }
    } while (!marker.empty());

    // A single entry has nothing to merge with.
    if (entries.size() == 1) {
        return true;
    }
    // An empty listing succeeds only if the path is stat'd as a directory, such as an empty
    // folder; otherwise ERR_NOT_DIR.
    if (entries.empty()) {
        FileInfo info(path);
        if (!remote_stat(path, info, true)) {
            return false;
        }
        if (info.isDirType()) {
            return true;
        }
        setError(ERR_NOT_DIR, std::string(), path);
        return false;
    }

    // std::list::sort is stable, so entries with one name keep their page order.
    entries.sort(sort_compare_string);  // stable
    // With wantSize, a zero-size file, such as a large object's manifest, is replaced by its
    // remote_stat record, which holds the full size.
    auto sized = [&](FileInfo& file) {
        if (!wantSize || file.getSize() != 0) {
            return true;
        }
        FileInfo record(file.getRpath());
        if (!remote_stat(Path::join(path, file.getRpath()), record, true)) {
            return false;
        }
        file = record;
        return true;
    };
    auto a = entries.begin();
    // a is the entry kept so far and b is always the one after it. The same name and kind drops a.
    // A file and a folder of one name, the manifest and its segment folder, keep only the file,
    // sized. Example: folder "x" then file "x" gives one file "x".
    for (auto b = std::next(a); b != entries.end(); b = std::next(a)) {
        const bool samePath = a->getRpath() == b->getRpath();
        if (samePath && a->isDirType() == b->isDirType()) {
            entries.erase(a);
            a = b;
        } else if (samePath && a->isRegType() && b->isDirType()) {
            if (!sized(*a)) {
                return false;
            }
            entries.erase(b);
        } else if (samePath && a->isDirType() && b->isRegType()) {
            if (!sized(*b)) {
                return false;
            }
            entries.erase(a);
            a = b;
        } else {  // another name, or two entries of other kinds
            a = b;
        }
    }
    return true;
}

bool TransferAgentOpenStack::listDir(const std::string& remote, std::list<FileInfo>& entries)
{
    OperationTrace trace(*this, "listDir", remote, "true");
    return list_dir(remote, entries, true);
}

bool TransferAgentOpenStack::listDir(const std::string& remote, std::list<std::string>& names)
{
    OperationTrace trace(*this, "listDir", remote, "false");
    names.clear();
    std::list<FileInfo> entries;
    // Names only, so zero-size files are not stat'd.
    if (!list_dir(remote, entries, false)) {
        return false;
    }
    for (const FileInfo& entry : entries) {
        names.push_back(entry.getRpath());
    }
    return true;
}

namespace {

// The zero-size file of a recursive listing held back until it is clear
// whether segments follow it (then it is a large object's manifest).
struct HeldEntry {
    FileInfo entry;
    bool segments = false;
    // An empty relative path means nothing is held.
    bool held() const { return !entry.getRpath().empty(); }
    bool isSegment(const std::string& name) const
    {
        const std::string below = entry.getRpath() + "/";
        // For held "x", "x/<four segment parts>" is one of its segments; "x/y" or "xy" is not.
        return name.compare(0, below.size(), below) == 0 && is_ovre_segment_format(name.substr(below.size()));
    }
};

}  // namespace

bool TransferAgentOpenStack::listDirRecursive(const std::string& remote,
                                              std::function<bool(const FileInfo&, void*)> visit, void* data)
{
    OperationTrace trace(*this, "listDirRecursive", remote);
    if (!visit) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    HeldEntry held;
    // A visitor returning false stops the walk with ERR_GENERAL.
    auto report = [&](const FileInfo& entry) {
        if (visit(entry, data)) {
            return true;
        }
        setError(ERR_GENERAL);
        return false;
    };
    // A held entry that had segments after it is re-stat'd for its full size before it is
    // reported; the holder is then reset.
    auto release = [&]() {
        if (!held.held()) {
            return true;
        }
        if (held.segments && !remote_stat(Path::join(remote, held.entry.getRpath()), held.entry, true)) {
            return false;
        }
        const bool reported = report(held.entry);
        held = HeldEntry();
        return reported;
    };

    bool listed = false;
    std::string marker;
    std::list<FileInfo> page;
    do {
        page.clear();
        if (!list_dir_ex(remote, page, marker, true, true)) {
            return false;
        }
        for (const FileInfo& entry : page) {
            // Folders and placeholders are skipped; only files are reported.
            if (!entry.isRegType()) {
                continue;
            }
            if (held.held()) {
                // Segments listed after a held manifest are absorbed into it and never reported.
                if (held.isSegment(entry.getRpath())) {
                    held.segments = true;
                    continue;
                }
                if (!release()) {
                    return false;
                }
            }
            // A zero-size file waits until the next file shows whether it is a plain empty file or
            // a manifest.
            if (entry.getSize() == 0) {
                held.entry = entry;
                held.segments = false;
            } else if (!report(entry)) {
                return false;
            }
        }
        listed = listed || !page.empty();
    } while (!marker.empty());
    // The last held entry is reported only here, after the final page.
    if (!release()) {
        return false;
    }
    // Any page with entries counts, folders included; with none, the path must be stat'd as a
    // directory.
    if (listed) {
        return true;
    }
    FileInfo info(remote);
    if (!remote_stat(remote, info, true)) {
        return false;
    }
    if (info.isDirType()) {
        return true;
    }
    setError(ERR_NOT_DIR, std::string(), remote);
    return false;
}

}  // namespace Backup
}  // namespace OVRE
