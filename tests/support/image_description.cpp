/*
 * Builds the records that describe a test repository. Factories split a slash path into parent and
 * name, and permissions() fills default permission bits by entry kind. manyEntries generates a
 * large mixed listing, and resolveVersions fills missing version ids and timestamps in list order.
 * Nothing here touches the disk. The writer calls resolveVersions on its own copy of a target, so
 * a test that calls it first learns the same ids and times the writer will store.
 */
#include "support/image_description.h"

#include <cstdio>
#include <stdexcept>

namespace TestSupport {

namespace {

// Cuts at the last slash: "a/b/c" gives parent "a/b" and name "c". A path without a slash is a
// root entry with parent "". A trailing slash, as in "a/", yields an empty name. A leading one, as
// in "/x", yields parent "" like a root entry.
void splitPath(const std::string& path, std::string& parent, std::string& name)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        parent.clear();
        name = path;
    } else {
        parent = path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// Shared by the path factories. Every other field keeps its default, so mode 0 still picks the
// kind's permissions later.
EntryLayout fromPath(EntryKind kind, const std::string& path, std::string content)
{
    EntryLayout e;
    e.kind = kind;
    splitPath(path, e.parent, e.name);
    e.content = std::move(content);
    return e;
}

}  // namespace

std::string EntryLayout::path() const
{
    // For parent "a/b" and name "c" gives "a/b/c". At the root it gives the name alone, with no
    // leading slash.
    return parent.empty() ? name : parent + "/" + name;
}

// An explicit mode wins, whatever the kind. Because 0 means unset, a stored mode of exactly 0
// falls back to 0755 for folders, 0777 for links and 0644 for files.
uint32_t EntryLayout::permissions() const
{
    if (mode != 0) {
        return mode;
    }
    switch (kind) {
    case EntryKind::Folder:
        return 0755;
    case EntryKind::Symlink:
        return 0777;
    case EntryKind::File:
        break;
    }
    return 0644;
}

EntryLayout EntryLayout::file(const std::string& path, std::string content)
{
    return fromPath(EntryKind::File, path, std::move(content));
}

EntryLayout EntryLayout::emptyFile(const std::string& path)
{
    return fromPath(EntryKind::File, path, std::string());
}

EntryLayout EntryLayout::folder(const std::string& path)
{
    return fromPath(EntryKind::Folder, path, std::string());
}

EntryLayout EntryLayout::symlink(const std::string& path, std::string target)
{
    return fromPath(EntryKind::Symlink, path, std::move(target));
}

// Takes parent and name verbatim, without splitting, so names such as "..", "a/b" or "" reach the
// stored row unchanged.
EntryLayout EntryLayout::named(EntryKind kind, std::string parent, std::string name, std::string content)
{
    EntryLayout e;
    e.kind = kind;
    e.parent = std::move(parent);
    e.name = std::move(name);
    e.content = std::move(content);
    return e;
}

ShareLayout ShareLayout::make(std::string name, std::vector<EntryLayout> entries)
{
    ShareLayout s;
    s.name = std::move(name);
    s.entries = std::move(entries);
    return s;
}

// A count of 0 or below gives an empty vector, since the loop never runs and nothing is reserved.
std::vector<EntryLayout> manyEntries(const std::string& folder, int count)
{
    std::vector<EntryLayout> out;
    out.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    // A stride prime to the count writes the rows out of name order.
    const int64_t stride = count % 7919 == 0 ? 1 : 7919;
    for (int i = 0; i < count; ++i) {
        // Walks the names as a permutation of 0..count-1. For count 3 the stride is 7919, and 7919
        // mod 3 is 2, so i = 0, 1, 2 gives n = 0, 2, 1.
        const int64_t n = (static_cast<int64_t>(i) * stride) % count;
        char name[32];
        // Six digits with zero padding, so names up to e999999 sort in numeric order.
        snprintf(name, sizeof(name), "e%06lld", static_cast<long long>(n));
        EntryLayout e;
        // Sorted by name, every tenth entry is a folder and the one after it a link. With count
        // 20, e000000 and e000010 are folders and e000001 and e000011 are links.
        e.kind = n % 10 == 0 ? EntryKind::Folder : (n % 10 == 1 ? EntryKind::Symlink : EntryKind::File);
        e.parent = folder;
        e.name = name;
        if (e.kind == EntryKind::Symlink) {
            e.content = "target-" + std::to_string(n);
        } else if (e.kind == EntryKind::File) {
            // Only files get a size, spread below 1000003: n = 3 gives 314187. Folders and links
            // leave size unset.
            e.size = (n * 104729) % 1000003;
        }
        // Times never exceed kTimeBase and reach up to 5000000 seconds earlier. n = 0 gets exactly
        // kTimeBase for both mtime and ctime.
        e.mtimeSec = kTimeBase - (n * 7727) % 5000000;
        e.ctimeSec = kTimeBase - (n * 6481) % 5000000;
        out.push_back(std::move(e));
    }
    return out;
}

VersionLayout VersionLayout::make(int id, std::string status, int64_t timestamp)
{
    VersionLayout v;
    v.id = id;
    v.status = std::move(status);
    v.timestamp = timestamp;
    return v;
}

VersionFileLayout VersionFileLayout::of(int major, int minor, int subMinor)
{
    VersionFileLayout f;
    f.major = major;
    f.minor = minor;
    f.subMinor = subMinor;
    return f;
}

VersionFileLayout VersionFileLayout::missing()
{
    VersionFileLayout f;
    // Only present changes; the writer then removes any existing file and writes none.
    f.present = false;
    return f;
}

VersionFileLayout VersionFileLayout::raw(std::string bytes)
{
    VersionFileLayout f;
    // present stays true, so the writer stores these bytes in place of the JSON line.
    f.rawText = std::move(bytes);
    return f;
}

GuardRecordLayout GuardRecordLayout::make(int64_t type, std::string name, int64_t idx, int64_t size)
{
    GuardRecordLayout r;
    r.type = type;
    r.name = std::move(name);
    r.idx = idx;
    r.size = size;
    return r;
}

GuardDbLayout GuardDbLayout::with(std::vector<GuardRecordLayout> records)
{
    GuardDbLayout db;
    db.records = std::move(records);
    return db;
}

bool GuardDataLayout::empty() const
{
    // True when no guard database and no cloud folder is described. The per-id and per-name maps
    // count only when they hold entries.
    return !localFile && !localBucket && !localFileDup && !localBucketDup && cloudFile.empty() &&
           cloudBucket.empty() && !uploadLog && cloudOther.empty() && !cloudFolder;
}

VersionColumns VersionColumns::oldest()
{
    // Starts from the all-present defaults and clears eight of the nine flags.
    VersionColumns c;
    c.locked = c.missingSrc = c.hasSuspendDup = c.suspendHistory = false;
    c.encCksum = c.deposeTime = c.badShare = c.internalShare = false;
    return c;
}

// Walks versions in list order. An id of 0 becomes one above the previous resolved id, so ids 0,
// 0, 5, 0 become 1, 2, 5, 6. A negative id throws std::invalid_argument. Only an unset timestamp
// is filled, so an explicit 0 is kept. Id 2 gets kTimeBase + 172800. Running it again changes
// nothing, since every id and timestamp is then set.
void resolveVersions(TargetLayout& target)
{
    int previous = 0;
    for (VersionLayout& v : target.versions) {
        if (v.id == 0) {
            v.id = previous + 1;
        }
        if (v.id < 0) {
            throw std::invalid_argument("version id below 0: " + std::to_string(v.id));
        }
        if (!v.timestamp) {
            v.timestamp = kTimeBase + static_cast<int64_t>(v.id) * kVersionTimeStep;
        }
        previous = v.id;
    }
}

}  // namespace TestSupport
