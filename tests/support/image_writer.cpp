/*
 * Writes a TargetLayout to disk as a target folder. writeTarget runs the steps in a fixed order:
 * the folder tree, .bkpi and version files, the target_info and version_info SQLite databases,
 * share folders, stored data, file lists, task configuration, backup info store, keys, indexes,
 * logs and guard. Each step receives the target with versions already resolved. Several steps
 * unlink their file first, so an absent layout leaves no stale file from an earlier write. A
 * static column table and small JSON helpers turn description fields into stored values. The
 * writer throws std::invalid_argument where a description asks for something the chosen schema or
 * path rules cannot hold.
 */
#include "support/image_writer.h"

#include <json/json.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <stdexcept>

#include "support/file_util.h"
#include "support/writer_sqlite.h"

namespace TestSupport {

using WriterSqlite::Db;
using WriterSqlite::Value;

namespace {

// Twelve columns in the same order as the names and values in writeTargetInfoDb, which binds them
// as ?1 to ?12 by position.
const char kTargetInfoSchema[] =
    "CREATE TABLE target_info (name TEXT, apps TEXT, option TEXT, status TEXT, pcmd TEXT, "
    "save_pcmd TEXT, file_chunk_index_size TEXT, ovreeabkp INTEGER, auth_user INTEGER, "
    "pid INTEGER, save_pid INTEGER, privilege BLOB);";

// The store's schema text, as its creator runs it.
const char kBkpInfoSchema[] =
    "CREATE TABLE task_id_tb(task_id TEXT);CREATE TABLE backup_info_tb(info_name TEXT, info_value TEXT);";

// Compact JSON as the backup application writes values: no blanks, sorted keys.
std::string compactJson(const Json::Value& value)
{
    // Without omitEndingLineFeed the writer would end the text with a newline, which would land
    // inside each task-config value line. A string comes out quoted, such as "task1" with its
    // quotes.
    Json::FastWriter writer;
    writer.omitEndingLineFeed();
    return writer.write(value);
}

// An empty list still gives an array value, not null, so backup_folders is always written as an
// array.
Json::Value stringArray(const std::vector<std::string>& items)
{
    Json::Value array(Json::arrayValue);
    for (const std::string& item : items) {
        array.append(item);
    }
    return array;
}

// Joins with commas and no blanks, so {"a","b"} gives "a,b". An empty list gives "". An empty
// first name adds no comma, so {"","b"} gives "b".
std::string joinNames(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) {
            out += ',';
        }
        out += name;
    }
    return out;
}

// True only for a name that can stand as one folder entry: not empty, not "." or "..", and with no
// slash or NUL byte. Target ids and share folder names are checked against this.
bool isPlainComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

Json::Value summaryJson(const SummaryCounts& s)
{
    Json::Value v(Json::objectValue);
    v["total_cnt"] = Json::Int64(s.totalCnt);
    v["new_cnt"] = Json::Int64(s.newCnt);
    v["unch_cnt"] = Json::Int64(s.unchCnt);
    v["mod_cnt"] = Json::Int64(s.modCnt);
    v["del_cnt"] = Json::Int64(s.delCnt);
    v["total_size"] = Json::Int64(s.totalSize);
    v["new_size"] = Json::Int64(s.newSize);
    v["unch_size"] = Json::Int64(s.unchSize);
    v["mod_size"] = Json::Int64(s.modSize);
    v["del_size"] = Json::Int64(s.delSize);
    return v;
}

// One column of a version_info row: its declaration, whether this schema has
// it, and the value of a version for it.
struct VersionColumn {
    const char* name;
    const char* decl;
    // A member pointer to a flag of VersionColumns. hasColumn reads that flag from the chosen
    // schema, so one table serves every schema generation.
    bool VersionColumns::*present;  // null: always there
    std::function<Value(const VersionLayout&)> value;
    // Null for the always-present columns. The optional columns report whether a version leaves
    // the field at its default, which writeVersionInfoDb requires when the schema lacks the
    // column.
    std::function<bool(const VersionLayout&)> isDefault;
};

