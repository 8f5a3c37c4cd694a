// The rows of a file list that no chain of folders links to the root (a lost
// folder id, a loop of folders, a folder whose own row is damaged or gone):
// found by one query over the whole list, placed inside or outside the
// folder a restore walked, and named by their path where the list still
// tells it. A list is input: every step is linear in it, each folder is
// looked at once, no path longer than a legal one is built, and a cancel
// ends the search.
//
// The ids a lost row carries tell where it lay:
//
//   offset  width  in a generation-2 id of 20 bytes
//   0       4      the prefix of the folder that holds the row: MD5(d)[0..3]
//   4       16     MD5(p), the row's own path; its first 4 bytes are the
//                  prefix of what the row holds
//
//   a generation-1 id is MD5(p) alone, 16 bytes
//
// A row's stored folder id is its folder's own id: MD5 of the folder's path,
// and in generation 2 the prefix of the folder above. What is proven by a
// whole MD5 stands: a row whose own id is MD5 of a known path plus its name
// lies there; a row whose folder id is MD5 of a known path lies in that
// folder. A folder the list lost (its row gone or lost itself) is known by
// the MD5 its rows carry, and lies in the folder its prefix stands for. A
// prefix is only four bytes and may stand for several folders: it places a
// row only where every folder it stands for lies outside the copy, and the
// folders a copy knows by path are checked against the whole id. Every
// folder it stands for means every folder the list still shows: a folder
// whose own row is gone and whose rows carry none of its whole id (it held
// only folders whose rows are gone too, or files whose folder id is lost)
// is invisible, and when it shares its prefix with a folder outside the
// copy, its rows are placed outside, and the copy ends whole without them.
// That is one chance in 2^32 for each such folder and each prefix the search
// knows; the rule stands, as the other way would call every intact copy
// beside a deleted folder damaged.
//
// The known paths come first from the stored ids: the rows whose ids a lost
// row names, followed up to the root. When those prove the place of every
// lost row by whole ids, the search ends there; else it walks every row the
// list reaches, computing each path's prefix from its names, not from its
// stored id: a folder whose own id or mode is damaged still places what it
// held. The copied entry and every folder on its path are known by the
// copy's own path, whether the list still holds their rows or not.

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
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
using OVRE::Backup::SqliteReadTransaction;
using OVRE::Backup::SqliteStmt;
using OVRE::Backup::SqliteText;

namespace {

const int kModeTypeMask = static_cast<int>(EntryMode::kTypeMask);
const int kModeFolder = static_cast<int>(EntryMode::kFolder);
const size_t kV2Length = 20;
const size_t kV1Length = 16;
const size_t kFolderPrefixAt = 0;
const size_t kV2DigestAt = 4;
// Known paths one prefix may stand for, and that check the rows of a
// prefix: the bound keeps a list crafted to share one prefix from making
// the search quadratic.
const size_t kPathsPerPrefix = 16;
// Rows or steps between two questions to the cancel check, and SQLite's
// program steps between two while a query runs.
const unsigned kCancelEvery = 256;
const int kOpsBetweenChecks = 20000;
// Columns of the search's query: file_name, name id, folder id, mode.
const int kLostName = 0;
const int kLostId = 1;
const int kLostFolderId = 2;
const int kLostMode = 3;
// Columns of the traversal listing: file_name, name id, off_virtual_file, mode.
const int kChildName = 0;
const int kChildId = 1;
const int kChildMode = 3;
// The mode column of the stat query.
const int kStatMode = 5;
const int32_t kNone = -1;

using Prefix = uint32_t;

Prefix prefixAt(const unsigned char* bytes)
{
    Prefix p = 0;
    memcpy(&p, bytes, sizeof p);
    return p;
}

struct Digest {
    std::array<unsigned char, Md5Stream::kSize> bytes{};
    bool operator==(const Digest& other) const { return bytes == other.bytes; }
    bool operator!=(const Digest& other) const { return bytes != other.bytes; }
    bool operator<(const Digest& other) const { return bytes < other.bytes; }
    Prefix prefix() const { return prefixAt(bytes.data()); }
};

// Over every byte: a list may hold many ids that share their first ones.
struct DigestHash {
    size_t operator()(const Digest& d) const
    {
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(d.bytes.data()), d.bytes.size()));
    }
};

Digest digestOf(const Md5Stream& stream)
{
    unsigned char out[Md5Stream::kSize];
    stream.digest(out);
    Digest d;
    memcpy(d.bytes.data(), out, sizeof out);
    return d;
}

