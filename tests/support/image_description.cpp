#include "support/image_description.h"

#include <cstdio>
#include <stdexcept>

namespace TestSupport {

namespace {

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

EntrySpec fromPath(EntryKind kind, const std::string& path, std::string content)
{
    EntrySpec e;
    e.kind = kind;
    splitPath(path, e.parent, e.name);
    e.content = std::move(content);
    return e;
}

}  // namespace

std::string EntrySpec::path() const
{
    return parent.empty() ? name : parent + "/" + name;
}

uint32_t EntrySpec::permissions() const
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

EntrySpec EntrySpec::file(const std::string& path, std::string content)
{
    return fromPath(EntryKind::File, path, std::move(content));
}

EntrySpec EntrySpec::emptyFile(const std::string& path)
{
    return fromPath(EntryKind::File, path, std::string());
}

EntrySpec EntrySpec::folder(const std::string& path)
{
    return fromPath(EntryKind::Folder, path, std::string());
}

EntrySpec EntrySpec::symlink(const std::string& path, std::string target)
{
    return fromPath(EntryKind::Symlink, path, std::move(target));
}

EntrySpec EntrySpec::named(EntryKind kind, std::string parent, std::string name, std::string content)
{
    EntrySpec e;
    e.kind = kind;
    e.parent = std::move(parent);
    e.name = std::move(name);
    e.content = std::move(content);
    return e;
}

ShareSpec ShareSpec::make(std::string name, std::vector<EntrySpec> entries)
{
    ShareSpec s;
    s.name = std::move(name);
    s.entries = std::move(entries);
    return s;
}

std::vector<EntrySpec> manyEntries(const std::string& folder, int count)
{
    std::vector<EntrySpec> out;
    out.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    // A stride prime to the count writes the rows out of name order.
    const int64_t stride = count % 7919 == 0 ? 1 : 7919;
    for (int i = 0; i < count; ++i) {
        const int64_t n = (static_cast<int64_t>(i) * stride) % count;
        char name[32];
        snprintf(name, sizeof(name), "e%06lld", static_cast<long long>(n));
        EntrySpec e;
        e.kind = n % 10 == 0 ? EntryKind::Folder : (n % 10 == 1 ? EntryKind::Symlink : EntryKind::File);
        e.parent = folder;
        e.name = name;
        if (e.kind == EntryKind::Symlink) {
            e.content = "target-" + std::to_string(n);
        } else if (e.kind == EntryKind::File) {
            e.size = (n * 104729) % 1000003;
        }
        e.mtimeSec = kTimeBase - (n * 7727) % 5000000;
        e.ctimeSec = kTimeBase - (n * 6481) % 5000000;
        out.push_back(std::move(e));
    }
    return out;
}

VersionSpec VersionSpec::make(int id, std::string status, int64_t timestamp)
{
    VersionSpec v;
    v.id = id;
    v.status = std::move(status);
    v.timestamp = timestamp;
    return v;
}

VersionFileSpec VersionFileSpec::of(int major, int minor, int subMinor)
{
    VersionFileSpec f;
    f.major = major;
    f.minor = minor;
    f.subMinor = subMinor;
    return f;
}

VersionFileSpec VersionFileSpec::missing()
{
    VersionFileSpec f;
    f.present = false;
    return f;
}

VersionFileSpec VersionFileSpec::raw(std::string bytes)
{
    VersionFileSpec f;
    f.rawText = std::move(bytes);
    return f;
}

GuardRecordSpec GuardRecordSpec::make(int64_t type, std::string name, int64_t idx, int64_t size)
{
    GuardRecordSpec r;
    r.type = type;
    r.name = std::move(name);
    r.idx = idx;
    r.size = size;
    return r;
}

GuardDbSpec GuardDbSpec::with(std::vector<GuardRecordSpec> records)
{
    GuardDbSpec db;
    db.records = std::move(records);
    return db;
}

bool GuardDataSpec::empty() const
{
    return !localFile && !localBucket && !localFileDup && !localBucketDup && cloudFile.empty() &&
           cloudBucket.empty() && !uploadLog && cloudOther.empty() && !cloudFolder;
}

VersionColumns VersionColumns::oldest()
{
    VersionColumns c;
    c.locked = c.missingSrc = c.hasSuspendDup = c.suspendHistory = false;
    c.encCksum = c.deposeTime = c.badShare = c.internalShare = false;
    return c;
}

void resolveVersions(TargetSpec& target)
{
    int previous = 0;
    for (VersionSpec& v : target.versions) {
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
