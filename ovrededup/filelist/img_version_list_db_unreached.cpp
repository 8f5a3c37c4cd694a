// The rows of a file list that no chain of folders links to the root (a lost
// folder id, a loop of folders, a folder whose own row is damaged or gone):
// found by one walk of the whole list, placed inside or outside the folder a
// restore walked, and named by their path where the list still tells it. A
// list is input: every step is linear in it, each folder is looked at once,
// no path longer than a legal one is built, and a cancel ends the search.
//
// A generation-2 name id (img_name_id.h) still links a row to the folders
// that may hold it when its stored folder id is lost:
//
//   offset  width  in a generation-2 id of 20 bytes
//   0       4      the prefix of the folder that holds the row: MD5(d)[0..3]
//   4       4      the row's own prefix, what its children begin with
//   4       16     MD5(p), the generation-1 id
//
// The prefixes of the reached rows are computed from their paths, not read
// from their stored ids: a folder whose own id or mode is damaged still
// places what it held. A prefix is only four bytes: a real list of many
// folders shares one now and then, so a prefix may stand for several
// folders, and a path found through one is checked against the row's id.

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "base/checksum.h"
#include "base/db_util.h"
#include "base/path/path_util.h"
#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/filelist/entry_mode.h"
#include "ovrededup/filelist/img_version_list_db.h"

using OVRE::Backup::Md5Stream;
using OVRE::Backup::sqlitePrepare;
using OVRE::Backup::SqliteStmt;
using OVRE::Backup::SqliteText;

namespace {

const int kModeTypeMask = static_cast<int>(EntryMode::kTypeMask);
const int kModeFolder = static_cast<int>(EntryMode::kFolder);
const size_t kV2Length = 20;
const size_t kFolderPrefixAt = 0;
const size_t kOwnPrefixAt = 4;
// Rows whose name and id are kept for naming; those after are only counted.
const size_t kRowsKept = 65536;
// Known paths one prefix may stand for: the bound keeps a list crafted to
// share one prefix from making the search quadratic.
const size_t kPathsPerPrefix = 16;
// Rows or steps between two questions to the cancel check, and SQLite's
// program steps between two while a query runs.
const unsigned kCancelEvery = 256;
const int kOpsBetweenChecks = 20000;
// Columns of the traversal listing: file_name, name id, off_virtual_file, mode.
const int kChildName = 0;
const int kChildId = 1;
const int kChildMode = 3;
// The mode column of the stat query.
const int kStatMode = 5;

using Prefix = uint32_t;

Prefix prefixAt(const std::string& id, size_t at)
{
    Prefix p = 0;
    memcpy(&p, id.data() + at, sizeof p);
    return p;
}

bool isFolderMode(sqlite3_stmt* stmt, int column)
{
    return sqlite3_column_type(stmt, column) == SQLITE_INTEGER &&
           (sqlite3_column_int64(stmt, column) & kModeTypeMask) == kModeFolder;
}

// A name that can be one component of a path; any other stands for no path.
bool isPathComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

enum class Place : uint8_t { UNKNOWN, INSIDE, OUTSIDE };

// One unreached row as the placement sees it.
struct Row {
    Prefix folder = 0;
    Prefix own = 0;
    bool placeable = false;  // a generation-2 id of 20 bytes
    bool isFolder = false;
    Place place = Place::UNKNOWN;
};

// Row indices by a prefix of theirs.
class PrefixIndex {
public:
    void add(Prefix p, uint32_t row) { pairs_.emplace_back(p, row); }
    void seal() { std::sort(pairs_.begin(), pairs_.end()); }
    template <typename Visit>
    void forEach(Prefix p, Visit visit) const
    {
        for (auto it = std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(p, uint32_t{0}));
             it != pairs_.end() && it->first == p; ++it) {
            visit(it->second);
        }
    }

private:
    std::vector<std::pair<Prefix, uint32_t>> pairs_;
};

// The caller's cancel check, asked every kCancelEvery ticks; once it has
// said stop, it stays so.
class CancelPoll {
public:
    explicit CancelPoll(const ImgVersionListDb::CancelCheck& check) : check_(check) {}
    bool tick() { return ++ticks_ % kCancelEvery == 0 ? now() : stopped_; }
    bool now()
    {
        if (!stopped_ && check_) {
            stopped_ = check_();
        }
        return stopped_;
    }
    bool stopped() const { return stopped_; }
    bool asks() const { return static_cast<bool>(check_); }

private:
    const ImgVersionListDb::CancelCheck& check_;
    unsigned ticks_ = 0;
    bool stopped_ = false;
};