// What one stored id tells: the MD5 of a path, and in generation 2 the
// prefix of the folder above that path.
struct IdParts {
    bool known = false;
    bool hasFolderPrefix = false;
    Prefix folder = 0;
    Digest digest;
};

IdParts partsOf(const void* data, size_t size, bool v2)
{
    IdParts parts;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (v2 && size == kV2Length) {
        parts.known = parts.hasFolderPrefix = true;
        parts.folder = prefixAt(bytes + kFolderPrefixAt);
        memcpy(parts.digest.bytes.data(), bytes + kV2DigestAt, Md5Stream::kSize);
    } else if (!v2 && size == kV1Length) {
        parts.known = true;
        memcpy(parts.digest.bytes.data(), bytes, Md5Stream::kSize);
    }
    return parts;
}

IdParts partsOf(const std::string& id, bool v2)
{
    return partsOf(id.data(), id.size(), v2);
}

// The stored id of a column, without a copy.
IdParts columnParts(sqlite3_stmt* stmt, int column, bool v2)
{
    return partsOf(sqlite3_column_blob(stmt, column), static_cast<size_t>(sqlite3_column_bytes(stmt, column)), v2);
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

// Where a known path lies for the copy: beside it, on the path above it, the
// copied entry itself, or within it. Only rows within it count.
enum class Place : uint8_t { OUTSIDE, ABOVE, SCOPE, BELOW };

// A path the search knows, kept as its name below the node above it: a deep
// chain costs each node its own name, never its whole path. The MD5 stream
// has been fed the path, ready for "/" and a child's name.
struct PathNode {
    int32_t up = kNone;
    std::string name;   // the path itself for a node with none above
    size_t length = 0;  // of the stored path; 0 for the root
    Place place = Place::OUTSIDE;
    size_t depth = 0;  // the copy's path components it has, when ABOVE
    Md5Stream stream;
    Digest digest;
};

// One unreached row, and what the search found of where it lies.
struct LostRow {
    uint32_t nameAt = 0;
    uint32_t nameLength = 0;
    IdParts own;
    IdParts folder;  // of its stored folder id
    bool isFolder = false;
    int32_t node = kNone;      // its path, which its own id proves
    int32_t parent = kNone;    // the known folder its folder id proves, its own id unproven
    int32_t inFolder = kNone;  // the lost folder its folder id names
    int32_t self = kNone;      // the lost folder it is the row of
    bool decided = false;      // placed outside, or found to count
    bool outside = false;
};

// A folder known by no path: the MD5 that its own row or the rows it held
// carry. Outside once every row of it is, or, when the list lost its row,
// once the prefix of the folder above stands only for folders outside.
struct LostFolder {
    Digest digest;
    uint32_t rowsLeft = 0;  // its own rows not yet placed outside
    bool hasRows = false;
    bool hasUpPrefix = false;
    bool upConflict = false;  // its rows' folder ids disagree on the folder above
    Prefix up = 0;
    bool outside = false;
    std::vector<uint32_t> held;  // rows whose folder id names it
};

// Where the known paths of one prefix lie: a prefix that stands for one
// within the copy places nothing outside it.
struct KnownAt {
    bool inside = false;  // within the copy, or the copied entry itself
    bool outside = false;
};

// Row indices by a key of theirs, sorted once.
template <typename Key>
class KeyIndex {
public:
    void add(const Key& key, uint32_t row) { pairs_.emplace_back(key, row); }
    void seal() { std::sort(pairs_.begin(), pairs_.end()); }
    bool holds(const Key& key) const
    {
        const auto it = std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(key, uint32_t{0}));
        return it != pairs_.end() && it->first == key;
    }
    template <typename Visit>
    void forEach(const Key& key, Visit visit) const
    {
        for (auto it = std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(key, uint32_t{0}));
             it != pairs_.end() && it->first == key; ++it) {
            visit(it->second);
        }
    }

private:
    std::vector<std::pair<Key, uint32_t>> pairs_;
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

}  // namespace

struct ImgVersionListDb::UnreachedSearch {
    UnreachedSearch(const CancelCheck& check, size_t longest) : poll(check), longestPath(longest) {}

