/*
 * Finds the ROM files, reads them into memory and checks them against the standard images before a
 * machine gets them. LoadRomImages runs the steps in order and passes one RomImages through them.
 * Trouble with the 48K ROM ends the load, while trouble with the 128K pair only empties Plus2 and
 * the load goes on. Messages go through FileUi, so the same steps serve both a caller with message
 * boxes and one that wants the text.
 */
#include "emulation/rom_files.h"

#include <algorithm>

#include "files/file_ui.h"
#include "platform/file_io.h"

namespace talvoc {

namespace {
// Whole ROM files are small; anything far larger is not a ROM image.
constexpr std::uintmax_t kMaxRomFileBytes = 1u << 20;
constexpr size_t kRomSize = 0x4000;

void Log(const RomLog& log, std::string_view text) {
  if (log) log(text);
}

// Collects the message boxes as text.
struct CollectingUi : FileUi {
  std::string text;
  void ShowMessage(std::string_view t, std::string_view caption, MessageIcon) override {
    text += std::string(caption) + ": " + std::string(t) + "\n";
  }
};
}  // namespace

std::optional<std::filesystem::path> Find48kRomFile(const RomFolders& folders) {
  return platform::FindDataFile({"48.rom", "48.Rom"}, folders);
}

std::optional<std::vector<std::filesystem::path>> Find128kRomFiles(const RomFolders& folders) {
  // With an error code the file tests do not throw: a folder that cannot be examined counts as not
  // having the file.
  std::error_code ec;
  // Folder order outranks file form: a split pair in an earlier folder wins over a single file in
  // a later one. Both halves must lie in the same folder.
  for (const auto& folder : folders) {
    for (const char* name : {"Plus2.Rom", "plus2.rom"})
      if (std::filesystem::is_regular_file(folder / name, ec))
        return std::vector<std::filesystem::path>{folder / name};
    auto rom0 = folder / "plus2-0.rom", rom1 = folder / "plus2-1.rom";
    if (std::filesystem::is_regular_file(rom0, ec) && std::filesystem::is_regular_file(rom1, ec))
      return std::vector<std::filesystem::path>{rom0, rom1};
  }
  return std::nullopt;
}

bool Read48kRomFile(RomImages& roms, const std::optional<std::filesystem::path>& file, FileUi& ui,
                    const RomLog& log) {
  Log(log, "Load 48k ROM from " + (file ? file->string() : std::string("48.rom")));
  if (file) {
    if (auto bytes = platform::ReadWholeFile(*file, kMaxRomFileBytes)) {
      // Only ever shortens: a 20000-byte file is cut to 16384, a 10000-byte one stays as it is.
      bytes->resize(std::min(bytes->size(), kRomSize));
      roms.Rom48 = std::move(*bytes);
      return true;
    }
  }
  Log(log, "ROM load failed");
  ui.ShowMessage(
      "The 48k Spectrum Rom could not be opened.\rTalvoC cannot run without this file,\rand will "
      "now close.",
      "Missing ROM File", MessageIcon::Warning);
  return false;
}

bool Read128kRomFiles(RomImages& roms, const std::optional<std::vector<std::filesystem::path>>& files,
                      FileUi& ui, const RomLog& log) {
  Log(log, "Load 128k FROM from " + (files ? files->front().string() : std::string("Plus2.Rom")));
  roms.Plus2.clear();
  // Built aside and moved into roms only when every file was read, so a failure at the second half
  // leaves no half pair. Short files leave zeros behind them.
  std::vector<uint8_t> pair(2 * kRomSize, 0);
  bool ok = files && !files->empty();
  if (ok) {
    size_t at = 0;
    for (const auto& f : *files) {
      // A pair is two 16 KB halves; a single file fills the whole 32 KB.
      const size_t room = files->size() == 1 ? pair.size() : kRomSize;
      // Two files land at 0 and 16384; a third would start at 32768, past the end, and fails the
      // whole read.
      auto bytes = at < pair.size() ? platform::ReadWholeFile(f, kMaxRomFileBytes) : std::nullopt;
      if (!bytes) {
        ok = false;
        break;
      }
      std::copy_n(bytes->begin(), std::min(room, bytes->size()), pair.begin() + at);
      at += kRomSize;
    }
  }
  if (ok) {
    roms.Plus2 = std::move(pair);
    return true;
  }
  ui.ShowMessage(
      "The 128k Spectrum Rom could not be opened.\rThe PLAY and RAMDisk commands are\runavailable.",
      "Missing ROM File", MessageIcon::Warning);
  Log(log, "128k ROM load failed");
  return false;
}

bool Verify48kRom(const RomImages& roms, FileUi& ui, const RomLog& log) {
  auto bad = Check48kRom(roms.Rom48);
  if (bad.empty()) return true;
  Log(log, "48k ROM is not the standard image (" + std::to_string(bad.size()) + " patch sites differ)");
  ui.ShowMessage(
      "The 48k Spectrum Rom is not the standard 48k image.\rTalvoC cannot run with this file,\rand "
      "will now close.",
      "ROM File Error", MessageIcon::Warning);
  return false;
}

void Verify128kRom(RomImages& roms, FileUi& ui, const RomLog& log) {
  if (roms.Plus2.empty()) return;
  // The size limit hands over ROM 0 alone and keeps the span inside a shorter image, whose missing
  // sites then count as bad.
  auto bad = Check128kRom0(std::span<const uint8_t>(roms.Plus2.data(), std::min(roms.Plus2.size(), kRomSize)));
  if (bad.empty()) return;
  roms.Plus2.clear();
  Log(log, "128k ROM is not the standard +2 image");
  ui.ShowMessage(
      "The 128k Spectrum Rom is not the standard +2 image.\rThe PLAY and RAMDisk commands are\r"
      "unavailable.",
      "ROM File Error", MessageIcon::Warning);
}

std::optional<RomImages> LoadRomImages(FileUi& ui, const RomLog& log, const RomFolders& folders) {
  RomImages roms;
  // The || stops at the first failure, so a file that could not be read is not also reported as
  // non-standard.
  if (!Read48kRomFile(roms, Find48kRomFile(folders), ui, log) || !Verify48kRom(roms, ui, log)) return std::nullopt;
  // The result is not needed: a failed read leaves Plus2 empty, and Verify128kRom then returns
  // without a second box.
  Read128kRomFiles(roms, Find128kRomFiles(folders), ui, log);
  Verify128kRom(roms, ui, log);
  return roms;
}

std::optional<RomImages> LoadRomImages(std::string* why) {
  CollectingUi ui;
  auto roms = LoadRomImages(ui);
  // Set on success too: it is empty when all went well, but can hold the 128K message beside a
  // valid result.
  if (why) *why = ui.text;
  return roms;
}

}  // namespace talvoc
