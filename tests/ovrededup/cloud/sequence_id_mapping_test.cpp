// The sequence-id suffix rule and the mapping database on real SQLite files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>

#include "ovrededup/cloud/sequence_id_mapping.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Dedup::Cloud;

namespace {

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

// Only a run of digits after the last dot that has no slash after it is a sequence id; a sign, a
// space, letters or an empty suffix all give RESULT_NO_SEQ_ID.
TEST(SeqIdName, ParseTakesOnlyDigitsAfterTheLastDot)
{
    struct Case {
        const char* name;
        Result::RESULT result;
        const char* path;
        const char* seq;
    };
    const Case cases[] = {
        {"a/b.c/file.12", Result::RESULT_OK, "a/b.c/file", "12"},
        {"file.012", Result::RESULT_OK, "file", "012"},
        {".7", Result::RESULT_OK, "", "7"},
        {"Pool/0/0/1.index.9", Result::RESULT_OK, "Pool/0/0/1.index", "9"},
        {"file.12b", Result::RESULT_NO_SEQ_ID, nullptr, nullptr},
        {"file.", Result::RESULT_NO_SEQ_ID, nullptr, nullptr},
        {"file", Result::RESULT_NO_SEQ_ID, nullptr, nullptr},
        {"bucket.idx", Result::RESULT_NO_SEQ_ID, nullptr, nullptr},
        {"a.1/file", Result::RESULT_NO_SEQ_ID, nullptr, nullptr},
        {"file.-1", Result::RESULT_NO_SEQ_ID, nullptr, nullptr},
        {"file. 1", Result::RESULT_NO_SEQ_ID, nullptr, nullptr},
        {"", Result::RESULT_INVALID, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "untouched" values show that both outputs are written only when the parse succeeds.
        std::string path = "untouched", seq = "untouched";
        const TestSupport::LogTail log;
        EXPECT_EQ(SeqIDMapping::parseSeqID(c.name, path, seq).get(), c.result);
        EXPECT_EQ(path, c.path ? c.path : "untouched");
        EXPECT_EQ(seq, c.seq ? c.seq : "untouched");
        // Only the empty name is a bad call that logs a bug line; a name without an id is an
        // ordinary answer.
        EXPECT_EQ(log.has("BUG: bad parameter"), c.result == Result::RESULT_INVALID) << log.mine();
    }
}

TEST(SeqIdName, AppendAndParseAreInverse)
{
    std::string name = "untouched";
    // appendSeqID joins the path and the id with a dot; a negated result that is false means
    // success.
    ASSERT_FALSE(!SeqIDMapping::appendSeqID("Pool/0/0/1.index", "9", name));
    EXPECT_EQ(name, "Pool/0/0/1.index.9");
    std::string path, seq;
    ASSERT_FALSE(!SeqIDMapping::parseSeqID(name, path, seq));
    EXPECT_EQ(path, "Pool/0/0/1.index");
    EXPECT_EQ(seq, "9");

    name = "untouched";
    // An empty id or an empty path is invalid and leaves the output as it was.
    EXPECT_EQ(SeqIDMapping::appendSeqID("Pool/1.bucket", "", name).get(), Result::RESULT_INVALID);
    EXPECT_EQ(SeqIDMapping::appendSeqID("", "3", name).get(), Result::RESULT_INVALID);
    EXPECT_EQ(name, "untouched");

    // The database sits under the target's Control/@writer folder; an empty repository or target
    // gives an empty path.
    EXPECT_EQ(SeqIDMapping::seqIDMappingDbPath("/r", "t"), "/r/t/Control/@writer/seq_mapping");
    EXPECT_EQ(SeqIDMapping::seqIDMappingDbTmpPath("/r", "t"), "/r/t/Control/@writer/seq_mapping.temp");
    EXPECT_EQ(SeqIDMapping::seqIDMappingDbPath("", "t"), "");
    EXPECT_EQ(SeqIDMapping::seqIDMappingDbTmpPath("/r", ""), "");
}

TEST(SeqIdMappingDb, AddSearchReplaceAndEnumerate)
{
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "/seq_mapping";
    // The whole scenario runs once per journal mode; the unlink removes the file the previous
    // round left.
    for (SeqIDMapping::DBJournalMode mode : {SeqIDMapping::JOURNAL_NO_SYNC, SeqIDMapping::JOURNAL_FULL_SYNC}) {
        SCOPED_TRACE(mode);
        unlink(path.c_str());
        {
            SeqIDMapping writer;
            ASSERT_TRUE(writer.init(path, mode, 1));
            // init only records the path: the file appears once open(true) creates it.
            EXPECT_FALSE(writer.exist());
            ASSERT_TRUE(writer.open(true));
            EXPECT_TRUE(writer.exist());
            // The table of cases: (path, seq, previous seq expected, whether the row changes).
            struct Step {
                const char* rel;
                const char* seq;
                const char* previous;
            };
            // Adding a new path reports an empty previous id; adding one again reports the stored
            // id, whether or not the id changes, and "Pool/0/0/1.index" ends with "12".
            const Step steps[] = {
                {"Pool/0/0/1.index", "9", ""},      {"Pool/0/0/1.bucket", "9", ""},
                {"Pool/0/0/1.index", "9", "9"},     {"Pool/0/0/1.index", "12", "9"},
                {"Config/x.db.delete_me", "3", ""}, {"Config/x_db.delete_me", "4", ""},
            };
            for (const Step& s : steps) {
                // "stale" shows that add writes previous every time, even when there was no row.
                std::string previous = "stale";
                ASSERT_TRUE(writer.add(s.rel, s.seq, previous)) << s.rel;
                EXPECT_EQ(previous, s.previous) << s.rel;
            }
            // An empty path or an empty id is refused.
            EXPECT_FALSE(writer.add("", "1"));
            EXPECT_FALSE(writer.add("x", ""));

            // The delete-marked rows: the pattern's "_" matches any one character.
            std::map<std::string, std::string> marked;
            std::string rel, seq;
            bool row = true;
            // read stays true while the cursor works, and row turns false at the end; the Pool
            // rows never appear, only the two delete-marked ones.
            while (writer.read(rel, seq, row) && row) {
                marked[rel] = seq;
            }
            // This closes the delete-marked cursor, which the read loop left open.
            EXPECT_TRUE(writer.closeDeleteMe());
            EXPECT_EQ(marked, (std::map<std::string, std::string>{{"Config/x.db.delete_me", "3"},
                                                                  {"Config/x_db.delete_me", "4"}}));
            ASSERT_TRUE(writer.read(rel, row));
            EXPECT_FALSE(row) << "nothing binds the seq id of that cursor";
            EXPECT_TRUE(writer.closeSeqID());
            ASSERT_TRUE(writer.close());
            // A second close on a handle that is already closed still succeeds.
            ASSERT_TRUE(writer.close()) << "closing a closed handle";
        }

        // A reader that never opened opens the file by itself, without create.
        SeqIDMapping reader;
        // The reader never calls open; its first search opens the existing file without creating
        // it.
        ASSERT_TRUE(reader.init(path, SeqIDMapping::JOURNAL_FULL_SYNC, -1));
        std::string seq;
        bool found = false;
        ASSERT_TRUE(reader.search("Pool/0/0/1.index", seq, found));
        EXPECT_TRUE(found);
        EXPECT_EQ(seq, "12") << "replaced";
        ASSERT_TRUE(reader.search("Pool/0/0/2.index", seq, found));
        EXPECT_FALSE(found);

        std::map<std::string, std::string> all;
        std::string rel;
        bool row = false;
        // The walk gives four rows: the two Pool rows and the two delete-marked rows.
        while (reader.enumAll(rel, seq, row) && row) {
            all[rel] = seq;
        }
        EXPECT_EQ(all.size(), 4u);
        EXPECT_EQ(all["Pool/0/0/1.bucket"], "9");
        ASSERT_TRUE(reader.enumAll(rel, seq, row));
        EXPECT_TRUE(row) << "after the end the walk starts again";
    }
}

TEST(SeqIdMappingDb, OpeningWithoutCreateNeverCreates)
{
    TestSupport::TempDir dir;
    const std::string missing = dir.path() + "/seq_mapping";
    SeqIDMapping m;
    ASSERT_TRUE(m.init(missing, SeqIDMapping::JOURNAL_FULL_SYNC, -1));
    const TestSupport::LogTail log;
    // open(false) on a missing file fails without creating it, and the search's own open behaves
    // the same.
    EXPECT_FALSE(m.open(false));
    EXPECT_FALSE(fileExists(missing));
    std::string seq;
    bool found = true;
    EXPECT_FALSE(m.search("x", seq, found)) << "the lazy open of a search";
    EXPECT_FALSE(fileExists(missing));
    EXPECT_TRUE(log.has("Error: db open [" + missing + "] failed")) << log.mine();

    // A file without the table fails to prepare and stays as it was.
    const std::string empty = dir.path() + "/empty";
    // A zero-byte file opens as a database that has no table, so preparing the insert statement
    // fails and later adds fail too.
    std::ofstream(empty).close();
    SeqIDMapping e;
    ASSERT_TRUE(e.init(empty, SeqIDMapping::JOURNAL_NO_SYNC, -1));
    EXPECT_FALSE(e.open(false));
    EXPECT_TRUE(log.has("Error: sqlite3_prepare_v2 for insert statement failed")) << log.mine();
    EXPECT_FALSE(e.add("a", "1"));

    SeqIDMapping none;
    // init refuses an empty path, and remove then has nothing to delete and reports success.
    EXPECT_FALSE(none.init("", SeqIDMapping::JOURNAL_FULL_SYNC, -1));
    EXPECT_TRUE(none.remove()) << "no path: nothing to remove";
}

TEST(SeqIdMappingDb, RemoveDeletesTheFileOnce)
{
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "/seq_mapping";
    SeqIDMapping m;
    ASSERT_TRUE(m.init(path, SeqIDMapping::JOURNAL_FULL_SYNC, -1));
    ASSERT_TRUE(m.open(true));
    ASSERT_TRUE(m.add("a", "1"));
    // remove deletes the database file; a second mapping on the same path then fails to unlink it
    // and logs the path.
    ASSERT_TRUE(m.remove());
    EXPECT_FALSE(fileExists(path));

    SeqIDMapping gone;
    ASSERT_TRUE(gone.init(path, SeqIDMapping::JOURNAL_FULL_SYNC, -1));
    const TestSupport::LogTail log;
    EXPECT_FALSE(gone.remove()) << "a mapping whose file is already gone";
    EXPECT_TRUE(log.has("failed to unlink [" + path + "]")) << log.mine();
}
