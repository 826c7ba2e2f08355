// The assembler editor's model: one TAsmFile per open source (its lines, the
// symbols its lines define, cursor, selection and view), the editing keys,
// the word tests and colour classes the painter uses, reading and writing
// source files, and searching. The window only forwards input and draws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assembler/assembler.h"
#include "files/transfer.h"

namespace talvoc::asmedit {

inline constexpr int32_t kAsmTabWidth = 16;

// A text position: 1-based column and line.
struct TextPos {
  int32_t Column = 0;
  int32_t Line = 0;
  friend bool operator==(const TextPos&, const TextPos&) = default;
};
inline bool Before(TextPos a, TextPos b) {
  return a.Line < b.Line || (a.Line == b.Line && a.Column < b.Column);
}

// --- Word tests -------------------------------------------------------------------------------

// The assembler's keyword table (upper-cased word).
bool IsKeyword(std::string_view upperWord);
bool IsRegisterWord(std::string_view upperWord);
// Mnemonics and conditions; the conditions (C, M, NC, NZ, P, PE, PO, Z)
// count only right after CALL, JP, JR or RET, which conditionAllowed
// remembers from word to word (and line to line).
bool IsMnemonicWord(std::string_view upperWord, bool& conditionAllowed);
bool IsNumberText(std::string_view upperWord);
// The definition a line makes: a kind character ('0' label, '1' EQU or "=",
// '2' MACRO, '3' STRUCT, '4' DEFINE) and the upper-cased name; empty when
// the line defines nothing.
std::string ClassifyDefinition(std::string_view line);

// --- Colouring --------------------------------------------------------------------------------

enum class WordClass {
  Comment, String, Symbol, Number, Mnemonic, Register, Label, EquName, MacroName,
  StructName, DefineName, Keyword, Other,
};
struct WordStyle {
  int Ink = 0;
  bool Bold = false;
  bool Italic = false;
};
WordStyle StyleOf(WordClass c);

// One word of a line as drawn: its text, first column (1-based), the pixel
// offset of its first cell from the line's start (skipped control codes take
// no cell) and whether it lies in a string.
struct LineWord {
  std::string Text;
  int32_t Column = 0;
  int32_t Cell = 0;
  bool InString = false;
  bool InComment = false;
};
// Splits a line into the words the painter draws; blank runs are left out.
std::vector<LineWord> SplitLineWords(std::string_view line);

class TAsmFile;
// The class of a word (symbols are looked up in file).
WordClass ClassifyWord(const LineWord& word, const TAsmFile& file, bool& conditionAllowed);

// --- Source files -----------------------------------------------------------------------------

enum class LineEnding { LF, CRLF, CR };

// Reads a source: one character per byte, LF, CR LF and CR all end lines,
// TAB characters become blanks up to the next tab stop. nullopt when the
// file cannot be read, is over kMaxSourceBytes or holds no lines.
struct LoadedSource {
  AsmText Lines;
  LineEnding Ending = LineEnding::LF;
};
std::optional<LoadedSource> LoadAsmSource(const std::filesystem::path& file);
std::optional<LoadedSource> ParseAsmSource(std::string_view bytes);
std::string JoinAsmSource(const AsmText& lines, LineEnding ending);
std::string ExpandTabs(std::string_view line);

// "Untitled" + N + ".asm", N one more than the leading run of tabs named
// Untitled1.asm, Untitled2.asm, ...
std::string UntitledName(const std::vector<std::string>& tabFileNames);
// The file name without folder and extension (tab captions).
std::string StripFolderAndExtension(std::string_view fileName);
std::string StripFolder(std::string_view fileName);

// --- One open source --------------------------------------------------------------------------

// The editing keys (the window translates its key events).
enum class EditKey { Backspace, Tab, Enter, PageUp, PageDown, End, Home, Left, Right, Up, Down, Delete, Char };

struct SymbolEntry {
  char Kind = '0';
  std::string Name;
  int32_t Line = 0;  // 1-based
};

class TAsmFile {
 public:
  TAsmFile();

  // The text; Find and Replace may rewrite lines in place, then call
  // UpdateLineSymbol for each line they changed.
  AsmText Lines;
  std::string FileName;
  bool Modified = false;
  bool Named = false;
  // The file as it was read or last saved (a save asks before writing over
  // another program's changes).
  FileRecord Disk;
  LineEnding Ending = LineEnding::LF;

