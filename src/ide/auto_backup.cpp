/*
 * Decides whether a backup is due and writes the program's text to the next of ten files used in
 * rotation. Due only tests and changes nothing; Write uses and advances Index, and reports failure
 * through the log and its result.
 */
#include "ide/auto_backup.h"

#include "basic/bas_format.h"
#include "platform/file_io.h"

namespace talvoc {

bool AutoBackup::Due(bool optAutoBackup, bool running, const TProject& project) {
  if (!optAutoBackup || running || !project.ProjectNamed) return false;
  std::string head = project.ProjectName.substr(0, 8);
  const size_t first = head.find_first_not_of(' ');
  // A name of blanks only needs its own case, since substr throws when given npos as its start.
  head = first == std::string::npos ? "" : head.substr(first, head.find_last_not_of(' ') - first + 1);
  return head != "autoback";
}

bool AutoBackup::Write(const Machine& m, const std::filesystem::path& folder, const std::vector<std::string>& notes) {
  const std::filesystem::path file = folder / ("autoback" + std::to_string(Index) + ".bas");
  // Advanced before anything can fail, so a failed backup also uses up its number; 9 is followed
  // by 0.
  Index = (Index + 1) % 10;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    Log("Auto-backup failed: cannot create " + folder.string() + ": " + ec.message());
    return false;
  }
  basic::BasWriteOptions options;
  options.notes = notes;
  const std::string text = basic::WithBasCheckLine(basic::BuildBasText(m, options));
  std::string error;
  if (!platform::WriteFileAtomic(file, text, &error)) {
    Log("Auto-backup failed: " + file.string() + ": " + error);
    return false;
  }
  return true;
}

}  // namespace talvoc
