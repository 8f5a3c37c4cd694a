#pragma once
// Cloud targets through the portal stand-in: a writer-made target described
// to the stand-in the way the portal tells it (properties, versions, shares,
// folder pages), the per-user cache root in a scratch folder of the test,
// and a sign-in record that the stand-in accepts.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <string>

#include "desktop/api/auth_info.h"
#include "desktop/api/target_info.h"
#include "portal_standin.h"
#include "support/image_description.h"
#include "support/temp_dir.h"

namespace ApiTest {

// The stand-in's record of a target: what its portal endpoints answer.
inline QJsonObject portalTarget(const TestSupport::TargetLayout& t, const QString& hostName)
{
    using namespace TestSupport;
    QJsonArray versions;
    for (const VersionLayout& v : t.versions) {
        QJsonArray shares;
        QJsonObject folders;
        std::map<std::string, QJsonArray> byFolder;
        for (const ShareLayout& s : v.shares) {
            shares.append(QJsonObject{{"name", QString::fromStdString(s.name)}, {"is_bad", s.bad}});
            // Creates an empty page for the share root, so a share with no entries, such as
            // "zeta", still answers with "zeta": [].
            byFolder[s.name];
            for (const EntryLayout& e : s.entries) {
                // An entry with no parent is listed on the share's root page. Otherwise it goes on
                // "share/parent"; for example, parent "sub" in share "alpha" gives "alpha/sub".
                const std::string folder = e.parent.empty() ? s.name : s.name + "/" + e.parent;
                const char* type = e.kind == EntryKind::Folder    ? "Folder"
                                   : e.kind == EntryKind::Symlink ? "Symlink"
                                                                  : "File";
                // Only files report a size, taken from the byte length of their content; folders
                // and symlinks report 0.
                byFolder[folder].append(
                    QJsonObject{{"name", QString::fromStdString(e.name)},
                                {"size", e.kind == EntryKind::File ? static_cast<double>(e.content.size()) : 0.0},
                                {"mtime", static_cast<double>(e.mtimeSec)},
                                {"type", type}});
                // Each folder entry also gets its own page, keyed by the share name plus the
                // entry's path, so an empty folder can still be listed.
                if (e.kind == EntryKind::Folder) {
                    byFolder[s.name + "/" + e.path()];
                }
            }
        }
        for (const auto& folder : byFolder) {
            folders.insert(QString::fromStdString(folder.first), folder.second);
        }
        // v.timestamp is dereferenced without a check, so it must be set before this call.
        // "locked" is written as the text "true" or "false", not as a JSON boolean.
        versions.append(QJsonObject{{"version_id", QString::number(v.id)},
                                    {"timestamp", static_cast<double>(*v.timestamp)},
                                    {"locked", v.locked ? "true" : "false"},
                                    {"shares", shares},
                                    {"folders", folders}});
    }
    // The session key and id are built from the target name; for example, "t1" gives "sid-t1".
    return QJsonObject{
        {"properties", QJsonObject{{"uni_key", QString::fromStdString(t.uniKey)},
                                   {"format_type", "cloud_image"},
                                   {"support_multi_version", true},
                                   {"data_enc", t.encrypted},
                                   {"data_comp", t.compressed},
                                   {"host_name", hostName}}},
        {"password", QString::fromStdString(t.password)},
        {"session", QJsonObject{{"sess_key", "sk-" + QString::fromStdString(t.name) + "-#%&="},
                                {"sess_id", "sid-" + QString::fromStdString(t.name)}}},
        {"versions", versions},
    };
}

class CloudTest : public PortalTest {
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // The old value is saved before it is overridden. hadCacheHome separates "unset" from "set
        // to an empty string", so TearDown can restore the exact prior state.
        const char* saved = getenv("XDG_CACHE_HOME");
        savedCacheHome = saved ? saved : "";
        hadCacheHome = saved != nullptr;
        // home is a member TempDir, so the cache lands inside this test's scratch folder.
        cacheHome = home.path() + "/cache";
        setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    }

    void TearDown() override
    {
        if (hadCacheHome) {
            setenv("XDG_CACHE_HOME", savedCacheHome.c_str(), 1);
        } else {
            unsetenv("XDG_CACHE_HOME");
        }
        PortalTest::TearDown();
    }

    // Puts the target into the stand-in (and its name into the account's list).
    void addTarget(const TestSupport::TargetLayout& t, const QString& hostName = QStringLiteral("nas-01"))
    {
        // Read, modify and write, so targets added earlier are kept; adding a target with the same
        // name replaces its record.
        QJsonObject targets = state.value("cloud_targets").toObject();
        targets.insert(QString::fromStdString(t.name), portalTarget(t, hostName));
        state.insert("cloud_targets", targets);
        writeState();
    }

    // Only targetName is filled in; every other field keeps its default.
    static TargetInfo targetNamed(const std::string& name)
    {
        TargetInfo info;
        info.targetName = QString::fromStdString(name);
        return info;
    }

    // The cache root the tests expect under the redirected cache home.
    std::string cacheRoot() const { return cacheHome + "/Varnel_cache"; }

    TestSupport::TempDir home;
    std::string cacheHome;
    std::string savedCacheHome;
    bool hadCacheHome = false;
};

}  // namespace ApiTest