    CancelPoll poll;
    size_t longestPath;
    bool v2 = true;
    ImgNameId root;
    ImgNameId scope;
    std::string scopePath;                // stored; "." for the whole list
    std::vector<std::string> scopeParts;  // its components
    // The scope is a folder the restore walked from its own id, or the root.
    bool scopeWalked = true;
    std::vector<LostRow> rows;
    std::string names;  // the rows' stored names, one after another
    // The prefixes that lost rows name, and where the known paths of each
    // lie; the MD5s their folder ids name.
    std::unordered_map<Prefix, KnownAt> wantedPrefixes;
    std::unordered_set<Digest, DigestHash> wantedFolders;
    bool placeable = false;  // some lost row carries an id that may place it
    // The known paths: the copy's own, reached rows that a lost one names
    // with the nodes above them, and the lost rows their ids place.
    std::vector<PathNode> nodes;
    std::vector<int32_t> scopeNodes;            // the root, then each folder down to the scope
    std::unordered_map<Prefix, size_t> keptOf;  // known paths kept of a prefix
    std::vector<LostFolder> lostFolders;
    std::unordered_map<Digest, int32_t, DigestHash> lostFolderOf;

    std::string nameOf(const LostRow& row) const { return names.substr(row.nameAt, row.nameLength); }
};

