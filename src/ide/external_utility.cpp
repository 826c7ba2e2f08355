/*
 * Checks a configured program before launch and pairs it with its snapshot argument; separately,
 * keeps a temporary folder whose creation waits for the first path request.
 */
#include "ide/external_utility.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace talvoc::ide {
namespace fs = std::filesystem;

std::optional<ExternalLaunch> ExternalUtilityLaunch(std::string_view setting,
                                                    const fs::path& snapshot) {
  // An embedded NUL would end the C string given to access() early, so the name checked would
  // differ from the one returned.
  if (setting.empty() || setting.find('\0') != std::string_view::npos) return std::nullopt;
  const fs::path program{std::string(setting)};
  std::error_code ec;
  if (!program.is_absolute() || !fs::is_regular_file(program, ec)) return std::nullopt;
  if (access(program.c_str(), X_OK) != 0) return std::nullopt;
  return ExternalLaunch{program.string(), {snapshot.string()}};
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::optional<fs::path> PrivateFolder::SnapshotPath() {
  if (!tried_) {
    // Set before the attempt, so a failed mkdtemp is not repeated and later calls return nullopt
    // too.
    tried_ = true;
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "talvoc-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;  // made with mode 0700
  }
  if (path_.empty()) return std::nullopt;
  return path_ / std::string(kExternalSnapshotName);
}

}  // namespace talvoc::ide
