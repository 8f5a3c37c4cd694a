#pragma once
// Small file helpers for tests: whole-file reads and writes, the XOR 0xFF byte
// flip of corruption tests, and deterministic filler bytes.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// The whole file as bytes; throws std::runtime_error when it cannot be read.
std::string readFileBytes(const std::string& path);

// Everything a descriptor gives until its end (or a read error), for the
// pipe of a child process; the descriptor is closed.
std::string readToEnd(int fd);

// Replaces the file with exactly these bytes (mode 0644 when created).
void writeFileBytes(const std::string& path, const std::string& bytes);

// XORs the byte at offset with 0xFF: never a no-op, unlike writing a fixed value.
void flipByte(const std::string& path, off_t offset);

// Creates the folder and its missing parents (mode 0755); an existing folder is fine.
void makeDirs(const std::string& path);

// Joins with one "/" at each seam; empty parts add nothing.
std::string joinPath(const std::vector<std::string>& parts);

// The same bytes for the same seed on every run and machine.
std::string deterministicBytes(uint32_t seed, size_t size);

// Whether the path exists (lstat, links not followed).
bool pathExists(const std::string& path);

// The names directly in the folder ("." and ".." left out), sorted; throws
// std::runtime_error when it cannot be read.
std::vector<std::string> listFolder(const std::string& folder);

// Every path below the folder, relative to it, sorted; folders end in "/".
std::vector<std::string> listTree(const std::string& folder);

}  // namespace TestSupport
