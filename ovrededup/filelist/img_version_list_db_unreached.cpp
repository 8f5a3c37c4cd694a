// The rows of a file list that no chain of folders links to the root (a lost
// folder id, a loop of folders): found by one walk of the whole list, placed
// inside or outside the folder a restore walked, and named by their path
// where the list still tells it. A list is input: every step is linear in
// it, each folder is looked at once, and a cancel ends the search.
//
// A generation-2 name id (img_name_id.h) still links a row to the folders
// that may hold it when its stored folder id is lost:
//
//   offset  width  in a generation-2 id of 20 bytes
//   0       4      the prefix of the folder that holds the row: MD5(d)[0..3]
//   4       4      the row's own prefix, what its children begin with
//   4       16     MD5(p), the generation-1 id
//
// A prefix is only four bytes: a real list of many folders shares one now
// and then, so a prefix may stand for several folders, and a path found
// through one is checked against the row's whole id.

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/db_util.h"
#include "base/path/path_util.h"
#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/filelist/entry_mode.h"
#include "ovrededup/filelist/img_version_list_db.h"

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
// Folder paths one prefix may stand for: the bound keeps a list crafted to
// share one prefix from making the search quadratic.
const size_t kPathsPerPrefix = 16;
// Rows or steps between two questions to the cancel check, and SQLite's
// program steps between two while a query runs.
const unsigned kCancelEvery = 256;
const int kOpsBetweenChecks = 20000;

using Prefix = uint32_t;

Prefix prefixAt(const std::string& id, size_t at)
{
    Prefix p = 0;
    memcpy(&p, id.data() + at, sizeof p);
    return p;
}

// A stored path below a folder's stored path ("" for the root).
std::string below(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

enum class Place : uint8_t { UNKNOWN, INSIDE, OUTSIDE };

// One unreached row as the placement sees it.
struct Row {
    Prefix folder = 0;
    Prefix own = 0;
    bool placeable = false;  // a generation-2 id of 20 bytes
    bool isFolder = false;
    bool anchoredIn = false;   // a reached folder inside the scope has its folder prefix
    bool anchoredOut = false;  // one outside the scope has it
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

}  // namespace

struct ImgVersionListDb::UnreachedSearch {
    explicit UnreachedSearch(const CancelCheck& check) : poll(check) {}

    CancelPoll poll;
    ImgNameId root;
    ImgNameId scope;
    std::string scopePath;  // stored; "." for the whole list
    std::vector<Row> rows;
    // Of the first kRowsKept rows: the stored name and the whole id.
    std::vector<std::string> names;
    std::vector<std::string> ids;
    // The naming: the prefixes whose folders it needs, the stored paths of
    // folders by their own prefix, and what the walk up found for an id.
    std::unordered_set<Prefix> wanted;
    std::unordered_map<Prefix, std::vector<std::string>> folderPaths;
    std::unordered_map<std::string, std::optional<std::string>> pathOfId;
    // The path lookup's own step: a row's name and its folder's id.
    sqlite3_stmt* stepUp = nullptr;
    ParentIdCache idCache;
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
void spread(Search& s, const PrefixIndex& byFolder, Place place, bool (*seed)(const Row&))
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
    spread(s, byFolder, Place::INSIDE, [](const Row& row) { return row.anchoredIn; });
    spread(s, byFolder, Place::OUTSIDE, [](const Row& row) { return row.anchoredOut; });
}

bool gives(Search& s, const std::string& path, const std::string& id)
{
    ImgNameId computed;
    return getNameId(path.c_str(), computed, s.idCache) == 0 && computed.getString(NAME_ID_V2) == id;
}

void addFolderPath(Search& s, Prefix own, const std::string& path)
{
    std::vector<std::string>& paths = s.folderPaths[own];
    if (paths.size() < kPathsPerPrefix) {
        paths.push_back(path);
    }
}

// The prefixes on the way up from the rows to name, through the kept lost
// folders that may hold them.
void collectWanted(Search& s, const std::vector<uint32_t>& chosen, const PrefixIndex& byOwn)
{
    std::vector<Prefix> queue;
    for (uint32_t i : chosen) {
        if (s.rows[i].placeable) {
            queue.push_back(s.rows[i].folder);
        }
    }
    eachPrefixOnce(s, queue, [&](Prefix p) {
        s.wanted.insert(p);
        byOwn.forEach(p, [&](uint32_t f) { queue.push_back(s.rows[f].folder); });
    });
}

// Down from the folders whose paths are known: each kept lost folder gets
// the first path its id confirms, and passes it on to what it holds.
std::vector<std::string> resolveLostFolders(Search& s, const PrefixIndex& lostByFolder)
{
    std::vector<std::string> resolved(s.names.size());
    std::vector<Prefix> queue;
    for (const auto& known : s.folderPaths) {
        queue.push_back(known.first);
    }
    eachPrefixOnce(s, queue, [&](Prefix p) {
        // A copy: adding a path may move the map's entries.
        const std::vector<std::string> folders = s.folderPaths[p];
        lostByFolder.forEach(p, [&](uint32_t f) {
            for (const std::string& folder : folders) {
                const std::string path = below(folder, s.names[f]);
                if (resolved[f].empty() && gives(s, path, s.ids[f])) {
                    resolved[f] = path;
                    addFolderPath(s, s.rows[f].own, path);
                    queue.push_back(s.rows[f].own);
                }
            }
        });
    });
    return resolved;
}

bool underScope(const Search& s, const std::string& path)
{
    return s.scopePath == "." || !OVRE::Backup::Path::relative(path, s.scopePath).empty();
}

}  // namespace