// Asks the cancel check while a query of the connection runs: a stop ends
// the query with SQLITE_INTERRUPT.
class QueryCancel {
public:
    QueryCancel(sqlite3* db, CancelPoll& poll) : db_(poll.asks() ? db : nullptr)
    {
        if (db_ != nullptr) {
            sqlite3_progress_handler(db_, kOpsBetweenChecks, &ask, &poll);
        }
    }
    ~QueryCancel()
    {
        if (db_ != nullptr) {
            sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        }
    }
    QueryCancel(const QueryCancel&) = delete;
    QueryCancel& operator=(const QueryCancel&) = delete;

private:
    static int ask(void* poll) { return static_cast<CancelPoll*>(poll)->now() ? 1 : 0; }
    sqlite3* db_;
};

// An entry whose stored path is known, kept as its name below the node above
// it: a deep chain costs each node its own name, never its whole path. The
// MD5 stream has been fed the path, ready for "/" and a child's name.
struct PathNode {
    static constexpr int32_t kNone = -1;
    int32_t up = kNone;
    std::string name;   // the path itself for a node with none above
    size_t length = 0;  // of the stored path; 0 for the root
    bool inside = false;
    Md5Stream stream;
};

}  // namespace

struct ImgVersionListDb::UnreachedSearch {
    UnreachedSearch(const CancelCheck& check, size_t longest) : poll(check), longestPath(longest) {}

    CancelPoll poll;
    size_t longestPath;
    ImgNameId root;
    ImgNameId scope;
    std::string scopePath;  // stored; "." for the whole list
    // The scope is a folder the restore walked from its own id, or the root.
    bool scopeWalked = true;
    std::vector<Row> rows;
    // Of the first kRowsKept rows: the stored name and the whole id.
    std::vector<std::string> names;
    std::vector<std::string> ids;
    // The folder prefixes of the placeable rows, and whether a reached row
    // inside or outside the scope has each as its own.
    std::unordered_map<Prefix, std::pair<bool, bool>> anchors;
    // The known paths: reached rows that may hold a lost one, with the nodes
    // above them, and the lost folders found below those; by own prefix.
    std::vector<PathNode> nodes;
    std::unordered_map<Prefix, std::vector<int32_t>> nodesOf;
};

