// The character and UDG editor's graphic set: equal-sized monochrome
// graphics (w bytes of 8 pixels across, h rows down, bit 7 the leftmost
// pixel, rows top first), the editing grid and its onion-skin overlay, the
// animation frames, the one-level undo and the copy buffer, with every
// operation of the editor that changes them. The window only shows this and
// forwards the user's mouse and keys.
//
// Invariants kept by every operation: GraphicBytes holds exactly
// GraphicCount x s bytes (s = w x h); GraphicCount >= 1; CurrentGraphic in
// 1..GraphicCount; Frames ends with an empty entry. A grid, overlay or frame
// entry naming a graphic beyond the count (after Delete or Undo) is an empty
// one for every operation and is drawn blank.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {
class FileUi;
class Machine;
}  // namespace talvoc

namespace talvoc::graphics {

// One entry of the animation: a reserved word carried along unchanged and a
// 1-based graphic number, 0 for the empty slot.
struct UdgFrame {
  uint16_t Reserved = 0;
  uint16_t Graphic = 0;
  bool operator==(const UdgFrame&) const = default;
};

// Largest set the editor holds (New allows 256 graphics of 9999 x 9999 bytes).
inline constexpr int64_t kMaxUdgSetBytes = int64_t{16} << 20;
// The most graphics a set holds, and the largest graphic (bytes across, rows down).
inline constexpr int64_t kMaxUdgGraphics = 256;
inline constexpr int kMaxUdgGraphicSide = 9999;
inline constexpr uint16_t kDefaultUdgAddress = 65368;

// The largest count not above count and m whose bytes from address, b bytes
// a graphic, end at 65535 at the latest; the result of lowering the count
// one at a time while the set does not fit, computed directly in 64 bits.
int64_t FitCount(int64_t address, int64_t count, int64_t bytesPerGraphic, int64_t maxCount);

class UdgSet {
 public:
  // The default set: 21 blank UDGs of 8 x 8 (19 in 128K BASIC) at 65368.
  explicit UdgSet(bool is128K = false);

  // --- The model -------------------------------------------------------------------------
  int32_t StripColumns = 0;
  uint16_t Address = kDefaultUdgAddress;
  int32_t CurrentGraphic = 1;
  int32_t GraphicCount = 21;
  std::vector<uint8_t> GraphicBytes;
  std::vector<uint16_t> GridCells{1};
  std::vector<uint16_t> OverlayCells{0};
  bool OverlayOnly = false;
  int32_t GridWidth = 1, GridHeight = 1;
  int32_t GraphicWidth = 1, GraphicHeight = 8;
  int32_t CursorByte = -1, CursorGraphic = -1, CursorBit = -1, CursorRow = -1;
  bool InitPending = true;
  bool StrokeClears = false;
  bool Drawing = false;
  std::vector<uint8_t> CopyBuffer = std::vector<uint8_t>(8);
  bool CopyValid = false;
  int32_t ExportCounter = 1;
  std::vector<UdgFrame> Frames{UdgFrame{}};
  // The undo snapshot: the current graphic and the graphic size with the
  // bytes, so a restore after New or Open gives back a whole set. Insert
  // new and Delete renumber the frames as well: the snapshot then holds the
  // frames before and after the step, and at which number a graphic came
  // in (Moved +1) or went (Moved -1).
  struct Snapshot {
    int32_t Current = 1;
    int32_t Width = 1, Height = 8;
    std::vector<uint8_t> Bytes;
    int Moved = 0, At = 0;
    std::vector<UdgFrame> FramesBefore, FramesAfter;
  };
  Snapshot UndoSnapshot;
  bool HasSnapshot = false;
  bool UndoAvailable = false;

  // --- Geometry ---------------------------------------------------------------------------
  int64_t GraphicSize() const { return int64_t{GraphicWidth} * GraphicHeight; }
  // Rotations need square graphics (8w = h).
  bool Square() const { return int64_t{GraphicWidth} * 8 == GraphicHeight; }
  bool GridCommandsShown() const { return int64_t{GridWidth} * GridHeight > 1; }
  // A cell's graphic, 0 when the cell is empty or names no graphic of the set.
  int CellGraphic(int k) const;
  int OverlayGraphic(int k) const;
  // The graphic of a frame entry, 0 for the empty slot and for a number
  // beyond the count.
  int FrameGraphic(const UdgFrame& f) const;
  // Pixel (x, y) of graphic g (1-based, valid).
  bool Pixel(int g, int x, int y) const;
  uint8_t* GraphicData(int g) { return GraphicBytes.data() + (g - 1) * GraphicSize(); }
  const uint8_t* GraphicData(int g) const { return GraphicBytes.data() + (g - 1) * GraphicSize(); }
  // Selected in the strip: current, or shown by the grid.
  bool Selected(int g) const;
  int FrameCount() const { return static_cast<int>(Frames.size()) - 1; }