// shareText wins even when it is empty. Otherwise the share names are joined in list order, so
// shares "a" and "b" give "a,b".
std::string shareColumn(const VersionLayout& v)
{
    if (v.shareText) {
        return *v.shareText;
    }
    std::vector<std::string> names;
    for (const ShareLayout& s : v.shares) {
        names.push_back(s.name);
    }
    return joinNames(names);
}

// Concatenates the metas in share order, so two 8-byte metas give 16 bytes. Every meta must match
// the first one's length, or this throws unless shareInfo supplies the bytes. With no shares the
// loop never runs and the result is "".
std::string shareInfoColumn(const VersionLayout& v)
{
    if (v.shareInfo) {
        return *v.shareInfo;
    }
    std::string out;
    for (const ShareLayout& s : v.shares) {
        if (s.meta.size() != v.shares.front().meta.size()) {
            throw std::invalid_argument("version " + std::to_string(v.id) +
                                        ": share metas differ in size; set shareInfo to store uneven bytes");
        }
        out += s.meta;
    }
    return out;
}

// Names of shares flagged bad, in share order. Used both for the stored value and for the default
// test.
std::string badShareColumn(const VersionLayout& v)
{
    std::vector<std::string> names;
    for (const ShareLayout& s : v.shares) {
        if (s.bad) {
            names.push_back(s.name);
        }
    }
    return joinNames(names);
}

// Built once on first use as a function-local static. Its order is the column order of both CREATE
// TABLE and INSERT: nine core columns first, then ten optional ones.
const std::vector<VersionColumn>& versionColumns()
{
    static const std::vector<VersionColumn> columns = {
        {"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr,
         [](const VersionLayout& v) { return Value::integer(v.id); }, nullptr},
        {"name", "TEXT", nullptr, [](const VersionLayout& v) { return Value::text(v.name); }, nullptr},
        {"status", "TEXT", nullptr, [](const VersionLayout& v) { return Value::text(v.status); }, nullptr},
        {"statistics", "TEXT", nullptr,
         [](const VersionLayout& v) {
             // statisticsText replaces the generated JSON entirely, so a test can store any text
             // in this column.
             return Value::text(v.statisticsText ? *v.statisticsText : ImageWriter::statisticsText(v.statistics));
         },
         nullptr},
        {"timestamp", "INTEGER", nullptr, [](const VersionLayout& v) { return Value::integer(*v.timestamp); }, nullptr},
        {"diff_size", "INTEGER", nullptr, [](const VersionLayout& v) { return Value::integer(v.diffSize); }, nullptr},
        {"source", "TEXT", nullptr, [](const VersionLayout& v) { return Value::text(v.source); }, nullptr},
        {"share", "TEXT", nullptr, [](const VersionLayout& v) { return Value::text(shareColumn(v)); }, nullptr},
        {"share_info", "BLOB", nullptr, [](const VersionLayout& v) { return Value::blob(shareInfoColumn(v)); },
         nullptr},
        {"tag_db_magic", "BLOB", &VersionColumns::tagDb,
         [](const VersionLayout& v) { return Value::blob(v.tagDbMagic); },
         [](const VersionLayout& v) { return v.tagDbMagic.empty(); }},
        {"tag_db_file_size_thr", "INTEGER", &VersionColumns::tagDb,
         [](const VersionLayout& v) { return Value::integer(v.tagDbFileSizeThr); },
         [](const VersionLayout& v) { return v.tagDbFileSizeThr == 0; }},
        {"locked", "INTEGER NOT NULL default 0", &VersionColumns::locked,
         [](const VersionLayout& v) { return Value::integer(v.locked ? 1 : 0); },
         [](const VersionLayout& v) { return !v.locked; }},
        {"missing_src", "TEXT", &VersionColumns::missingSrc,
         [](const VersionLayout& v) { return Value::text(v.missingSrc); },
         [](const VersionLayout& v) { return v.missingSrc.empty(); }},
        {"has_suspend_dup", "INTEGER NOT NULL default 0", &VersionColumns::hasSuspendDup,
         [](const VersionLayout& v) { return Value::integer(v.hasSuspendDup ? 1 : 0); },
         [](const VersionLayout& v) { return !v.hasSuspendDup; }},
        {"suspend_history", "TEXT", &VersionColumns::suspendHistory,
         [](const VersionLayout& v) { return Value::text(v.suspendHistory); },
         [](const VersionLayout& v) { return v.suspendHistory.empty(); }},
        {"enc_cksum", "BLOB", &VersionColumns::encCksum,
         [](const VersionLayout& v) { return Value::blob(v.encCksum); },
         [](const VersionLayout& v) { return v.encCksum.empty(); }},
        {"depose_time", "INTEGER", &VersionColumns::deposeTime,
         [](const VersionLayout& v) { return Value::integer(v.deposeTime); },
         [](const VersionLayout& v) { return v.deposeTime == 0; }},
        {"bad_share", "TEXT", &VersionColumns::badShare,
         [](const VersionLayout& v) { return Value::text(badShareColumn(v)); },
         [](const VersionLayout& v) { return badShareColumn(v).empty(); }},
        {"internal_share", "TEXT", &VersionColumns::internalShare,
         [](const VersionLayout& v) { return Value::text(joinNames(v.internalShares)); },
         [](const VersionLayout& v) { return v.internalShares.empty(); }},
    };
    return columns;
}

