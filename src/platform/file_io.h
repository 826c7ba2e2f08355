// Whole-file reads and safe whole-file writes.
//
// Every file the program writes goes through WriteFileAtomic: the bytes go to
// a temporary file in the same folder, which is flushed and then renamed over
// the old file, so a failed write never loses what was there before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc::platform {

// Reads a regular file whole. Fails (nullopt) for a missing file, a folder,
// a device or FIFO, or a file larger than maxBytes.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& file,
                                                  std::uintmax_t maxBytes = 64u << 20);

// Writes bytes to file through a temporary file and a rename. On failure the
// old file is untouched, the temporary file is removed and error (when given)
// holds the reason.
bool WriteFileAtomic(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view text,
                     std::string* error = nullptr);

}  // namespace talvoc::platform
