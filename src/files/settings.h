// The program's settings: every user option, the report notify flags, the
// recent-file lists and the window placements, kept between runs in the INI
// text file "talvoC.ini" in the per-user configuration folder.
//
// One Settings object holds them all; the program's start-up owns the one
// the running program reads and changes. Each option member carries the name of
// its key in the file ("Opt_AutoList" is stored under the key Opt_AutoList).
// LoadSettings clamps every value to its documented range, so readers never
// need to check them again.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/hardware_options.h"

namespace talvoc {

class FileUi;

// The nine colour classes of the listing, in the order the file and the
// colours window list them.
enum class HighlightClass {
  Keywords, Functions, Comments, Symbols, Vars, VarsUnDef, Numbers, LineNums, Strings
};
inline constexpr int kHighlightClassCount = 9;

// Names as used in the keys ("Opt_Highlight" + name, "Opt_" + name + "Colour").
std::string_view HighlightClassName(HighlightClass c);

// The look of one colour class (a copy of the four options of that class).
struct HighlightStyle {
  bool Highlight = true;
  int Colour = 0;  // Spectrum colour index 0..15
  bool Bold = false;
  bool Italic = false;
};

// One window's saved bounds: where the window manager put the frame's
// top-left corner (the window's own, without a frame) and the size of the
// window's own area (inside any frame), its normal ones when it was
// maximised or minimised. A line that gives no place (a field missing or
// unreadable, a size below 1) keeps only its visibility: the window is put
// where it would be with no line. Maximised is 1 for a window closed
// maximised. FrameWidth and FrameHeight are what the window manager's frame
// added to the window's area across and down when the window was last in
// its normal state, so that the next start fits the frame onto the screen
// before the window manager has framed the window. FrameManager is the
// window manager whose frame that was, as it names itself (empty for one
// that gives no name): another one's frame may be larger. The sixth field
// is written when the window was maximised or the frame is known, the
// frame's two after it and its manager's name (the rest of the line) after
// them; files without them read as normal windows of unknown frame, or of a
// frame whose manager is not known.
struct WindowPlacement {
  std::optional<int> Visible, Left, Top, Width, Height;
  std::optional<int> Maximised = std::nullopt;
  std::optional<int> FrameWidth = std::nullopt, FrameHeight = std::nullopt;
  std::optional<std::string> FrameManager = std::nullopt;
  bool operator==(const WindowPlacement&) const = default;
  // It gives a place: a corner and a size of at least 1 by 1.
  bool HasPlace() const { return Left && Top && Width && Height && *Width > 0 && *Height > 0; }
};

// A placement brought onto an area of the desktop (left, top, width,
// height), with the room a frame takes round the window's area (frameWidth
// across, frameHeight down): the frame no larger than the area and lying on
// it, its corner (and so its title bar) on the area in any case. A
// placement without a place is left as it is.
WindowPlacement ClampPlacement(const WindowPlacement& p, int left, int top, int width, int height,
                               int frameWidth = 0, int frameHeight = 0);

// The most a frame may add to a window's area across or down as read from
// the file (no window manager's frame comes near).
inline constexpr int kMaxFrameExtent = 256;

// The longest name of a frame's window manager kept in the file.
inline constexpr size_t kMaxFrameManagerName = 64;

// The largest desktop a placement may span whatever the screens (sizes and
// positions in the settings file are first brought within it).
inline constexpr int kMaxDesktopExtent = 16384;

// The interface languages the program offers.
inline constexpr std::array<std::string_view, 4> kLanguages = {"English", "Türkçe", "Spanish",
                                                               "Deutsch"};

// The sound ring's slots the Options dialog offers and the reader allows (a
// ring needs two slots: one played while the other is written).
inline constexpr uint32_t kMinSoundBuffers = 2, kMaxSoundBuffers = 50;

// Number of Spectrum reports with a notify flag.
inline constexpr int kReportCount = 44;

// Largest lengths of the recent-file lists.
inline constexpr size_t kMaxMRUEntries = 8;
inline constexpr size_t kMaxScrRecentFiles = 10;

// Snapshot size chosen when saving a snapshot (not kept in the file).
enum SnapshotSaveModes : uint8_t { ssAlways48k = 0, ssAlways128k = 1, ssAsk = 2 };

struct Settings : HardwareOptions {
  // [LastSession]
  std::string LastProjectName;         // read; written from the project name
  bool Opt_AutoLoadSession = false;
  uint32_t SavedChecksum = 0;          // key "Checksum": program checksum (CRC-32) at last load/save
  std::string SessionProjectName;      // read; written from the project name
  std::string SessionProjectFileName;  // read; written from the project's file; start folder of LOAD
  std::string LastFileOpened;          // written from the IDE's LastFileOpened; not read back

