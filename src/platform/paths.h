// Where the program finds its files on Linux.
//
// Read-only data (ROM images, the data archive) is looked up beside the
// executable first, then in the per-user data folder, then in the system's
// ROM folder. Files the program writes (settings, log, session, backups,
// printer paper) live in the per-user folders, created on first use.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc::platform {

// Folder of the running executable.
std::filesystem::path ExecutableFolder();

// $XDG_CONFIG_HOME/talvoc (settings) and $XDG_DATA_HOME/talvoc (log, session,
// backups, printer paper); both are created when missing.
std::filesystem::path ConfigFolder();
std::filesystem::path DataFolder();

// Folders searched, in order, for a read-only data file.
std::vector<std::filesystem::path> DataSearchFolders();

// The first existing regular file among the names given, searched folder by
// folder (names are tried in order inside each folder): in folders, or in
// DataSearchFolders().
std::optional<std::filesystem::path> FindDataFile(const std::vector<std::string>& names,
                                                  const std::vector<std::filesystem::path>& folders);
std::optional<std::filesystem::path> FindDataFile(const std::vector<std::string>& names);

// The command-line argument as an absolute path (relative to cwd).
std::string AbsoluteHandOffPath(std::string_view argument, const std::filesystem::path& cwd);

}  // namespace talvoc::platform
