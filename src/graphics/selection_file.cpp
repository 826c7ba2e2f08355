/*
 * Turns a floating selection into bytes and back, and ties both directions to the file dialogs.
 * Saving picks a name, encodes the current image's selection into the shared transfer data and
 * writes that. Loading reads into the shared file buffer and decodes into a temporary, so a bad
 * file is reported before the image is touched. Only then is the current selection dropped and
 * replaced, and an undo step pushed. Both directions keep the chosen name in the shared transfer_
 * object.
 */
#include "graphics/selection_file.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "files/file_ui.h"
#include "files/transfer.h"
#include "graphics/scr_paint.h"

namespace talvoc::graphics {

namespace {

// Keeps the low 16 bits, low byte first. A position of -3 is written as FD FF, which the int16_t
// cast in DecodeSelectionFile turns back into -3.
void PutWord(std::vector<uint8_t>& out, int32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Does no bounds check: at + 1 must lie inside the file, so the header length has to be tested
// first.
uint16_t Word(std::span<const uint8_t> file, size_t at) {
  return static_cast<uint16_t>(file[at] | (file[at + 1] << 8));
}

}  // namespace

std::vector<uint8_t> EncodeSelectionFile(const TScrImage& image) {
  const int w = std::max(image.SelWidth, 0), h = std::max(image.SelHeight, 0);
  std::vector<uint8_t> out;
  out.reserve(kSelectionHeaderBytes + 3 * static_cast<size_t>(w) * static_cast<size_t>(h));
  PutWord(out, image.SelX);
  PutWord(out, image.SelY);
  PutWord(out, w);
  PutWord(out, h);
  // An array shorter than w * h reads as 0 past its end, so the file still gets three bytes for
  // each cell its header declares.
  auto cell = [](const std::vector<uint8_t>& a, size_t i) -> uint8_t { return i < a.size() ? a[i] : 0; };
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(w);
      out.push_back(cell(image.SelMask, i));
      out.push_back(cell(image.SelPixels, i));
      out.push_back(cell(image.SelAttrs, i));
    }
  return out;
}

bool DecodeSelectionFile(std::span<const uint8_t> file, SelectionFileData& out, std::string& why) {
  if (file.size() < kSelectionHeaderBytes) {
    why = "The file is too short to hold a selection.";
    return false;
  }
  const int64_t w = Word(file, 4), h = Word(file, 6);
  // The sides alone are not enough: 32767 x 32767 passes both side limits but makes 1073676289
  // cells, against a limit of 16777216.
  if (w > kMaxSelectionSide || h > kMaxSelectionSide || w * h > kMaxSelectionCells) {
    why = "The selection is too large (" + std::to_string(w) + " x " + std::to_string(h) + ").";
    return false;
  }
  const int64_t cells = w * h;
  // A 2 x 3 selection needs 8 + 3 * 6 = 26 bytes. out is first written after this test, so a
  // rejected file leaves it unchanged.
  if (static_cast<int64_t>(file.size()) < static_cast<int64_t>(kSelectionHeaderBytes) + 3 * cells) {
    why = "The file is shorter than the selection it declares.";
    return false;
  }
  out.X = static_cast<int16_t>(Word(file, 0));
  out.Y = static_cast<int16_t>(Word(file, 2));
  out.Width = static_cast<int32_t>(w);
  out.Height = static_cast<int32_t>(h);
  out.Mask.assign(static_cast<size_t>(cells), 0);
  out.Pixels.assign(static_cast<size_t>(cells), 0);
  out.Attrs.assign(static_cast<size_t>(cells), 0);
  size_t at = kSelectionHeaderBytes;
  for (int64_t x = 0; x < w; ++x)
    for (int64_t y = 0; y < h; ++y) {
      // The file runs down columns while the arrays run along rows. In a 2 x 3 selection the
      // second triple is cell (0, 1), stored at 0 + 1 * 2 = 2.
      const size_t i = static_cast<size_t>(x + y * w);
      out.Mask[i] = file[at++];
      out.Pixels[i] = file[at++];
      out.Attrs[i] = file[at++];
    }
  return true;
}

// --- The Selection menu's Save as... and Load... ------------------------------------------

bool ScrPaint::SaveSelectionFile() {
  if (CurrentTab < 0 || !CurrentImage().HasSelection) return false;
  // A reference, so the dialog's result replaces the shared name even when it is empty.
  std::string& name = transfer_.TransferFileName;
  name = FileDialog(ui_, "Save Selection as...", ftSelection, name, true, false);
  if (name.empty()) return false;
  transfer_.TransferData = EncodeSelectionFile(CurrentImage());
  return WriteFileChecked(ui_, name, transfer_.TransferData);
}

bool ScrPaint::LoadSelectionFile() {
  if (CurrentTab < 0) return false;
  std::string& name = transfer_.TransferFileName;
  name = FileDialog(ui_, "Load Selection", ftSelection, name, false, false);
  if (name.empty()) return false;
  std::error_code ec;
  // The extension is added only when the name as given does not exist and the longer one does. The
  // error_code overloads report failure without throwing.
  if (!std::filesystem::exists(name, ec) && std::filesystem::exists(name + ".tvl", ec)) name += ".tvl";
  std::optional<std::vector<uint8_t>> file = ReadFileChecked(ui_, name);
  if (!file) return false;
  transfer_.FileBuffer = std::move(*file);
  SelectionFileData loaded;
  std::string why;
  if (!DecodeSelectionFile(transfer_.FileBuffer, loaded, why)) {
    ui_.ShowMessage("Could not load the selection:\r" + FileNamePart(name) + "\r" + why, "File Error",
                    MessageIcon::Warning);
    return false;
  }
  TScrImage& im = CurrentImage();
  // Must come before the fields are overwritten, because dropping writes the old selection's cells
  // into the picture.
  if (im.HasSelection) DropSelection();
  im.SelX = loaded.X;
  im.SelY = loaded.Y;
  im.SelWidth = loaded.Width;
  im.SelHeight = loaded.Height;
  im.SelMask = std::move(loaded.Mask);
  im.SelPixels = std::move(loaded.Pixels);
  im.SelAttrs = std::move(loaded.Attrs);
  im.HasSelection = 1;
  services_->PushUndo(*this, "Load Selection", true);
  services_->Render(*this);
  return true;
}

}  // namespace talvoc::graphics
