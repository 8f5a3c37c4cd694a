#pragma once
// Where the package's files lie, and its name and version for the user agent
// of helper requests. The backup library knows two server layouts with fixed
// roots and the stand-alone layout, whose files lie beside the executable: the
// desktop programs are stand-alone, so the worker `vantry` lies beside Varnel.
//
// The type is set at most once per process; until then every query takes the
// stand-alone layout and keeps it. A second, different type ends the process.

#include <string>

namespace OVRE {
namespace Backup {

// Fixed to int: a value beyond the list is well defined and gives empty paths.
enum PackageType : int {
    PACKAGE_TYPE_UNSET = 0,
    PACKAGE_TYPE_SERVER = 1,        // "/var/packages/TesseraBackup"
    PACKAGE_TYPE_SERVER_VAULT = 2,  // "/var/packages/TesseraBackupVault"
    PACKAGE_TYPE_STANDALONE = 3,    // the folder of the running executable
};

void setPackageType(PackageType type);
// Sets the stand-alone type; the path is not used. True.
bool setPackageByExePath(const std::string& path);
// The type as set, PACKAGE_TYPE_UNSET included.
PackageType getPackageType();

std::string getPackageName();
std::string getPackageVersion();

// Paths are empty, with a log line, when the package path cannot be had.
std::string getPackagePath();
std::string getPackageTargetPath();
std::string getPackageInfoPath();
bool getAddonPath(const std::string& name, std::string& path);
std::string getImgBkpWorkerPath();
// Programs of the server packages; nothing in this system starts them.
std::string getImgBkpClientPath();
std::string getImgBkpToolPath();
std::string getDetectMonitorPath();

}  // namespace Backup
}  // namespace OVRE