// A null member pointer means the column is in every schema. Otherwise the flag it names in
// present decides.
bool hasColumn(const VersionColumn& column, const VersionColumns& present)
{
    return column.present == nullptr || present.*column.present;
}

// Rejects a requested NULL for a column this row lacks, such as "locked" under
// VersionColumns::oldest(), instead of ignoring it. where prefixes the error message.
void checkNullColumns(const std::set<std::string>& nulls, const std::vector<std::string>& columns,
                      const std::string& where)
{
    for (const std::string& name : nulls) {
        bool known = false;
        for (const std::string& c : columns) {
            known = known || c == name;
        }
        if (!known) {
            throw std::invalid_argument(where + ": no column " + name + " to store as NULL");
        }
    }
}

// The ordered key lines of the task configuration, value texts as written.
std::map<std::string, std::string> taskConfigValues(const TargetLayout& t)
{
    // Derived keys come first, then extra overwrites or adds keys, then omit removes keys, so omit
    // also drops an extra key of the same name. The std::map yields the lines in key order, not
    // insertion order.
    const TaskConfigLayout& task = t.task;
    std::map<std::string, std::string> values;
    values["name"] = compactJson(t.name);
    values["target_dir"] = compactJson(t.id);
    values["unikey"] = compactJson(t.uniKey);
    values["linkkey"] = compactJson(t.linkKey);
    // Booleans become true or false, and the compression flag becomes the number 1 or 0.
    values["enable_data_encrypt"] = compactJson(t.encrypted);
    values["data_compress_type"] = compactJson(t.compressed ? 1 : 0);
    if (task.backupFolders) {
        values["backup_folders"] = compactJson(stringArray(*task.backupFolders));
    } else {
        // Without an explicit list, the distinct shares of all versions in first-seen order:
        // versions holding a,b and b,c give ["/a","/b","/c"]. Internal shares are not included.
        std::vector<std::string> folders;
        for (const VersionLayout& v : t.versions) {
            for (const ShareLayout& s : v.shares) {
                std::string folder = "/" + s.name;
                bool seen = false;
                for (const std::string& f : folders) {
                    seen = seen || f == folder;
                }
                if (!seen) {
                    folders.push_back(folder);
                }
            }
        }
        values["backup_folders"] = compactJson(stringArray(folders));
    }
    if (task.backupApps) {
        values["backup_apps"] = compactJson(stringArray(*task.backupApps));
    }
    if (!task.ip.empty()) {
        values["ip"] = compactJson(task.ip);
    }
    if (!task.hostName.empty()) {
        values["host_name"] = compactJson(task.hostName);
    }
    if (task.enableThumb) {
        values["enable_thumb"] = compactJson(*task.enableThumb);
    }
    for (const auto& kv : task.extra) {
        values[kv.first] = kv.second;
    }
    for (const std::string& key : task.omit) {
        values.erase(key);
    }
    return values;
}

}  // namespace

