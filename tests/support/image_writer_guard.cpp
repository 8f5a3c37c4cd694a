// The integrity guard's folder, state file and databases:
//
//   Guard/                          present or absent
//   Guard/config.json               line 1: {"state":"committed"|"save-begin"|"ready"|"write-begin","version":n}
//   Guard/local_file.db[_dup]       guard databases, one table each (below)
//   Guard/local_bucket.db[_dup]
//   Guard/cloud/{id}_file.db        the cloud guard's numbered series
//   Guard/cloud/{id}_bucket.db
//   Guard/cloud/temp.log            the upload log: the table without its indexes
//
//   CREATE TABLE IF NOT EXISTS file_info (type INTEGER NOT NULL, name TEXT,
//       idx INTEGER, mtime INTEGER, size INTEGER, crc BLOB, status INTEGER,
//       check_status INTEGER, mtime_nsec INTEGER);
//   CREATE UNIQUE INDEX IF NOT EXISTS file_key_index ON file_info (type, name, idx);
//   CREATE INDEX IF NOT EXISTS status_index ON file_info (status);
//
// Older writers lacked mtime_nsec; crc is NULL for an empty checksum.

#include <json/json.h>

#include <filesystem>
#include <stdexcept>

#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/writer_sqlite.h"

namespace TestSupport {

namespace {

using WriterSqlite::Value;

// Column name and SQL type, in the table's order.
const std::pair<const char*, const char*> kGuardColumns[] = {
    {"type", "INTEGER NOT NULL"}, {"name", "TEXT"}, {"idx", "INTEGER"},    {"mtime", "INTEGER"},
    {"size", "INTEGER"},          {"crc", "BLOB"},  {"status", "INTEGER"}, {"check_status", "INTEGER"},
    {"mtime_nsec", "INTEGER"},
};

// Maps a column name to the record's field; a name matching no earlier test, which among
// kGuardColumns is only mtime_nsec, falls through to mtimeNsec.
Value recordValue(const GuardRecordLayout& r, const std::string& column)
{
    if (column == "type")
        return Value::integer(r.type);
    if (column == "name")
        return Value::text(r.name);
    if (column == "idx")
        return Value::integer(r.idx);
    if (column == "mtime")
        return Value::integer(r.mtime);
    if (column == "size")
        return Value::integer(r.size);
    if (column == "crc")
        return r.crc.empty() ? Value::null() : Value::blob(r.crc);
    if (column == "status")
        return Value::integer(r.status);
    if (column == "check_status")
        return Value::integer(r.checkStatus);
    return Value::integer(r.mtimeNsec);
}

// A non-Normal file state is written instead of any database.
void writeGuardDb(const std::string& path, const GuardDbLayout& description)
{
    if (description.file != DbFile::Normal) {
        ImageWriter::writeDbFileState(path, description.file);
        return;
    }
    WriterSqlite::Db db(path);
    // Without a table the file is still a SQLite database, holding the unrelated table other and
    // no file_info.
    if (!description.table) {
        db.exec("CREATE TABLE other (id INTEGER);");
        db.close();
        return;
    }
    std::vector<std::string> columns;
    std::string create = "CREATE TABLE IF NOT EXISTS file_info (";
    for (const auto& column : kGuardColumns) {
        const std::string name = column.first;
        // Columns keep kGuardColumns order minus the omitted ones; mtime_nsec is also dropped when
        // mtimeNsecColumn is false, as older writers had it.
        if (description.omitColumns.count(name) || (name == "mtime_nsec" && !description.mtimeNsecColumn)) {
            continue;
        }
        // columns records exactly what was created, so the INSERT and each row's values follow the
        // same order.
        create += (columns.empty() ? "" : ", ") + name + " " + column.second;
        columns.push_back(name);
    }
    db.exec(create + ");");
    // tableOnly leaves out both indexes, as the upload log needs.
    if (!description.tableOnly) {
        db.exec(
            "CREATE UNIQUE INDEX IF NOT EXISTS file_key_index ON file_info (type, name, idx); "
            "CREATE INDEX IF NOT EXISTS status_index ON file_info (status);");
    }
    std::string insert = "INSERT INTO file_info (";
    std::string marks;
    for (size_t i = 0; i < columns.size(); ++i) {
        insert += (i ? ", " : "") + columns[i];
        marks += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    insert += ") VALUES (" + marks + ");";
    std::vector<std::vector<Value>> rows;
    for (const GuardRecordLayout& record : description.records) {
        std::vector<Value> row;
        for (const std::string& column : columns) {
            row.push_back(recordValue(record, column));
        }
        rows.push_back(std::move(row));
    }
    // With no records, the INSERT statement is never run.
    if (!rows.empty()) {
        db.runMany(insert, rows);
    }
    db.close();
}

// configText is written verbatim and takes precedence; otherwise a JSON object holds whichever of
// version and state are set, and with none of the three no config.json is written.
void writeConfig(const GuardLayout& guard, const std::string& folder)
{
    std::string text;
    if (guard.configText) {
        text = *guard.configText;
    } else if (guard.version || guard.state) {
        // jsoncpp keeps object members ordered by key, so state is written before version.
        Json::Value v(Json::objectValue);
        if (guard.version) {
            v["version"] = *guard.version;
        }
        if (guard.state) {
            v["state"] = *guard.state;
        }
        Json::FastWriter writer;  // one line with its "\n"
        text = writer.write(v);
    } else {
        return;
    }
    writeFileBytes(joinPath({folder, "config.json"}), text);
}

void writeGuardData(const GuardDataLayout& data, const std::string& folder)
{
    // Each of the four local databases is written only if its description is present.
    const std::pair<const std::optional<GuardDbLayout>*, const char*> locals[] = {
        {&data.localFile, "local_file.db"},
        {&data.localBucket, "local_bucket.db"},
        {&data.localFileDup, "local_file.db_dup"},
        {&data.localBucketDup, "local_bucket.db_dup"},
    };
    for (const auto& local : locals) {
        if (*local.first) {
            writeGuardDb(joinPath({folder, local.second}), **local.first);
        }
    }
    const std::string cloud = joinPath({folder, "cloud"});
    // The cloud folder is created only when some cloud item is asked for; cloudFolder alone yields
    // an empty folder.
    if (data.cloudFile.empty() && data.cloudBucket.empty() && !data.uploadLog && data.cloudOther.empty() &&
        !data.cloudFolder) {
        return;
    }
    makeDirs(cloud);
    for (const auto& entry : data.cloudFile) {
        // The numeric key names the file: key 3 gives 3_file.db.
        writeGuardDb(joinPath({cloud, std::to_string(entry.first) + "_file.db"}), entry.second);
    }
    for (const auto& entry : data.cloudBucket) {
        writeGuardDb(joinPath({cloud, std::to_string(entry.first) + "_bucket.db"}), entry.second);
    }
    if (data.uploadLog) {
        // The log is written from a copy forced to tableOnly, so it never has indexes, whatever
        // its description says.
        GuardDbLayout log = *data.uploadLog;
        log.tableOnly = true;
        writeGuardDb(joinPath({cloud, "temp.log"}), log);
    }
    // Other cloud databases are written under the file names they are keyed by.
    for (const auto& entry : data.cloudOther) {
        writeGuardDb(joinPath({cloud, entry.first}), entry.second);
    }
}

}  // namespace

void ImageWriter::writeGuard(const TargetLayout& target)
{
    const GuardLayout& guard = target.guard;
    const std::string folder = joinPath({targetPath(target), "Guard"});
    // Removed first so that nothing from an earlier write survives into this one.
    std::filesystem::remove_all(folder);
    if (!guard.folder) {
        // With the folder absent, any config field or guard data is contradictory and throws; the
        // old folder is already gone by then.
        if (guard.version || guard.state || guard.configText || !target.guardData.empty()) {
            throw std::invalid_argument("a guard config or database needs the Guard folder");
        }
        return;
    }
    makeDirs(folder);
    writeConfig(guard, folder);
    writeGuardData(target.guardData, folder);
}

}  // namespace TestSupport