namespace {

using Search = ImgVersionListDb::UnreachedSearch;

// Takes prefixes from `queue` until it is empty or a cancel came, each once:
// `expand(p)` may add more.
template <typename Expand>
void eachPrefixOnce(Search& s, std::vector<Prefix>& queue, Expand expand)
{
    std::unordered_set<Prefix> expanded;
    while (!queue.empty() && !s.poll.tick()) {
        const Prefix p = queue.back();
        queue.pop_back();
        if (expanded.insert(p).second) {
            expand(p);
        }
    }
}

// Gives every unknown row that `seed` picks, and all a row so placed holds
// through lost folders of any depth, the place `place`. Each prefix is
// looked up once.
template <typename Seed>
void spread(Search& s, const PrefixIndex& byFolder, Place place, Seed seed)
{
    std::vector<Prefix> queue;
    auto mark = [&](uint32_t i) {
        Row& row = s.rows[i];
        row.place = place;
        if (row.isFolder && row.placeable) {
            queue.push_back(row.own);
        }
    };
    for (uint32_t i = 0; i < s.rows.size() && !s.poll.tick(); ++i) {
        if (s.rows[i].place == Place::UNKNOWN && seed(s.rows[i])) {
            mark(i);
        }
    }
    eachPrefixOnce(s, queue, [&](Prefix p) {
        byFolder.forEach(p, [&](uint32_t i) {
            if (s.rows[i].place == Place::UNKNOWN) {
                mark(i);
            }
        });
    });
}

// Inside the scope wins over outside; a row neither way stays unknown.
void placeRows(Search& s)
{
    PrefixIndex byFolder;
    for (uint32_t i = 0; i < s.rows.size(); ++i) {
        if (s.rows[i].placeable) {
            byFolder.add(s.rows[i].folder, i);
        }
    }
    byFolder.seal();
    const auto anchored = [&](const Row& row, bool inside) {
        if (!row.placeable) {
            return false;
        }
        const auto found = s.anchors.find(row.folder);
        return found != s.anchors.end() && (inside ? found->second.first : found->second.second);
    };
    spread(s, byFolder, Place::INSIDE, [&](const Row& row) { return anchored(row, true); });
    spread(s, byFolder, Place::OUTSIDE, [&](const Row& row) { return anchored(row, false); });
}

// The stored length of a child's path, or 0 when it would be longer than a
// legal path (which is damage of its own) or the name is no component.
size_t childLength(const Search& s, const PathNode& parent, const std::string& name)
{
    if (!isPathComponent(name)) {
        return 0;
    }
    const size_t length = parent.length == 0 ? name.size() : parent.length + 1 + name.size();
    return length <= s.longestPath ? length : 0;
}

// The stream of a child's path; the root's children begin without "/".
Md5Stream childStream(const PathNode& parent, const std::string& name)
{
    Md5Stream child(parent.stream);
    if (parent.length != 0) {
        child.update("/", 1);
    }
    child.update(name);
    return child;
}

Prefix prefixOf(const Md5Stream& stream)
{
    unsigned char digest[Md5Stream::kSize];
    stream.digest(digest);
    Prefix prefix = 0;
    memcpy(&prefix, digest, sizeof prefix);
    return prefix;
}

// Whether `id` is the generation-2 id of the child `name` of a node whose
// own prefix is `folder`; the child's stream when it is.
bool childGives(const PathNode& parent, Prefix folder, const std::string& name, const std::string& id,
                Md5Stream& stream)
{
    if (id.size() != kV2Length || prefixAt(id, kFolderPrefixAt) != folder) {
        return false;
    }
    stream = childStream(parent, name);
    unsigned char digest[Md5Stream::kSize];
    stream.digest(digest);
    return memcmp(digest, id.data() + kOwnPrefixAt, Md5Stream::kSize) == 0;
}

int32_t addNode(Search& s, PathNode node)
{
    s.nodes.push_back(std::move(node));
    return static_cast<int32_t>(s.nodes.size() - 1);
}

void offerNode(Search& s, Prefix own, int32_t node)
{
    std::vector<int32_t>& known = s.nodesOf[own];
    if (known.size() < kPathsPerPrefix) {
        known.push_back(node);
    }
}

std::string pathOf(const Search& s, int32_t node)
{
    std::vector<const std::string*> parts;
    for (int32_t at = node; at != PathNode::kNone; at = s.nodes[at].up) {
        parts.push_back(&s.nodes[at].name);
    }
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!path.empty() && !(*it)->empty()) {
            path += '/';
        }
        path += **it;
    }
    return path;
}

// One folder of the walk over the reached rows: where it lies, and the
// folders it holds that are still to be walked.
struct Frame {
    std::string id;
    PathNode at;
    Prefix own = 0;
    bool towardScope = false;        // its path is the scope's or one above it
    int32_t node = PathNode::kNone;  // once kept
    std::vector<Frame> folders;
    size_t next = 0;
};

// Keeps the frame at `depth` of the walk as a known path, with the frames
// above it that are not kept yet.
int32_t keepFrame(Search& s, std::vector<Frame>& stack, size_t depth)
{
    if (stack[depth].node != PathNode::kNone) {
        return stack[depth].node;
    }
    size_t top = depth;
    while (top > 0 && stack[top - 1].node == PathNode::kNone) {
        --top;
    }
    for (size_t d = top; d <= depth; ++d) {
        PathNode node = stack[d].at;
        node.up = d == 0 ? node.up : stack[d - 1].node;
        stack[d].node = addNode(s, std::move(node));
    }
    return stack[depth].node;
}

// Down from the known paths: each kept lost folder gets the first path its
// id confirms, and passes it on to what it holds. Returns the node of each
// kept row, kNone where none was found.
std::vector<int32_t> resolveLostFolders(Search& s, const PrefixIndex& lostByFolder)
{
    std::vector<int32_t> resolved(s.names.size(), PathNode::kNone);
    std::vector<Prefix> queue;
    for (const auto& known : s.nodesOf) {
        queue.push_back(known.first);
    }
    eachPrefixOnce(s, queue, [&](Prefix p) {
        // A copy: a folder that holds itself adds to this very list.
        const std::vector<int32_t> folders = s.nodesOf[p];
        lostByFolder.forEach(p, [&](uint32_t f) {
            for (size_t k = 0; k < folders.size() && resolved[f] == PathNode::kNone; ++k) {
                const PathNode& parent = s.nodes[folders[k]];
                const size_t length = childLength(s, parent, s.names[f]);
                Md5Stream stream;
                if (length == 0 || !childGives(parent, p, s.names[f], s.ids[f], stream)) {
                    continue;
                }
                PathNode node;
                node.up = folders[k];
                node.name = s.names[f];
                node.length = length;
                node.stream = std::move(stream);
                resolved[f] = addNode(s, std::move(node));
                offerNode(s, s.rows[f].own, resolved[f]);
                queue.push_back(s.rows[f].own);
            }
        });
    });
    return resolved;
}