// Creates the repository folder and any missing parents at once, so targets can be written below
// it.
ImageWriter::ImageWriter(std::string repoPath) : repoPath_(std::move(repoPath))
{
    makeDirs(repoPath_);
}

std::string ImageWriter::targetPath(const TargetLayout& target) const
{
    // Every path below a target passes through here, so an id such as ".." or "a/b" throws before
    // anything is written.
    if (!isPlainComponent(target.id)) {
        throw std::invalid_argument("target id must be one plain path component: [" + target.id + "]");
    }
    return joinPath({repoPath_, target.id});
}

bool ImageWriter::isPlainName(const std::string& name)
{
    return isPlainComponent(name);
}

std::string ImageWriter::configPath(const TargetLayout& target) const
{
    // Goes through targetPath, so an invalid target id throws here as well.
    return joinPath({targetPath(target), "Config"});
}

void ImageWriter::writeRepository(const RepositoryLayout& repo)
{
    // Writes targets in list order. An exception stops at the failing target and leaves the
    // earlier ones on disk.
    for (const TargetLayout& target : repo.targets) {
        writeTarget(target);
    }
}

std::string ImageWriter::writeTarget(const TargetLayout& desc)
{
    // The WrittenData is discarded; the other overload returns it.
    WrittenData data;
    return writeTarget(desc, data);
}

std::string ImageWriter::writeTarget(const TargetLayout& desc, WrittenData& data)
{
    // Works on a copy, so the caller's description keeps its unset ids and timestamps.
    TargetLayout target = desc;
    resolveVersions(target);
    writeLayout(target);
    writeBkpiFile(target);
    writeTargetDbVersionFile(target);
    writeIndexVersionFile(target);
    writeTargetInfoDb(target);
    writeVersionInfoDb(target);
    writeShareFolders(target);
    // The data step runs before the file lists, whose rows carry the virtual-file offsets of the
    // stored data. Without data the caller's WrittenData is replaced by an empty one.
    data = target.data ? writeData(target) : WrittenData();
    writeFileLists(target);
    writeTaskConfig(target);
    writeBkpInfoDb(target);
    writeKeyFiles(target);
    writeVKeyDb(target);
    writeIndexFiles(target);
    writeVersionLogs(target);
    writeGuard(target);
    writeCloudCacheNames(target);
    // The target folder, such as repo/target1 for the default id.
    return targetPath(target);
}

void ImageWriter::writeLayout(const TargetLayout& target)
{
    const std::string root = targetPath(target);
    // The empty part adds nothing to the join, so the first pass makes the target folder itself.
    for (const char* folder : {"", "Config", "Config/@Share", "Pool", "Control", "Versionlog", "Guard"}) {
        makeDirs(joinPath({root, folder}));
    }
}

void ImageWriter::writeBkpiFile(const TargetLayout& target)
{
    // Unset gives "<id>.bkpi", and an explicit empty name writes no file. The file written is
    // always zero bytes.
    std::string name = target.bkpiName ? *target.bkpiName : target.id + ".bkpi";
    if (name.empty()) {
        return;
    }
    writeFileBytes(joinPath({targetPath(target), name}), std::string());
}

std::string ImageWriter::versionFileText(const VersionFileLayout& file)
{
    // rawText wins over the numbers. Otherwise the result is a one-line JSON object such as
    // {"major":0,"minor":3,"sub_minor":0}, trailing newline kept.
    if (file.rawText) {
        return *file.rawText;
    }
    Json::Value v(Json::objectValue);
    v["major"] = file.major;
    v["minor"] = file.minor;
    v["sub_minor"] = file.subMinor;
    Json::FastWriter writer;  // one line, ended by "\n"
    return writer.write(v);
}