  // [Programming]
  bool Opt_ShowingSyntax = true;
  bool Opt_AutoList = true;
  int Opt_GraphicsMethod = 0;  // 0 Right Alt, 1 Scroll Lock, 2 Num Lock
  int Opt_AutoBracket = 2;     // 0 none, 1 completed as typed, 2 completed on entry
  bool Opt_SeperateDisplay = true;  // kept in the file only
  bool Opt_CharacterRuler = true;
  bool Opt_Controlicons = false;
  bool Opt_ShowASCII = true;  // kept in the file only
  bool Opt_Predictive = true;
  bool Opt_OverwriteProtect = false;
  bool Opt_ProtectNewOnly = false;
  std::string Opt_Language = "English";  // one of kLanguages
  bool Opt_AllowMultipleInstances = true;

  // [Highlight]
  bool Opt_SyntaxHightlight = true;
  bool Opt_HighlightKeywords = true;
  int Opt_KeywordsColour = 0;
  bool Opt_KeywordsBold = true;
  bool Opt_KeywordsItalic = false;
  bool Opt_HighlightFunctions = true;
  int Opt_FunctionsColour = 0;
  bool Opt_FunctionsBold = true;
  bool Opt_FunctionsItalic = false;
  bool Opt_HighlightComments = true;
  int Opt_CommentsColour = 6;
  bool Opt_CommentsBold = false;
  bool Opt_CommentsItalic = true;
  bool Opt_HighlightSymbols = true;
  int Opt_SymbolsColour = 0;
  bool Opt_SymbolsBold = false;
  bool Opt_SymbolsItalic = false;
  bool Opt_HighlightVars = true;
  int Opt_VarsColour = 1;
  bool Opt_VarsBold = false;
  bool Opt_VarsItalic = false;
  bool Opt_HighlightVarsUnDef = true;
  int Opt_VarsUnDefColour = 2;
  bool Opt_VarsUnDefBold = false;
  bool Opt_VarsUnDefItalic = false;
  bool Opt_HighlightNumbers = true;
  int Opt_NumbersColour = 0;
  bool Opt_NumbersBold = false;
  bool Opt_NumbersItalic = false;
  bool Opt_HighlightLineNums = true;
  int Opt_LineNumsColour = 0;
  bool Opt_LineNumsBold = false;
  bool Opt_LineNumsItalic = false;
  bool Opt_HighlightStrings = true;
  int Opt_StringsColour = 0;
  bool Opt_StringsBold = false;
  bool Opt_StringsItalic = false;
  int Opt_Foreground = 0;   // colour index 0..15
  int Opt_Background = 15;  // colour index 0..15
  bool Opt_Indenting = false;
  int Opt_IndentSize = 4;  // 1..8

  // [Fonts]
  bool Opt_EditorCustomFont = false;
  std::string Opt_EditorFontFilename;
  std::string Opt_EditorFontFolder = ".\\Fonts\\";

  // [ErrorNotify]: notify flag of each report (key "Error" + index; "Unknown"
  // is report 33's flag again and wins over "Error33").
  std::array<bool, kReportCount> ErrorNotify = MakeAllTrue();
  bool Opt_CursorToError = true;

  // [Assembler]
  bool Opt_AsmStatusBar = true;
  bool Opt_AsmLabelList = true;

  // [Debugger]
  bool Opt_AsmHexValues = false;
  bool Opt_AsmAsciiBytes = false;

  // [Printing]
  bool Opt_FastPrinting = true;
  bool Opt_SavePrinting = true;
  // The page setup chosen for printing, kept here so that a printer's own
  // defaults are never changed: the printer's name (empty: the system's
  // default printer), the paper size's key ("A4", "Letter"...; empty: the
  // printer's default) and the orientation (0 portrait, 1 landscape, -1 the
  // printer's default).
  std::string Opt_PrinterName;
  std::string Opt_PrintPaperSize;
  int Opt_PrintOrientation = -1;

  // [EnhancedHardware]: Opt_64Colours, Opt_ConsoleAddon, Opt_KMouse (HardwareOptions)

  // [Scaling]
  int Opt_FontScale = 1;  // 1..6
  bool Opt_MaintainAspect = true;
  bool Opt_IntegerScaling = false;
  int Opt_RenderMethod = 0;  // 0..5
  bool Opt_8BitStretch = true;

