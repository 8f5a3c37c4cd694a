/*
 * Checks how ImgDataCollection exports and imports per-version statistics as JSON. Export writes
 * compact text with sorted keys and a trailing newline. Import reads leniently but leaves the
 * record untouched when the text is damaged. Adding two records sums every counter into the left
 * operand except the increase size. updateSummaryInfo and the summary JSON helpers are also
 * exercised. Expected texts come from ImageWriter::statisticsText, and each sample field gets a
 * distinct value, so a field that is swapped or dropped changes the compared text.
 */
#include <gtest/gtest.h>

#include "ovrededup/core/img_data_collection.h"
#include "support/image_writer.h"
#include "support/log_tail.h"

using TestSupport::ImageWriter;
using TestSupport::SummaryCounts;
using TestSupport::VersionStatistics;

namespace {

// Gives the ten fields base+1 through base+10, so counts(100) yields 101..110. These values cannot
// collide with counts(200) or counts(300), and a field moved between summaries or within one
// summary alters the export.
SummaryCounts counts(int64_t base)
{
    SummaryCounts s;
    s.totalCnt = base + 1;
    s.newCnt = base + 2;
    s.unchCnt = base + 3;
    s.modCnt = base + 4;
    s.delCnt = base + 5;
    s.totalSize = base + 6;
    s.newSize = base + 7;
    s.unchSize = base + 8;
    s.modSize = base + 9;
    s.delSize = base + 10;
    return s;
}

// Every field distinct, some beyond 32 bits.
VersionStatistics sampleStatistics()
{
    VersionStatistics s;
    s.newFileSize = 11;
    s.unchFileSize = 12;
    s.modFileSize = 13;
    s.newChunkSize = 14;
    // 5,000,000,000 is above 2^32 (4,294,967,296), so any narrowing to 32 bits on import or export
    // would change this value.
    s.unchChunkSize = 5000000000LL;
    s.compressSize = 16;
    s.uncompressSize = 17;
    s.trgIncreaseSize = 18;
    s.app = counts(100);
    s.share = counts(200);
    s.ea = counts(300);
    return s;
}

}  // namespace

TEST(ImgDataCollection, NewRecordExportsZerosAndMinusOneInSortedCompactForm)
{
    // In a new record every counter is 0 except trg_increase_size, which is -1. The summary object
    // nests app, ea and share in sorted key order.
    const std::string text = ImgDataCollection().Export();
    const std::string zeros =
        "{\"del_cnt\":0,\"del_size\":0,\"mod_cnt\":0,\"mod_size\":0,\"new_cnt\":0,\"new_size\":0,"
        "\"total_cnt\":0,\"total_size\":0,\"unch_cnt\":0,\"unch_size\":0}";
    EXPECT_EQ(text, "{\"compress_size\":0,\"mod_file_size\":0,\"new_chunk_size\":0,\"new_file_size\":0,"
                    "\"summary\":{\"app\":" + zeros + ",\"ea\":" + zeros + ",\"share\":" + zeros +
                    "},\"trg_increase_size\":-1,\"unch_chunk_size\":0,\"unch_file_size\":0,"
                    "\"uncompress_size\":0}\n");

    ImgDataCollection back;
    // Sets a nonzero value before importing text whose compress_size is 0, so the equality below
    // proves that the import overwrote the field.
    back.setCompressSize(99);
    ASSERT_TRUE(back.Import(text));
    EXPECT_EQ(back.Export(), text);
}

TEST(ImgDataCollection, ImportOfWriterTextRoundTripsByteForByte)
{
    const std::string text = ImageWriter::statisticsText(sampleStatistics());
    ImgDataCollection c;
    ASSERT_TRUE(c.Import(text));
    // Reading back the value beyond 32 bits shows that import keeps the full 64-bit number, not
    // only that the text survives.
    EXPECT_EQ(c.getUnchChunkSize(), 5000000000LL);
    EXPECT_EQ(c.getNewChunkSize(), 14);
    EXPECT_EQ(c.getCompressSize(), 16);
    EXPECT_EQ(c.getUnCompressSize(), 17);
    EXPECT_EQ(c.Export(), text);
}

TEST(ImgDataCollection, ImportReadsLenientlyAndKeepsSummariesWithoutTheMember)
{
    ImgDataCollection c;
    // Loads the sample first, so the "{}" import can show which members are reset and which are
    // kept.
    ASSERT_TRUE(c.Import(ImageWriter::statisticsText(sampleStatistics())));

    // "{}": the eight numbers read 0 (the increase size too), the summaries stay.
    ASSERT_TRUE(c.Import("{}"));
    // The expected record sets the increase size to 0 because a missing trg_increase_size reads as
    // 0, not as the -1 of a new record. The summaries stay at their sample values because
    // "summary" is absent.
    VersionStatistics expected;
    expected.trgIncreaseSize = 0;
    expected.app = counts(100);
    expected.share = counts(200);
    expected.ea = counts(300);
    EXPECT_EQ(c.Export(), ImageWriter::statisticsText(expected));

    // Numbers written as text, comments allowed, a summary with missing keys.
    ASSERT_TRUE(c.Import("/* c */ {\"unch_chunk_size\":\"12\",\"summary\":{\"app\":{\"new_cnt\":\"3\"}}}"));
    EXPECT_EQ(c.getUnchChunkSize(), 12);
    VersionStatistics partial;
    partial.trgIncreaseSize = 0;
    partial.unchChunkSize = 12;
    partial.app.newCnt = 3;
    EXPECT_EQ(c.Export(), ImageWriter::statisticsText(partial));
}

