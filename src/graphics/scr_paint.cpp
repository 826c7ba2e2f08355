/*
 * Keeps the open images as tabs and moves pictures between them, files, the emulated memory and
 * the tape. Screen files, memory and tape take the bytes from PackScreenBytes, while BMP and GIF
 * take drawn frames from ImageFrames; both merge the floating selection without changing the
 * image. File names travel through the shared transfer state, so saving overwrites the name that
 * opening reads. Work on the current image needs a valid CurrentTab, and UndoSnapshot has to be
 * retaken whenever another tab is shown.
 */
#include "graphics/scr_paint.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/luts.h"
#include "files/file_ui.h"
#include "files/tape.h"
#include "files/transfer.h"
#include "graphics/paint_undo.h"
#include "graphics/paint_navigator.h"
#include "platform/bmp_file.h"

namespace talvoc::graphics {

namespace {

constexpr uint16_t kScreenAddress = 16384;
constexpr size_t kTvcHeader = 17;

std::string FileStem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// The error_code overload makes a failed lookup count as "no such file" instead of throwing.
bool IsRegularFile(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

}  // namespace

// Without services the engine points at its own defaultServices_, whose methods do nothing, so
// later calls need no null test.
ScrPaint::ScrPaint(FileUi& ui, TransferState& transfer, PaintServices* services)
    : ui_(ui), transfer_(transfer), services_(services ? services : &defaultServices_) {
  for (size_t i = 0; i < 16; ++i) {
    const TBgr c = SpectrumPalette16[i];
    Palette[i] = platform::Rgb(c.Red, c.Green, c.Blue);
  }
  InitScrImage(ToolSnapshot);
  InitScrImage(CombineCopy);
  InitScrImage(UndoSnapshot);
  BuildPenShape(0, PenSizeX, {}, 0, PenSizeY);
}

ScrPaint::~ScrPaint() = default;

// --- Images and tabs -------------------------------------------------------------

void ScrPaint::NewScrImage() {
  auto image = std::make_unique<TScrImage>();
  ClearScrImage(*image);
  image->Zoom = std::max(services_->NewImageZoom(), 1);
  image->Relayout = 1;
  ++UntitledCount;
  image->TabCaption = "Untitled" + std::to_string(UntitledCount);
  Images.push_back(std::move(image));
  // Selecting the tab comes last because it reads the image through CurrentImage(), which must
  // already be in the list.
  TabControl1Change(ImageCount() - 1);
}

void ScrPaint::TabControl1Change(int index) {
  if (index < 0 || index >= ImageCount()) return;
  CurrentTab = index;
  // The snapshot is what the next undo step is compared with; one left from another tab would make
  // the whole picture look changed.
  TakeUndoSnapshot(CurrentImage(), UndoSnapshot);
  services_->Render(*this);
  services_->RefreshNavigator(*this);
  SetWindowCaption();
}

void ScrPaint::SetWindowCaption() {
  Caption = "ZOVODO$ Vavivevi - " + CurrentImage().TabCaption + "  [" +
            std::to_string(CurrentImage().Zoom) + ":1]";
}

// The last remaining tab cannot be closed, so once an image exists there is always one to show.
bool ScrPaint::CloseScrImage(int index) {
  if (index < 0 || index >= ImageCount() || ImageCount() <= 1) return false;
  if (Images[static_cast<size_t>(index)]->Modified && !AskSaveImage(index)) return false;
  Images.erase(Images.begin() + index);
  // The index is pulled back only when it ran past the end: closing tab 2 of 0 to 2 while it is
  // shown selects tab 1. The call is made even when the number stays the same, because another
  // image may now stand there.
  TabControl1Change(std::min(CurrentTab, ImageCount() - 1));
  return true;
}

bool ScrPaint::AskSaveImage(int index) {
  const TScrImage& image = *Images[static_cast<size_t>(index)];
  // An image never saved is named by its tab ("Untitled1").
  const std::string name = image.FileName.empty() ? image.TabCaption : FileStem(image.FileName);
  MessageResult answer = ui_.Ask("Save changes to image \r'" + name + "'?", "Save changes?",
                                 MessageButtons::YesNoCancel, MessageIcon::Question);
  if (answer == MessageResult::Cancel) return false;
  // Answering No lets the caller go on but leaves Modified set; only a completed save clears it.
  if (answer != MessageResult::Yes) return true;
  return SaveImage(index, false);
}

bool ScrPaint::SaveImage(int index, bool asNew) {
  TScrImage& image = *Images[static_cast<size_t>(index)];
  // An empty name makes SaveScrImage ask for one, which is how Save As, and the first save of an
  // untitled image, reach the dialog.
  transfer_.TransferFileName = asNew ? std::string() : image.FileName;
  if (!SaveScrImage(index)) return false;
  image.Modified = 0;
  image.FileName = transfer_.TransferFileName;
  // The tab and the caption show the file the image now belongs to.
  image.TabCaption = FileNamePart(image.FileName);
  // A new name is no step to undo: later steps keep it.
  if (index == CurrentTab) {
    UndoSnapshot.FileName = image.FileName;
    UndoSnapshot.TabCaption = image.TabCaption;
    SetWindowCaption();
  }
  return true;
}

// --- Files -----------------------------------------------------------------------

bool ScrPaint::SaveScrImage(int index) {
  if (index < 0 || index >= ImageCount()) return false;
  // A reference, so the name chosen in the dialog lands in the transfer state, where SaveImage
  // picks it up.
  std::string& name = transfer_.TransferFileName;
  // A name without an extension is a screen file, the format written when
  // no other is chosen.
  if (name.empty())
    name = FileDialog(ui_, "Save Screen Image as...", ftCode | ftScreen | ftBmp | ftGif | ftBinary | ftAll, name, true,
                      false, {}, ".scr");
  if (name.empty()) return false;
  if (!ConfirmWriteOverChanges(ui_, Images[static_cast<size_t>(index)]->Disk, name)) return false;
  const bool written = WriteImageFile(index, name);
  AddRecentScreen(name);
  return written;
}

bool ScrPaint::WriteImageFile(int index, const std::string& fileName) {
  TScrImage& image = *Images[static_cast<size_t>(index)];
  platform::FileIdentity written;
  const auto write = [&](std::span<const uint8_t> bytes) {
    if (!WriteFileChecked(ui_, fileName, bytes, &written)) return false;
    // The disk record changes only after a successful write; a failed one leaves the earlier
    // record in place.
    image.Disk = RecordFile(fileName, written);
    return true;
  };
  const std::string ext = LowerExtension(fileName);
  // The extension alone chooses the format; anything but .gif, .bmp and .tvc is written as the
  // bare 6912 bytes.
  if (ext == ".gif" || ext == ".bmp") {
    std::vector<platform::TFastDIB> frames = ImageFrames(image);
    // A BMP holds just the first flash phase, while a GIF gets both frames. ImageFrames returns at
    // least one, so frames[0] exists.
    std::vector<uint8_t> bytes = ext == ".bmp" ? platform::EncodeBmp8(frames[0]) : EncodeGif(frames);
    if (bytes.empty()) {
      ui_.ShowMessage("Could not write the image:\r" + FileNamePart(fileName), "File Error", MessageIcon::Warning);
      return false;
    }
    return write(bytes);
  }
  ScreenBytes screen;
  PackScreenBytes(index, screen);
  std::vector<uint8_t>& data = transfer_.TransferData;
  data.clear();
  if (ext == ".tvc") {
    // A CODE header as this program writes it: blanks, the name, length
    // 6912 and start 16384; the type and third word stay blank.
    std::vector<uint8_t> header(kTvcHeader, ' ');
    // Ten characters fill bytes 1 to 10; a longer name would run into the length at byte 11.
    const std::string stem = FileStem(fileName).substr(0, 10);
    std::copy(stem.begin(), stem.end(), header.begin() + 1);
    // Words are stored low byte first: 6912 is 0x1B00, giving 0x00 then 0x1B.
    header[11] = kScreenBytes & 0xFF;
    header[12] = kScreenBytes >> 8;
    header[13] = kScreenAddress & 0xFF;
    header[14] = kScreenAddress >> 8;
    transfer_.TransferHeader = header;
    data = header;
  }
  data.insert(data.end(), screen.begin(), screen.end());
  return write(data);
}

void ScrPaint::Open1Click(bool ask) {
  if (CurrentTab < 0) return;
  std::string& name = transfer_.TransferFileName;
  // The file replaces the tab's picture: unsaved changes are offered for
  // saving first, as the main window does for programs.
  if (CurrentImage().Modified) {
    // Saving the old picture puts its own name into the transfer state, so the name to open is
    // kept aside and restored.
    const std::string wanted = name;
    if (!AskSaveImage(CurrentTab)) return;
    name = wanted;
  }
  if (ask) name = FileDialog(ui_, "Load screen image", ftCode | ftScreen | ftBinary | ftAll, name, false, false);
  if (name.empty()) return;
  // A name typed without its extension still finds the file: "pic" becomes "pic.tvc" when only
  // that exists.
  if (!IsRegularFile(name) && IsRegularFile(name + ".tvc")) name += ".tvc";
  platform::FileIdentity identity;
  std::optional<std::vector<uint8_t>> file = ReadFileChecked(ui_, name, kMaxTransferFileBytes, &identity);
  if (!file) return;
  size_t start = 0, length = file->size();
  const std::string ext = LowerExtension(name);
  // Only .scr files are held to an exact size; other files load as many bytes as they have, up to
  // 6912.
  if (ext == ".scr" && length != kScreenBytes && length != kBitmapBytes) {
    ui_.ShowMessage("Could not open the file:\r" + FileNamePart(name) + "\rIt holds " + std::to_string(length) +
                        " bytes; a screen file holds " + std::to_string(kScreenBytes) + " bytes, or " +
                        std::to_string(kBitmapBytes) + " without its attributes.",
                    "File Error", MessageIcon::Warning);
    return;
  }
  if (ext == ".tvc") {
    // Bytes 11 and 12 are read below, so 13 bytes is the least that can be handled.
    if (file->size() < 13) {
      ui_.ShowMessage("Not a screen file:\r" + FileNamePart(name), "File Error", MessageIcon::Warning);
      return;
    }
    // For a file of 13 to 16 bytes start becomes the file size, which keeps the subtraction below
    // from wrapping round.
    start = std::min(kTvcHeader, file->size());
    length = (*file)[11] | ((*file)[12] << 8);
  }
  // The header's length is only an upper limit: if it says 6912 but 100 bytes follow, 100 are
  // loaded and LoadScreenBytes blanks the rest.
  length = std::min({length, kScreenBytes, file->size() - start});
  TScrImage& image = CurrentImage();
  LoadScreenBytes(std::span<const uint8_t>(file->data() + start, length), image);
  // The picture is the file as it stands: nothing to save.
  image.Modified = 0;
  services_->Render(*this);
  image.TabCaption = FileNamePart(name);
  image.FileName = name;
  image.Disk = RecordFile(name, identity);
  AddRecentScreen(name);
  // A tab with a history can go back to the picture the file replaced; in
  // a tab without one the file starts the history.
  if (!image.UndoList.empty()) {
    services_->PushUndo(*this, kOpenUndoName, true);
  } else {
    image.RedoList.clear();
    // Taken after the name and disk record are set, so the snapshot describes the opened file in
    // full.
    TakeUndoSnapshot(image, UndoSnapshot);
  }
  SetWindowCaption();
}

void ScrPaint::AddRecentScreen(const std::string& path) {
  if (LowerExtension(path) != ".scr") return;
  // Removing the path first moves a reopened file to the front instead of listing it twice.
  std::erase(RecentFiles, path);
  RecentFiles.insert(RecentFiles.begin(), path);
  if (RecentFiles.size() > 10) RecentFiles.resize(10);
}

void ScrPaint::PackScreenBytes(int index, ScreenBytes& bytes) const {
  // The selection is merged into the packed bytes: the image, its
  // selection and any scratch record the tools hold stay as they are. Its
  // pixels go in whatever the paint mode.
  const TScrImage& image = *Images[static_cast<size_t>(index)];
  // This overwrites the whole buffer, so the selection can only be merged afterwards.
  bytes = ScreenBytesOf(image);
  MergeSelectionIntoBytes(image, AttrMask, bytes);
}

std::vector<platform::TFastDIB> ScrPaint::ImageFrames(const TScrImage& image) const {
  // A working copy: the selection's attributes and the flash swap are applied here, not to the
  // image.
  std::array<uint8_t, kScrColumns * kScrRows> attrs = image.Attrs;
  const bool sel = image.HasSelection != 0;
  if (sel)
    for (int sx = 0; sx < image.SelWidth; ++sx)
      for (int sy = 0; sy < image.SelHeight; ++sy) {
        // Several selection cells can fall in one 8 x 8 attribute cell. The last one visited wins,
        // which is the lowest selected one in the rightmost column.
        const size_t i = image.SelIndex(sx, sy);
        const int x = image.SelX + sx, y = image.SelY + sy;
        if (i < image.SelMask.size() && image.SelMask[i] == 1 && TScrImage::OnScreen(x, y))
          attrs[static_cast<size_t>((x / 8) * kScrRows + y / 8)] = image.SelAttrs[i];
      }
  auto draw = [&](const std::array<uint8_t, kScrColumns * kScrRows>& a) {
    platform::TFastDIB bmp(kScrWidth, kScrHeight, 8, true);
    std::copy(Palette.begin(), Palette.end(), bmp.Colors().begin());
    for (int y = 0; y < kScrHeight; ++y)
      for (int x = 0; x < kScrWidth; ++x) {
        const uint8_t attr = a[static_cast<size_t>((x / 8) * kScrRows + y / 8)];
        const int bright = attr & 64 ? 8 : 0;
        uint8_t value = image.Pixel(x, y);
        if (sel && image.SelInside(x, y)) {
          const size_t i = image.SelIndex(x - image.SelX, y - image.SelY);
          if (i < image.SelMask.size() && image.SelMask[i] == 1) value = image.SelPixels[i];
        }
        // Ink is the low three bits, paper the next three, and BRIGHT moves to the upper half of
        // the palette. Attribute 56 gives colour 0 for ink and 7 for paper; 120 gives 8 and 15.
        const int colour = (value ? attr & 7 : (attr >> 3) & 7) + bright;
        // Row 0 of the image goes to bitmap row 191, as the bitmap counts its rows from the
        // bottom.
        bmp.SetPixel(x, kScrHeight - 1 - y, static_cast<uint32_t>(colour));
      }
    return bmp;
  };
  std::vector<platform::TFastDIB> frames;
  frames.push_back(draw(attrs));
  bool flash = false;
  // Runs after the first frame is drawn, since it alters the attributes in place. Bit 7 is kept
  // while the table exchanges the other bits.
  for (uint8_t& a : attrs)
    if (a & 128) {
      flash = true;
      a = static_cast<uint8_t>(0x80 | FlashSwap[a & 0x7F]);
    }
  if (flash) frames.push_back(draw(attrs));
  return frames;
}

// --- Transfers with the machine ----------------------------------------------------

void ScrPaint::GrabFromDisplay(std::span<const uint8_t> memory) {
  // The memory must reach at least 16384 + 6912 = 23296 bytes, or the subspan would pass its end.
  if (CurrentTab < 0 || memory.size() < kScreenAddress + kScreenBytes) return;
  LoadScreenBytes(memory.subspan(kScreenAddress, kScreenBytes), CurrentImage());
  services_->Render(*this);
  // The undo step is recorded after loading, because it compares the image with the snapshot taken
  // before.
  services_->PushUndo(*this, "Screen import", true);
  CurrentImage().Modified = 1;
}

void ScrPaint::SendToCurrentScreen(std::span<uint8_t> memory) {
  if (CurrentTab < 0 || memory.size() < kScreenAddress + kScreenBytes) return;
  ScreenBytes bytes;
  PackScreenBytes(CurrentTab, bytes);
  std::copy(bytes.begin(), bytes.end(), memory.begin() + kScreenAddress);
  // Announced only after the copy, so that a redraw shows the new bytes.
  services_->ScreenSent();
}

void ScrPaint::SendToTape(TapeList& tapes) {
  if (CurrentTab < 0) return;
  services_->ShowTapeWindow();
  ScreenBytes bytes;
  PackScreenBytes(CurrentTab, bytes);
  transfer_.TransferHeader.assign(19, 128);
  transfer_.FileBuffer.assign(bytes.begin(), bytes.end());
  if (auto entry = MakeCodeTapeEntry("Unnamed", kScreenAddress, bytes)) tapes.AddTapeEntry(std::move(*entry));
  services_->UpdateTapeList();
}

// --- Attributes --------------------------------------------------------------------

uint8_t ScrPaint::ComposeAttr(uint8_t oldAttr, uint8_t newAttr, uint8_t mask) {
  uint8_t bits = 0;
  if (mask & 1) bits |= 0x07;
  if (mask & 2) bits |= 0x38;
  if (mask & 4) bits |= 0x40;
  if (mask & 8) bits |= 0x80;
  // Masked fields come from newAttr, the rest from oldAttr: old 56, new 2 and mask 1 give 56 | 2 =
  // 58. Mask 0 returns oldAttr unchanged.
  return static_cast<uint8_t>((oldAttr & ~bits) | (newAttr & bits));
}

uint8_t ScrPaint::ComposeCurrentAttr(uint8_t oldAttr) const {
  // Ink and paper must stay within 0 to 7, and bright and flash within 0 to 1, or a value spills
  // into the next field. Ink 2, paper 7 and bright 1 make 2 + 56 + 64 = 122.
  const int attr = CurInk + 8 * CurPaper + 64 * CurBright + 128 * CurFlash;
  return ComposeAttr(oldAttr, static_cast<uint8_t>(attr), AttrMask);
}

void ScrPaint::UpdatePaintMode() {
  // With no attribute field enabled only pixels can be painted. Enabling one again leads to mode
  // 2, even if mode 0 was in use before the mask was emptied.
  if ((AttrMask & 15) == 0)
    PaintMode = 1;
  else if (PaintMode == 1)
    PaintMode = 2;
}

}  // namespace talvoc::graphics