  // [FrameSkip]
  int Opt_FrameSkip = 1;  // draw every Nth frame, 1..50
  bool Opt_AutoFrameSkip = true;

  // [Sound]
  uint32_t Opt_SoundFrequency = 44100;  // 11025, 22050 or 44100
  uint16_t Opt_SoundVolume = 30000;     // 1..30000
  uint32_t Opt_SoundBits = 16;          // 8 or 16
  uint32_t Opt_SoundStereo = 1;         // 0 or 1
  uint32_t Opt_NumSoundBuffers = 8;     // slots of the sound ring, 2..50
  uint32_t Opt_SoundLatency = 2;        // 0..Opt_NumSoundBuffers-1
  bool Opt_SoundEnabled = true;
  bool Opt_EditorSounds = true;
  bool Opt_KeyClick48k = true;
  bool Opt_DSoundSynch = true;

  // [Embellishments]
  bool Opt_Scanlines = false;
  bool Opt_ClipCorners = false;
  bool Opt_FastResets = true;

  // [Snapshots]
  uint32_t Opt_z80Version = 2;  // 0 v1.45, 1 v2.01, 2 v3.5
  std::string Opt_ExternalExec = "<not set>";

  // [BASFiles]
  bool Opt_SavePretty = false;
  bool Opt_LoadAutoStart = false;
  bool Opt_Autostart = false;
  bool Opt_AutoBackup = true;
  bool Opt_ShowNotes = true;

  // [TAPFiles]
  bool Opt_TapeRewind = true;

  // [Paintbox]
  int Opt_MouseImage = 2;  // 0 none, 1 pointer, 2 crosshair

  // [MRUList]: recent program files, newest first, at most kMaxMRUEntries.
  std::vector<std::string> MRUList;
  // [SCR_MRUList]: the paint program's recent image files, at most kMaxScrRecentFiles.
  std::vector<std::string> ScrRecentFiles;

  // [WindowPlacements]: window component name and its bounds, in file order.
  std::vector<std::pair<std::string, WindowPlacement>> WindowPlacements;

  // Not kept in the file; every run starts with these.
  uint8_t SnapshotSaveMode = ssAsk;
  uint16_t AutostartLine = 1;

  // Style of one colour class, read or written through the members above.
  HighlightStyle Highlight(HighlightClass c) const;
  void SetHighlight(HighlightClass c, const HighlightStyle& style);

  // The placement stored for a window (name compared without regard to case).
  const WindowPlacement* FindWindowPlacement(std::string_view window) const;
  void SetWindowPlacement(std::string_view window, const WindowPlacement& placement);

  bool operator==(const Settings&) const = default;

 private:
  static constexpr std::array<bool, kReportCount> MakeAllTrue() {
    std::array<bool, kReportCount> a{};
    for (bool& b : a) b = true;
    return a;
  }
};

// Project names that SaveSettings writes into [LastSession].
struct ProjectNames {
  std::string ProjectName;
  std::string ProjectFileName;
  std::string LastFileOpened;
};

// Brings every value into its documented range (a value out of range becomes
// the nearest allowed one; an unknown language becomes "English"; the recent
// lists are cut to their largest length).
void ClampSettings(Settings& s);

// "talvoC.ini" in the per-user configuration folder.
std::filesystem::path SettingsFilePath();

// Reads settings from INI text into s; keys missing or empty keep the values
// s already holds (the defaults for a fresh object). Never fails: damaged or
// hostile text gives clamped values.
void SettingsFromText(Settings& s, std::string_view text);
// The settings file's text (empty when it cannot be read or is far too
// large to be one).
std::string SettingsFileText(const std::filesystem::path& file);
// The complete INI text for s, lines ended by CR LF.
std::string SettingsToText(const Settings& s, const ProjectNames& project);

// Reads the file (a missing or unreadable file leaves every value as it is).
void LoadSettings(Settings& s, const std::filesystem::path& file);
void LoadSettings(Settings& s);

// Writes the file anew, atomically. On failure shows the "Save error" box
// through ui and returns false; the program goes on.
bool SaveSettings(const Settings& s, const ProjectNames& project,
                  const std::filesystem::path& file, FileUi& ui);

// A file's entry in a recent-files list: its whole path.
std::string RecentFileEntry(const std::string& fileName);
// Puts a file name at the top of a recent-file list (moving it when present)
// and cuts the list to maxEntries.
void AddToRecentList(std::vector<std::string>& list, const std::string& fileName,
                     size_t maxEntries);

}  // namespace talvoc
