#pragma once
// The names every unit of the cloud image cache sees: the image-layout names
// (most of them the engine's own, img_layout.h) and the keys of the
// keep-alive option map. Each unit that includes this header holds its copy.

#include <string>

#include "ovrededup/core/img_layout.h"

static const std::string STR_NAME_ID_DB_COLUMN_V3 = "name_id_v3";
static const std::string STR_CAND_FILE_FOLDER_NAME = "@cand_file";
static const std::string STR_VKEY_TABLE_NAME = "vkey";

namespace OVRE {
namespace Dedup {
namespace Cloud {

static const std::string KEEPALIVE_OPT_UUID = "uuid";
static const std::string KEEPALIVE_OPT_FIRST_KEEPALIVE_TIME = "first_keepalive_time";
static const std::string KEEPALIVE_OPT_CONTROL_ID = "control_id";
static const std::string KEEPALIVE_OPT_VERSION_ID = "version_id";
static const std::string KEEPALIVE_OPT_REPO_PATH = "repo_path";
static const std::string KEEPALIVE_OPT_TARGET_ID = "target_id";
static const std::string KEEPALIVE_OPT_TARGET_NAME = "target_name";
static const std::string KEEPALIVE_OPT_TRANSFER_TYPE = "transfer_type";
static const std::string KEEPALIVE_OPT_ERROR_REPORT_PATH = "error_report_path";
static const std::string KEEPALIVE_OPT_PARENT_PID = "parent_pid";

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