namespace {

void writeVersionFile(const std::string& path, const VersionFileLayout& file)
{
    // Removes any earlier file first, so a layout with present false really leaves none. Only a
    // failure other than absence throws.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw std::runtime_error("cannot replace " + path);
    }
    if (file.present) {
        writeFileBytes(path, ImageWriter::versionFileText(file));
    }
}

}  // namespace

void ImageWriter::writeTargetDbVersionFile(const TargetLayout& target)
{
    writeVersionFile(joinPath({configPath(target), "target_ver.json"}), target.dbVersion);
}

void ImageWriter::writeIndexVersionFile(const TargetLayout& target)
{
    writeVersionFile(joinPath({configPath(target), "index_ver.json"}), target.indexVersion);
}

// Called for non-Normal states. Missing stays absent after the unlink, and Empty leaves a 0-byte
// file. Garbage writes 4096 filler bytes from a fixed seed, the same on every run.
void ImageWriter::writeDbFileState(const std::string& path, DbFile state)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw std::runtime_error("cannot replace " + path);
    }
    if (state == DbFile::Empty) {
        writeFileBytes(path, std::string());
    } else if (state == DbFile::Garbage) {
        writeFileBytes(path, deterministicBytes(0x0badf11e, 4096));
    }
}

// Exposes the same text the writer runs, so a test can build a database with an identical schema.
const char* ImageWriter::targetInfoSchema()
{
    return kTargetInfoSchema;
}

const char* ImageWriter::bkpInfoSchema()
{
    return kBkpInfoSchema;
}

void ImageWriter::writeTargetInfoDb(const TargetLayout& target)
{
    const std::string path = joinPath({configPath(target), "target_info.db"});
    if (target.targetDb != DbFile::Normal) {
        writeDbFileState(path, target.targetDb);
        return;
    }
    const TargetInfoLayout& info = target.info;
    const std::vector<std::string> names = {"name", "apps", "option", "status", "pcmd", "save_pcmd",
                                            "file_chunk_index_size", "ovreeabkp", "auth_user", "pid",
                                            "save_pid", "privilege"};
    // Matched to names, and to the schema's columns, by position.
    std::vector<Value> values = {
        Value::text(info.name ? *info.name : target.name),
        Value::text(info.apps),
        Value::text(info.option),
        Value::text(info.status),
        Value::text(info.pcmd),
        Value::text(info.savePcmd),
        Value::text(info.fileChunkIndexSize),
        Value::integer(info.ovreeabkp ? 1 : 0),
        Value::integer(info.authUser),
        Value::integer(info.pid),
        Value::integer(info.savePid),
        Value::blob(info.privilege),
    };
    // Checked before the database is opened, so an unknown column name throws without creating the
    // file.
    checkNullColumns(info.nullColumns, names, "target_info");
    for (size_t i = 0; i < names.size(); ++i) {
        if (info.nullColumns.count(names[i])) {
            values[i] = Value::null();
        }
    }

    Db db(path);
    db.exec(kTargetInfoSchema);
    // With hasRow false the table is created but left empty.
    if (info.hasRow) {
        db.run("INSERT INTO target_info (name, apps, option, status, pcmd, save_pcmd, file_chunk_index_size, "
               "ovreeabkp, auth_user, pid, save_pid, privilege) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12);",
               values);
    }
    db.close();
}

std::string ImageWriter::versionInfoSchema(const VersionColumns& present)
{
    // Only the columns this schema has, in table order. With oldest() that is the nine core
    // columns plus the two tag_db ones.
    std::string sql = "CREATE TABLE version_info (";
    bool first = true;
    for (const VersionColumn& column : versionColumns()) {
        if (!hasColumn(column, present)) {
            continue;
        }
        sql += first ? "" : ", ";
        sql += std::string(column.name) + " " + column.decl;
        first = false;
    }
    return sql + ");";
}