int ImgVersionListDb::unreachedRows(const std::string& scope, size_t limit, const CancelCheck& cancelled,
                                    uint64_t& count, std::vector<UnreachedRow>& first)
{
    count = 0;
    first.clear();
    UnreachedSearch s(cancelled);
    bool ok = false;
    s.root = rootNameId(ok);
    if (db_ == nullptr || !ok) {
        IMGERR(0, "Error: db is not opened");
        return -1;
    }
    s.scopePath = scope;
    if (getNameId(scope.c_str(), s.scope, s.idCache) != 0 || findUnreached(s) != 0) {
        return -1;
    }
    if (nameIdVer_ == NAME_ID_V2) {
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
        for (size_t k = 0; k < chosen.size(); ++k) {
            ImgNameId computed;
            const uint32_t i = chosen[k];
            if (getNameId(s.names[i].c_str(), computed, s.idCache) == 0 &&
                computed.getString(idVersion()) == s.ids[i]) {
                paths[k] = s.names[i];
            }
        }
        return 0;
    }
    if (chosen.empty()) {
        return 0;
    }
    PrefixIndex byOwn;
    PrefixIndex lostByFolder;
    for (uint32_t i = 0; i < s.names.size(); ++i) {
        if (s.rows[i].placeable && s.rows[i].isFolder) {
            byOwn.add(s.rows[i].own, i);
            lostByFolder.add(s.rows[i].folder, i);
        }
    }
    byOwn.seal();
    lostByFolder.seal();
    collectWanted(s, chosen, byOwn);
    if (scanFoldersOfPrefixes(s) != 0) {
        return -1;
    }
    addFolderPath(s, prefixAt(s.root.getString(NAME_ID_V2), kOwnPrefixAt), "");
    const std::vector<std::string> resolved = resolveLostFolders(s, lostByFolder);
    for (size_t k = 0; k < chosen.size(); ++k) {
        const uint32_t i = chosen[k];
        paths[k] = resolved[i];
        if (!paths[k].empty() || !s.rows[i].placeable) {
            continue;
        }
        for (const std::string& folder : s.folderPaths[s.rows[i].folder]) {
            if (gives(s, below(folder, s.names[i]), s.ids[i])) {
                paths[k] = below(folder, s.names[i]);
                break;
            }
        }
    }
    return s.poll.stopped() ? -1 : 0;
}

