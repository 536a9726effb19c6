// What the fuzz targets share: a scratch directory, files written whole, inputs stretched past
// the log reader's buffer, and a check that stops the target with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Prints where and what failed, then aborts: libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const char* file, int line, const char* what);

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::fail(__FILE__, __LINE__, #condition))

// A directory of this process's own, made on first use in $TMPDIR, or else in /dev/shm when there
// is one (so that the summary's flushes to the disk cost nothing), and removed when the process
// exits normally.
const std::string& scratch_dir();

// Replaces the file at `path` with `bytes`; aborts when it cannot.
void put_file(const std::string& path, const std::string& bytes);

// Removes everything inside `dir`, which stays.
void empty_dir(const std::string& dir);

// The input's bytes after the first, repeated as the first byte says: once when it is below 0xF0,
// otherwise until they reach the first edge of the log reader's buffer less 8 records, plus one
// record for every step of the byte above 0xF0 (up to 7 records past the edge). So a small input
// reaches a refill of the buffer, a file that ends around the edge, and reads across it.
std::string stretch(std::uint8_t first, const std::uint8_t* rest, std::size_t size);
std::string stretch(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
