/*
 * Derives folders from the environment and the running executable, and searches them for data
 * files. The per-user folders share one helper that also creates them, so building the search list
 * creates the data folder too. The search without a folder argument builds that list and passes it
 * to the other overload.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace talvoc::platform {
namespace fs = std::filesystem;

namespace {

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? fs::path(home) : fs::temp_directory_path();
}

fs::path XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // A relative value is ignored: XDG_CONFIG_HOME=cfg gives .config/talvoc under the home folder.
  fs::path base = (value && *value == '/') ? fs::path(value) : HomeFolder() / fallback;
  fs::path folder = base / "talvoc";
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

}  // namespace

fs::path ExecutableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

fs::path ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
fs::path DataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::vector<fs::path> DataSearchFolders() {
  const fs::path exe = ExecutableFolder();
  std::vector<fs::path> folders{exe, exe / "roms"};
  if (const char* env = std::getenv("TALVOC_ROM_DIR"); env && *env) folders.emplace_back(env);
  folders.push_back(DataFolder());
  folders.emplace_back("/usr/share/spectrum-roms");
  return folders;
}

std::optional<fs::path> FindDataFile(const std::vector<std::string>& names) {
  return FindDataFile(names, DataSearchFolders());
}

std::optional<fs::path> FindDataFile(const std::vector<std::string>& names, const std::vector<fs::path>& folders) {
  std::error_code ec;
  for (const fs::path& folder : folders) {
    for (const std::string& name : names) {
      fs::path candidate = folder / name;
      // With ec, a candidate that cannot be examined counts as not found and the search goes on.
      if (fs::is_regular_file(candidate, ec)) return candidate;
    }
  }
  return std::nullopt;
}

// Purely lexical: ../a.tap from /work/x becomes /work/a.tap, without resolving symlinks or
// checking that the file exists.
std::string AbsoluteHandOffPath(std::string_view argument, const std::filesystem::path& cwd) {
  if (argument.empty()) return {};
  std::filesystem::path p{std::string(argument)};
  if (p.is_relative()) p = cwd / p;
  return p.lexically_normal().string();
}

}  // namespace talvoc::platform
