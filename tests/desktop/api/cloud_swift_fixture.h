#pragma once
// Cloud copies against the portal stand-in and the test Swift on loopback
// (the swift-labelled CTest fixtures start the store; the cases are disabled
// in the plain run). Writer-made targets go into the store through the test
// uploader; the stand-in passes the storage log-in on to it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonObject>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cloud_fixture.h"
#include "desktop/api/backup_target.h"
#include "desktop/api/backup_version.h"
#include "desktop/api/copy_texts.h"
#include "managers/restore_tree.h"
#include "recording_sink.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "transfer/swift_settings.h"

namespace ApiTest {

inline constexpr int kCommitted = 5;

using TransferTest::runWithStore;

inline time_t mtimeOf(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// The stand-in's folder pages of share "docs" from the tree on disk.
inline QJsonObject foldersOf(const std::string& tree)
{
    QJsonObject folders{{"docs", QJsonArray()}};
    std::map<std::string, QJsonArray> byFolder;
    byFolder["docs"];
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree)) {
        const std::string rel = std::filesystem::relative(e.path(), tree).string();
        const std::string parent = std::filesystem::path(rel).parent_path().string();
        const bool folder = e.is_directory() && !e.is_symlink();
        struct stat st {};
        lstat(e.path().c_str(), &st);
        byFolder[parent.empty() ? "docs" : "docs/" + parent].append(
            QJsonObject{{"name", QString::fromStdString(e.path().filename().string())},
                        {"size", folder ? 0.0 : static_cast<double>(st.st_size)},
                        {"mtime", static_cast<double>(st.st_mtime)},
                        {"type", folder ? "Folder" : (e.is_symlink() ? "Symlink" : "File")}});
        if (folder) {
            byFolder["docs/" + rel];
        }
    }
    for (const auto& f : byFolder) {
        folders.insert(QString::fromStdString(f.first), f.second);
    }
    return folders;
}

