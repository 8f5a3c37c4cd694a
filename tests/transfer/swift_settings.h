#pragma once
// The test Swift's settings, handed over by the CTest fixture that starts it
// (tests/CMakeLists.txt) in the file named by OVRE_SWIFT_AUTH_ENV, and a
// repository of the cloud agent that reaches it.

#include <cstdlib>
#include <map>
#include <string>

#include <json/json.h>

#include "backup/repository.h"
#include "support/shell_env.h"

namespace TransferTest {

// ST_AUTH, ST_USER ("tenant:user") and ST_KEY from the fixture's export lines.
inline std::map<std::string, std::string> swiftSettings()
{
    const char* path = getenv("OVRE_SWIFT_AUTH_ENV");
    return path ? TestSupport::readExportLines(path) : std::map<std::string, std::string>();
}

// Runs a shell command with the test Swift's settings in its environment.
inline int runWithStore(const std::string& command)
{
    std::string env;
    for (const auto& kv : swiftSettings()) {
        env += kv.first + "='" + kv.second + "' ";
    }
    return std::system(("env " + env + command).c_str());
}

// Removes every object of the target `id` from the test container with the
// Python that has swiftclient. Through requests, which does not raise: an
// object that is listed but whose data is gone answers 404, and the rest
// must still go.
inline int removeTargetFromStore(const std::string& python, const std::string& id)
{
    return runWithStore(python +
                        " -c \"from swiftclient import client as c; import os, requests; "
                        "from urllib.parse import quote; "
                        "k = c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], "
                        "key=os.environ['ST_KEY']); u, t = k.get_auth(); "
                        "[requests.delete(u + '/_BACKUP_CONTAINER/' + quote(o['name']), "
                        "headers={'X-Auth-Token': t}) for o in "
                        "k.get_container('_BACKUP_CONTAINER', prefix='" +
                        id + "/', full_listing=True)[1]]\"");
}

// An empty secret takes the fixture's key.
inline OVRE::Backup::Repository swiftRepo(const std::string& secret)
{
    std::map<std::string, std::string> st = swiftSettings();
    const std::string user = st["ST_USER"];
    Json::Value o(Json::objectValue);
    o["remote_tenant_id"] = user.substr(0, user.find(':'));
    o["remote_key"] = user.substr(user.find(':') + 1);
    o["remote_secret"] = secret.empty() ? st["ST_KEY"] : secret;
    o["remote_url"] = st["ST_AUTH"];
    o["retry_connect_times"] = 0;
    OVRE::Backup::Repository repo;
    repo.loadFromJsonString(Json::FastWriter().write(o));
    repo.setOption("remote_secret", o["remote_secret"].asString(), true);  // kept scrambled
    return repo;
}

}  // namespace TransferTest
