// The RLE archive: a directory of up to 255 named entries, each compressed
// with a byte-oriented run-length code. Used for the data archive
// "talvoC.bin" and for session files.
//
// File: N (1 byte); N directory entries of a 10-byte name padded with blanks
// and a 32-bit entry size; then the entries' data one after the other.
// Entry data: the raw length (32 bits), an escape byte E, then a stream in
// which a byte other than E stands for itself and E V C (C a 32-bit count)
// stands for C copies of V. All numbers little-endian.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {

// Compresses bytes into one entry's data (raw length, escape byte, stream).
std::vector<uint8_t> RleCompress(std::span<const uint8_t> bytes);

// Decodes one entry's data. Never produces more than the raw length, nor
// more than maxRaw bytes (a larger raw length is refused: nullopt); a stream
// that ends early gives what was decoded.
std::optional<std::vector<uint8_t>> RleDecompress(std::span<const uint8_t> entryData,
                                                  uint32_t maxRaw);

struct ArchiveEntry {
  std::string Name;            // at most 10 characters are stored
  std::vector<uint8_t> Data;  // raw bytes; compressed when the archive is built
};

// Largest raw entry the reader accepts: a session holds three machine states
// of 65608 bytes and a folder name, far below this.
inline constexpr uint32_t kMaxArchiveEntryBytes = 1u << 20;

// The archive file's bytes for the entries (at most 255).
std::vector<uint8_t> BuildArchive(std::span<const ArchiveEntry> entries);
// Builds the archive and writes it atomically.
bool WriteArchive(const std::filesystem::path& file, std::span<const ArchiveEntry> entries);

// The raw bytes of the first entry whose stored name begins with name (letter
// case ignored). nullopt when no entry matches or the archive is damaged.
std::optional<std::vector<uint8_t>> ReadArchiveEntry(std::span<const uint8_t> archive,
                                                     std::string_view name);
std::optional<std::vector<uint8_t>> ReadArchiveEntry(const std::filesystem::path& file,
                                                     std::string_view name);

}  // namespace talvoc
