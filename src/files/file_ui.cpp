/*
 * Turns a mask of file types into a dialog's filter list, runs the dialog through FileUi and
 * settles the name that comes back. FileDialog fills a request with the list from BuildFileFilters
 * and the folder remembered in ui.LastFolders. An open returns the choice directly; a save first
 * completes the extension, then refuses a read-only file, then asks through AskOverwrite.
 * Cancelling or refusing gives an empty string, which is also what the base FileUi leads to, as
 * its dialog is never accepted.
 */
#include "files/file_ui.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "platform/file_io.h"

namespace talvoc {
namespace {

// One row of the filter table. BuildFileFilters widens its mask while it walks the rows, so
// companions must stand further down than the row that names them: bit 2 adds bits 20 and 21,
// whose rows follow it. A companion placed higher up would not be listed.
struct FilterBit {
  int bit;
  const char* description;
  const char* patterns;
  uint32_t companions;  // bits a combined entry adds to the mask
};

constexpr uint32_t Bit(int b) { return 1u << b; }

// The entries in the order the dialog lists them.
constexpr std::array<FilterBit, 22> kFilterOrder = {{
    {1, "TalvoC Program Files (*.bas)", "*.bas", 0},
    {0, "TalvoC Session Snapshot (*.tvs)", "*.tvs", 0},
    {2, "Spectrum Snapshots (*.sna, *.z80)", "*.sna;*.z80", Bit(20) | Bit(21)},
    {11, "Image files (*.bmp, *.jpg, *.jpeg, *.gif; *.png)", "*.bmp;*.jpg;*.jpeg;*.gif;*.png",
     Bit(7) | Bit(8) | Bit(9) | Bit(10)},
    {12, "Image files (*.bmp, *.gif)", "*.bmp;*.gif", Bit(7) | Bit(8)},
    {6, "Spectrum Tape Images (*.tap, *.tzx)", "*.tap;*.tzx", Bit(18) | Bit(19)},
    {18, "Simple tape image (*.tap)", "*.tap", 0},
    {19, "Enhanced Tape Image File (*.tzx)", "*.tzx", 0},
    {20, "Spectrum Snapshot (*.sna)", "*.sna", 0},
    {21, "Z80 Snapshot (*.z80)", "*.z80", 0},
    {9, "PNG Image Files (*.png)", "*.png", 0},
    {10, "JPEG Image (*.jpeg, *.jpg)", "*.jpeg;*.jpg", 0},
    {13, "Binary Files (*.bin)", "*.bin", 0},
    {8, "Compuserv GIF images (*.gif)", "*.gif", 0},
    {14, "Spectrum Font Files (*.specchr)", "*.specchr", 0},
    {16, "Assembly Language Files (*.asm)", "*.asm", 0},
    {15, "Executable Program Files (*.exe)", "*.exe", 0},
    {3, "TalvoC CODE Files (*.tvc)", "*.tvc", 0},
    {4, "TalvoC variable DATA Files (*.tvd)", "*.tvd", 0},
    {5, "Spectrum Screen Dumps (*.scr)", "*.scr", 0},
    {7, "Windows Bitmap Files (*.bmp)", "*.bmp", 0},
    {17, "TalvoC SCREEN$ Selection (*.tvl)", "*.tvl", 0},
}};

constexpr std::string_view kAllFilesPatterns = "*.*";
constexpr std::string_view kAllSupportedTypes = "All Supported Types";

// The extension a save dialog adds for a filter: its first pattern from the
// "." on ("*.bas;*.tvs" gives ".bas"); nothing for "All Files".
std::string FilterExtension(const FileFilter& filter) {
  // Without this test "*.*" would give ".*" as an extension.
  if (filter.Patterns == kAllFilesPatterns) return {};
  std::string_view p = filter.Patterns;
  size_t dot = p.find('.');
  if (dot == std::string_view::npos) return {};
  size_t end = p.find(';', dot);
  // For "*.sna;*.z80" dot is 1 and end is 5, which gives ".sna".
  return std::string(p.substr(dot, end == std::string_view::npos ? p.npos : end - dot));
}

}  // namespace

void FileUi::ShowMessage(std::string_view, std::string_view, MessageIcon) {}

MessageResult FileUi::Ask(std::string_view, std::string_view, MessageButtons buttons,
                          MessageIcon) {
  // AskOverwrite asks with YesNo, so under this default an existing file is kept.
  switch (buttons) {
    case MessageButtons::Ok: return MessageResult::Ok;
    case MessageButtons::YesNo: return MessageResult::No;
    case MessageButtons::YesNoCancel: return MessageResult::Cancel;
  }
  return MessageResult::Cancel;
}

FileDialogAnswer FileUi::ShowFileDialog(const FileDialogRequest&) { return {}; }

std::vector<FileFilter> BuildFileFilters(uint32_t mask) {
  std::vector<FileFilter> entries;
  std::string patterns, display;
  std::vector<std::string> collected;
  for (const FilterBit& f : kFilterOrder) {
    if (!(mask & Bit(f.bit))) continue;
    mask |= f.companions;
    entries.push_back({f.description, f.patterns});
    std::string_view all = f.patterns;
    // Splits the patterns at ";" and collects those not seen before. For ftTape the combined row
    // brings "*.tap" and "*.tzx", and the two companion rows add nothing new, so patterns ends as
    // "*.tap;*.tzx;" and display as "*.tap, *.tzx".
    while (!all.empty()) {
      size_t semi = all.find(';');
      std::string one(all.substr(0, semi));
      all = semi == std::string_view::npos ? std::string_view() : all.substr(semi + 1);
      if (std::find(collected.begin(), collected.end(), one) != collected.end()) continue;
      collected.push_back(one);
      patterns += one + ";";
      display += (display.empty() ? "" : ", ") + one;
    }
  }
  // Runs before the "All Files" entry is added, so that one does not count as a second type:
  // ftBasic with ftAll gives two entries and no combined one. When present, the combined entry has
  // index 0.
  if (!display.empty() && entries.size() > 1)
    entries.insert(entries.begin(), {std::string(kAllSupportedTypes) + " (" + display + ")", patterns});
  if (mask & ftAll) entries.push_back({"All Files (*.*)", std::string(kAllFilesPatterns)});
  return entries;
}

std::string FileDialog(FileUi& ui, std::string_view title, uint32_t mask, std::string_view path,
                       bool save, bool multi, std::string_view initialName, std::string_view defaultExtension) {
  namespace fs = std::filesystem;
  FileDialogRequest request;
  request.Title = title;
  request.Filters = BuildFileFilters(mask);
  // A dialog's kind: the first file type it offers.
  const uint32_t kind = mask & (~mask + 1);
  // The key is the lowest set bit of the mask: 0x44 (ftSnapshot and ftTape) gives 0x4, so that
  // dialog shares its folder with one for ftSnapshot alone.
  const auto last = ui.LastFolders.find(kind);
  std::string folder = last != ui.LastFolders.end() ? last->second : fs::path(path).parent_path().string();
  request.StartFolder = folder.empty() ? "." : folder;
  request.FileName = initialName;
  request.Save = save;
  request.Multi = multi && !save;
  request.DefaultExtension = defaultExtension;
  FileDialogAnswer answer = ui.ShowFileDialog(request);
  if (!answer.Accepted || answer.Files.empty()) return {};
  // Remembered before the checks on a save, so a refused overwrite still moves the next dialog to
  // this folder. A bare file name leaves the old entry.
  if (const std::string chosen = fs::path(answer.Files[0]).parent_path().string(); !chosen.empty())
    ui.LastFolders[kind] = chosen;

  if (!save) {
    // A single file comes back as a plain path without a NUL, which tells it apart from the list
    // below. There, /a/x.tap and /a/y.tap become "/a", "x.tap" and "y.tap", so the files must
    // share the first one's folder.
    if (answer.Files.size() == 1) return answer.Files[0];
    // Several files: the folder, then each name, every part ended by a NUL.
    std::string result = fs::path(answer.Files[0]).parent_path().string() + '\0';
    for (const std::string& f : answer.Files) result += fs::path(f).filename().string() + '\0';
    return result;
  }

  std::string name = answer.Files[0];
  // The extension has to be complete before the read-only and overwrite checks, which must look at
  // the name that will really be written. An index outside the list leaves the name as typed.
  if (fs::path(name).extension().empty() && answer.FilterIndex >= 0 &&
      static_cast<size_t>(answer.FilterIndex) < request.Filters.size()) {
    const FileFilter& chosen = request.Filters[static_cast<size_t>(answer.FilterIndex)];
    const bool allSupported = chosen.Description.rfind(kAllSupportedTypes, 0) == 0;
    name += allSupported && !request.DefaultExtension.empty() ? request.DefaultExtension : FilterExtension(chosen);
  }
  // A read-only file is not offered for overwriting: the save would be refused.
  if (platform::IsReadOnlyFile(name)) {
    ui.ShowMessage("Could not write the file:\r" + fs::path(name).filename().string() + "\r" +
                       std::string(platform::kReadOnlyFileText),
                   "File Error", MessageIcon::Warning);
    return {};
  }
  if (!AskOverwrite(ui, name)) return {};
  return name;
}

bool AskOverwrite(FileUi& ui, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An error while looking counts as not existing, so no question is asked and the write may go
  // ahead.
  if (!fs::exists(name, ec)) return true;
  const std::string text = "File " + fs::path(name).filename().string() +
                           " already exists.\rAre you sure you want to overwrite it?";
  return ui.Ask(text, "Overwrite file?", MessageButtons::YesNo, MessageIcon::Question) == MessageResult::Yes;
}

}  // namespace talvoc
