// Sending a snapshot of the machine to the user's external utility: the
// program named in the settings receives the snapshot's path as its one
// argument. It is started directly (never through a shell), and only when
// the setting names an existing executable file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc::ide {

inline constexpr std::string_view kExternalUtilityWarning =
    "You haven`t set any external utiliy in the options window or it doesn`t exist.\r\r"
    "Please set one in Options > Files > External Utility section.";
inline constexpr std::string_view kExternalUtilityCaption = "Warning";
inline constexpr std::string_view kExternalSnapshotName = "TalvocEx.sna";

struct ExternalLaunch {
  std::string Program;
  std::vector<std::string> Arguments;
};

// The utility to start for a snapshot file; nullopt when the setting does
// not name an existing, executable regular file.
std::optional<ExternalLaunch> ExternalUtilityLaunch(std::string_view setting,
                                                    const std::filesystem::path& snapshot);

// A folder only this user can read, made at the first use and removed with
// this object.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // The path for the snapshot inside the folder (the same every time);
  // nullopt when no such folder can be made.
  std::optional<std::filesystem::path> SnapshotPath();

 private:
  bool tried_ = false;
  std::filesystem::path path_;
};

}  // namespace talvoc::ide