int ImgVersionListDb::findUnreached(UnreachedSearch& s)
{
    // The folders reached from the root by their stored ids, each marked
    // whether it lies in the scope; UNION stops at a loop. A row is reached
    // when its folder is; one that is not says which reached folders have its
    // folder's prefix, inside the scope or outside.
    const char* name = nameColumn();
    const char* folder = folderColumn();
    SqliteText sql(sqlite3_mprintf(
        "WITH RECURSIVE reached(id, inside) AS (SELECT ?1, ?1 = ?2 UNION "
        "SELECT v.%s, reached.inside OR v.%s = ?2 FROM version_list AS v JOIN reached ON v.%s = reached.id "
        "WHERE (v.mode & %d) = %d) "
        "SELECT file_name, %s, mode, "
        "substr(%s, 1, 4) IN (SELECT substr(id, 5, 4) FROM reached WHERE inside), "
        "substr(%s, 1, 4) IN (SELECT substr(id, 5, 4) FROM reached WHERE NOT inside) "
        "FROM version_list WHERE %s IS NULL OR %s NOT IN (SELECT id FROM reached);",
        name, name, folder, kModeTypeMask, kModeFolder, name, name, name, folder, folder));
    SqliteStmt stmt;
    if (sql.get() == nullptr || sqlitePrepare(db_, sql.get(), stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB query failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    if (bindId(stmt.get(), 1, s.root) != SQLITE_OK || bindId(stmt.get(), 2, s.scope) != SQLITE_OK) {
        IMGERR(0, "Error: binding name ID failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    const bool v2 = nameIdVer_ == NAME_ID_V2;
    return stepEachRow(s, stmt.get(), "reach", [&] {
        const std::string id = getColumnBlob(stmt.get(), 1);
        Row row;
        row.placeable = v2 && id.size() == kV2Length;
        row.isFolder = sqlite3_column_type(stmt.get(), 2) == SQLITE_INTEGER &&
                       (sqlite3_column_int64(stmt.get(), 2) & kModeTypeMask) == kModeFolder;
        if (row.placeable) {
            row.folder = prefixAt(id, kFolderPrefixAt);
            row.own = prefixAt(id, kOwnPrefixAt);
            row.anchoredIn = sqlite3_column_int(stmt.get(), 3) != 0;
            row.anchoredOut = sqlite3_column_int(stmt.get(), 4) != 0;
        }
        if (s.names.size() < kRowsKept) {
            s.names.push_back(getColumnString(stmt.get(), 0));
            s.ids.push_back(id);
        }
        s.rows.push_back(row);
    });
}

int ImgVersionListDb::scanFoldersOfPrefixes(UnreachedSearch& s)
{
    if (s.wanted.empty()) {
        return 0;
    }
    const char* name = nameColumn();
    SqliteText sql(sqlite3_mprintf("SELECT %s FROM version_list WHERE (mode & %d) = %d AND length(%s) = %d;", name,
                                   kModeTypeMask, kModeFolder, name, static_cast<int>(kV2Length)));
    s.stepUp = preparedStmt(STMT_PATH_STEP_QUERY);
    if (s.stepUp == nullptr) {
        return -1;
    }
    SqliteStmt stmt;
    if (sql.get() == nullptr || sqlitePrepare(db_, sql.get(), stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB query failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    return stepEachRow(s, stmt.get(), "folder", [&] {
        const std::string id = getColumnBlob(stmt.get(), 0);
        const Prefix own = prefixAt(id, kOwnPrefixAt);
        std::string path;
        if (s.wanted.count(own) != 0 && s.folderPaths[own].size() < kPathsPerPrefix && folderPathUp(s, id, path) &&
            gives(s, path, id)) {
            addFolderPath(s, own, path);
        }
    });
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

bool ImgVersionListDb::folderPathUp(UnreachedSearch& s, const std::string& id, std::string& path)
{
    const std::string& root = s.root.getString(NAME_ID_V2);
    sqlite3_stmt* stmt = s.stepUp;
    // The ids from the folder up, with their names, until the root or a
    // folder whose path is known.
    std::vector<std::pair<std::string, std::string>> chain;
    std::unordered_set<std::string> seen;
    std::string current = id;
    std::optional<std::string> base;
    for (int depth = 0; depth <= MAX_PATH_DEPTH && !s.poll.tick(); ++depth) {
        if (current == root) {
            base = std::string();
            break;
        }
        const auto known = s.pathOfId.find(current);
        if (known != s.pathOfId.end()) {
            base = known->second;
            break;
        }
        if (!seen.insert(current).second ||
            sqlite3_bind_blob(stmt, 1, current.data(), static_cast<int>(current.size()), SQLITE_TRANSIENT) !=
                SQLITE_OK) {
            break;
        }
        const bool found = sqlite3_step(stmt) == SQLITE_ROW;
        std::string name = found ? getColumnString(stmt, 0) : std::string();
        std::string next = found ? getColumnBlob(stmt, 1) : std::string();
        sqlite3_reset(stmt);
        if (!found) {
            break;
        }
        chain.emplace_back(current, name);
        current = next;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (base) {
            base = below(*base, it->second);
        }
        s.pathOfId[it->first] = base;
    }
    if (!base) {
        return false;
    }
    path = *base;
    return true;
}
