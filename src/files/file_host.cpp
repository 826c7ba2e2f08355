/*
 * Settles which file a LOAD or SAVE works on and notes a report when one fails. ChooseFile drives
 * it: an empty TransferFileName goes to the file dialog, while a name from the running program
 * gets its extension from ProgramFileName and must then pass PathInsideFolder, with the dialog as
 * the fallback. A name set any other way is returned as it stands. The result is kept in the
 * shared TransferState, and an empty one means there is no file to work on.
 */
#include "files/file_host.h"

#include <algorithm>
#include <filesystem>

#include "basic/custom_report.h"
#include "files/file_ui.h"
#include "platform/file_io.h"

namespace talvoc {

void FileContext::Raise(std::string_view text, std::string_view detail) {
  reportRaised = true;
  reportText = text;
  reportDetail = detail.empty() ? text : detail;
  if (romTransfer) basic::RaiseCustomReport(m, basic::kReportR, text);
}

// The callable holds the this pointer, so the context must outlive it.
ReportRaiser FileContext::Raiser() {
  return [this](std::string_view text) { Raise(text); };
}

bool NameStaysInFolder(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  for (unsigned char c : name)
    if (c < 32 || c == 127) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    // Looking at the first character of each part stops "a/../b" at its second part, while empty
    // parts, as in "a//b", pass.
    if (end > start && name[start] == '.') return false;
    start = end + 1;
  }
  return true;
}

std::string PathInsideFolder(std::string_view folder, std::string_view name) {
  namespace fs = std::filesystem;
  if (folder.empty() || !NameStaysInFolder(name)) return {};
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::path(folder), ec);
  if (ec) return {};
  const fs::path target = fs::weakly_canonical(base / fs::path(name), ec);
  if (ec) return {};
  // target must be base plus at least one part.
  auto b = base.begin(), t = target.begin();
  // Comparing part by part keeps a sibling folder out: with base /p/a, the target /p/ab differs at
  // "a" against "ab", though its text begins the same way.
  for (; b != base.end() && t != target.end(); ++b, ++t)
    if (b->empty() && t->empty()) continue;
    else if (*b != *t) break;
  while (b != base.end() && b->empty()) ++b;  // a trailing separator
  if (b != base.end() || t == target.end()) return {};
  // A link that leads nowhere yet cannot be followed to see where it goes.
  const fs::path path = (fs::path(folder) / fs::path(name)).lexically_normal();
  if (fs::is_symlink(fs::symlink_status(path, ec)) && !fs::exists(path, ec)) return {};
  return path.string();
}

std::string ProgramFileName(std::string_view folder, std::string name, bool save, const FileKind& kind) {
  namespace fs = std::filesystem;
  if (kind.defaultExt.empty()) return name;
  if (save) {
    const std::string ext = LowerExtension(name);
    // With ".scr" as the default and the sole read-back type, "pic.txt" becomes "pic.txt.scr" and
    // "pic.scr" stays as it is.
    if (std::find(kind.readBack.begin(), kind.readBack.end(), ext) == kind.readBack.end())
      name += kind.defaultExt;
    return name;
  }
  std::error_code ec;
  const fs::path base(folder);
  // A file with the bare name wins over one with the extension; when neither exists, the name
  // stays as typed.
  if (!fs::exists(base / fs::path(name), ec) && fs::exists(base / fs::path(name + std::string(kind.defaultExt)), ec))
    name += kind.defaultExt;
  return name;
}

const std::string& FileContext::ChooseFile(std::string_view title, uint32_t mask,
                                           std::string_view startPath, bool save, const FileKind& kind) {
  std::string& name = transfer.TransferFileName;
  if (name.empty()) {
    nameFromProgram = false;
    name = FileDialog(ui, title, mask, startPath, save, false);
  } else if (nameFromProgram) {
    const std::string typed = ProgramFileName(transfer.ProgramFolder, name, save, kind);
    const std::string inside = PathInsideFolder(transfer.ProgramFolder, typed);
    if (!inside.empty()) {
      name = inside;
      // A file there that this run neither read nor wrote is the user's:
      // it is written over only when the user says so.
      // (One that may not be written is refused with the reason instead.)
      if (save && !transfer.IsOwnFile(name) && !IsRecordedFile(transfer.ProgramFile, name) &&
          !platform::IsReadOnlyFile(name) && !AskOverwrite(ui, name))
        name.clear();
    } else {
      // Cleared before the dialog opens, since what it returns is the user's choice and no longer
      // bound to the program folder.
      nameFromProgram = false;
      std::string offered;
      for (char c : FileNamePart(name))
        if (static_cast<unsigned char>(c) >= 32 && c != 127) offered.push_back(c);
      name = FileDialog(ui, title, mask, {}, save, false, offered);
    }
  }
  return name;
}

}  // namespace talvoc
