/*
 * Holds a set of one-bit graphics in one flat byte array and loads, edits, saves and prints them.
 * Graphics are numbered from 1 and lie end to end, each stored row by row with the leftmost pixel
 * in the top bit. Grid cells, overlay cells and animation frames refer to them by number, and a
 * number past the end counts as no graphic. Memory and file loads check the request first, then
 * replace the bytes, the grid and the frames. Edits take a single-level snapshot with SaveUndo
 * before they touch the bytes, and RestoreUndo puts it back.
 */
#include "graphics/udg_set.h"

#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "core/system_variables.h"
#include "files/file_ui.h"
#include "files/transfer.h"

namespace talvoc::graphics {

namespace {

// In the header, bytes 1 to 10 hold the name, 11 and 12 the length and 13 and 14 the address, both
// low byte first.
constexpr int kTvcHeaderBytes = 17;
constexpr int kMaxSavedGraphics = 255;

// Swaps the nibbles, then the bit pairs, then the single bits: 0x13 becomes 0x31, 0xC4 and at last
// 0xC8.
uint8_t Reverse(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void Warn(FileUi& ui, std::string_view text, std::string_view caption) {
  ui.ShowMessage(text, caption, MessageIcon::Warning);
}

}  // namespace

// Limits a count to maxCount and to the whole graphics between address and the end of the 64K. At
// 65500 with 8 bytes each, 36 / 8 leaves 4. A count below 1 passes through unchanged, so callers
// still have to test for it.
int64_t FitCount(int64_t address, int64_t count, int64_t bytesPerGraphic, int64_t maxCount) {
  if (bytesPerGraphic < 1) bytesPerGraphic = 1;
  const int64_t fits = std::max<int64_t>(0, (65536 - address) / bytesPerGraphic);
  if (count > maxCount) count = maxCount;
  if (count > fits) count = fits;
  return count;
}

// The count is set before SetupGrid runs, which divides by it. In 128K mode the codes of the last
// two user-defined graphics are the keywords SPECTRUM and PLAY, hence 19 instead of 21.
UdgSet::UdgSet(bool is128K) : GraphicCount(is128K ? 19 : 21) {
  GraphicBytes.assign(static_cast<size_t>(GraphicCount) * 8, 0);
  SetupGrid(1, 1, 1, 8);
}

// --- Geometry -------------------------------------------------------------------------------

int UdgSet::CellGraphic(int k) const {
  // Deleting a graphic or undoing an insertion does not rewrite the cells, so a cell may hold a
  // number past the end. It reads as empty until the set is long enough again.
  const int g = GridCells[static_cast<size_t>(k)];
  return g <= GraphicCount ? g : 0;
}

int UdgSet::OverlayGraphic(int k) const {
  const int g = OverlayCells[static_cast<size_t>(k)];
  return g <= GraphicCount ? g : 0;
}

int UdgSet::FrameGraphic(const UdgFrame& f) const { return f.Graphic <= GraphicCount ? f.Graphic : 0; }

bool UdgSet::Pixel(int g, int x, int y) const {
  // With 2 bytes per row, pixel (10, 2) is in byte 2 * 2 + 1 = 5, at bit 7 - 2 = 5.
  return (GraphicData(g)[y * GraphicWidth + x / 8] >> (7 - x % 8)) & 1;
}

bool UdgSet::Selected(int g) const {
  return g == CurrentGraphic || std::find(GridCells.begin(), GridCells.end(), g) != GridCells.end();
}

// --- Set-up and memory -------------------------------------------------------------------

void UdgSet::SetupGrid(int gridW, int gridH, int width, int height) {
  // Sizes below 1 are raised to 1, so the grid has at least one cell and a graphic at least one
  // byte. GraphicCount must already hold the new count, at least 1, since the cells are numbered
  // from it.
  GridWidth = std::max(1, gridW);
  GridHeight = std::max(1, gridH);
  GraphicWidth = std::max(1, width);
  GraphicHeight = std::max(1, height);
  const size_t cells = static_cast<size_t>(GridWidth) * static_cast<size_t>(GridHeight);
  GridCells.resize(cells);
  // The numbers start over when the grid has more cells than the set has graphics: 3 graphics in a
  // 2 x 2 grid give 1, 2, 3, 1.
  for (size_t k = 0; k < cells; ++k) GridCells[k] = static_cast<uint16_t>(k % static_cast<size_t>(GraphicCount) + 1);
  OverlayCells.assign(cells, 0);
  ResizeCopyBuffer();
}

// Paste copies GraphicSize() bytes out of this buffer, so it has to follow each change of size.
// What was copied stays: an 8-byte graphic pasted after a change to 16 bytes is followed by 8 zero
// bytes.
void UdgSet::ResizeCopyBuffer() { CopyBuffer.resize(static_cast<size_t>(GraphicSize()), 0); }

bool UdgSet::LoadFromMemory(const Machine& m, FileUi& ui) {
  // Takes its request from the fields Address, GraphicCount, GraphicWidth and GraphicHeight, so
  // they must be set before the call.
  const int64_t s = GraphicSize();
  if (GraphicCount < 1) {
    Warn(ui, "Number of graphics must be a minimum of 1", "Invalid Graphic Count");
    return false;
  }
  // A request that runs over the end of memory is shortened, not refused, as long as one graphic
  // fits. This also keeps the copy below within 65536 bytes.
  const int64_t count = FitCount(Address, GraphicCount, s, 255);
  if (count < 1) {
    Warn(ui, "Not one graphic of " + std::to_string(s) + " bytes fits between address " + std::to_string(Address) +
                 " and 65535",
         "Invalid Address");
    return false;
  }
  SaveUndo();
  GraphicCount = static_cast<int32_t>(count);
  GraphicBytes.assign(m.Memory.begin() + Address, m.Memory.begin() + Address + count * s);
  CurrentGraphic = 1;
  SetupGrid(GridWidth, GridHeight, GraphicWidth, GraphicHeight);
  // The list starts with one open frame at its end, the slot that AddFrame fills.
  Frames.assign(1, UdgFrame{});
  return true;
}

// Loads a request; a refused one leaves the count and address as they were.
bool UdgSet::FromAddress(const Machine& m, FileUi& ui, int64_t address, int64_t count, int width, int height) {
  // LoadFromMemory works on the fields themselves, so the whole object is copied to be put back
  // after a refusal.
  const UdgSet before = *this;
  Address = static_cast<uint16_t>(address & 0xFFFF);
  // Keeps a 64-bit count within 32 bits, while a negative one stays negative and is refused.
  GraphicCount = static_cast<int32_t>(std::clamp<int64_t>(count, -1, INT32_MAX));
  GraphicWidth = std::max(1, width);
  GraphicHeight = std::max(1, height);
  if (LoadFromMemory(m, ui)) return true;
  *this = before;
  return false;
}

bool UdgSet::FromUdgs(const Machine& m, FileUi& ui) {
  // With the system variable at 65368, exactly 21 graphics of 8 bytes reach the end of memory. If
  // none fits, the count passed on is 0 and the load is refused.
  const uint16_t address = m.GetWord(sysvar::UDG);
  return FromAddress(m, ui, address, FitCount(address, m.Is128KMode ? 19 : 21, 8, 255), 1, 8);
}

bool UdgSet::FromCurrentChars(const Machine& m, FileUi& ui) {
  // CHARS points 256 bytes below the character set, so that code * 8 can be added directly; the
  // first stored character is the space, 32 * 8 = 256. The 96 graphics are characters 32 to 127.
  const uint16_t address = static_cast<uint16_t>(m.GetWord(sysvar::CHARS) + 256);
  return FromAddress(m, ui, address, FitCount(address, 96, 8, 96), 1, 8);
}

int UdgSet::SendToMemory(Machine& m, FileUi& ui, int64_t address, int64_t count) {
  // The address is kept even when the sending is refused below.
  Address = static_cast<uint16_t>(address & 0xFFFF);
  if (count < 1) {
    Warn(ui, "Number of graphics must be a minimum of 1", "Invalid Graphic Count");
    return 0;
  }
  const int64_t s = GraphicSize();
  // Sending starts at graphic 1 and goes no further than the set or the end of memory.
  const int64_t n = FitCount(Address, std::min<int64_t>(count, GraphicCount), s, 255);
  if (n < 1) {
    Warn(ui, "Not one graphic of " + std::to_string(s) + " bytes fits between address " + std::to_string(Address) +
                 " and 65535",
         "Invalid Address");
    return 0;
  }
  for (int64_t i = 0; i < n * s; ++i) {
    const int64_t a = Address + i;
    // Addresses up to 16383 are ROM and are skipped, yet their graphics still count in the result.
    // A block sent to 16380 loses its first 4 bytes.
    if (a > 16383) m.Memory[static_cast<size_t>(a)] = GraphicBytes[static_cast<size_t>(i)];
  }
  return static_cast<int>(n);
}

bool UdgSet::NewSet(FileUi& ui, int count, int width, int height) {
  // Multiplied in 64 bits, since 256 graphics of 9999 x 9999 need 25594880256 bytes.
  const int64_t bytes = int64_t{count} * width * height;
  if (count < 1 || width < 1 || height < 1) {
    Warn(ui, "Number of graphics must be a minimum of 1", "Invalid Graphic Count");
    return false;
  }
  if (bytes > kMaxUdgSetBytes) {
    Warn(ui, "A graphic set may hold at most " + std::to_string(kMaxUdgSetBytes) + " bytes; this one needs " +
                 std::to_string(bytes),
         "Range error");
    return false;
  }
  // Taken after the refusals, so a refused request leaves the earlier undo step alone, and before
  // the size changes, so the snapshot has the old width and height with the old bytes.
  SaveUndo();
  GraphicCount = count;
  GraphicBytes.assign(static_cast<size_t>(bytes), 0);
  SetupGrid(GridWidth, GridHeight, width, height);
  CurrentGraphic = 1;
  Frames.assign(1, UdgFrame{});
  return true;
}

// --- Files --------------------------------------------------------------------------------

bool UdgSet::SetFileData(FileUi& ui, std::span<const uint8_t> file, std::string_view extension,
                         std::span<const uint8_t>& data) {
  // The extension must come in lower case with its dot. On success data is a view into file, not a
  // copy, so file has to outlive its use; on failure data is not set.
  if (extension != ".tvc") {
    if (file.empty()) {
      Warn(ui, "The file is empty: it holds no graphics", "File Error");
      return false;
    }
    data = file;
    return true;
  }
  if (file.size() < kTvcHeaderBytes) {
    Warn(ui, "The file is too short to hold a CODE header", "File Error");
    return false;
  }
  const size_t length = file[11] | (file[12] << 8);
  // Bytes beyond the announced length are accepted and left out of data.
  if (file.size() < kTvcHeaderBytes + length) {
    Warn(ui, "The file holds " + std::to_string(file.size() - kTvcHeaderBytes) + " bytes of the " +
                 std::to_string(length) + " its header announces",
         "File Error");
    return false;
  }
  if (length == 0) {
    Warn(ui, "The file's CODE header announces no bytes: it holds no graphics", "File Error");
    return false;
  }
  data = file.subspan(kTvcHeaderBytes, length);
  return true;
}

bool UdgSet::OpenData(FileUi& ui, std::span<const uint8_t> data, int width, int height) {
  if (width > kMaxUdgGraphicSide || height > kMaxUdgGraphicSide) {
    Warn(ui, "A graphic may be 1 to " + std::to_string(kMaxUdgGraphicSide) + " bytes wide and 1 to " +
                 std::to_string(kMaxUdgGraphicSide) + " pixels high",
         "Range error");
    return false;
  }
  const int64_t s = int64_t{std::max(1, width)} * std::max(1, height);
  // Only whole graphics are taken: 100 bytes at 8 each make 12, and the last 4 bytes are dropped.
  const int64_t whole = static_cast<int64_t>(data.size()) / s;
  if (whole < 1) {
    Warn(ui, "The file holds " + std::to_string(data.size()) + " bytes, less than one graphic of " +
                 std::to_string(s) + " bytes",
         "File Error");
    return false;
  }
  const int64_t n = std::min(whole, kMaxUdgGraphics);
  // The size is tested after the count has been limited, so a long file is judged by the part that
  // would be loaded.
  if (n * s > kMaxUdgSetBytes) {
    Warn(ui, "A graphic set may hold at most " + std::to_string(kMaxUdgSetBytes) + " bytes; these " +
                 std::to_string(n) + " graphics need " + std::to_string(n * s),
         "Range error");
    return false;
  }
  if (n < whole)
    ui.ShowMessage("The file holds " + std::to_string(whole) + " graphics of " + std::to_string(s) +
                       (s == 1 ? " byte" : " bytes") + "; a set holds at most " + std::to_string(kMaxUdgGraphics) +
                       ", so the first " +
                       std::to_string(n) + " were loaded",
                   "Load Code Block", MessageIcon::Information);
  // The snapshot needs the old width and height, which SetupGrid replaces further down.
  SaveUndo();
  GraphicCount = static_cast<int32_t>(n);
  GraphicBytes.assign(data.begin(), data.begin() + n * s);
  CurrentGraphic = 1;
  SetupGrid(GridWidth, GridHeight, width, height);
  Frames.assign(1, UdgFrame{});
  return true;
}

std::vector<uint8_t> UdgSet::SaveBytes(FileUi& ui, std::string_view path) const {
  // Returns an empty vector for a refusal, which SaveFile relies on.
  const int64_t s = GraphicSize();
  const int64_t n = std::min<int64_t>(GraphicCount, kMaxSavedGraphics);
  const int64_t length = n * s;
  const bool tvc = LowerExtension(path) == ".tvc";
  // The header has only 16 bits for the length. 255 graphics of 256 bytes make 65280 and fit; at
  // 264 bytes they make 67320 and do not.
  if (tvc && length > 65535) {
    Warn(ui, "A CODE file holds at most 65535 bytes; these " + std::to_string(n) + " graphics need " +
                 std::to_string(length) + ". Save them as a binary file instead.",
         "File Error");
    return {};
  }
  if (n < GraphicCount)
    ui.ShowMessage("A file holds at most 255 graphics: the last " + std::to_string(GraphicCount - n) +
                       " graphic(s) were left out",
                   "Save CODE Block", MessageIcon::Information);
  std::vector<uint8_t> out;
  if (tvc) {
    // Filling with spaces also pads a name shorter than 10 characters.
    out.assign(kTvcHeaderBytes, ' ');
    std::string name = FileNamePart(path);
    // The extension goes first, then the name is cut to 10: "spaceship01.tvc" is stored as
    // "spaceship0".
    name = name.substr(0, name.size() - LowerExtension(name).size()).substr(0, 10);
    std::memcpy(out.data() + 1, name.data(), name.size());
    // Low byte first: a length of 768 is stored as 0, 3.
    out[11] = static_cast<uint8_t>(length);
    out[12] = static_cast<uint8_t>(length >> 8);
    out[13] = static_cast<uint8_t>(Address);
    out[14] = static_cast<uint8_t>(Address >> 8);
  }
  out.insert(out.end(), GraphicBytes.begin(), GraphicBytes.begin() + length);
  return out;
}

bool UdgSet::OpenFile(FileUi& ui, const std::string& path, int width, int height) {
  const auto file = ReadFileChecked(ui, path);
  if (!file) return false;
  // A view into the bytes of file above, which stay alive until OpenData has copied them.
  std::span<const uint8_t> data;
  if (!SetFileData(ui, *file, LowerExtension(path), data)) return false;
  return OpenData(ui, data, width, height);
}

bool UdgSet::SaveFile(FileUi& ui, const std::string& path) const {
  const std::vector<uint8_t> bytes = SaveBytes(ui, path);
  // SaveBytes has already told the user why there is nothing to write.
  if (bytes.empty()) return false;
  return WriteFileChecked(ui, path, bytes);
}

// --- Undo, strip commands, copy buffer ---------------------------------------------------

void UdgSet::SaveUndo() { SaveUndo(CurrentGraphic); }

void UdgSet::SaveUndo(int current) {
  // Replaces the earlier snapshot, so there is one level of undo. The zeros and empty lists mean
  // that no frames have moved; RecordFrameStep fills them in afterwards for an insertion or
  // deletion.
  UndoSnapshot = {current, GraphicWidth, GraphicHeight, GraphicBytes, 0, 0, {}, {}};
  HasSnapshot = true;
  UndoAvailable = true;
}

namespace {

// Graphic number at came in (moved +1: at and those after it move up) or
// went (moved -1: its frames go, those after it move down).
void RenumberFrames(std::vector<UdgFrame>& frames, int moved, int at) {
  // The frames of the deleted graphic go before the others move. In the other order graphic at + 1
  // would first become at and be erased as well. Deleting 3 turns 2, 3, 5 into 2, 4; inserting at
  // 3 turns it into 2, 4, 6.
  if (moved < 0)
    std::erase_if(frames, [at](const UdgFrame& f) { return f.Graphic == at; });
  for (UdgFrame& f : frames)
    if (f.Graphic > at || (moved > 0 && f.Graphic == at)) f.Graphic = static_cast<uint16_t>(f.Graphic + moved);
}

}  // namespace

bool UdgSet::RestoreUndo() {
  if (!HasSnapshot) return false;
  const int64_t s = int64_t{UndoSnapshot.Width} * UndoSnapshot.Height;
  // A snapshot with less than one whole graphic is refused, so the count below is at least 1, as
  // the clamp needs.
  if (UndoSnapshot.Bytes.size() < static_cast<size_t>(s)) return false;
  GraphicBytes = UndoSnapshot.Bytes;
  // The snapshot stores no count; it follows from the number of bytes and the size of a graphic.
  GraphicCount = static_cast<int32_t>(static_cast<int64_t>(GraphicBytes.size()) / s);
  GraphicBytes.resize(static_cast<size_t>(GraphicCount * s));
  GraphicWidth = UndoSnapshot.Width;
  GraphicHeight = UndoSnapshot.Height;
  CurrentGraphic = std::clamp(UndoSnapshot.Current, 1, GraphicCount);
  ResizeCopyBuffer();
  if (CursorGraphic > GraphicCount) ClearCursor();
  if (UndoSnapshot.Moved != 0) {
    // If the frames are untouched since the step, the old list returns whole, including frames
    // that a deletion removed. Renumbering alone could not bring those back.
    if (Frames == UndoSnapshot.FramesAfter) {
      Frames = UndoSnapshot.FramesBefore;
    } else {
      // The inserted graphic goes again (with any frame of it), the
      // deleted one comes back: the frames made since follow.
      RenumberFrames(Frames, -UndoSnapshot.Moved, UndoSnapshot.At);
    }
    UndoSnapshot.Moved = 0;  // a second restore leaves the frames alone
  }
  // HasSnapshot stays set, so another call would restore the same bytes again.
  UndoAvailable = false;
  return true;
}

// Must follow SaveUndo, which resets these fields. The list is kept both before and after the
// change so that RestoreUndo can tell whether it was edited since.
void UdgSet::RecordFrameStep(int moved, int at) {
  UndoSnapshot.FramesBefore = Frames;
  RenumberFrames(Frames, moved, at);
  UndoSnapshot.FramesAfter = Frames;
  UndoSnapshot.Moved = moved;
  UndoSnapshot.At = at;
}

bool UdgSet::InsertNew() {
  if (GraphicCount >= 255) return false;
  SaveUndo();
  const int64_t s = GraphicSize();
  // The blank graphic takes the current number and the old one moves up by one, so CurrentGraphic,
  // left as it is, now names the blank.
  GraphicBytes.insert(GraphicBytes.begin() + (CurrentGraphic - 1) * s, static_cast<size_t>(s), 0);
  ++GraphicCount;
  // The overlay holds graphic numbers, which no longer match after the shift.
  std::fill(OverlayCells.begin(), OverlayCells.end(), 0);
  RecordFrameStep(+1, CurrentGraphic);
  Drawing = false;
  return true;
}

bool UdgSet::DeleteCurrent() {
  if (GraphicCount <= 1) return false;
  SaveUndo();
  const int64_t s = GraphicSize();
  const auto at = GraphicBytes.begin() + (CurrentGraphic - 1) * s;
  GraphicBytes.erase(at, at + s);
  --GraphicCount;
  // Needs the number of the deleted graphic, so it comes before CurrentGraphic is limited to the
  // shorter set.
  RecordFrameStep(-1, CurrentGraphic);
  CurrentGraphic = std::min(CurrentGraphic, GraphicCount);
  if (CursorGraphic > GraphicCount) ClearCursor();
  std::fill(OverlayCells.begin(), OverlayCells.end(), 0);
  Drawing = false;
  return true;
}

void UdgSet::Copy() {
  const uint8_t* g = GraphicData(CurrentGraphic);
  CopyBuffer.assign(g, g + GraphicSize());
  CopyValid = true;
}

bool UdgSet::Paste() {
  if (!CopyValid) return false;
  SaveUndo();
  std::memcpy(GraphicData(CurrentGraphic), CopyBuffer.data(), static_cast<size_t>(GraphicSize()));
  return true;
}

bool UdgSet::Cut() {
  // The copy is made even when the deletion is then refused because only one graphic is left.
  Copy();
  return DeleteCurrent();
}

void UdgSet::AddFrame() {
  if (CurrentGraphic > 65535) return;
  // The last frame is the open slot: it is filled and a new one added behind it, so Frames must
  // not be empty here. Graphic numbers in frames are 16 bits wide, hence the test above.
  Frames.back() = {0, static_cast<uint16_t>(CurrentGraphic)};
  Frames.push_back({});
}

void UdgSet::Fill() {
  std::fill(GridCells.begin(), GridCells.end(), static_cast<uint16_t>(std::min(CurrentGraphic, 65535)));
  Drawing = false;
}

// --- The pen ----------------------------------------------------------------------------------

void UdgSet::MapPointer(int x, int y, int imageWidth, int imageHeight, int cellWidth, int cellHeight) {
  // Finds the grid cell under the pointer, then the pixel inside its graphic. With cells 4 wide
  // and graphics 8 pixels wide, x = 45 is in column 45 / 32 = 1, at pixel 13 / 4 = 3, so byte 0
  // and bit 4.
  cellWidth = std::max(1, cellWidth);
  cellHeight = std::max(1, cellHeight);
  if (x < 0 || y < 0 || x >= imageWidth || y >= imageHeight) {
    ClearCursor();
    return;
  }
  const int64_t graphicW = int64_t{cellWidth} * 8 * GraphicWidth;
  const int64_t graphicH = int64_t{cellHeight} * GraphicHeight;
  // The image may reach past the last graphic, and the extra pixels belong to the last column or
  // row.
  const int64_t column = std::min<int64_t>(x / graphicW, GridWidth - 1);
  const int64_t row = std::min<int64_t>(y / graphicH, GridHeight - 1);
  const int g = CellGraphic(static_cast<int>(row * GridWidth + column));
  if (g == 0) {
    ClearCursor();
    return;
  }
  CursorGraphic = g;
  // The image's last column is the last pixel of a row. In an image 33 wide with one graphic of
  // 32, x = 32 would otherwise wrap to 32 % 32 = 0, the leftmost pixel. The bottom line is treated
  // the same way.
  if (x == imageWidth - 1) {
    CursorByte = GraphicWidth - 1;
    CursorBit = 0;
  } else {
    const int64_t p = std::min<int64_t>((x % graphicW) / cellWidth, int64_t{8} * GraphicWidth - 1);
    CursorByte = static_cast<int32_t>(p / 8);
    CursorBit = static_cast<int32_t>(7 - p % 8);
  }
  CursorRow = y == imageHeight - 1 ? GraphicHeight - 1
                                   : static_cast<int32_t>(std::min<int64_t>((y % graphicH) / cellHeight, GraphicHeight - 1));
}

bool UdgSet::CursorPixelClear() const {
  // With no graphic under the cursor the answer is clear, as there is no byte to look at.
  if (!CursorValid()) return true;
  return !((GraphicData(CursorGraphic)[CursorRow * GraphicWidth + CursorByte] >> CursorBit) & 1);
}

bool UdgSet::ToggleCursorPixel() {
  if (!CursorValid()) return false;
  GraphicData(CursorGraphic)[CursorRow * GraphicWidth + CursorByte] ^= static_cast<uint8_t>(1 << CursorBit);
  return true;
}

bool UdgSet::PenMove(int x, int y, int imageWidth, int imageHeight, int cellWidth, int cellHeight) {
  // The position is compared before and after, so moves within one pixel change nothing. The pixel
  // is toggled only if it differs from what the stroke draws, which keeps a stroke from undoing
  // itself where it crosses its own path.
  const int before[4] = {CursorGraphic, CursorRow, CursorByte, CursorBit};
  MapPointer(x, y, imageWidth, imageHeight, cellWidth, cellHeight);
  const int after[4] = {CursorGraphic, CursorRow, CursorByte, CursorBit};
  if (Drawing && CursorValid() && !std::equal(before, before + 4, after) && CursorPixelClear() != StrokeClears)
    return ToggleCursorPixel();
  return false;
}

void UdgSet::PenDown(bool left) {
  // One snapshot per press: PenMove takes none, so a whole stroke is undone at once. Other buttons
  // take the snapshot too but start no stroke.
  SaveUndo();
  if (!left) return;
  ToggleCursorPixel();
  // Read after the toggle: the pixel's new state decides whether the rest of the stroke clears or
  // sets.
  StrokeClears = CursorPixelClear();
  Drawing = true;
}

// --- Primitives ------------------------------------------------------------------------------

void UdgSet::ClearGraphic(int g) { std::memset(GraphicData(g), 0, static_cast<size_t>(GraphicSize())); }

void UdgSet::InvertGraphic(int g) {
  uint8_t* p = GraphicData(g);
  for (int64_t i = 0; i < GraphicSize(); ++i) p[i] ^= 0xFF;
}

void UdgSet::FlipGraphicHorizontal(int g) {
  const int w = GraphicWidth;
  for (int y = 0; y < GraphicHeight; ++y) {
    uint8_t* row = GraphicData(g) + y * w;
    // Reversing the bytes mirrors only in steps of 8 pixels, so the bits of each byte are reversed
    // too: 0x80 0x03 becomes 0x03 0x80 and then 0xC0 0x01.
    std::reverse(row, row + w);
    for (int k = 0; k < w; ++k) row[k] = Reverse(row[k]);
  }
}

void UdgSet::FlipGraphicVertical(int g) {
  const int w = GraphicWidth, h = GraphicHeight;
  uint8_t* p = GraphicData(g);
  // Swaps rows from the outside inwards; with an odd height the middle row stays.
  for (int y = 0; y < h / 2; ++y) std::swap_ranges(p + y * w, p + (y + 1) * w, p + (h - 1 - y) * w);
}

void UdgSet::RotateGraphicRight(int g) {
  if (!Square()) return;
  const int n = GraphicHeight, w = GraphicWidth;
  // The turned graphic is built aside because the source pixels are still being read. Pixel (x, y)
  // comes from (y, n - 1 - x), so the top left corner goes to the top right.
  std::vector<uint8_t> out(static_cast<size_t>(GraphicSize()), 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (Pixel(g, y, n - 1 - x)) out[static_cast<size_t>(y * w + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  std::memcpy(GraphicData(g), out.data(), out.size());
}

void UdgSet::RotateGraphicLeft(int g) {
  if (!Square()) return;
  const int n = GraphicHeight, w = GraphicWidth;
  // Here (x, y) comes from (n - 1 - y, x), so the top left corner goes to the bottom left.
  std::vector<uint8_t> out(static_cast<size_t>(GraphicSize()), 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (Pixel(g, n - 1 - y, x)) out[static_cast<size_t>(y * w + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  std::memcpy(GraphicData(g), out.data(), out.size());
}

void UdgSet::ShiftGraphicLeft(int g) {
  const int w = GraphicWidth;
  for (int y = 0; y < GraphicHeight; ++y) {
    uint8_t* row = GraphicData(g) + y * w;
    // The row's leftmost pixel comes back in at the right. The bytes are taken from right to left
    // because each passes its top bit to the one before: 0x80 0x01 becomes 0x00 0x03.
    int carry = row[0] >> 7;
    for (int k = w - 1; k >= 0; --k) {
      const int out = row[k] >> 7;
      row[k] = static_cast<uint8_t>(row[k] << 1 | carry);
      carry = out;
    }
  }
}

void UdgSet::ShiftGraphicRight(int g) {
  const int w = GraphicWidth;
  for (int y = 0; y < GraphicHeight; ++y) {
    uint8_t* row = GraphicData(g) + y * w;
    // The mirror of the left shift: the rightmost pixel enters at the left and the bytes run left
    // to right, so 0x80 0x01 becomes 0xC0 0x00.
    int carry = row[w - 1] & 1;
    for (int k = 0; k < w; ++k) {
      const int out = row[k] & 1;
      row[k] = static_cast<uint8_t>(row[k] >> 1 | carry << 7);
      carry = out;
    }
  }
}

void UdgSet::ShiftGraphicUp(int g) {
  uint8_t* p = GraphicData(g);
  // The top row moves to the bottom.
  std::rotate(p, p + GraphicWidth, p + GraphicSize());
}

void UdgSet::ShiftGraphicDown(int g) {
  uint8_t* p = GraphicData(g);
  std::rotate(p, p + GraphicSize() - GraphicWidth, p + GraphicSize());
}

// --- Grid commands --------------------------------------------------------------------------

std::vector<uint16_t> UdgSet::DistinctGridGraphics() const {
  std::vector<uint16_t> out;
  for (size_t k = 0; k < GridCells.size(); ++k) {
    const int g = CellGraphic(static_cast<int>(k));
    // Empty cells are left out, and the order is that of first appearance in the grid.
    if (g && std::find(out.begin(), out.end(), g) == out.end()) out.push_back(static_cast<uint16_t>(g));
  }
  return out;
}

void UdgSet::RearrangeGridGraphics(const std::vector<uint16_t>& cells, const std::vector<uint16_t>& newCells) {
  // The graphic named in cells[i] receives the bytes of the one in newCells[i]. Writing goes to a
  // copy, since two graphics may trade places and each must be read unchanged. The cells keep
  // their numbers; the pictures move between them.
  std::vector<uint8_t> copy = GraphicBytes;
  const int64_t s = GraphicSize();
  for (size_t i = 0; i < cells.size(); ++i) {
    const int to = cells[i], from = newCells[i];
    if (to < 1 || to > GraphicCount || from < 1 || from > GraphicCount) continue;
    std::memcpy(copy.data() + (to - 1) * s, GraphicBytes.data() + (from - 1) * s, static_cast<size_t>(s));
  }
  GraphicBytes = std::move(copy);
}

void UdgSet::PrimitiveOnCells(void (UdgSet::*primitive)(int)) {
  for (size_t k = 0; k < GridCells.size(); ++k)
    if (const int g = CellGraphic(static_cast<int>(k))) (this->*primitive)(g);
}

void UdgSet::TransformCurrent(Transform t) {
  SaveUndo();
  Drawing = false;
  const int g = CurrentGraphic;
  switch (t) {
    case Transform::Clear: ClearGraphic(g); break;
    case Transform::Invert: InvertGraphic(g); break;
    case Transform::FlipH: FlipGraphicHorizontal(g); break;
    case Transform::FlipV: FlipGraphicVertical(g); break;
    case Transform::RotateLeft: RotateGraphicLeft(g); break;
    case Transform::RotateRight: RotateGraphicRight(g); break;
    case Transform::ShiftLeft: ShiftGraphicLeft(g); break;
    case Transform::ShiftRight: ShiftGraphicRight(g); break;
    case Transform::ShiftUp: ShiftGraphicUp(g); break;
    case Transform::ShiftDown: ShiftGraphicDown(g); break;
  }
}

void UdgSet::TransformGrid(Transform t) {
  // Refused before SaveUndo, so the earlier undo step survives.
  if ((t == Transform::RotateLeft || t == Transform::RotateRight) && !Square()) return;
  SaveUndo();
  Drawing = false;
  const int gw = GridWidth, gh = GridHeight, w = GraphicWidth, h = GraphicHeight;
  const auto cell = [&](int c, int r) { return CellGraphic(r * gw + c); };
  std::vector<uint16_t> arranged(GridCells.size());
  switch (t) {
    case Transform::Clear: PrimitiveOnCells(&UdgSet::ClearGraphic); return;
    case Transform::Invert:
      // Each graphic is taken once, because one shown in two cells would be inverted twice and
      // come out unchanged.
      for (uint16_t g : DistinctGridGraphics()) InvertGraphic(g);
      return;
    case Transform::FlipH:
      PrimitiveOnCells(&UdgSet::FlipGraphicHorizontal);
      // Besides each graphic being mirrored, the cells of a row trade pictures: in a row 1, 2
      // graphic 1 receives the bytes of 2 and the reverse.
      for (int r = 0; r < gh; ++r)
        for (int c = 0; c < gw; ++c) arranged[static_cast<size_t>(r * gw + (gw - 1 - c))] = GridCells[static_cast<size_t>(r * gw + c)];
      RearrangeGridGraphics(GridCells, arranged);
      return;
    case Transform::FlipV:
      PrimitiveOnCells(&UdgSet::FlipGraphicVertical);
      for (int r = 0; r < gh; ++r)
        for (int c = 0; c < gw; ++c) arranged[static_cast<size_t>((gh - 1 - r) * gw + c)] = GridCells[static_cast<size_t>(r * gw + c)];
      RearrangeGridGraphics(GridCells, arranged);
      return;
    case Transform::RotateLeft:
      PrimitiveOnCells(&UdgSet::RotateGraphicLeft);
      // New row i is old column gw - 1 - i read downwards, so a single row 1, 2, 3 becomes a
      // column 3, 2, 1.
      for (int i = 0; i < gw; ++i)
        for (int d = 0; d < gh; ++d) arranged[static_cast<size_t>(i * gh + d)] = GridCells[static_cast<size_t>(d * gw + (gw - 1 - i))];
      RearrangeGridGraphics(GridCells, arranged);
      // GridCells keeps its order and from here on is read with the new width, the shape that
      // arranged was laid out for.
      std::swap(GridWidth, GridHeight);
      return;
    case Transform::RotateRight:
      PrimitiveOnCells(&UdgSet::RotateGraphicRight);
      // New row i is old column i read upwards: 1 2 over 3 4 becomes 3 1 over 4 2.
      for (int i = 0; i < gw; ++i)
        for (int d = 0; d < gh; ++d) arranged[static_cast<size_t>(i * gh + (gh - 1 - d))] = GridCells[static_cast<size_t>(d * gw + i)];
      RearrangeGridGraphics(GridCells, arranged);
      std::swap(GridWidth, GridHeight);
      return;
    case Transform::ShiftLeft:
      // Each graphic first wraps round in itself, which leaves its old left edge in its rightmost
      // pixels. The loops then hand those pixels one cell to the left, so the grid row scrolls as
      // one picture.
      PrimitiveOnCells(&UdgSet::ShiftGraphicLeft);
      for (int r = 0; r < gh; ++r)
        for (int y = 0; y < h; ++y) {
          // With the first cell empty there is no byte to take the first carry from. The graphics
          // of such a row stay wrapped in themselves.
          if (!cell(0, r)) continue;
          // The first cell's old left edge belongs at the right end of the grid row, so it is the
          // carry for the last cell. Empty cells between just let the carry pass.
          int carry = RowByte(cell(0, r), y, w - 1) & 1;
          for (int c = gw - 1; c >= 0; --c) {
            if (const int g = cell(c, r)) {
              uint8_t& b = RowByte(g, y, w - 1);
              const int old = b & 1;
              b = static_cast<uint8_t>((b & 0xFE) | carry);
              carry = old;
            }
          }
        }
      return;
    case Transform::ShiftRight:
      // The same in the other direction: the wrapped pixel is bit 7 of the first byte, and the
      // carry starts from the last cell and runs to the right.
      PrimitiveOnCells(&UdgSet::ShiftGraphicRight);
      for (int r = 0; r < gh; ++r)
        for (int y = 0; y < h; ++y) {
          if (!cell(gw - 1, r)) continue;
          int carry = RowByte(cell(gw - 1, r), y, 0) >> 7;
          for (int c = 0; c < gw; ++c) {
            if (const int g = cell(c, r)) {
              uint8_t& b = RowByte(g, y, 0);
              const int old = b >> 7;
              b = static_cast<uint8_t>((b & 0x7F) | carry << 7);
              carry = old;
            }
          }
        }
      return;
    case Transform::ShiftUp:
      // Here the wrapped part is the whole bottom row, moved byte by byte up each grid column. The
      // top cell's old top row starts as the carry and ends in the bottom cell.
      PrimitiveOnCells(&UdgSet::ShiftGraphicUp);
      for (int c = 0; c < gw; ++c)
        for (int j = 0; j < w; ++j) {
          if (!cell(c, 0)) continue;
          uint8_t carry = RowByte(cell(c, 0), h - 1, j);
          for (int r = gh - 1; r >= 0; --r) {
            // The swap gives the cell its new byte and takes the old one along to the cell above.
            if (const int g = cell(c, r)) std::swap(RowByte(g, h - 1, j), carry);
          }
        }
      return;
    case Transform::ShiftDown:
      // The wrapped row is now the top one; the bottom cell supplies the first carry, which enters
      // the top cell.
      PrimitiveOnCells(&UdgSet::ShiftGraphicDown);
      for (int c = 0; c < gw; ++c)
        for (int j = 0; j < w; ++j) {
          if (!cell(c, gh - 1)) continue;
          uint8_t carry = RowByte(cell(c, gh - 1), 0, j);
          for (int r = 0; r < gh; ++r) {
            if (const int g = cell(c, r)) std::swap(RowByte(g, 0, j), carry);
          }
        }
      return;
  }
}

// --- Text -------------------------------------------------------------------------------------

std::string UdgSet::GraphicAsmText(int index) const {
  std::string out;
  // The index counts from 0, graphic numbers from 1.
  const uint8_t* p = GraphicData(index + 1);
  for (int r = 0; r < GraphicHeight; ++r) {
    out += "                  db    %";
    for (int c = 0; c < GraphicWidth; ++c) {
      if (c) out += ", %";
      const uint8_t b = p[r * GraphicWidth + c];
      // The top bit is written first, so the digits look like the pixels: 0x3C gives 00111100.
      for (int bit = 7; bit >= 0; --bit) out += (b >> bit) & 1 ? '1' : '0';
    }
    out += "\r\n";
  }
  return out;
}

std::string UdgSet::SetAsmText() const {
  std::string out;
  for (int i = 0; i < GraphicCount; ++i) {
    // Leaves an empty line between graphics, none before the first or after the last.
    if (i) out += "\r\n";
    out += GraphicAsmText(i);
  }
  return out;
}

// The counter moves on with each call, so calling this uses up a name.
std::string UdgSet::NextExportName() { return "GraphicData" + std::to_string(ExportCounter++); }

std::string UdgSet::StatusText() const {
  // The second address is that of the last byte: 21 graphics of 8 bytes from 65368 end at 65368 +
  // 168 - 1 = 65535.
  return " Editing " + std::to_string(GraphicCount) + " graphic(s) from address " + std::to_string(Address) + "-" +
         std::to_string(Address + GraphicCount * GraphicSize() - 1);
}

}  // namespace talvoc::graphics