  int32_t TopLine = 0;     // 0-based first visible line
  int32_t LeftColumn = 0;  // columns scrolled off to the left
  int32_t CursorColumn = 1, CursorLine = 1;
  int32_t LongestLine = 0;  // never decreases while the tab is open
  TextPos Anchor{1, 1}, SelectionCursor{1, 1};
  // Symbol lines ("value,name") this file defined in the last assembly to memory.
  std::vector<std::string> AsmSymbols;

  // Replaces the whole text (a load) and rebuilds the symbols.
  void SetText(AsmText lines);
  // Resets cursor, view and selection as for a new tab.
  void ResetView();
  bool HasText() const;  // any character above a blank

  // Line upkeep: keeps the symbols in step with the lines.
  void InsertLine(int32_t index, std::string text);
  void DeleteLine(int32_t index);
  void UpdateLineSymbol(int32_t index);
  void RebuildLineInfo();
  void UpdateLongestLine();
  // The symbols in line order; kind '0' ones go to the symbol browser.
  std::vector<SymbolEntry> Symbols() const;
  // The names of the labels (kind '0') in line order, as the browser lists
  // them (views into the file's own list: valid until the next edit), and
  // the 1-based line of the label in row (0-based) of that list (0: none).
  std::vector<std::string_view> LabelNames() const;
  int32_t LabelLine(int32_t row) const;
  // The definition the line makes (kind and name), empty when none.
  const std::string& LineSymbol(int32_t index) const;
  bool HasSymbol(char kind, std::string_view upperName) const;
  // Raised whenever the set of symbols changed (the browser refills), once
  // for each editing operation, however many lines it touched.
  std::function<void()> SymbolsChanged;
  // While one lives, SymbolsChanged waits: it is raised once when the last
  // goes, if the symbols changed meanwhile (Replace All's many lines).
  class SymbolsBatch {
   public:
    explicit SymbolsBatch(TAsmFile& f) : f_(f) { ++f_.batchDepth_; }
    ~SymbolsBatch();
    SymbolsBatch(const SymbolsBatch&) = delete;
    SymbolsBatch& operator=(const SymbolsBatch&) = delete;

   private:
    TAsmFile& f_;
  };

  // Cursor and selection.
  TextPos SetCursorPos(TextPos p, bool extend);
  bool HasSelection() const { return Anchor != SelectionCursor; }
  // The selected characters lie from the earlier of anchor and cursor up to
  // (not including) the later one; lines joined with CR LF.
  std::string GetSelectedText() const;
  bool DeleteSelection();
  // Columns of line (1-based) drawn selected: [first, last), empty when first >= last.
  std::pair<int32_t, int32_t> SelectedColumns(int32_t line) const;
  // Pastes text (split into lines) as whole lines above the cursor's line;
  // its cost grows with the text pasted, not with the square of it.
  void PasteLines(std::string_view text);

  // A key; viewRows is the number of text rows the view shows. Returns
  // true when the text changed. typed is the character of EditKey::Char.
  bool PerformKey(EditKey key, bool ctrl, bool shift, char typed, int32_t viewRows);
  // Scrolls so that the cursor stays 4 lines and 4 columns inside a view of
  // rows x cols cells.
  void ScrollToCursor(int32_t rows, int32_t cols);

  // Search from (column, line) onward / backward; nullopt when not found.
  // Returns the (column, line) where the match begins.
  std::optional<TextPos> FindForward(std::string_view text, TextPos from, bool caseSensitive) const;
  std::optional<TextPos> FindBackward(std::string_view text, TextPos from, bool caseSensitive) const;

  // Writes the lines with the file's line ending and records the file
  // written; false with error set when the file could not be written (the
  // old one stays).
  bool SaveTo(const std::string& fileName, std::string* error);

 private:
  void InsertText(std::string_view text);
  TextPos Clamped(TextPos p) const;
  // Anchor and cursor clamped to the text, the earlier first.
  std::pair<TextPos, TextPos> Ordered() const;
  void CtrlLeft();
  void CtrlRight();
  int32_t LineLength(int32_t line) const;  // 1-based line
  void AddDefinition(const std::string& def);
  void RemoveDefinition(const std::string& def);
  // Raises SymbolsChanged, or leaves it to the batch that is open.
  void NotifySymbolsChanged();
  // The definition line makes (counted among the file's), or null.
  std::unique_ptr<std::string> DefinitionOf(const std::string& line);
  int batchDepth_ = 0;
  bool symbolsPending_ = false;
  // Per line: kind + name, or null (most lines define nothing, and a line
  // costs the editor its text and little more).
  std::vector<std::unique_ptr<std::string>> defs_;
  std::unordered_map<std::string, int32_t> defCounts_;
};

}  // namespace talvoc::asmedit
