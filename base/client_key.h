#pragma once
// Key material kept outside a backup target:
// - the client key cache, one folder per unique key below its root, holding
//   the client copy of the key files and "encVKeyIV", the cached key of a
//   suspended backup version;
// - session files, a private key encrypted under a random session key that
//   is handed to the caller and never stored.
//
// encVKeyIV: AES-256-CBC of key (32) ‖ IV (16) ‖ check (16), 80 bytes, under
// gen_suspend_version_key/iv(unikey, version); the check is
// get_suspend_version_md5(unikey, version, key, IV).
//
// Session file, named by the session id ("XXXXXXXXX.XXXXXX"):
//   offset  size  field
//   0       3     "rsa" or "ecc"
//   3       rest  the private key (RSA PEM text, ECC 32-byte secret) under
//                 AES-256-CBC with the session key, IV gen_iv(id, SessKeyIV salt)
// A session lives 86400 seconds after its file was last modified.
//
// No operation creates the folders; they must exist. Files holding key
// material are created mode 0600 through a temporary name and never through a
// symbolic link.

#include <string>

#include "base/enc_key.h"

namespace OVRE {
namespace Backup {

static const std::string SESSION_KEY_WRAP_RSA = "rsa";
static const std::string SESSION_KEY_WRAP_ECC = "ecc";

static const std::string DEFAULT_CLIENT_KEY_ROOT = "/var/ovrebackup/enc_keys";
static const std::string DEFAULT_SESSION_FOLDER = "/tmp/ovrebackup/enc_session";

// The root of the client key cache and the session folder; the defaults above
// until set. Tests point them at a scratch folder; an empty path restores the
// default.
void setClientKeyRoot(const std::string& root);
std::string getClientKeyRoot();
void setSessionFolder(const std::string& folder);
std::string getSessionFolder();

// root/unikey; empty for an empty unikey or one that is not a single plain
// name (it comes from a target's files and must not lead out of the root).
std::string getClientKeyDir(const std::string& unikey);
std::string getClientKeyDir(const std::string& root, const std::string& unikey);

bool writeVKeyAndIVToClient(const std::string& unikey, int version, const std::string& key,
                            const std::string& iv);
// Needs the version the key was written with; outputs untouched on failure.
bool readVKeyAndIVFromClient(const std::string& unikey, int version, std::string& key, std::string& iv);
// False only when the test itself fails.
bool existVKeyAndIVForClient(const std::string& unikey, bool& exists);
// Always true.
bool cleanVKeyAndIVForClient(const std::string& unikey);

// The session folder joined with the id; empty for an id that is not a single plain name.
std::string getSessionPath(const std::string& sessionId);
// sessionKey receives the 32-byte key in the system's Base64; sessionId is set
// as soon as the file exists.
bool sessionWrite(KeyWrapType wrapType, const std::string& privateKey, std::string& sessionId,
                  std::string& sessionKey);
// sessionKey: the 32 raw bytes. Renews the session's lifetime; does not test it.
bool sessionRead(const std::string& sessionId, const std::string& sessionKey, KeyWrapType& wrapType,
                 std::string& privateKey);
// Whether the session file exists and was modified within the last 86400 seconds.
bool sessionCheck(const std::string& sessionId);
// Always true.
bool cleanSession(const std::string& sessionId);

}  // namespace Backup
}  // namespace OVRE