void ImageWriter::writeVersionInfoDb(const TargetLayout& desc)
{
    const std::string path = joinPath({configPath(desc), "version_info.db"});
    if (desc.versionDb != DbFile::Normal) {
        writeDbFileState(path, desc.versionDb);
        return;
    }
    TargetLayout target = desc;
    // Resolves again here because the timestamp column reads *timestamp, which is only set once
    // versions are resolved, so this method does not rely on its caller.
    resolveVersions(target);

    // columns and names run in parallel and serve every row. With all() that is nineteen columns,
    // bound as ?1 to ?19.
    std::vector<const VersionColumn*> columns;
    std::vector<std::string> names;
    for (const VersionColumn& column : versionColumns()) {
        if (hasColumn(column, target.versionColumns)) {
            columns.push_back(&column);
            names.push_back(column.name);
        }
    }
    std::string insert = "INSERT INTO version_info (";
    std::string params;
    for (size_t i = 0; i < names.size(); ++i) {
        insert += (i ? ", " : "") + names[i];
        // Numbers each placeholder, giving "?1, ?2, ..." in the same order as the values.
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    insert += ") VALUES (" + params + ");";

    Db db(path);
    db.exec(versionInfoSchema(target.versionColumns));
    if (target.timeIndex) {
        db.exec("CREATE INDEX time_index ON version_info (timestamp);");
    }
    // All rows go in one transaction, committed after sqlite_sequence is set.
    db.exec("BEGIN;");
    for (const VersionLayout& v : target.versions) {
        const std::string where = "version " + std::to_string(v.id);
        for (const VersionColumn& column : versionColumns()) {
            // A version may touch a field whose column this schema lacks only if it leaves that
            // field at its default; otherwise this throws, so a set value is never silently
            // dropped. isDefault is non-null here, since only optional columns can be absent.
            if (!hasColumn(column, target.versionColumns) && !column.isDefault(v)) {
                throw std::invalid_argument(where + " sets " + column.name + ", which this schema lacks");
            }
        }
        checkNullColumns(v.nullColumns, names, where);
        std::vector<Value> values;
        for (const VersionColumn* column : columns) {
            // A NULL request replaces the column's value without calling its lambda. So uneven
            // share metas do not throw when share_info is stored as NULL.
            values.push_back(v.nullColumns.count(column->name) ? Value::null() : column->value(v));
        }
        db.run(insert, values);
    }
    if (target.lastSequence) {
        // AUTOINCREMENT keeps the highest id ever handed out here; deleted versions leave it above MAX(id).
        db.run("DELETE FROM sqlite_sequence WHERE name = 'version_info';", {});
        db.run("INSERT INTO sqlite_sequence (name, seq) VALUES ('version_info', ?1);",
               {Value::integer(*target.lastSequence)});
    }
    db.exec("COMMIT;");
    db.close();
}

void ImageWriter::writeShareFolders(const TargetLayout& target)
{
    // Internal shares get folders too. Names that are not one plain component are skipped, so
    // hostile share names reach the rows without being created on disk. A name repeated across
    // versions is harmless, since makeDirs accepts existing folders.
    const std::string shareRoot = joinPath({configPath(target), "@Share"});
    makeDirs(shareRoot);
    for (const VersionLayout& v : target.versions) {
        std::vector<std::string> names = v.internalShares;
        for (const ShareLayout& s : v.shares) {
            names.push_back(s.name);
        }
        for (const std::string& name : names) {
            if (isPlainComponent(name)) {
                makeDirs(joinPath({shareRoot, name}));
            }
        }
    }
}

std::string ImageWriter::taskConfigText(const TargetLayout& target)
{
    if (target.task.rawText) {
        return *target.task.rawText;
    }
    // An INI-style text: "[task_config]", then one key=value line per key in key order, such as
    // name="task1". Values are JSON texts, except extra's raw text.
    std::string text = "[" + target.task.sectionName + "]\n";
    for (const auto& kv : taskConfigValues(target)) {
        text += kv.first + "=" + kv.second + "\n";
    }
    return text;
}

void ImageWriter::writeTaskConfig(const TargetLayout& target)
{
    const std::string path = joinPath({targetPath(target), "_Ovre_TaskConfig"});
    // Unlinks first so that present false leaves no file even after an earlier write.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw std::runtime_error("cannot replace " + path);
    }
    if (target.task.present) {
        writeFileBytes(path, taskConfigText(target));
    }
}

