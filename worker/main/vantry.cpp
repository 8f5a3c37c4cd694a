// vantry: the download worker of a restore from a cloud target. Started by
// the desktop program with "--bkp-cloud-downloader --param FILE"; it inherits
// one end of a socket pair whose number stands in the parameter file.
//
// Exit status: 0 after the desktop program stopped it; 255 for every failure,
// for "--help" and for a usage error, also when the control connection was
// lost before the worker was stopped.

#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/json_util.h"
#include "base/logging.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/protocol/img_log.h"
#include "transfer/transfer_agent_vevaduvor.h"
#include "worker/cloud_download_controller.h"
#include "worker/cloud_downloader_params.h"

namespace {

constexpr int kFailure = 255;
constexpr int kActionCloudDownloader = 1;

void usage()
{
    puts("Usage: vantry\n");
    puts("SYNOPSIS ");
    puts("\tvantry -h ");
    puts("\n");
    puts("\t[Action] ");
    puts("\tvantry --bkp-cloud-downloader:\t\t  launch backup cloud downloader ");
    puts("\t[Parameters] ");
    puts("\tvantry --param FILE_PATH:  \t\t  file path ");
}

bool repoIsJson(const std::string& text)
{
    Json::Value value;
    Json::Reader reader;
    return reader.parse(text, value, false) && value.isObject();
}

// The parameters of "--bkp-cloud-downloader --param FILE"; false (told) for
// "--help", a usage error, no action or a parameter file that cannot be read.
bool parseCommandLine(int argc, char** argv, Json::Value& params)
{
    static const option options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"bkp-cloud-downloader", no_argument, nullptr, 'D'},
        {"param", required_argument, nullptr, 'p'},
        {nullptr, 0, nullptr, 0},
    };
    int action = 0;
    for (int opt; (opt = getopt_long(argc, argv, "hBCDp:", options, nullptr)) != -1;) {
        if (opt == 'D') {
            action = kActionCloudDownloader;
        } else if (opt == 'p') {
            params = Json::Value();
            if (!Protocol::ReadParamFile(optarg, params)) {
                IMGERR(0, "failed to read param [%s]", optarg);
                fprintf(stderr, "vantry: cannot read the parameter file %s\n", optarg);
                return false;
            }
        } else if (opt == 'h') {
            usage();
            return false;
        } else {
            IMGERR(0, "invalid char: [%c]", opt);
            usage();
            return false;
        }
    }
    if (action != kActionCloudDownloader) {
        IMGERR(0, "unknown action: %d", action);
        fprintf(stderr, "vantry: no action given\n");
        return false;
    }
    return true;
}

// The repository options the parameters carry as JSON text; false (told)
// when they are missing, empty or not JSON.
bool repositoryOptions(const Json::Value& params, std::string& repoJson)
{
    if (!params.isObject() || !params.isMember("repo_json") || !params["repo_json"].isString()) {
        Protocol::LogBadJsonKey(ovreSourceName(__FILE__), __LINE__, "repo_json");
        fprintf(stderr, "vantry: the parameters name no repository\n");
        return false;
    }
    repoJson = Json::asString(params["repo_json"]);
    if (repoJson.empty()) {
        IMGERR(0, "strRepoJson is empty");
        return false;
    }
    if (!repoIsJson(repoJson)) {
        IMGERR(0, "load repo from string failed");
        fprintf(stderr, "vantry: the repository options are not JSON\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Protocol::DebugHelper debug;
    int level = -1;
    if (debug.DebugEnable(level)) {
        debug.SetDebugLevel("proto", level);
    }
    Json::Value params;
    std::string repoJson;
    if (!parseCommandLine(argc, argv, params) || !repositoryOptions(params, repoJson)) {
        return kFailure;
    }
    OVRE::Backup::Repository repo;
    repo.loadFromJsonString(repoJson);
    auto agent = std::make_shared<OVRE::Backup::TransferAgentVevaDuvor>(repo);
    const int ended = Protocol::startBackupCloudDownloader(params, agent);
    if (ended == 1) {
        IMGERR(0, "failed to start backup cloud downloader");
        fprintf(stderr, "vantry: the cloud downloader did not start; see the log\n");
        return kFailure;
    }
    if (ended == 2) {
        fprintf(stderr, "vantry: the control connection was lost\n");
        return kFailure;
    }
    return 0;
}