// Lists the rows a folder id holds, `each` for every row; 0, or -1 when the
// query failed or a cancel came.
using ListChildren = std::function<int(const std::string& id, const std::function<void(sqlite3_stmt*)>& each)>;

// A reached row's own prefix marks its anchor, inside the scope or outside;
// true when a lost row has that anchor, so the row's path is to be kept.
bool markAnchor(Search& s, const Frame& row)
{
    const auto found = s.anchors.find(row.own);
    if (found == s.anchors.end()) {
        return false;
    }
    (row.at.inside ? found->second.first : found->second.second) = true;
    return true;
}

// Where a child of a frame toward the scope lies: inside when it is the
// scope, and toward it when the scope is it or below it.
void placeTowardScope(const Search& s, const Frame& parent, Frame& child)
{
    if (!parent.towardScope) {
        return;
    }
    const std::string path = parent.at.length == 0 ? child.at.name
                                                   : s.scopePath.substr(0, parent.at.length) + "/" + child.at.name;
    const bool isScope = path == s.scopePath;
    child.at.inside = child.at.inside || isScope;
    child.towardScope = isScope || (s.scopePath.size() > path.size() && s.scopePath[path.size()] == '/' &&
                                    s.scopePath.compare(0, path.size(), path) == 0);
}

// Notes every row the folder at the top of the stack holds, and keeps its
// folders to be walked.
int listFolder(Search& s, const ListChildren& children, std::vector<Frame>& stack)
{
    const size_t depth = stack.size() - 1;
    return children(stack[depth].id, [&](sqlite3_stmt* stmt) {
        Frame& parent = stack[depth];
        Frame child;
        child.at.name = getColumnString(stmt, kChildName);
        child.at.length = childLength(s, parent.at, child.at.name);
        if (child.at.length == 0) {
            // No path leads there: the restore names such a name itself.
            return;
        }
        child.id = getColumnBlob(stmt, kChildId);
        child.at.stream = childStream(parent.at, child.at.name);
        child.own = prefixOf(child.at.stream);
        child.at.inside = parent.at.inside;
        placeTowardScope(s, parent, child);
        if (markAnchor(s, child) && s.nodesOf[child.own].size() < kPathsPerPrefix) {
            PathNode node = child.at;
            node.up = keepFrame(s, stack, depth);
            child.node = addNode(s, std::move(node));
            offerNode(s, child.own, child.node);
        }
        if (isFolderMode(stmt, kChildMode)) {
            stack[depth].folders.push_back(std::move(child));
        }
    });
}

// Depth first from `start`, each folder id once: the stack holds one path,
// and the folders still to walk hold each row of the list once at most.
int walkFrom(Search& s, const ListChildren& children, Frame start, std::unordered_set<std::string>& walked)
{
    std::vector<Frame> stack;
    walked.insert(start.id);
    stack.push_back(std::move(start));
    if (markAnchor(s, stack[0])) {
        offerNode(s, stack[0].own, keepFrame(s, stack, 0));
    }
    if (listFolder(s, children, stack) != 0) {
        return -1;
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.folders.size()) {
            stack.pop_back();
            continue;
        }
        Frame child = std::move(top.folders[top.next++]);
        if (!walked.insert(child.id).second) {
            continue;
        }
        stack.push_back(std::move(child));
        if (listFolder(s, children, stack) != 0) {
            return -1;
        }
    }
    return 0;
}

// The rows reached from the root, then from the scope where the root's walk
// did not come by it (the restore walked it from its own id): each marks
// the anchor of its own prefix, and those that anchor a lost row are kept
// as known paths.
int walkReachedRows(Search& s, const ListChildren& children)
{
    std::unordered_set<std::string> walked;
    Frame root;
    root.id = s.root.getString(NAME_ID_V2);
    root.own = prefixAt(root.id, kOwnPrefixAt);
    root.at.inside = s.scopePath == ".";
    root.towardScope = true;
    if (walkFrom(s, children, std::move(root), walked) != 0) {
        return -1;
    }
    const std::string& scopeId = s.scope.getString(NAME_ID_V2);
    if (!s.scopeWalked || s.scopePath == "." || walked.count(scopeId) != 0) {
        return 0;
    }
    Frame scope;
    scope.id = scopeId;
    scope.own = prefixAt(scopeId, kOwnPrefixAt);
    scope.at.name = s.scopePath;
    scope.at.length = s.scopePath.size();
    scope.at.inside = true;
    scope.at.stream.update(s.scopePath);
    return walkFrom(s, children, std::move(scope), walked);
}

