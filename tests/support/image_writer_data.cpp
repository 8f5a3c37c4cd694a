// The stored data of a target (data_writer.h) and targets made from a folder
// tree on disk.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "support/file_util.h"
#include "support/image_writer.h"

namespace TestSupport {

namespace {

// Lists a folder's names without "." and "..", sorted bytewise so that the walk below yields
// entries in path order whatever order readdir returns them in; a folder that cannot be opened
// throws.
std::vector<std::string> sortedNames(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        throw std::runtime_error("cannot list " + folder);
    }
    std::vector<std::string> names;
    while (dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// size is the link's st_size from lstat. The buffer has one byte more, so a result that fills it
// (n == size + 1) shows the target text grew after lstat, and that throws instead of returning a
// cut-off text.
std::string readLink(const std::string& path, size_t size)
{
    std::string target(size + 1, '\0');
    const ssize_t n = readlink(path.c_str(), &target[0], target.size());
    if (n < 0 || static_cast<size_t>(n) > size) {
        throw std::runtime_error("cannot read link " + path);
    }
    target.resize(static_cast<size_t>(n));
    return target;
}

// Depth-first walk. Each folder entry is pushed before its children, and the children's parent is
// that folder's share-relative path. The root passes "" as parent.
void addTree(const std::string& folder, const std::string& parent, std::vector<EntryLayout>& out)
{
    for (const std::string& name : sortedNames(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            throw std::runtime_error("cannot lstat " + path);
        }
        EntryLayout e;
        e.parent = parent;
        e.name = name;
        if (S_ISDIR(st.st_mode)) {
            e.kind = EntryKind::Folder;
        } else if (S_ISLNK(st.st_mode)) {
            e.kind = EntryKind::Symlink;
            e.content = readLink(path, static_cast<size_t>(st.st_size));
        } else if (S_ISREG(st.st_mode)) {
            e.kind = EntryKind::File;
            e.contentPath = path;
            e.size = static_cast<int64_t>(st.st_size);
        } else {
            continue;  // devices, sockets and pipes are not backed up
        }
        // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, which
        // kind already records.
        e.mode = st.st_mode & 07777;
        e.uid = st.st_uid;
        e.gid = st.st_gid;
        e.mtimeSec = st.st_mtim.tv_sec;
        e.mtimeNsec = static_cast<int32_t>(st.st_mtim.tv_nsec);
        e.ctimeSec = st.st_ctim.tv_sec;
        e.ctimeNsec = static_cast<int32_t>(st.st_ctim.tv_nsec);
        e.atimeSec = st.st_atim.tv_sec;
        e.atimeNsec = static_cast<int32_t>(st.st_atim.tv_nsec);
        // No creation time on this file system: the modification time stands in.
        e.crtimeSec = e.mtimeSec;
        e.crtimeNsec = e.mtimeNsec;
        // Kind and path are read before the move, since e must not be used after it.
        const bool folderEntry = e.kind == EntryKind::Folder;
        const std::string relative = e.path();
        out.push_back(std::move(e));
        if (folderEntry) {
            addTree(path, relative, out);
        }
    }
}

}  // namespace

// Fills in a default IndexFilesLayout on the caller's target when none is set, because the stored
// data is recorded in the indexes. Keys are made only for an encrypted target; a plain one passes
// a null key pointer to DataWriter.
WrittenData ImageWriter::writeData(TargetLayout& target)
{
    if (!target.data) {
        throw std::invalid_argument("the target describes no stored data");
    }
    if (!target.indexFiles) {
        target.indexFiles = IndexFilesLayout();
    }
    std::optional<TargetKeys> keys;
    if (target.encrypted) {
        keys = KeyWriter::keysFor(target);
    }
    return DataWriter::write(targetPath(target), target, keys ? &*keys : nullptr);
}

ShareLayout ImageWriter::shareFromTree(const std::string& shareName, const std::string& folder)
{
    ShareLayout share;
    share.name = shareName;
    addTree(folder, "", share.entries);
    return share;
}

// Same as the overload below, with the written-data record thrown away.
std::string ImageWriter::writeTargetFromTree(const std::string& folder, TargetLayout target, const std::string& shareName)
{
    WrittenData data;
    return writeTargetFromTree(folder, std::move(target), shareName, data);
}

std::string ImageWriter::writeTargetFromTree(const std::string& folder, TargetLayout target, const std::string& shareName,
                                             WrittenData& data)
{
    // Defaults the data so the files read from disk are stored, not only listed.
    if (!target.data) {
        target.data = DataLayout();
    }
    // Versions are resolved before back().id is read. With versions ending at id 3 the tree
    // becomes version 4; with none it becomes version 1.
    resolveVersions(target);
    VersionLayout version;
    version.id = target.versions.empty() ? 1 : target.versions.back().id + 1;
    version.shares = {shareFromTree(shareName, folder)};
    target.versions.push_back(std::move(version));
    return writeTarget(target, data);
}

}  // namespace TestSupport
