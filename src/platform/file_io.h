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

// What a file was when the program read it or last wrote it: which file
// (device and inode), its size, its modification and change times, and a
// checksum of its bytes. A later look tells whether another program has
// changed or replaced it since: the change time moves with every write,
// even one that puts the old modification time back (cp -p, rsync -t, an
// unpacked archive), and a file put in its place has another inode.
struct FileIdentity {
  bool Known = false;
  uint64_t Device = 0, Inode = 0;
  std::uintmax_t Size = 0;
  int64_t ModifiedNs = 0, ChangedNs = 0;
  uint64_t Checksum = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The checksum FileIdentity keeps of a file's bytes (64-bit FNV-1a).
uint64_t BytesChecksum(std::span<const uint8_t> bytes);

// Reads a regular file whole. Fails (nullopt) for a missing file, a folder,
// a device or FIFO, or a file larger than maxBytes. identity, when given,
// receives the identity of the file read, from the same open file.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& file,
                                                  std::uintmax_t maxBytes = 64u << 20,
                                                  FileIdentity* identity = nullptr);

// The identity of file as it is now (read whole); not Known when it cannot
// be read.
FileIdentity IdentifyFile(const std::filesystem::path& file);

// Whether file no longer holds what identity recorded. A file of another
// size has changed; one whose inode, device and times are all as recorded
// has not; any other (written to, replaced, touched) is read again and has
// changed when its bytes have. False for an identity not known or a file
// that is gone: nothing of it would be written over.
bool FileChangedSince(const FileIdentity& identity, const std::filesystem::path& file);

// Writes bytes to file through a temporary file and a rename. On failure the
// old file is untouched, the temporary file is removed and error (when given)
// holds the reason, as WriteErrorText words it. A symbolic link is written
// through: its target is replaced (the temporary file made in the target's
// folder) and the link stays a link. A read-only file (IsReadOnlyFile) is
// refused with kReadOnlyFileText: the rename would replace it although the
// file itself may not be written. The temporary file is hidden and named
// after the file (".name.talvoc-" and six letters or digits); those left by
// writes that never finished (the program killed while saving) are removed
// from the folder after each write there. The temporary file's name is cut
// so that it stays within the system's limit however long the file's own
// name is. A new file gets the permissions the user's umask leaves of 0666,
// as any program's new file does; a replaced file keeps its own. written,
// when given, receives the identity of the file written.
bool WriteFileAtomic(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                     std::string* error = nullptr, FileIdentity* written = nullptr);
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view text,
                     std::string* error = nullptr, FileIdentity* written = nullptr);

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