bool underScope(const Search& s, const std::string& path)
{
    return s.scopePath == "." || !OVRE::Backup::Path::relative(path, s.scopePath).empty();
}

}  // namespace

int ImgVersionListDb::unreachedRows(const std::string& scope, size_t limit, size_t longestPath,
                                    const CancelCheck& cancelled, uint64_t& count, std::vector<UnreachedRow>& first)
{
    count = 0;
    first.clear();
    UnreachedSearch s(cancelled, longestPath);
    bool ok = false;
    s.root = rootNameId(ok);
    if (db_ == nullptr || !ok) {
        IMGERR(0, "Error: db is not opened");
        return -1;
    }
    s.scopePath = scope;
    ParentIdCache idCache;
    bool mayHold = true;
    if (getNameId(scope.c_str(), s.scope, idCache) != 0 || scopeMayHold(s, mayHold) != 0) {
        return -1;
    }
    if (!mayHold) {
        return 0;
    }
    if (findUnreached(s) != 0) {
        return -1;
    }
    if (!s.anchors.empty()) {
        if (walkReached(s) != 0) {
            return -1;
        }
        placeRows(s);
    }
    std::vector<uint32_t> chosen;
    for (uint32_t i = 0; i < s.rows.size(); ++i) {
        if (s.rows[i].place != Place::OUTSIDE) {
            ++count;
            if (chosen.size() < limit && i < s.names.size()) {
                chosen.push_back(i);
            }
        }
    }
    std::vector<std::string> paths;
    if (nameUnreached(s, chosen, paths) != 0) {
        return -1;
    }
    for (size_t k = 0; k < chosen.size(); ++k) {
        if (paths[k].empty()) {
            first.push_back(UnreachedRow{s.names[chosen[k]], false});
        } else if (underScope(s, paths[k])) {
            first.push_back(UnreachedRow{paths[k], true});
        } else {
            // Its whole id places it outside after all.
            --count;
        }
    }
    return 0;
}

int ImgVersionListDb::nameUnreached(UnreachedSearch& s, const std::vector<uint32_t>& chosen,
                                    std::vector<std::string>& paths)
{
    paths.assign(chosen.size(), std::string());
    if (nameIdVer_ != NAME_ID_V2) {
        // Only a name at the top gives its whole id without its folder.
        ParentIdCache idCache;
        for (size_t k = 0; k < chosen.size(); ++k) {
            ImgNameId computed;
            const uint32_t i = chosen[k];
            if (getNameId(s.names[i].c_str(), computed, idCache) == 0 &&
                computed.getString(idVersion()) == s.ids[i]) {
                paths[k] = s.names[i];
            }
        }
        return 0;
    }
    if (chosen.empty()) {
        return 0;
    }
    PrefixIndex lostByFolder;
    for (uint32_t i = 0; i < s.names.size(); ++i) {
        if (s.rows[i].placeable && s.rows[i].isFolder) {
            lostByFolder.add(s.rows[i].folder, i);
        }
    }
    lostByFolder.seal();
    const std::vector<int32_t> resolved = resolveLostFolders(s, lostByFolder);
    for (size_t k = 0; k < chosen.size() && !s.poll.stopped(); ++k) {
        const uint32_t i = chosen[k];
        if (resolved[i] != PathNode::kNone) {
            paths[k] = pathOf(s, resolved[i]);
            continue;
        }
        if (!s.rows[i].placeable) {
            continue;
        }
        const auto known = s.nodesOf.find(s.rows[i].folder);
        if (known == s.nodesOf.end()) {
            continue;
        }
        for (int32_t node : known->second) {
            Md5Stream ignored;
            if (childLength(s, s.nodes[node], s.names[i]) != 0 &&
                childGives(s.nodes[node], s.rows[i].folder, s.names[i], s.ids[i], ignored)) {
                const std::string folder = pathOf(s, node);
                paths[k] = folder.empty() ? s.names[i] : folder + "/" + s.names[i];
                break;
            }
        }
    }
    return s.poll.stopped() ? -1 : 0;
}

