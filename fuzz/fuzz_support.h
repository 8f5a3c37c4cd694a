#pragma once
// What the fuzz targets share: a scratch target folder made once per process,
// inputs that carry several files, and the checks whose failure is a finding.
//
// A fuzz target defines LLVMFuzzerTestOneInput (and, when it prepares state,
// LLVMFuzzerInitialize). Built with -fsanitize=fuzzer it is a libFuzzer
// program; built with replay_main.cpp it runs the inputs named on its command
// line once each, which is how kept inputs replay in every build.
//
// An input that stands for several files holds them end to end, separated by
// kPartSeparator; parts beyond the ones a target reads are ignored, and
// missing parts are empty files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/image_description.h"
#include "support/key_writer.h"

class RestoreKey;

namespace Fuzz {

extern const char kPartSeparator[];

std::vector<std::string> splitParts(const uint8_t* data, size_t size, size_t count);
std::string joinParts(const std::vector<std::string>& parts);

// The engine logs every damage it finds, and a log line is synced: nothing is
// logged unless OVRE_LOGFILE is set by the caller.
void quietLogs();

// {scratch}/target1, its Config and Pool folders; the scratch folder lies on
// a memory file system when there is one, and goes at exit.
class Scratch {
public:
    static Scratch& get();

    const std::string& repo() const { return repo_; }
    const std::string& target() const { return target_; }
    std::string abs(const std::string& relative) const;

private:
    Scratch();
    std::string repo_;
    std::string target_ = "target1";
};

// Replaces the file with the bytes.
void writeFile(const std::string& path, const std::string& bytes);
// An index at path as the engine keeps it: one file, or a folder of parts
// {n}.idx when the header's part size (bytes 29 to 36) asks for one of at
// most 16 parts. The part size written, 0 for one file.
long long writeIndex(const std::string& path, const std::string& bytes);

// A finding: prints what failed and aborts, which libFuzzer keeps as a crash.
[[noreturn]] void fail(const std::string& what);
// A reader's -1 must leave damage (error 8) in the engine's error record; the
// record is cleared either way.
void expectOnlyDamage(long long ret, const char* what);

// The encrypted target whose keys the targets that decrypt hold: RSA-wrapped,
// versions 1 to 4. Seeds are encrypted under the same keys.
TestSupport::TargetLayout keyedTarget();
const TestSupport::TargetKeys& keyedTargetKeys();
// A restore key with every version key of keyedTarget unwrapped.
const RestoreKey& keyedRestoreKey();

}  // namespace Fuzz