void ImageWriter::writeBkpInfoDb(const TargetLayout& target)
{
    const std::string path = joinPath({targetPath(target), "ovrebkpinfo.db"});
    const BkpInfoLayout& info = target.bkpInfo;
    if (!info.present) {
        // Only removes the file.
        writeDbFileState(path, DbFile::Missing);
        return;
    }
    // The rows in the order the backup side adds them; an empty derived value is not written.
    std::vector<std::pair<std::string, std::string>> rows = {
        {"dataUnique", target.uniKey},
        {"bkpVersion", info.bkpVersion},
        {"bkpType", info.bkpType},
        {"formatType", info.formatType},
        {"dataEnc", target.encrypted ? "T" : "F"},
        {"dataComp", target.compressed ? "T" : "F"},
        {"enableXattr", info.enableXattr ? "T" : "F"},
        {"hostName", info.hostName},
        {"bkpAuthUser", info.bkpAuthUser},
    };
    // Each override replaces its derived row in place and is then erased. Only keys that are not
    // derived remain, appended after the derived rows in key order. A derived row with an empty
    // value and no override has its key cleared and is skipped below. An override to "" still
    // writes its row. For example, {"bkpType":"x","zz":"1"} changes bkpType to "x" and adds zz
    // last.
    std::map<std::string, std::string> overrides = info.values;
    for (auto& row : rows) {
        auto it = overrides.find(row.first);
        if (it != overrides.end()) {
            row.second = it->second;
            overrides.erase(it);
        } else if (row.second.empty()) {
            row.first.clear();
        }
    }
    for (const auto& kv : overrides) {
        rows.emplace_back(kv.first, kv.second);
    }

    Db db(path);
    db.exec(kBkpInfoSchema);
    // The task_id row holds the link key. Listing "task_id" in omit drops it, alongside any
    // backup_info keys in omit.
    if (!info.omit.count("task_id")) {
        db.run("INSERT INTO task_id_tb (task_id) VALUES (?1);", {Value::text(target.linkKey)});
    }
    for (const auto& row : rows) {
        if (row.first.empty() || info.omit.count(row.first)) {
            continue;
        }
        db.run("INSERT INTO backup_info_tb VALUES(?1, ?2);", {Value::text(row.first), Value::text(row.second)});
    }
    db.close();
}

std::string ImageWriter::statisticsText(const VersionStatistics& s)
{
    // Keys come out sorted by name, as jsoncpp keeps object members ordered. trg_increase_size is
    // -1 unless the description sets it.
    Json::Value v(Json::objectValue);
    v["new_file_size"] = Json::Int64(s.newFileSize);
    v["unch_file_size"] = Json::Int64(s.unchFileSize);
    v["mod_file_size"] = Json::Int64(s.modFileSize);
    v["new_chunk_size"] = Json::Int64(s.newChunkSize);
    v["unch_chunk_size"] = Json::Int64(s.unchChunkSize);
    v["compress_size"] = Json::Int64(s.compressSize);
    v["uncompress_size"] = Json::Int64(s.uncompressSize);
    v["trg_increase_size"] = Json::Int64(s.trgIncreaseSize);
    Json::Value summary(Json::objectValue);
    summary["app"] = summaryJson(s.app);
    summary["share"] = summaryJson(s.share);
    summary["ea"] = summaryJson(s.ea);
    v["summary"] = summary;
    Json::FastWriter writer;  // the backup side stores the writer's text with its "\n"
    return writer.write(v);
}

}  // namespace TestSupport
