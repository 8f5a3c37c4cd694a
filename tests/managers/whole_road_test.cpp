// The whole road through the three manager interfaces alone, as the browsing
// layer walks it: open a repository folder, pick a target, check the password
// of an encrypted one, list its versions and the shares of the newest, browse
// a folder, restore it, and compare the bytes with the source.

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "backup/file_manager.h"
#include "backup/target_manager.h"
#include "backup/version_manager.h"
#include "base/enc_info.h"
#include "manager_fixture.h"
#include "managers/browse_local_tm.h"
#include "managers/image_fm_local.h"
#include "managers/image_vm_browse_local.h"
#include "restore_tree.h"
#include "support/file_util.h"

using namespace OVRE::Backup;
using namespace TestSupport;

// Walks the whole browsing path twice, once for a plain target and once for an encrypted one, each
// time in its own temporary folder. Each pass writes a repository with two targets, the chosen one
// holding two versions. It then drives TargetManager, VersionManager and FileManager in the order
// the browsing layer uses them: list targets, get the target's info, build a RestoreKey when the
// data is encrypted, list versions newest first, list shares, set the transfer task and browse
// key, list a folder and receive it. The same key serves both listing and restoring. The restored
// subtree is finally compared with the source tree.
TEST(WholeRoad, OpenPickListBrowseRestoreCompare)
{
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        TempDir dir;
        const std::string repoPath = dir.path() + "/repo";
        const std::string source = dir.path() + "/source";
        const std::string dest = dir.path() + "/dest";
        ManagerTest::makeSourceTree(source);
        makeDirs(dest);

        // An older version without the folder, and the tree as the newest one.
        TargetLayout desc;
        desc.id = "my_backup";
        desc.encrypted = encrypted;
        // Version 1 holds only old.txt in the share docs. writeTargetFromTree then adds the source
        // tree as the next version, which the test below expects to be id 2 and complete.
        desc.versions = {VersionLayout::make(1, "Complete", 1000)};
        desc.versions[0].shares = {ShareLayout::make("docs", {EntryLayout::file("old.txt", "old")})};
        ImageWriter(repoPath).writeTargetFromTree(source, desc, "docs");
        // A second, empty target makes listTarget return two entries, and the test expects
        // "another" to come first and "my_backup" last.
        TargetLayout other;
        other.id = "another";
        ImageWriter(repoPath).writeTarget(other);

        // The repository and its targets.
        const Repository repository = ManagerTest::browseLocalRepo(repoPath);
        std::unique_ptr<TargetManager> targets(new TargetManagerBrowseLocal(repository));
        ASSERT_TRUE(targets->isValid());
        std::list<TargetProperty> found;
        ASSERT_TRUE(targets->listTarget(0, static_cast<TM_ACT>(1), found));
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found.front().targetId, "another");
        const std::string targetId = found.back().targetId;
        ASSERT_EQ(targetId, "my_backup");

        BkpInfo info;
        ASSERT_TRUE(targets->getTarget(targetId, info, false));
        EXPECT_EQ(info.dataEnc, encrypted);
        RestoreKey key;
        if (info.dataEnc) {
            EncInfo keys;
            // A correct password makes verifyPassword return 1 and fill keys. The private key is
            // then decrypted with the same uniKey and password and wrapped into key together with
            // the key wrap type.
            ASSERT_EQ(targets->verifyPassword(targetId, info.uniKey, desc.password, keys), 1);
            std::string privateKey;
            ASSERT_TRUE(keys.decryptPrivateKey(info.uniKey, desc.password, privateKey));
            ASSERT_TRUE(key.init(info.uniKey, keys.getKeyWrapType(), privateKey));
        }

        // The newest version and its shares.
        std::unique_ptr<VersionManager> versions(new VersionManagerImageBrowseLocal(repository, targetId));
        ASSERT_TRUE(versions->isValid());
        // A default ListOption is relied on to list the newest version first, so the front entry
        // is version 2 and total counts both versions.
        ListOption newestFirst;
        std::list<VersionInfo> list;
        int total = 0;
        ASSERT_TRUE(versions->listVersion(newestFirst, &list, total));
        ASSERT_EQ(total, 2);
        const VersionInfo newest = list.front();
        EXPECT_EQ(newest.id.id, "2");
        EXPECT_EQ(newest.status, VersionInfo::STATUS_COMPLETE);
        std::list<ShareInfo> shares;
        bool hasMeta = false;
        ASSERT_TRUE(versions->listShare(newest.id, shares, hasMeta));
        ASSERT_EQ(shares.size(), 1u);
        const std::string share = shares.front().getName();

        // Browse the share and restore the folder it holds.
        Task task;
        task.setTargetId(targetId);
        task.setUniKey(info.uniKey);
        task.setDataEnc(info.dataEnc);
        // The file manager is bound to version "2". The FileManagerImage pointer gives access to
        // setBrowseKey, recvEx and getHeaderResult, which are used below.
        std::unique_ptr<FileManager> files(
            new FileManagerImageBrowseLocal(repository, targetId, newest.id.id));
        auto* image = static_cast<FileManagerImage*>(files.get());
        ASSERT_TRUE(files->isValid());
        // The task carries the target id, uniKey and encryption flag. It is set before the browse
        // key and before any listing.
        ASSERT_TRUE(files->setTransferOption(task));
        if (info.dataEnc) {
            ASSERT_TRUE(image->setBrowseKey(info.uniKey, key));
        }
        std::list<FileInfo> entries;
        ASSERT_TRUE(files->listDir(share, entries));
        auto sub = std::find_if(entries.begin(), entries.end(),
                                [](const FileInfo& e) { return e.getRpath() == "sub"; });
        ASSERT_NE(sub, entries.end());
        ASSERT_TRUE(sub->isDirType());

        FileManager::RecvOptions options;
        // The restore is recursive because sub is a folder. Overwrite can stay off because dest
        // starts empty.
        options.setRecursive(sub->isDirType());
        options.setMetaData(true);
        options.setEnablePartial(true);
        options.setSkipInconFile(false);
        options.setOverWrite(false);
        long long lastTotal = 0;
        // The hook keeps the last total it was given, so the later check that lastTotal is greater
        // than 0 shows the hook ran with a non-zero total.
        options.setProgressHook([&lastTotal](const std::string&, long long, long long, long long hookTotal) {
            lastTotal = hookTotal;
            return true;
        });
        // The source path is the share name followed by /sub, and the files land under dest/sub,
        // which is then compared with source/sub.
        ASSERT_TRUE(image->recvEx(share + "/sub", dest, options, key));
        bool inServer = false;
        EXPECT_EQ(image->getHeaderResult(inServer), Header::ST_SUCCESS);
        EXPECT_GT(lastTotal, 0);
        ManagerTest::expectSameTree(source + "/sub", dest + "/sub", true);
    }
}
