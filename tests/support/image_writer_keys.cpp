// The key files and the key database of an encrypted target.

#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/file_util.h"
#include "support/image_writer.h"

namespace TestSupport {

namespace {

// A missing file counts as removed, since ENOENT is ignored; any other unlink failure throws.
void removeFile(const std::string& path)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw std::runtime_error("cannot remove " + path);
    }
}

// encKeys is always rewritten; public.pem is deleted first and written again only when
// publicKeyFile is set, so a stale copy cannot remain.
void writeKeyPair(const std::string& folder, const KeyFileLayout& layout, const TargetKeys& keys,
                  bool publicKeyFile)
{
    makeDirs(folder);
    writeFileBytes(joinPath({folder, "encKeys"}), layout.bytes());
    const std::string publicPath = joinPath({folder, "public.pem"});
    removeFile(publicPath);
    if (publicKeyFile) {
        writeFileBytes(publicPath, keys.publicKey);
    }
}

}  // namespace

TargetKeys ImageWriter::targetKeys(const TargetLayout& target)
{
    return KeyWriter::keysFor(target);
}

void ImageWriter::writeKeyFiles(const TargetLayout& target)
{
    const std::string config = configPath(target);
    if (!target.encrypted) {
        // An unencrypted target loses both key files from its config folder.
        removeFile(joinPath({config, "encKeys"}));
        removeFile(joinPath({config, "public.pem"}));
        return;
    }
    const TargetKeys keys = KeyWriter::keysFor(target);
    writeKeyPair(config, KeyWriter::targetKeyFile(target, keys), keys, target.encryption.publicKeyFile);
}

void ImageWriter::writeVKeyDb(const TargetLayout& target)
{
    const std::string path = joinPath({targetPath(target), "Pool", "vkey.db"});
    if (!target.encrypted) {
        // An unencrypted target must not keep a vkey.db; Pool is created only on the encrypted
        // path.
        removeFile(path);
        return;
    }
    makeDirs(joinPath({targetPath(target), "Pool"}));
    KeyWriter::writeVKeyDb(path, target, KeyWriter::keysFor(target));
}

// Writes the client's key file layout into the folder the caller names, with the same public-key
// rule as the target's.
void ImageWriter::writeClientKeyFiles(const TargetLayout& target, const std::string& folder)
{
    const TargetKeys keys = KeyWriter::keysFor(target);
    writeKeyPair(folder, KeyWriter::clientKeyFile(target, keys), keys, target.encryption.publicKeyFile);
}

}  // namespace TestSupport