  // --- Set-up and memory -----------------------------------------------------------------
  // New grid and graphic size; the grid shows 1, 2, 3 ... again, the overlay
  // is emptied and the copy buffer takes the graphic size.
  void SetupGrid(int gridW, int gridH, int width, int height);
  // Reads GraphicCount graphics of the present size from memory at Address,
  // fitting the count below 65536 and to 255. A request where not one
  // graphic fits, or a count below 1, is refused with a warning box and
  // leaves the set as it was.
  bool LoadFromMemory(const Machine& m, FileUi& ui);
  // The commands that set the address and count, then read.
  bool FromUdgs(const Machine& m, FileUi& ui);
  bool FromCurrentChars(const Machine& m, FileUi& ui);
  bool FromAddress(const Machine& m, FileUi& ui, int64_t address, int64_t count, int width, int height);
  // Writes min(count, GraphicCount, what fits below 65536) graphics at
  // address, skipping the ROM area; the set is not changed. Returns the
  // number of graphics written (0 after a refusal box).
  int SendToMemory(Machine& m, FileUi& ui, int64_t address, int64_t count);
  // A new blank set; refused with a box when over kMaxUdgSetBytes.
  bool NewSet(FileUi& ui, int count, int width, int height);

  // --- Files ------------------------------------------------------------------------------
  // The graphic bytes of a file: after a 17-byte header whose length word is
  // at offset 11 for ".tvc", else the whole file. A short file, or one with
  // no graphic bytes at all, gives a "File Error" box and nothing.
  static bool SetFileData(FileUi& ui, std::span<const uint8_t> file, std::string_view extension,
                          std::span<const uint8_t>& data);
  // Replaces the set with the whole graphics of data at the given size, as
  // many as a set holds (a box says how many were left out); refused with a
  // box when data holds less than one graphic or the size is beyond New's.
  bool OpenData(FileUi& ui, std::span<const uint8_t> data, int width, int height);
  // The bytes Save As writes: the first 255 graphics at most (a box says how
  // many were left out), with the header for ".tvc" (refused with a box when
  // over 65535 bytes). Empty after a refusal. The set is not changed.
  std::vector<uint8_t> SaveBytes(FileUi& ui, std::string_view path) const;
  // Reads and writes through the checked file layer ("File Error" boxes).
  bool OpenFile(FileUi& ui, const std::string& path, int width, int height);
  bool SaveFile(FileUi& ui, const std::string& path) const;

  // --- Undo, strip commands, copy buffer ----------------------------------------------
  void SaveUndo();
  void SaveUndo(int current);
  // Back to the snapshot. After Insert new or Delete the frames come back
  // as they were; frames changed since the step are kept, each following
  // its graphic back to its old number.
  bool RestoreUndo();
  // An empty graphic before the current one, which it becomes; the frames
  // follow the graphics that move up.
  bool InsertNew();
  // The current graphic goes, with its frames; the frames of the graphics
  // after it follow them down.
  bool DeleteCurrent();
  void Copy();
  bool Paste();
  bool Cut();
  // Adds a frame of the current graphic in the empty slot ("a").
  void AddFrame();
  // The overlay takes the grid's graphics ("o").
  void GridToOverlay() { OverlayCells = GridCells; }
  void Fill();

  // --- The pen ----------------------------------------------------------------------------
  // Maps a pointer position of the editing image (width x height) to the
  // cursor; outside: no cursor.
  void MapPointer(int x, int y, int imageWidth, int imageHeight, int cellWidth, int cellHeight);
  void ClearCursor() { CursorByte = CursorGraphic = CursorBit = CursorRow = -1; }
  bool CursorValid() const { return CursorGraphic >= 1 && CursorGraphic <= GraphicCount; }
  bool CursorPixelClear() const;
  // Inverts the cursor pixel; false when the cursor names no pixel.
  bool ToggleCursorPixel();
  // A move: maps and continues the stroke; true when a pixel changed.
  bool PenMove(int x, int y, int imageWidth, int imageHeight, int cellWidth, int cellHeight);
  // A press: snapshot, and with the left button the stroke starts.
  void PenDown(bool left);
  void PenUp() { Drawing = false; }

  // --- Transforms ---------------------------------------------------------------------------
  void ClearGraphic(int g);
  void InvertGraphic(int g);
  void FlipGraphicHorizontal(int g);
  void FlipGraphicVertical(int g);
  void RotateGraphicLeft(int g);
  void RotateGraphicRight(int g);
  void ShiftGraphicLeft(int g);
  void ShiftGraphicRight(int g);
  void ShiftGraphicUp(int g);
  void ShiftGraphicDown(int g);
  std::vector<uint16_t> DistinctGridGraphics() const;
  void RearrangeGridGraphics(const std::vector<uint16_t>& cells, const std::vector<uint16_t>& newCells);

  enum class Transform { Clear, Invert, FlipH, FlipV, RotateLeft, RotateRight, ShiftLeft, ShiftRight, ShiftUp, ShiftDown };
  // On the current graphic, with a snapshot.
  void TransformCurrent(Transform t);
  // On the grid picture, with a snapshot; the cells keep their numbers.
  void TransformGrid(Transform t);

  // --- Text -----------------------------------------------------------------------------------
  // One graphic (0-based) as "db %" lines, each ended by CR LF.
  std::string GraphicAsmText(int index) const;
  // Every graphic, an empty line between two.
  std::string SetAsmText() const;
  // "GraphicData" and the export counter, which then grows.
  std::string NextExportName();
  std::string StatusText() const;

 private:
  // After SaveUndo: the frames renumbered for a graphic that came in or
  // went at number at, before and after kept in the snapshot.
  void RecordFrameStep(int moved, int at);
  void PrimitiveOnCells(void (UdgSet::*primitive)(int));
  void ResizeCopyBuffer();
  uint8_t& RowByte(int g, int row, int byte) { return GraphicData(g)[row * GraphicWidth + byte]; }
};

}  // namespace talvoc::graphics
