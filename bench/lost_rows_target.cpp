#include "lost_rows_target.h"

#include <algorithm>
#include <cstdio>

#include "support/image_writer.h"
#include "support/lost_folder_chain.h"
#include "support/writer_sqlite.h"

using namespace TestSupport;

namespace bench {

namespace {

const char kShare[] = "share";

// Copies of sub's row, each a lost folder named "lost" and its rowid, whose
// id is the SQL expression `id` (%1$d: the rows).
const struct {
    const char* shape;
    const char* id;
} kPrefixShapes[] = {
    {"own-prefix", "x'A1B2C3D4A1B2C3D4' || zeroblob(4) || CAST(printf('%%08d', rowid) AS BLOB)"},
    {"shared-id", "x'A1B2C3D4A1B2C3D4' || zeroblob(12)"},
    {"prefix-chain",
     "CAST(printf('%%04d', rowid %% 10000) AS BLOB) || CAST(printf('%%04d', (rowid + 1) %% 10000) AS BLOB) || "
     "zeroblob(12)"},
    {"prefix-loop",
     "CAST(printf('%%04d', rowid %% 10000) AS BLOB) || CAST(printf('%%04d', (CASE WHEN rowid = (SELECT max(rowid) "
     "FROM version_list) THEN (SELECT max(rowid) FROM version_list) - %1$d + 1 ELSE rowid + 1 END) %% 10000) AS "
     "BLOB) || zeroblob(12)"},
};

void addPrefixShape(WriterSqlite::Db& list, int rows, const char* idTemplate)
{
    char id[1024];
    snprintf(id, sizeof id, idTemplate, rows);
    char sql[2048];
    snprintf(sql, sizeof sql,
             "CREATE TEMP TABLE lost AS SELECT * FROM version_list WHERE file_name = 'sub'; "
             "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %d) "
             "INSERT INTO version_list SELECT lost.* FROM lost, k; "
             "UPDATE version_list SET pname_id_v2 = x'00', file_name = 'lost' || rowid, name_id_v2 = %s "
             "WHERE rowid > (SELECT max(rowid) FROM version_list) - %d;",
             rows, id, rows);
    list.exec(sql);
}

}  // namespace

const std::vector<std::string>& lostRowShapes()
{
    static const std::vector<std::string> shapes = {"intact",      "own-prefix", "shared-id", "prefix-chain",
                                                    "prefix-loop", "chain-1",    "chain-200", "chain-1-top"};
    return shapes;
}

int makeLostRowsTarget(const std::string& shape, int rows, const std::string& repo)
{
    if (std::find(lostRowShapes().begin(), lostRowShapes().end(), shape) == lostRowShapes().end() || rows < 1) {
        return 1;
    }
    std::vector<EntryLayout> entries = {EntryLayout::folder("dir"), EntryLayout::folder("dir/sub"),
                                        EntryLayout::file("dir/sub/keep.txt", "keep\n"),
                                        EntryLayout::file("top.txt", "top\n")};
    if (shape == "intact") {
        for (int i = 0; i < rows; ++i) {
            entries.push_back(EntryLayout::folder("dir/sub/e" + std::to_string(i)));
        }
    }
    TargetLayout target;
    DataLayout data;
    data.compression = 1;
    data.recordLayout = false;
    target.data = data;
    VersionLayout version = VersionLayout::make(1, "Complete", 100);
    version.shares = {ShareLayout::make(kShare, entries)};
    target.versions = {version};
    ImageWriter writer(repo);
    writer.writeTarget(target);
    WriterSqlite::Db list(writer.fileListPath(target, kShare, 1), WriterSqlite::Db::Existing);
    for (const auto& prefix : kPrefixShapes) {
        if (shape == prefix.shape) {
            addPrefixShape(list, rows, prefix.id);
        }
    }
    if (shape.rfind("chain-", 0) == 0) {
        list.close();
        LostFolderChain chain;
        chain.top = "dir/sub";
        chain.rows = rows;
        chain.name = shape == "chain-200" ? std::string(200, 'm') : "n";
        chain.onlyTopLost = shape == "chain-1-top";
        addLostFolderChain(writer.fileListPath(target, kShare, 1), chain);
    }
    return 0;
}

}  // namespace bench
