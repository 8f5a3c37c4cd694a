/*
 * Resolves the package layout from a process-wide type held in an atomic. setPackageType fixes the
 * type once, and every name or path query first runs effectiveType, which turns a still-unset type
 * into stand-alone. A server type must therefore be set before the first query, or setPackageType
 * finds stand-alone and aborts. Paths chain: the package path gives the target path, which gives
 * the addon folder and the server program paths.
 */
#include "base/package.h"

#include <atomic>
#include <cstdlib>

#include "base/logging.h"
#include "base/path/path_util.h"

namespace OVRE {
namespace Backup {

namespace {

std::atomic<int> packageType{PACKAGE_TYPE_UNSET};

// The type every query works with: an unset type becomes stand-alone for good.
int effectiveType()
{
    int expected = PACKAGE_TYPE_UNSET;
    // Fails harmlessly when a type is already set; the following load returns whichever type won.
    packageType.compare_exchange_strong(expected, PACKAGE_TYPE_STANDALONE);
    return packageType.load();
}

// The root's programs of the server packages live in target/bin.
std::string serverProgramPath(const char* program)
{
    const std::string target = getPackageTargetPath();
    return target.empty() ? std::string() : Path::join(target, "bin", program);
}

}  // namespace

void setPackageType(PackageType type)
{
    int expected = PACKAGE_TYPE_UNSET;
    // Setting the type already held is accepted, and so is UNSET while still unset. Once a query
    // has fixed stand-alone, any server type reaches the abort below.
    if (packageType.compare_exchange_strong(expected, type) || expected == type) {
        return;
    }
    // Two layouts in one process would mix paths of both: stop here.
    OVRE_LOG_ERR("Error: package type set diff");
    abort();
}

bool setPackageByExePath(const std::string& /*path*/)
{
    setPackageType(PACKAGE_TYPE_STANDALONE);
    return true;
}

PackageType getPackageType()
{
    // Bypasses effectiveType, so UNSET is returned until a set or a query fixes the type.
    return static_cast<PackageType>(packageType.load());
}

std::string getPackageName()
{
    switch (effectiveType()) {
    case PACKAGE_TYPE_SERVER_VAULT:
        return "TesseraBackupVault";
    case PACKAGE_TYPE_SERVER:
    case PACKAGE_TYPE_STANDALONE:
        return "TesseraBackup";
    default:
        OVRE_LOG_ERR("BUG impossbile case");
        return std::string();
    }
}

std::string getPackageVersion()
{
    // A fixed string, the same for every layout.
    return "3.0.0-2058";
}

std::string getPackagePath()
{
    switch (effectiveType()) {
    case PACKAGE_TYPE_SERVER:
        return "/var/packages/TesseraBackup";
    case PACKAGE_TYPE_SERVER_VAULT:
        return "/var/packages/TesseraBackupVault";
    // The stand-alone root is the folder that holds the executable, as Path::getBinPath reports
    // it.
    case PACKAGE_TYPE_STANDALONE: {
        const std::string exe = Path::getBinPath();
        if (exe.empty()) {
            OVRE_LOG_ERR("Error: get exec path failed");
            return std::string();
        }
        return Path::dirname(exe);
    }
    // Reached only for a value outside the enumeration passed to setPackageType.
    default:
        OVRE_LOG_ERR("BUG impossbile case");
        return std::string();
    }
}

std::string getPackageTargetPath()
{
    const std::string package = getPackagePath();
    if (package.empty()) {
        OVRE_LOG_ERR("get package path failed");
        return std::string();
    }
    return Path::join(package, "target");
}

std::string getPackageInfoPath()
{
    const std::string package = getPackagePath();
    if (package.empty()) {
        OVRE_LOG_ERR("get pacakge path failed");
        return std::string();
    }
    return Path::join(package, "INFO");
}

bool getAddonPath(const std::string& name, std::string& path)
{
    // path is emptied first, so a false result never leaves an old value behind.
    path.clear();
    if (name.empty()) {
        OVRE_LOG_ERR("wrong input.");
        return false;
    }
    const std::string target = getPackageTargetPath();
    if (target.empty()) {
        return false;
    }
    path = Path::join(target, "addon", name);
    return true;
}

std::string getImgBkpWorkerPath()
{
    // Never a bare "vantry": that would start whatever the working folder holds.
    const std::string package = getPackagePath();
    return package.empty() ? std::string() : Path::join(package, "vantry");
}

std::string getImgBkpClientPath()
{
    // In the server layout this joins "/var/packages/TesseraBackup/target", "bin" and the program
    // name.
    return serverProgramPath("img_backup");
}

std::string getImgBkpToolPath()
{
    return serverProgramPath("img_backup_tool");
}

std::string getDetectMonitorPath()
{
    return serverProgramPath("detect_monitor");
}

}  // namespace Backup
}  // namespace OVRE