int ImgVersionListDb::scopeMayHold(UnreachedSearch& s, bool& mayHold)
{
    // A file or link holds nothing unless a row names it as its folder, which
    // two lookups tell: a copy of one file pays no walk of the list.
    mayHold = true;
    if (s.scopePath == ".") {
        return 0;
    }
    sqlite3_stmt* stat = lookupStmt(STMT_STAT_QUERY, s.scope);
    sqlite3_stmt* list = preparedStmt(STMT_TRAVERSE_LIST);
    if (stat == nullptr || list == nullptr) {
        return -1;
    }
    if (bindId(stat, 1, s.scope) != SQLITE_OK) {
        IMGERR(0, "Error: binding name ID failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    int rc = sqlite3_step(stat);
    const bool noFolder = rc == SQLITE_ROW && !isFolderMode(stat, kStatMode);
    s.scopeWalked = rc == SQLITE_ROW && !noFolder;
    sqlite3_reset(stat);
    if (rc == SQLITE_ROW && noFolder) {
        if (bindId(list, 1, s.scope) != SQLITE_OK) {
            IMGERR(0, "Error: binding name ID failed (%s)", sqlite3_errmsg(db_));
            return -1;
        }
        rc = sqlite3_step(list);
        mayHold = rc == SQLITE_ROW;
        sqlite3_reset(list);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: version-list DB stat query failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    return 0;
}

int ImgVersionListDb::findUnreached(UnreachedSearch& s)
{
    // The folders reached by their stored ids from the root, and from a
    // scope the restore walked from its own id; UNION stops at a loop. A row
    // is reached when its folder is.
    const char* name = nameColumn();
    const char* folder = folderColumn();
    SqliteText sql(sqlite3_mprintf(
        "WITH RECURSIVE reached(id) AS (VALUES (?1), (?2) UNION "
        "SELECT v.%s FROM version_list AS v JOIN reached ON v.%s = reached.id WHERE (v.mode & %d) = %d) "
        "SELECT file_name, %s, mode FROM version_list WHERE %s IS NULL OR %s NOT IN (SELECT id FROM reached);",
        name, folder, kModeTypeMask, kModeFolder, name, folder, folder));
    SqliteStmt stmt;
    if (sql.get() == nullptr || sqlitePrepare(db_, sql.get(), stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB query failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    if (bindId(stmt.get(), 1, s.root) != SQLITE_OK ||
        bindId(stmt.get(), 2, s.scopeWalked ? s.scope : s.root) != SQLITE_OK) {
        IMGERR(0, "Error: binding name ID failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    const bool v2 = nameIdVer_ == NAME_ID_V2;
    return stepEachRow(s, stmt.get(), "reach", [&] {
        const std::string id = getColumnBlob(stmt.get(), 1);
        Row row;
        row.placeable = v2 && id.size() == kV2Length;
        row.isFolder = isFolderMode(stmt.get(), 2);
        if (row.placeable) {
            row.folder = prefixAt(id, kFolderPrefixAt);
            row.own = prefixAt(id, kOwnPrefixAt);
            s.anchors.emplace(row.folder, std::make_pair(false, false));
        }
        if (s.names.size() < kRowsKept) {
            s.names.push_back(getColumnString(stmt.get(), 0));
            s.ids.push_back(id);
        }
        s.rows.push_back(row);
    });
}

int ImgVersionListDb::walkReached(UnreachedSearch& s)
{
    sqlite3_stmt* list = preparedStmt(STMT_TRAVERSE_LIST);
    if (list == nullptr) {
        return -1;
    }
    const ListChildren children = [&](const std::string& id, const std::function<void(sqlite3_stmt*)>& each) {
        if (sqlite3_bind_blob(list, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
            IMGERR(0, "Error: binding name ID failed (%s)", sqlite3_errmsg(db_));
            return -1;
        }
        const int result = stepEachRow(s, list, "folder", [&] { each(list); });
        sqlite3_reset(list);
        return result;
    };
    return walkReachedRows(s, children);
}

int ImgVersionListDb::stepEachRow(UnreachedSearch& s, sqlite3_stmt* stmt, const char* what,
                                  const std::function<void()>& each)
{
    QueryCancel cancel(db_, s.poll);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW && !s.poll.tick()) {
        each();
    }
    if (s.poll.stopped()) {
        return -1;
    }
    if (rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: version-list DB %s query failed (%s)", what, sqlite3_errmsg(db_));
        return -1;
    }
    return 0;
}
