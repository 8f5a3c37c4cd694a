// Names and paths of an encrypted target through its file-name key: the stored
// forms match what the writer stores, they decrypt back, the folder of
// consecutive entries is encrypted once, and names too long or damaged fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ovrededup/core/browse_key.h"
#include "support/image_writer.h"
#include "support/key_writer.h"
#include "support/log_tail.h"

using namespace TestSupport;

namespace {

TargetKeys rsaKeys()
{
    TargetLayout target;
    target.encrypted = true;
    return ImageWriter::targetKeys(target);
}

BrowseKey browseKeyOf(const TargetKeys& keys)
{
    BrowseKey key;
    key.setFileNameKey(keys.fileNameKey, keys.fileNameIv);
    return key;
}

TEST(BrowseKey, PathsAndNamesTakeTheStoredFormAndComeBack)
{
    const TargetKeys keys = rsaKeys();
    struct Case {
        std::string plain;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {".", "."},
        {"report.ods", KeyWriter::encryptName(keys, "report.ods")},
        {"a/b/c", KeyWriter::encryptPath(keys, "a/b") + "/" + KeyWriter::encryptName(keys, "c")},
        {"Fotos 2023/Ünïcødé name.jpg", KeyWriter::encryptPath(keys, "Fotos 2023/Ünïcødé name.jpg")},
        // A name of 15, 16 and 17 bytes: one block, two blocks (a full padding block), two blocks.
        {std::string(15, 'x'), KeyWriter::encryptName(keys, std::string(15, 'x'))},
        {std::string(16, 'x'), KeyWriter::encryptName(keys, std::string(16, 'x'))},
        {"d/" + std::string(17, 'x'), KeyWriter::encryptPath(keys, "d/" + std::string(17, 'x'))},
        // The longest name the work area takes.
        {std::string(1024, 'n'), KeyWriter::encryptName(keys, std::string(1024, 'n'))},
    };
    BrowseKey key = browseKeyOf(keys);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain.substr(0, 40));
        std::string path = c.plain;
        ASSERT_TRUE(key.encryptPath(path));
        EXPECT_EQ(path, c.stored);
        // One stored component per plain one: "_" stands for 63, never "/".
        EXPECT_EQ(std::count(path.begin(), path.end(), '/'), std::count(c.plain.begin(), c.plain.end(), '/'));
        if (c.plain != ".") {
            ASSERT_TRUE(key.decryptPath(path));
            EXPECT_EQ(path, c.plain);
        }
    }

    std::string name = "Quarterly report.ods";
    ASSERT_TRUE(key.encryptFileName(name));
    EXPECT_EQ(name, KeyWriter::encryptName(keys, "Quarterly report.ods"));
    ASSERT_TRUE(key.decryptFileName(name));
    EXPECT_EQ(name, "Quarterly report.ods");

    // A copy carries the key and works on its own.
    BrowseKey copy = key;
    name = "x";
    ASSERT_TRUE(copy.encryptFileName(name));
    EXPECT_EQ(name, KeyWriter::encryptName(keys, "x"));
}

TEST(BrowseKey, ConsecutiveEntriesOfAFolderEncryptItOnce)
{
    const TargetKeys keys = rsaKeys();
    BrowseKey key = browseKeyOf(keys);

    std::string first = "docs/2023/a.txt";
    ASSERT_TRUE(key.encryptPath(first));
    EXPECT_EQ(key.lastPlainFolder(), "docs/2023");
    EXPECT_EQ(key.lastEncryptedFolder(), KeyWriter::encryptPath(keys, "docs/2023"));

    std::string second = "docs/2023/b.txt";
    ASSERT_TRUE(key.encryptPath(second));
    EXPECT_EQ(second, KeyWriter::encryptPath(keys, "docs/2023/b.txt"));

    // One name alone leaves the pair; another folder replaces it.
    std::string single = "top.txt";
    ASSERT_TRUE(key.encryptPath(single));
    EXPECT_EQ(key.lastPlainFolder(), "docs/2023");
    std::string other = "docs/b.txt";
    ASSERT_TRUE(key.encryptPath(other));
    EXPECT_EQ(other, KeyWriter::encryptPath(keys, "docs/b.txt"));
    EXPECT_EQ(key.lastPlainFolder(), "docs");

    // A new key drops the pair, which belongs to the old one.
    BrowseKey copy = key;
    EXPECT_EQ(copy.lastEncryptedFolder(), key.lastEncryptedFolder());
    copy.setFileNameKey(std::string(32, 'K'), std::string(16, 'V'));
    EXPECT_TRUE(copy.lastPlainFolder().empty());
    EXPECT_TRUE(copy.lastEncryptedFolder().empty());
    std::string again = "docs/d.txt";
    ASSERT_TRUE(copy.encryptPath(again));
    EXPECT_NE(again.substr(0, again.find('/')), key.lastEncryptedFolder());

    // Folders have no length limit of their own; only a name must fit the work area.
    std::string deep = std::string(1500, 'f') + "/x";
    ASSERT_TRUE(key.encryptPath(deep));
    EXPECT_EQ(deep, KeyWriter::encryptPath(keys, std::string(1500, 'f') + "/x"));
}

TEST(BrowseKey, RefusalsLogAndLeaveTheirArgument)
{
    const TargetKeys keys = rsaKeys();
    BrowseKey key = browseKeyOf(keys);
    struct Case {
        const char* what;
        std::string input;
        bool (*call)(BrowseKey&, std::string&);
        const char* logText;
    };
    const std::string longStored(1044, 'A');
    const std::vector<Case> cases = {
        {"empty name", "", [](BrowseKey& k, std::string& s) { return k.decryptFileName(s); },
         "Invalid empty filename"},
        {"empty path", "", [](BrowseKey& k, std::string& s) { return k.decryptPath(s); }, "Invalid empty path"},
        {"name of 1025 bytes", std::string(1025, 'n'),
         [](BrowseKey& k, std::string& s) { return k.encryptFileName(s); }, "failed to encrypt file name"},
        {"path whose name is too long", "a/" + std::string(1025, 'n'),
         [](BrowseKey& k, std::string& s) { return k.encryptPath(s); }, "failed to encrypt file name"},
        {"plain text as a stored name", "not base64!",
         [](BrowseKey& k, std::string& s) { return k.decryptFileName(s); },
         "Error: failed to decrypt file name[not base64!]"},
        {"stored name over the work area", longStored,
         [](BrowseKey& k, std::string& s) { return k.decryptFileName(s); }, "Error: failed to decrypt file name["},
        {"stored name cut and refilled", KeyWriter::encryptName(keys, "x").substr(4) + "AAAA",
         [](BrowseKey& k, std::string& s) { return k.decryptFileName(s); }, "Error: failed to decrypt file name["},
        {"stored path with one bad part", KeyWriter::encryptName(keys, "x") + "/bad*",
         [](BrowseKey& k, std::string& s) { return k.decryptPath(s); }, "Error: failed to decrypt file path["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogTail log;
        std::string value = c.input;
        EXPECT_FALSE(c.call(key, value));
        EXPECT_EQ(value, c.input);
        EXPECT_TRUE(log.has(c.logText)) << log.mine();
    }

    // Without a key nothing is encrypted.
    BrowseKey empty;
    std::string name = "a";
    EXPECT_FALSE(empty.encryptFileName(name));
    EXPECT_EQ(name, "a");
}

}  // namespace