namespace {

using Search = ImgVersionListDb::UnreachedSearch;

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

// Where a child named `name` of a node lies.
void placeChild(const Search& s, const PathNode& parent, const std::string& name, PathNode& child)
{
    switch (parent.place) {
    case Place::BELOW:
    case Place::SCOPE:
        child.place = Place::BELOW;
        return;
    case Place::OUTSIDE:
        child.place = Place::OUTSIDE;
        return;
    case Place::ABOVE:
        if (parent.depth < s.scopeParts.size() && name == s.scopeParts[parent.depth]) {
            child.depth = parent.depth + 1;
            child.place = child.depth == s.scopeParts.size() ? Place::SCOPE : Place::ABOVE;
            return;
        }
        child.place = Place::OUTSIDE;
        return;
    }
}

// The node of a child below `parent` (at index `up`); the root's children
// begin without "/". False when no legal path leads there.
bool makeChild(const Search& s, const PathNode& parent, int32_t up, const std::string& name, PathNode& child)
{
    child.length = childLength(s, parent, name);
    if (child.length == 0) {
        return false;
    }
    child.up = up;
    child.name = name;
    child.stream = parent.stream;
    if (parent.length != 0) {
        child.stream.update("/", 1);
    }
    child.stream.update(name);
    child.digest = digestOf(child.stream);
    placeChild(s, parent, name, child);
    return true;
}

int32_t addNode(Search& s, PathNode node)
{
    s.nodes.push_back(std::move(node));
    return static_cast<int32_t>(s.nodes.size() - 1);
}

void noteWhere(const PathNode& node, KnownAt& known)
{
    (node.place == Place::SCOPE || node.place == Place::BELOW ? known.inside : known.outside) = true;
}

// A known path, kept for the ids of lost rows to be checked against.
void knowNode(Search& s, int32_t index)
{
    const PathNode& node = s.nodes[index];
    const auto wanted = s.wantedPrefixes.find(node.digest.prefix());
    if (wanted != s.wantedPrefixes.end()) {
        noteWhere(node, wanted->second);
    }
    ++s.keptOf[node.digest.prefix()];
}

// Notes a reached path whose prefix a lost row names; true when it is to be
// kept as a known path: the first of its prefix, and any a folder id names.
bool noteReached(Search& s, const PathNode& node)
{
    const auto wanted = s.wantedPrefixes.find(node.digest.prefix());
    if (wanted == s.wantedPrefixes.end()) {
        return false;
    }
    noteWhere(node, wanted->second);
    const auto kept = s.keptOf.find(node.digest.prefix());
    return kept == s.keptOf.end() || kept->second < kPathsPerPrefix || s.wantedFolders.count(node.digest) != 0;
}

// The copy's own path, from the root down to the copied entry: known
// whether the list still holds their rows or not.
void knowScopePath(Search& s)
{
    PathNode root;
    root.place = s.scopeParts.empty() ? Place::SCOPE : Place::ABOVE;
    Md5Stream dot;
    dot.update(".", 1);
    root.digest = digestOf(dot);
    s.scopeNodes.push_back(addNode(s, std::move(root)));
    knowNode(s, s.scopeNodes.back());
    for (const std::string& part : s.scopeParts) {
        PathNode child;
        const int32_t up = s.scopeNodes.back();
        if (!makeChild(s, s.nodes[up], up, part, child)) {
            return;
        }
        s.scopeNodes.push_back(addNode(s, std::move(child)));
        knowNode(s, s.scopeNodes.back());
    }
}

std::string pathOf(const Search& s, int32_t node)
{
    std::vector<const std::string*> parts;
    for (int32_t at = node; at != kNone; at = s.nodes[at].up) {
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

// ---------------------------------------------------------------------------
// The walk over the reached rows

// One folder of the walk over the reached rows: where it lies, and the
// folders it holds that are still to be walked.
struct Frame {
    std::string id;
    PathNode at;
    int32_t node = kNone;  // once kept
    std::vector<Frame> folders;
    size_t next = 0;
};

// Keeps the frame at `depth` of the walk as a known path, with the frames
// above it that are not kept yet.
int32_t keepFrame(Search& s, std::vector<Frame>& stack, size_t depth)
{
    if (stack[depth].node != kNone) {
        return stack[depth].node;
    }
    size_t top = depth;
    while (top > 0 && stack[top - 1].node == kNone) {
        --top;
    }
    for (size_t d = top; d <= depth; ++d) {
        PathNode node = stack[d].at;
        node.up = d == 0 ? node.up : stack[d - 1].node;
        stack[d].node = addNode(s, std::move(node));
    }
    return stack[depth].node;
}

// Lists the rows a folder id holds, `each` for every row; 0, or -1 when the
// query failed or a cancel came.
using ListChildren = std::function<int(const std::string& id, const std::function<void(sqlite3_stmt*)>& each)>;

// Notes every row the folder at the top of the stack holds, and keeps its
// folders to be walked.
int listFolder(Search& s, const ListChildren& children, std::vector<Frame>& stack)
{
    const size_t depth = stack.size() - 1;
    return children(stack[depth].id, [&](sqlite3_stmt* stmt) {
        Frame child;
        if (!makeChild(s, stack[depth].at, kNone, getColumnString(stmt, kChildName), child.at)) {
            // No path leads there: the restore names such a name itself.
            return;
        }
        child.id = getColumnBlob(stmt, kChildId);
        const bool onScopePath = child.at.place == Place::ABOVE || child.at.place == Place::SCOPE;
        if (onScopePath && child.at.depth < s.scopeNodes.size()) {
            child.node = s.scopeNodes[child.at.depth];
        } else if (noteReached(s, child.at)) {
            PathNode node = child.at;
            node.up = keepFrame(s, stack, depth);
            child.node = addNode(s, std::move(node));
            knowNode(s, child.node);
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
// did not come by it (the restore walked it from its own id).
int walkReachedRows(Search& s, const ListChildren& children, ImgNameIdVersion version)
{
    std::unordered_set<std::string> walked;
    Frame root;
    root.id = s.root.getString(version);
    root.node = s.scopeNodes.front();
    root.at = s.nodes[root.node];
    if (walkFrom(s, children, std::move(root), walked) != 0) {
        return -1;
    }
    const std::string& scopeId = s.scope.getString(version);
    if (!s.scopeWalked || s.scopeParts.empty() || s.scopeNodes.size() != s.scopeParts.size() + 1 ||
        walked.count(scopeId) != 0) {
        return 0;
    }
    Frame scope;
    scope.id = scopeId;
    scope.node = s.scopeNodes.back();
    scope.at = s.nodes[scope.node];
    return walkFrom(s, children, std::move(scope), walked);
}

// ---------------------------------------------------------------------------
// Paths the ids prove

// Whether the row's own id is the id of `name` below the node `parent`.
bool provesChild(const Search& s, const PathNode& parent, const LostRow& row, const std::string& name)
{
    if (!row.own.known || (row.own.hasFolderPrefix && row.own.folder != parent.digest.prefix())) {
        return false;
    }
    PathNode child;
    return makeChild(s, parent, kNone, name, child) && child.digest == row.own.digest;
}

// The folder ids that agree with the row's own id: a generation-2 folder
// id whose MD5 begins with another prefix than the own id names is damage,
// and proves nothing.
bool folderIdAgrees(const LostRow& row)
{
    return row.folder.known && (!row.own.hasFolderPrefix || row.folder.digest.prefix() == row.own.folder);
}

}  // namespace

struct ImgVersionListDb::RowIndexes {
    KeyIndex<Prefix> byFolderPrefix;  // by the folder prefix of their own ids
    KeyIndex<Digest> byFolderId;      // by the MD5 of their folder ids
    KeyIndex<Digest> byOwnId;         // by the MD5 of their own ids
    std::vector<uint32_t> atTheTop;   // generation 1: only a name at the top gives its id
};

namespace {

using RowIndexes = ImgVersionListDb::RowIndexes;

RowIndexes indexRows(const Search& s)
{
    RowIndexes index;
    for (uint32_t i = 0; i < s.rows.size(); ++i) {
        const LostRow& row = s.rows[i];
        if (row.own.hasFolderPrefix) {
            index.byFolderPrefix.add(row.own.folder, i);
        } else if (row.own.known) {
            index.atTheTop.push_back(i);
        }
        if (row.own.known) {
            index.byOwnId.add(row.own.digest, i);
        }
        if (folderIdAgrees(row)) {
            index.byFolderId.add(row.folder.digest, i);
        }
    }
    index.byFolderPrefix.seal();
    index.byFolderId.seal();
    index.byOwnId.seal();
    return index;
}

// The path of the row, below the node `parent`; a folder's path places and
// names what it holds in turn.
void proveAt(Search& s, int32_t parent, uint32_t i, std::vector<int32_t>& queue)
{
    PathNode child;
    makeChild(s, s.nodes[parent], parent, s.nameOf(s.rows[i]), child);
    s.rows[i].node = addNode(s, std::move(child));
    if (s.rows[i].isFolder) {
        knowNode(s, s.rows[i].node);
        queue.push_back(s.rows[i].node);
    }
}

// Down from the known paths: each lost row gets the path its own id
// proves, or else the known folder its folder id proves. Each MD5 is
// looked at once, each prefix by at most kPathsPerPrefix paths.
void provePaths(Search& s, const RowIndexes& index)
{
    std::vector<int32_t> queue;
    for (size_t n = 0; n < s.nodes.size(); ++n) {
        queue.push_back(static_cast<int32_t>(n));
    }
    std::unordered_set<Digest, DigestHash> looked;
    std::unordered_map<Prefix, size_t> byPrefix;
    while (!queue.empty() && !s.poll.tick()) {
        const int32_t n = queue.back();
        queue.pop_back();
        const Digest digest = s.nodes[n].digest;
        if (!looked.insert(digest).second) {
            continue;
        }
        if (n == s.scopeNodes.front()) {
            for (uint32_t i : index.atTheTop) {
                if (s.rows[i].node == kNone && provesChild(s, s.nodes[n], s.rows[i], s.nameOf(s.rows[i]))) {
                    proveAt(s, n, i, queue);
                }
            }
        }
        index.byOwnId.forEach(digest, [&](uint32_t i) {
            // The row of this very path.
            if (s.rows[i].node == kNone) {
                s.rows[i].node = n;
            }
        });
        index.byFolderId.forEach(digest, [&](uint32_t i) {
            LostRow& row = s.rows[i];
            if (row.node != kNone) {
                return;
            }
            if (provesChild(s, s.nodes[n], row, s.nameOf(row))) {
                proveAt(s, n, i, queue);
            } else if (row.parent == kNone) {
                row.parent = n;
            }
        });
        if (byPrefix[digest.prefix()]++ >= kPathsPerPrefix) {
            continue;
        }
        index.byFolderPrefix.forEach(digest.prefix(), [&](uint32_t i) {
            if (s.rows[i].node == kNone && provesChild(s, s.nodes[n], s.rows[i], s.nameOf(s.rows[i]))) {
                proveAt(s, n, i, queue);
            }
        });
    }
}

// ---------------------------------------------------------------------------
// Rows placed outside

// Whether a row whose folder is the known node `parent`, and whose own id
// proves nothing, lies outside the copy: beside it, or a folder above it.
// Only the copied entry's own name below the folder that holds it stays.
bool childLiesOutside(const Search& s, const PathNode& parent, const std::string& name)
{
    switch (parent.place) {
    case Place::OUTSIDE:
        return true;
    case Place::ABOVE:
        return parent.depth + 1 < s.scopeParts.size() || name != s.scopeParts[parent.depth];
    default:
        return false;
    }
}

int32_t lostFolderFor(Search& s, const Digest& digest)
{
    const auto found = s.lostFolderOf.emplace(digest, static_cast<int32_t>(s.lostFolders.size()));
    if (found.second) {
        s.lostFolders.emplace_back();
        s.lostFolders.back().digest = digest;
    }
    return found.first->second;
}

class Placement {
public:
    explicit Placement(Search& s) : s_(s) {}

    void run()
    {
        decideProven();
        gatherLostFolders();
        seedPrefixes();
        while (!queue_.empty() && !s_.poll.tick()) {
            const int32_t f = queue_.back();
            queue_.pop_back();
            folderPlaced(f);
        }
    }

private:
    // Rows whose path or folder a whole id proves.
    void decideProven()
    {
        for (LostRow& row : s_.rows) {
            if (row.node != kNone) {
                row.decided = true;
                row.outside = s_.nodes[row.node].place != Place::BELOW;
            } else if (row.parent != kNone) {
                row.decided = true;
                row.outside = childLiesOutside(s_, s_.nodes[row.parent], s_.nameOf(row));
            }
        }
    }

    // The folders no path is known of: those of the lost folder rows, and
    // those the folder ids of the rest name.
    void gatherLostFolders()
    {
        for (uint32_t i = 0; i < s_.rows.size(); ++i) {
            LostRow& row = s_.rows[i];
            if (row.decided) {
                continue;
            }
            if (row.isFolder && row.own.known) {
                row.self = lostFolderFor(s_, row.own.digest);
                LostFolder& folder = s_.lostFolders[row.self];
                folder.hasRows = true;
                ++folder.rowsLeft;
            }
            if (folderIdAgrees(row)) {
                row.inFolder = lostFolderFor(s_, row.folder.digest);
                LostFolder& folder = s_.lostFolders[row.inFolder];
                folder.held.push_back(i);
                if (row.folder.hasFolderPrefix) {
                    folder.upConflict = folder.upConflict || (folder.hasUpPrefix && folder.up != row.folder.folder);
                    folder.hasUpPrefix = true;
                    folder.up = row.folder.folder;
                }
            }
        }
        for (const LostFolder& folder : s_.lostFolders) {
            ++lostLeft_[folder.digest.prefix()];
        }
    }

    // What waits on a prefix: rows whose own id gives only their folder's,
    // and lost folders whose rows are all gone and whose rows' folder ids
    // give the folder above. A prefix no lost folder has is settled at once.
    void seedPrefixes()
    {
        for (uint32_t i = 0; i < s_.rows.size(); ++i) {
            const LostRow& row = s_.rows[i];
            if (!row.decided && row.inFolder == kNone && row.own.hasFolderPrefix) {
                waitingRows_.add(row.own.folder, i);
            }
        }
        std::vector<Prefix> waits;
        for (uint32_t f = 0; f < s_.lostFolders.size(); ++f) {
            const LostFolder& folder = s_.lostFolders[f];
            if (!folder.hasRows && folder.hasUpPrefix && !folder.upConflict) {
                waitingFolders_.add(folder.up, f);
                waits.push_back(folder.up);
            }
        }
        waitingRows_.seal();
        waitingFolders_.seal();
        std::sort(waits.begin(), waits.end());
        waits.erase(std::unique(waits.begin(), waits.end()), waits.end());
        for (Prefix p : waits) {
            if (lostLeft_.count(p) == 0) {
                prefixSettled(p, false);
            }
        }
    }

    // No lost folder of the prefix may lie in the copy: what waits on it is
    // outside, unless a known path of the prefix lies in it.
    void prefixSettled(Prefix p, bool hasLost)
    {
        const auto found = s_.wantedPrefixes.find(p);
        const KnownAt known = found == s_.wantedPrefixes.end() ? KnownAt() : found->second;
        if (known.inside) {
            return;
        }
        // A row's own id was checked against the known paths of the prefix:
        // only lost folders may hold it.
        if (hasLost) {
            waitingRows_.forEach(p, [&](uint32_t i) { rowOutside(i); });
        }
        if (hasLost || known.outside) {
            waitingFolders_.forEach(p, [&](uint32_t f) { folderOutside(static_cast<int32_t>(f)); });
        }
    }

    void rowOutside(uint32_t i)
    {
        LostRow& row = s_.rows[i];
        if (row.decided) {
            return;
        }
        row.decided = row.outside = true;
        if (row.self != kNone && --s_.lostFolders[row.self].rowsLeft == 0) {
            folderOutside(row.self);
        }
    }

    void folderOutside(int32_t f)
    {
        if (s_.lostFolders[f].outside) {
            return;
        }
        s_.lostFolders[f].outside = true;
        queue_.push_back(f);
    }

    void folderPlaced(int32_t f)
    {
        const LostFolder& folder = s_.lostFolders[f];
        for (uint32_t i : folder.held) {
            rowOutside(i);
        }
        const Prefix p = folder.digest.prefix();
        if (--lostLeft_[p] == 0) {
            prefixSettled(p, true);
        }
    }

    Search& s_;
    std::unordered_map<Prefix, uint32_t> lostLeft_;  // lost folders of a prefix not yet outside
    KeyIndex<Prefix> waitingRows_;
    KeyIndex<Prefix> waitingFolders_;
    std::vector<int32_t> queue_;
};

// The known paths start from the copy's own path alone.
void startKnown(Search& s)
{
    s.nodes.clear();
    s.scopeNodes.clear();
    s.keptOf.clear();
    for (auto& wanted : s.wantedPrefixes) {
        wanted.second = KnownAt();
    }
    for (LostRow& row : s.rows) {
        row.node = row.parent = kNone;
    }
    knowScopePath(s);
}

// Whether every lost row got its path, or its folder, from a whole id.
bool provenByWholeIds(const Search& s)
{
    return std::all_of(s.rows.begin(), s.rows.end(),
                       [](const LostRow& row) { return row.node != kNone || row.parent != kNone; });
}

// The paths of rows by their stored ids, followed up their folder ids to the
// root or the copied entry: a path is known where every id on the way is the
// MD5 of the path its names give. Each id is followed once; a chain longer
// than a legal path (a loop) gives none.
class StoredPaths {
public:
    using Step = std::function<bool(const std::string& id, std::string& name, std::string& folder)>;

    StoredPaths(Search& s, Step step) : s_(s), step_(std::move(step))
    {
        // Every component takes a byte and a "/" at least.
        maxDepth_ = s.longestPath / 2 + 1;
        bases_.emplace(s.root.getString(s.v2 ? NAME_ID_V2 : NAME_ID_V1), s.scopeNodes.front());
        if (s.scopeWalked && !s.scopeParts.empty() && s.scopeNodes.size() == s.scopeParts.size() + 1) {
            bases_.emplace(s.scope.getString(s.v2 ? NAME_ID_V2 : NAME_ID_V1), s.scopeNodes.back());
        }
    }

    int32_t nodeOf(const std::string& id)
    {
        std::vector<std::pair<std::string, std::string>> chain;  // (id, name), upward
        std::string at = id;
        int32_t base = kNone;
        while (!s_.poll.tick()) {
            const auto known = bases_.find(at);
            if (known != bases_.end()) {
                base = known->second;
                break;
            }
            std::string name;
            std::string folder;
            if (chain.size() >= maxDepth_ || !step_(at, name, folder)) {
                break;
            }
            chain.emplace_back(std::move(at), std::move(name));
            at = std::move(folder);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            base = base == kNone ? kNone : childOf(base, it->first, it->second);
            bases_.emplace(it->first, base);
        }
        return base;
    }

private:
    // The node of `name` below `parent`, where `id` is its id.
    int32_t childOf(int32_t parent, const std::string& id, const std::string& name)
    {
        PathNode child;
        const IdParts parts = partsOf(id, s_.v2);
        if (!makeChild(s_, s_.nodes[parent], parent, name, child) || !parts.known || child.digest != parts.digest ||
            (parts.hasFolderPrefix && parts.folder != s_.nodes[parent].digest.prefix())) {
            return kNone;
        }
        if ((child.place == Place::ABOVE || child.place == Place::SCOPE) && child.depth < s_.scopeNodes.size()) {
            return s_.scopeNodes[child.depth];
        }
        return addNode(s_, std::move(child));
    }

    Search& s_;
    Step step_;
    size_t maxDepth_ = 0;
    std::unordered_map<std::string, int32_t> bases_;  // ids followed, kNone where no path was proven
};

// A counted row by its path where the ids prove it, else by its name.
ImgVersionListDb::UnreachedRow nameRow(const Search& s, const LostRow& row)
{
    const std::string name = s.nameOf(row);
    if (row.node != kNone) {
        return {pathOf(s, row.node), true};
    }
    if (row.parent != kNone && childLength(s, s.nodes[row.parent], name) != 0) {
        const std::string folder = pathOf(s, row.parent);
        return {folder.empty() ? name : folder + "/" + name, true};
    }
    return {name, false};
}

}  // namespace

int ImgVersionListDb::unreachedRows(const std::string& scope, size_t limit, size_t longestPath,
                                    const CancelCheck& cancelled, uint64_t& count, std::vector<UnreachedRow>& first)
{
    count = 0;
    first.clear();
    UnreachedSearch s(cancelled, longestPath);
    // Its many small queries share one read of the file.
    const SqliteReadTransaction read(db_);
    bool ok = false;
    s.root = rootNameId(ok);
    if (db_ == nullptr || !ok) {
        IMGERR(0, "Error: db is not opened");
        return -1;
    }
    s.v2 = nameIdVer_ == NAME_ID_V2;
    s.scopePath = scope;
    if (scope != ".") {
        OVRE::Backup::Path::split(scope, s.scopeParts);
    }
    ParentIdCache idCache;
    bool mayHold = true;
    if (getNameId(scope.c_str(), s.scope, idCache) != 0 || scopeMayHold(s, mayHold) != 0) {
        return -1;
    }
    if (!mayHold) {
        return 0;
    }
    // A cancel that came before the search ends it at once.
    if (s.poll.now() || findUnreached(s) != 0) {
        return -1;
    }
    if (s.placeable && placeRows(s) != 0) {
        return -1;
    }
    for (const LostRow& row : s.rows) {
        if (row.outside) {
            continue;
        }
        ++count;
        if (first.size() < limit) {
            first.push_back(nameRow(s, row));
        }
    }
    return 0;
}

int ImgVersionListDb::placeRows(UnreachedSearch& s)
{
    const RowIndexes index = indexRows(s);
    // The paths the stored ids give are found without a walk of the list:
    // where they prove the place of every lost row, the search ends there.
    startKnown(s);
    if (knowStoredPaths(s, index) != 0) {
        return -1;
    }
    provePaths(s, index);
    if (!provenByWholeIds(s)) {
        // A folder whose own id is damaged is known by its path alone, and a
        // prefix places nothing until every path it may stand for is known.
        startKnown(s);
        if (walkReached(s) != 0) {
            return -1;
        }
        provePaths(s, index);
    }
    Placement(s).run();
    return s.poll.stopped() ? -1 : 0;
}

int ImgVersionListDb::knowStoredPaths(UnreachedSearch& s, const RowIndexes& index)
{
    // The reached rows whose own id's MD5 begins with a prefix a lost row
    // names: a lost row's own path is proven from the known ones in turn.
    SqliteText sql(sqlite3_mprintf("SELECT %s FROM version_list;", nameColumn()));
    SqliteStmt scan;
    if (sql.get() == nullptr || sqlitePrepare(db_, sql.get(), scan) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB query failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    std::vector<std::string> candidates;
    std::unordered_map<Prefix, size_t> perPrefix;
    const int scanned = stepEachRow(s, scan.get(), "id", [&] {
        const IdParts id = columnParts(scan.get(), 0, s.v2);
        if (!id.known || s.wantedPrefixes.count(id.digest.prefix()) == 0 || index.byOwnId.holds(id.digest)) {
            return;
        }
        if (perPrefix[id.digest.prefix()]++ < kPathsPerPrefix || s.wantedFolders.count(id.digest) != 0) {
            candidates.push_back(getColumnBlob(scan.get(), 0));
        }
    });
    if (scanned != 0) {
        return -1;
    }
    sqlite3_stmt* step = preparedStmt(STMT_PATH_STEP_QUERY);
    if (step == nullptr) {
        return -1;
    }
    StoredPaths paths(s, [&](const std::string& id, std::string& name, std::string& folder) {
        return pathStep(step, id, name, folder);
    });
    for (const std::string& id : candidates) {
        const int32_t node = paths.nodeOf(id);
        if (node != kNone) {
            knowNode(s, node);
        }
        if (s.poll.stopped()) {
            return -1;
        }
    }
    return 0;
}

bool ImgVersionListDb::pathStep(sqlite3_stmt* step, const std::string& id, std::string& name, std::string& folder)
{
    if (sqlite3_bind_blob(step, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        IMGERR(0, "Error: binding name ID failed (%s)", sqlite3_errmsg(db_));
        return false;
    }
    const bool found = sqlite3_step(step) == SQLITE_ROW;
    if (found) {
        name = getColumnString(step, 0);
        folder = getColumnBlob(step, 1);
    }
    sqlite3_reset(step);
    return found;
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
        "SELECT file_name, %s, %s, mode FROM version_list WHERE %s IS NULL OR %s NOT IN (SELECT id FROM reached);",
        name, folder, kModeTypeMask, kModeFolder, name, folder, folder, folder));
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
    return stepEachRow(s, stmt.get(), "reach", [&] {
        LostRow row;
        const std::string fileName = getColumnString(stmt.get(), kLostName);
        row.nameAt = static_cast<uint32_t>(s.names.size());
        row.nameLength = static_cast<uint32_t>(fileName.size());
        s.names += fileName;
        row.own = partsOf(getColumnBlob(stmt.get(), kLostId), s.v2);
        row.folder = partsOf(getColumnBlob(stmt.get(), kLostFolderId), s.v2);
        row.isFolder = isFolderMode(stmt.get(), kLostMode);
        // What the search is to look for among the reached rows: the
        // folders the row's ids name, and the one above its folder.
        if (row.own.hasFolderPrefix) {
            s.wantedPrefixes[row.own.folder];
        }
        s.placeable = s.placeable || row.own.known || folderIdAgrees(row);
        if (folderIdAgrees(row)) {
            s.wantedFolders.insert(row.folder.digest);
            s.wantedPrefixes[row.folder.digest.prefix()];
            if (row.folder.hasFolderPrefix) {
                s.wantedPrefixes[row.folder.folder];
            }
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
    return walkReachedRows(s, children, idVersion());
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