class CloudSwift : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        ASSERT_FALSE(TransferTest::swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
        state.insert("storage_auth_url", QString::fromStdString(TransferTest::swiftSettings()["ST_AUTH"]));
        writeState();
        trustStandInInHelpers();
        DesktopApi::CopyTexts texts;
        texts.errorString = errorText;
        DesktopApi::setCopyTexts(texts);
        source = home.path() + "/source";
        dest = home.path() + "/dest";
        ManagerTest::makeSourceTree(source);
        TestSupport::makeDirs(dest);
    }

    void TearDown() override
    {
        DesktopApi::setCopyTexts(DesktopApi::CopyTexts());
        for (const std::string& id : stored) {
            removeFromStore(id);
        }
        if (hadCertFile) {
            setenv("SSL_CERT_FILE", savedCertFile.c_str(), 1);
        } else {
            unsetenv("SSL_CERT_FILE");
        }
        CloudTest::TearDown();
    }

    static int removeFromStore(const std::string& id)
    {
        return TransferTest::removeTargetFromStore(OVRE_TEST_PYTHON, id);
    }

    // Removes one object of the store.
    static int deleteObject(const std::string& object)
    {
        return runWithStore(std::string(OVRE_TEST_PYTHON) +
                            " -c \"from swiftclient import client as c; import os; "
                            "c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], "
                            "key=os.environ['ST_KEY']).delete_object('_BACKUP_CONTAINER', '" +
                            object + "')\"");
    }

    // Removes the data of one object: the store still lists it, and answers 404.
    static int loseData(const std::string& object)
    {
        return runWithStore(std::string(OVRE_TEST_PYTHON) + " " + OVRE_SWIFT_LOSE_DATA + " '" + object + "'");
    }

    // The storage helpers log in at the stand-in: they trust its CA for
    // this test only, beside the system's own.
    void trustStandInInHelpers()
    {
        const char* saved = getenv("SSL_CERT_FILE");
        hadCertFile = saved != nullptr;
        savedCertFile = saved ? saved : "";
        const std::string bundle = home.path() + "/bundle.pem";
        TestSupport::writeFileBytes(bundle, TestSupport::readFileBytes("/etc/ssl/certs/ca-certificates.crt") +
                                                TestSupport::readFileBytes(root.toStdString() + "/ca.crt"));
        setenv("SSL_CERT_FILE", bundle.c_str(), 1);
    }

    AuthInfo storageSignIn() const
    {
        AuthInfo auth = signIn();
        const std::string user = TransferTest::swiftSettings()["ST_USER"];
        auth.remoteKey = QString::fromStdString(user);
        auth.remoteSecret = QString::fromStdString(TransferTest::swiftSettings()["ST_KEY"]);
        return auth;
    }

    // The id of this run's target of `kind`.
    static std::string storedId(const std::string& kind) { return "cm-" + kind + "-" + std::to_string(getpid()); }

    // Puts a written target's folder into the store as `id`, removed at the end.
    void upload(const std::string& id, const std::string& folder)
    {
        EXPECT_EQ(runWithStore(std::string(OVRE_TEST_PYTHON) + " " + OVRE_SWIFT_UPLOAD + " --seq " +
                               std::to_string(kCommitted) + " --target-id " + id + " " + folder + " > /dev/null"),
                  0);
        stored.push_back(id);
    }

    // The source tree as share "docs" of a target in the store and in the stand-in.
    std::string storeTarget(const std::string& kind, bool encrypted)
    {
        const std::string id = storedId(kind);
        TestSupport::TargetLayout t;
        t.id = id;
        t.name = id;
        t.encrypted = encrypted;
        t.data = TestSupport::DataLayout();
        t.data->compression = 1;
        const std::string folder =
            TestSupport::ImageWriter(home.path() + "/repo").writeTargetFromTree(source, t, "docs");
        upload(id, folder);
        QJsonObject description = portalTarget(t, QStringLiteral("nas-01"));
        description.insert("versions",
                           QJsonArray{
                               QJsonObject{{"version_id", "1"},
                                           {"timestamp", static_cast<double>(TestSupport::kTimeBase + 86400)},
                                           {"locked", "false"},
                                           {"shares", QJsonArray{QJsonObject{{"name", "docs"}, {"is_bad", false}}}},
                                           {"folders", foldersOf(source)}}});
        QJsonObject targets = state.value("cloud_targets").toObject();
        targets.insert(QString::fromStdString(id), description);
        state.insert("cloud_targets", targets);
        writeState();
        return id;
    }

    // A described target in the store and in the stand-in, `edit` applied to
    // the written folder (which the local road opens) before it is stored.
    std::string storeLayout(const std::string& kind, TestSupport::TargetLayout t,
                            const std::function<void(const std::string& folder)>& edit)
    {
        const std::string id = storedId(kind);
        t.id = id;
        t.name = id;
        const std::string folder = TestSupport::ImageWriter(home.path() + "/repo").writeTarget(t);
        edit(folder);
        upload(id, folder);
        addTarget(t);
        return id;
    }

    // The version of the opened target, as the browse controller holds it.
    BackupVersion openedVersion(BackupTarget& target, const std::string& id, const QString& password,
                                const QString& storageKey = QString())
    {
        AuthInfo auth = storageSignIn();
        if (!storageKey.isEmpty()) {
            auth.remoteSecret = storageKey;
        }
        EXPECT_TRUE(password.isEmpty() ? target.open(auth, targetNamed(id))
                                       : target.open(auth, targetNamed(id), password))
            << lastError();
        QList<BackupVersion> versions;
        EXPECT_TRUE(target.listVersionList(ListVersionFilter(), versions));
        return versions.isEmpty() ? BackupVersion() : versions.front();
    }

    BackupFile entry(BackupVersion& version, const QString& folder, const QString& name)
    {
        BackupFile file;
        EXPECT_TRUE(version.getFile(folder, name, file)) << name.toStdString();
        return file;
    }

    std::string cacheTarget(const std::string& id) const { return cacheRoot() + "/proj-7_" + id + "/" + id; }

    std::vector<std::string> stored;
    std::string source;
    std::string dest;
    std::string savedCertFile;
    bool hadCertFile = false;
};

}  // namespace ApiTest
