/*
 * Writes a one-version target into a repository, then edits that version's file list database so
 * its rows take one of the named shapes. makeLostRowsTarget checks the shape against lostRowShapes
 * and lays out a small tree of dir, dir/sub, dir/sub/keep.txt and top.txt. ImageWriter writes that
 * tree first. Only then are rows rewritten in place by addLostPrefixRows, addRowsBeside or
 * addLostFolderChain, chosen by the shape's full name or its prefix.
 */
#include "lost_rows_target.h"

#include <algorithm>
#include <utility>

#include "support/image_writer.h"
#include "support/lost_rows.h"
#include "support/writer_sqlite.h"

using namespace TestSupport;

namespace bench {

namespace {

const char kShare[] = "share";

// Each prefix-shape name maps to the LostPrefixShape handed to addLostPrefixRows; other names are
// handled by the prefix checks in makeLostRowsTarget.
const std::pair<const char*, LostPrefixShape> kPrefixShapes[] = {
    {"own-prefix", LostPrefixShape::OwnPrefix},     {"shared-id", LostPrefixShape::SharedId},
    {"prefix-chain", LostPrefixShape::PrefixChain}, {"prefix-loop", LostPrefixShape::PrefixLoop},
    {"folder-loop", LostPrefixShape::FolderLoop},
};

// `rows` files of no data in dir/other, a folder beside the copied one,
// with random ids but for the last, whose ids are true and whose folder id is
// lost when `oneLost`: a list as large as a backup of many files, of which a
// copy of dir/sub holds none.
void addRowsBeside(const std::string& list, int rows, bool oneLost)
{
    const std::string folder = ImageWriter::fileListNameId("dir/other", 2);
    WriterSqlite::Db db(list, WriterSqlite::Db::Existing);
    // The temp table holds the keep.txt row and the recursive k yields 1 to rows, so the cross
    // join appends that row rows times.
    db.run("CREATE TEMP TABLE one AS SELECT * FROM version_list WHERE file_name = 'keep.txt';", {});
    db.run(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1) "
        "INSERT INTO version_list SELECT one.* FROM one, k;",
        {WriterSqlite::Value::integer(rows)});
    // The appended rows took the highest rowids, so the last rows of them are rewritten: with rows
    // 3 and a former top rowid of 14, rowids 15 to 17 become r15, r16 and r17 under dir/other,
    // with zero size and offset.
    db.run(
        "UPDATE version_list SET pname_id_v2 = ?1, name_id_v2 = randomblob(20), off_virtual_file = 0, size = 0, "
        "file_name = 'r' || rowid WHERE rowid > (SELECT max(rowid) FROM version_list) - ?2;",
        {WriterSqlite::Value::blob(folder), WriterSqlite::Value::integer(rows)});
    // The newest row then takes true ids and the name last; when oneLost its parent id is a
    // one-byte zero blob instead of the dir/other id.
    db.run(
        "UPDATE version_list SET file_name = 'last', name_id_v2 = ?1, pname_id_v2 = ?2 "
        "WHERE rowid = (SELECT max(rowid) FROM version_list);",
        {WriterSqlite::Value::blob(ImageWriter::fileListNameId("dir/other/last", 2)),
         WriterSqlite::Value::blob(oneLost ? std::string(1, '\0') : folder)});
}

}  // namespace

const std::vector<std::string>& lostRowShapes()
{
    static const std::vector<std::string> shapes = {"intact",      "own-prefix",  "shared-id", "prefix-chain",
                                                    "prefix-loop", "chain-1",     "chain-200", "chain-1-top",
                                                    "gone-below",  "gone-beside", "beside",    "beside-1-lost",
                                                    "folder-loop"};
    return shapes;
}

int makeLostRowsTarget(const std::string& shape, int rows, const std::string& repo)
{
    // An unknown shape or a row count below one returns 1 before anything is written.
    if (std::find(lostRowShapes().begin(), lostRowShapes().end(), shape) == lostRowShapes().end() || rows < 1) {
        return 1;
    }
    std::vector<EntryLayout> entries = {EntryLayout::folder("dir"), EntryLayout::folder("dir/sub"),
                                        EntryLayout::file("dir/sub/keep.txt", "keep\n"),
                                        EntryLayout::file("top.txt", "top\n")};
    if (shape.rfind("beside", 0) == 0) {
        // The copied folder holds ten files.
        for (int i = 1; i < 10; ++i) {
            entries.push_back(EntryLayout::file("dir/sub/k" + std::to_string(i) + ".txt", "keep\n"));
        }
        entries.push_back(EntryLayout::folder("dir/other"));
    }
    // Only intact adds its rows through the writer, as real subfolders of dir/sub, and no edit
    // below matches it.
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
    const std::string list = writer.fileListPath(target, kShare, 1);
    for (const auto& prefix : kPrefixShapes) {
        if (shape == prefix.first) {
            addLostPrefixRows(list, prefix.second, rows);
        }
    }
    if (shape.rfind("beside", 0) == 0) {
        addRowsBeside(list, rows, shape == "beside-1-lost");
    }
    if (shape.rfind("gone-", 0) == 0) {
        LostFolderChain chain;
        // gone-below roots the chain at dir/sub, gone-beside at dir.
        chain.top = shape == "gone-below" ? "dir/sub" : "dir";
        chain.rows = rows;
        chain.name = "n";
        chain.rowsGone = true;
        addLostFolderChain(list, chain);
    }
    if (shape.rfind("chain-", 0) == 0) {
        LostFolderChain chain;
        chain.top = "dir/sub";
        chain.rows = rows;
        // chain-1-top also starts with chain-, so it lands here too, with only its top lost.
        chain.name = shape == "chain-200" ? std::string(200, 'm') : "n";
        chain.onlyTopLost = shape == "chain-1-top";
        addLostFolderChain(list, chain);
    }
    return 0;
}

}  // namespace bench