TEST(ImgDataCollection, DamagedTextsFailAndLeaveTheRecordUntouched)
{
    const std::string good = ImageWriter::statisticsText(sampleStatistics());
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "{\"new_file_size\":"},
        {"empty text", ""},
        {"top-level array", "[1,2]"},
        {"number as an array", "{\"new_file_size\":[1]}"},
        {"text that is no number", "{\"unch_chunk_size\":\"abc\"}"},
        {"number beyond 64 bits", "{\"compress_size\":18446744073709551616}"},
        {"summary that is a number", "{\"summary\":5}"},
        {"summary member that is text", "{\"summary\":{\"app\":\"x\"}}"},
        {"counter that is an object", "{\"summary\":{\"ea\":{\"del_size\":{}}}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a record loaded with the good text and expects the failed import
        // to change nothing. A type error deep in a summary must not leave top-level members
        // half-applied.
        ImgDataCollection record;
        ASSERT_TRUE(record.Import(good));
        EXPECT_FALSE(record.Import(c.text));
        EXPECT_EQ(record.Export(), good);
    }
    TestSupport::LogTail log;
    ImgDataCollection record;
    // "not json" fails at parsing, before any member is read, and the parse error is expected in
    // the log.
    EXPECT_FALSE(record.Import("not json"));
    EXPECT_TRUE(log.contains("Error: parse reader failed"));
}

TEST(ImgDataCollection, SumAddsEveryCounterButKeepsTheIncreaseSize)
{
    ImgDataCollection a;
    ASSERT_TRUE(a.Import(ImageWriter::statisticsText(sampleStatistics())));
    ImgDataCollection b;
    b.setCompressSize(1);
    b.setUnCompressSize(2);
    b.setTrgIncreaseSize(1000);
    // operator+ adds b into a and returns a itself: compress 16+1 = 17 and uncompress 17+2 = 19.
    // b's increase size of 1000 is not added.
    ImgDataCollection& result = a + b;
    EXPECT_EQ(&result, &a);
    EXPECT_EQ(a.getCompressSize(), 17);
    EXPECT_EQ(a.getUnCompressSize(), 19);

    // Added to itself: every counter doubles, the increase size stays.
    ImgDataCollection self;
    ASSERT_TRUE(self.Import(ImageWriter::statisticsText(sampleStatistics())));
    // Adding a record to itself reads and writes the same fields, and each counter must come out
    // exactly doubled.
    self + self;
    VersionStatistics doubled = sampleStatistics();
    // trgIncreaseSize is left out of this list, so the expected text keeps 18. The sum never
    // touches the increase size.
    for (int64_t* f : {&doubled.newFileSize, &doubled.unchFileSize, &doubled.modFileSize, &doubled.newChunkSize,
                       &doubled.unchChunkSize, &doubled.compressSize, &doubled.uncompressSize}) {
        *f *= 2;
    }
    for (SummaryCounts* s : {&doubled.app, &doubled.share, &doubled.ea}) {
        for (int64_t* f : {&s->totalCnt, &s->newCnt, &s->unchCnt, &s->modCnt, &s->delCnt, &s->totalSize,
                           &s->newSize, &s->unchSize, &s->modSize, &s->delSize}) {
            *f *= 2;
        }
    }
    EXPECT_EQ(self.Export(), ImageWriter::statisticsText(doubled));
}

TEST(ImgDataCollection, UpdateSummaryCountsByChangeKind)
{
    // A minimal record with only the two members that updateSummaryInfo reads: the change kind and
    // the size.
    struct FileRecord {
        int32_t chg_status;
        int64_t size;
    };
    const struct {
        int32_t kind;
        long long total, newCnt, modCnt, unchCnt;
    } cases[] = {
        {1, 1, 1, 0, 0}, {2, 1, 0, 1, 0}, {0, 1, 0, 0, 1}, {3, 1, 0, 0, 1}, {4, 0, 0, 0, 0}, {-1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ImgDataCollection::SummaryInfo s;
        ImgDataCollection::updateSummaryInfo(FileRecord{c.kind, 10}, s);
        EXPECT_EQ(s.totalCnt, c.total);
        EXPECT_EQ(s.totalSize, c.total * 10);
        EXPECT_EQ(s.newCnt, c.newCnt);
        EXPECT_EQ(s.newSize, c.newCnt * 10);
        EXPECT_EQ(s.modCnt, c.modCnt);
        EXPECT_EQ(s.modSize, c.modCnt * 10);
        EXPECT_EQ(s.unchCnt, c.unchCnt);
        EXPECT_EQ(s.unchSize, c.unchCnt * 10);
        EXPECT_EQ(s.delCnt, 0);
        EXPECT_EQ(s.delSize, 0);
    }
}

TEST(ImgDataCollection, SummaryJsonConversionsAreInverse)
{
    ImgDataCollection::SummaryInfo in;
    in.totalCnt = 1;
    in.delSize = -7;
    in.unchSize = 1LL << 40;
    Json::Value v;
    // Conversion to JSON writes all ten counters as members, including the zero ones, which is why
    // the size is 10.
    ImgDataCollection::summaryInfoToJson(in, v);
    EXPECT_EQ(v.size(), 10u);
    ImgDataCollection::SummaryInfo out;
    // Presets newCnt to 99 so the check below shows that the reverse conversion overwrites every
    // field, including zeros. It also shows that a negative value and 2^40 come back unchanged.
    out.newCnt = 99;
    ImgDataCollection::jsonToSummaryInfo(v, out);
    EXPECT_EQ(out.totalCnt, 1);
    EXPECT_EQ(out.delSize, -7);
    EXPECT_EQ(out.unchSize, 1LL << 40);
    EXPECT_EQ(out.newCnt, 0);
}
