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
// holds the reason, as WriteErrorText words it. A symbolic link is written
// through: its target is replaced (the temporary file made in the target's
// folder) and the link stays a link. A read-only file (IsReadOnlyFile) is
// refused with kReadOnlyFileText: the rename would replace it although the
// file itself may not be written. The temporary file is hidden and named
// after the file (".name.talvoc-" and six letters or digits); those left by
// writes that never finished (the program killed while saving) are removed
// from the folder after each write there.
bool WriteFileAtomic(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view text,
                     std::string* error = nullptr);

// The reason given when a write is refused because the file is read-only.
inline constexpr std::string_view kReadOnlyFileText = "The file is read-only.";

// Whether file (through symbolic links) exists and may not be written: none
// of its write permission bits is set, or, for a user other than root, the
// system refuses to open it for writing. Root may write any file, so for it
// the permission bits alone tell.
bool IsReadOnlyFile(const std::filesystem::path& file);

// The reason a write failed with the error number err, as the user is told
// it: a full disk, no permission to write in the folder (every write makes
// its temporary file there, even when the file itself may be written), a
// folder that does not exist, a read-only disk; otherwise the system's text.
std::string WriteErrorText(int err, const std::filesystem::path& folder);

}  // namespace talvoc::platform
