/*
 * Holds the text side of the assembler editor: it cuts source lines into words and classes them
 * for highlighting, turns file bytes into lines and back, and carries out edits, cursor moves and
 * searches on a TAsmFile. Each line's definition is kept in defs_, which runs parallel to Lines,
 * and defCounts_ counts equal definitions so that ClassifyWord can look a name up quickly. Code
 * that changes a line must therefore follow with UpdateLineSymbol or RebuildLineInfo, and code
 * that adds or removes lines must change both lists. Cursor lines and columns count from 1, while
 * the index parameters count from 0. Changes to the symbols are announced through SymbolsChanged,
 * which a SymbolsBatch holds back until the outermost batch ends.
 */
#include "assembler/asm_editor.h"

#include <algorithm>
#include <array>

#include "assembler/asm_tables.h"
#include "assembler/asm_text.h"
#include "platform/file_io.h"

namespace talvoc::asmedit {

namespace {

using asmtext::IsDigit;
using asmtext::Upper;

// The comparison is exact, and the lists are in capitals, so the word must be in capitals too.
template <size_t N>
bool InList(std::string_view word, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

constexpr std::string_view kRegisterWords[] = {
    "(BC)", "(C)", "(DE)", "(E)", "(HL)", "(SP)", "A",   "A'",  "AF",  "AF'", "B",  "B'",
    "BC",   "BC'", "C",    "C'",  "D",    "D'",   "DE",  "DE'", "E",   "E'",  "F",  "F'",
    "H",    "H'",  "HL",   "HL'", "I",    "IM",   "IX",  "IXH", "IXL", "IY",  "IYH", "IYL",
    "L",    "L'",  "PC",   "R",   "SP",   "XH",   "XL",  "YH",  "YL"};

// The conditions (C, NZ, PE and so on) are listed here as well; IsMnemonicWord takes them just
// where a jump word has allowed one.
constexpr std::string_view kMnemonicWords[] = {
    "ADC",  "ADD",  "AND",  "BIT",  "C",    "CALL", "CCF",  "CODE", "CP",   "CPD",  "CPDR", "CPI",
    "CPIR", "CPL",  "DAA",  "DEC",  "DI",   "DJNZ", "EI",   "EX",   "EXX",  "HALT", "IM",   "IN",
    "INC",  "IND",  "INDR", "INI",  "INIR", "JP",   "JR",   "LD",   "LDD",  "LDDR", "LDI",  "LDIR",
    "M",    "NEG",  "NC",   "NZ",   "NOP",  "OR",   "OTDR", "OTIR", "OUT",  "OUTD", "OUTI", "P",
    "PE",   "PO",   "POP",  "PUSH", "RES",  "RET",  "RETI", "RETN", "RL",   "RLA",  "RLC",  "RLCA",
    "RLD",  "RR",   "RRA",  "RRC",  "RRCA", "RRD",  "RST",  "SBC",  "SCF",  "SET",  "SHL",  "SHR",
    "SLA",  "SLL",  "SRA",  "SRL",  "SUB",  "XOR",  "Z"};

constexpr std::string_view kJumpWords[] = {"CALL", "JP", "JR", "RET"};
constexpr std::string_view kConditionNames[] = {"C", "M", "NC", "NZ", "P", "PE", "PO", "Z"};

bool AllOf(std::string_view s, bool (*test)(char)) { return std::all_of(s.begin(), s.end(), test); }
// Small letters are not taken, as IsNumberText is given text already in capitals.
bool IsHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }
bool IsBinary(char c) { return c == '0' || c == '1'; }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }
bool IsDecimal(char c) { return IsDigit(c); }
bool IsNameChar(char c) { return c == '.' || IsDigit(c) || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsHighlightWordChar(char c) {
  return c == '$' || c == '%' || c == '&' || c == '.' || IsDigit(c) || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// substr stops at the end of s, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

bool IsKeyword(std::string_view upperWord) { return LookupKeyword(upperWord) >= 0; }

bool IsRegisterWord(std::string_view upperWord) { return InList(upperWord, kRegisterWords); }

// The flag carries state from word to word of a line, so words must come in order. In JP NZ the JP
// sets it, and NZ is taken and clears it. In LD C,5 the LD clears it, so C is refused here and
// ClassifyWord goes on to find a register.
bool IsMnemonicWord(std::string_view w, bool& conditionAllowed) {
  if (!InList(w, kMnemonicWords)) return false;
  if (InList(w, kJumpWords)) {
    conditionAllowed = true;
    return true;
  }
  if (InList(w, kConditionNames) && !conditionAllowed) return false;
  conditionAllowed = false;
  return true;
}

bool IsNumberText(std::string_view w) {
  if (w.empty()) return false;
  // A lone character must be a digit; otherwise $ or B would pass below, as AllOf is true for an
  // empty rest.
  if (w.size() == 1) return IsDigit(w[0]);
  const char first = w.front(), last = w.back();
  // Prefixes $, & and 0X are tested before the suffixes, so the B at the end of $1B or 0X1B is a
  // hex digit and not the mark of a binary number.
  if (first == '$' || first == '&') return AllOf(w.substr(1), IsHex);
  if (StartsWith(w, "0X")) return w.size() > 2 && AllOf(w.substr(2), IsHex);
  if (last == 'H') return AllOf(w.substr(0, w.size() - 1), IsHex);
  if (first == '%') return AllOf(w.substr(1), IsBinary);
  if (last == 'B') return AllOf(w.substr(0, w.size() - 1), IsBinary);
  if (last == 'O') return AllOf(w.substr(0, w.size() - 1), IsOctal);
  return AllOf(w, IsDecimal);
}

// The result is a kind digit followed by the name in capitals, or empty when the line defines
// nothing: 0 label, 1 EQU or =, 2 macro, 3 structure, 4 DEFINE. "Count EQU 5" gives "1COUNT" and
// "loop: LD A,5" gives "0LOOP".
std::string ClassifyDefinition(std::string_view line) {
  const std::string u = asmtext::UpperCopy(line);
  if (u.empty()) return {};
  const char c0 = u[0];
  // A definition starts in the first column, so an indented line gives none.
  if (!(c0 == '.' || (c0 >= 'A' && c0 <= 'Z') || c0 == '_')) return {};
  char kind = '0';
  size_t start = 0;
  if (StartsWith(u, "DEFINE")) {
    kind = '4';
    start = 6;
    while (start < u.size() && static_cast<uint8_t>(u[start]) < 33) ++start;
  }
  size_t end = start;
  while (end < u.size() && IsNameChar(u[end])) ++end;
  // The name must end at the line's end, a colon, a blank or a control character; "A+1" is no
  // definition.
  if (end < u.size() && !(static_cast<uint8_t>(u[end]) < '!' || u[end] == ':')) return {};
  const std::string name = u.substr(start, end - start);
  if (name.empty()) return {};
  size_t rest = end;
  while (rest < u.size() && u[rest] == ' ') ++rest;
  const std::string_view after = std::string_view(u).substr(rest);
  if (StartsWith(after, "EQU") || StartsWith(after, "=")) kind = '1';
  else if (StartsWith(after, "STRUCT")) kind = '3';
  else if (StartsWith(after, "MACRO")) kind = '2';
  // An instruction written in the first column, such as RET, would otherwise count as a label.
  if (IsKeyword(name)) return {};
  return kind + name;
}

WordStyle StyleOf(WordClass c) {
  // Without a default case, a compiler that checks enum switches can point out a new WordClass
  // that has no style. The return at the end covers values outside the enum.
  switch (c) {
    case WordClass::Comment: return {0, false, true};
    case WordClass::String: case WordClass::Symbol: case WordClass::Number: return {0, false, false};
    case WordClass::Mnemonic: case WordClass::Keyword: return {0, true, false};
    case WordClass::Register: return {3, false, false};
    case WordClass::Label: case WordClass::EquName: case WordClass::MacroName: case WordClass::StructName:
    case WordClass::DefineName: return {1, true, false};
    case WordClass::Other: return {2, false, false};
  }
  return {};
}

// Words come out in order, blanks left out. Strings and comments are cut at blanks as well, and
// each piece carries the InString or InComment flag. Column is the byte's place in the line from
// 1, and Cell counts from 0 the characters that are kept.
std::vector<LineWord> SplitLineWords(std::string_view line) {
  std::vector<LineWord> words;
  LineWord word;
  // pending means that a word or a run of blanks is open; blankRun tells the two apart, and flush
  // drops a run of blanks.
  bool pending = false, blankRun = false, inString = false, inComment = false;
  int32_t cell = 0;
  const auto flush = [&] {
    // The flags are read when a word ends, not when it starts, so a word must be flushed before
    // inString or inComment changes for what follows it.
    word.InString = inString;
    word.InComment = inComment;
    if (pending && !blankRun) words.push_back(word);
    pending = blankRun = false;
    word = LineWord();
  };
  const auto start = [&](int32_t column) {
    word = LineWord();
    word.Column = column;
    word.Cell = cell;
    pending = true;
    blankRun = false;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(line[i]);
    const int32_t column = static_cast<int32_t>(i) + 1;
    if (c == ' ') {
      if (pending && !blankRun) flush();
      if (!pending) {
        start(column);
        blankRun = true;
      }
      ++cell;
      continue;
    }
    if (c < 33 || c > 164) {
      // A skipped byte takes a column but no cell, so the two can drift apart. For a pound sign in
      // UTF-8 (C2 A3) the first byte is passed over and the second takes one cell.
      continue;
    }
    if (c == '"' || c == '\'') {
      if (!pending || blankRun) {
        flush();
        start(column);
        word.Text += static_cast<char>(c);
      } else if (inComment) {
        word.Text += static_cast<char>(c);
      } else if (inString) {
        // The closing quote belongs to the string, so it is added and flushed while inString is
        // still set.
        word.Text += static_cast<char>(c);
        flush();
      } else {
        flush();
        start(column);
        word.Text += static_cast<char>(c);
      }
      if (c == '"' || !inComment) inString = !inString;
    } else if (c == ';' && !inComment) {
      // The word before the semicolon ends first and so is not marked as part of the comment.
      flush();
      inComment = true;
      inString = false;
      start(column);
      word.Text += ';';
    } else if (IsHighlightWordChar(static_cast<char>(c)) || inComment || inString) {
      if (!pending || blankRun) {
        flush();
        start(column);
      } else if (!inComment && !inString && IsDigit(word.Text[0]) &&
                 ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && std::string_view("BHOX").find(Upper(static_cast<char>(c))) == std::string_view::npos) {
        // A word that began with a digit ends at a letter other than B, H, O or X: 10B stays
        // whole, while 5LD becomes 5 and LD.
        flush();
        start(column);
      }
      word.Text += static_cast<char>(c);
    } else {
      // Any other character is a word by itself, closed at once, so two brackets in a row give two
      // words.
      flush();
      start(column);
      word.Text += static_cast<char>(c);
      flush();
    }
    ++cell;
  }
  flush();
  return words;
}

// The first test that fits decides, so their order matters: mnemonics come before registers to let
// the C of JP C be a condition, and the file's own symbols come after both. The caller keeps
// conditionAllowed between the words of a line.
WordClass ClassifyWord(const LineWord& w, const TAsmFile& file, bool& conditionAllowed) {
  const std::string u = asmtext::UpperCopy(w.Text);
  if (w.InComment || StartsWith(u, ";")) return WordClass::Comment;
  // The quote is tested as well as the flag: a closing quote that follows a blank is flushed after
  // inString has been cleared.
  if (w.InString || StartsWith(u, "\"") || StartsWith(u, "'")) return WordClass::String;
  if (u.size() == 1) {
    const uint8_t c = static_cast<uint8_t>(u[0]);
    if ((c >= 33 && c <= 126 && !IsIdentChar(static_cast<char>(c)) && c != ';' && c != '_') || c == 163 || c == 172)
      return WordClass::Symbol;
  }
  if (IsNumberText(u)) return WordClass::Number;
  if (IsMnemonicWord(u, conditionAllowed)) return WordClass::Mnemonic;
  if (IsRegisterWord(u)) return WordClass::Register;
  const std::string def = ClassifyDefinition(u);
  // ClassifyDefinition serves here to check that the word has the form of a name and is no
  // keyword. "Count" gives "0COUNT", and its name part is then looked up under each kind in turn,
  // so a label wins over an EQU of the same name.
  if (!def.empty() && def[0] == '0') {
    const std::string_view name = std::string_view(def).substr(1);
    static constexpr std::array<std::pair<char, WordClass>, 5> kinds = {{{'0', WordClass::Label},
                                                                         {'1', WordClass::EquName},
                                                                         {'2', WordClass::MacroName},
                                                                         {'3', WordClass::StructName},
                                                                         {'4', WordClass::DefineName}}};
    for (const auto& [k, cls] : kinds)
      if (file.HasSymbol(k, name)) return cls;
  }
  if (IsKeyword(u)) return WordClass::Keyword;
  return WordClass::Other;
}

// --- Files ------------------------------------------------------------------------------------

std::string ExpandTabs(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\t') {
      const size_t p = out.size() + 1;  // the TAB's column
      // Blanks run up to the next tab stop, from 1 to kAsmTabWidth of them. With a width of 8, a
      // TAB after 3 characters adds 5, and one after 8 characters adds 8.
      out.append(((p - 1) / kAsmTabWidth) * kAsmTabWidth + kAsmTabWidth - p + 1, ' ');
    } else {
      out += c;
    }
  }
  return out;
}

// LF, CR and CR LF may be mixed; Ending takes the first one found. A break at the very end adds no
// empty line, so "a\r\nb" and "a\r\nb\r\n" both give two lines. Empty input gives nullopt, while a
// lone line break gives one empty line.
std::optional<LoadedSource> ParseAsmSource(std::string_view bytes) {
  LoadedSource src;
  // Just an estimate for reserve: CR LF counts once, at its LF, and text that ends with a break is
  // counted one too high.
  size_t count = 1;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) ++count;
  src.Lines.reserve(count);
  bool endingSeen = false;
  size_t i = 0, lineStart = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r') {
      src.Lines.push_back(ExpandTabs(bytes.substr(lineStart, i - lineStart)));
      LineEnding e = c == '\n' ? LineEnding::LF : LineEnding::CR;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        e = LineEnding::CRLF;
        // Steps onto the LF so that the pair ends one line and not two.
        ++i;
      }
      if (!endingSeen) src.Ending = e;
      endingSeen = true;
      lineStart = ++i;
    } else {
      ++i;
    }
  }
  if (lineStart < bytes.size()) src.Lines.push_back(ExpandTabs(bytes.substr(lineStart)));
  if (src.Lines.empty()) return std::nullopt;
  return src;
}

// An empty file gives nullopt just as an unreadable one does, so the caller cannot tell them apart
// by the result.
std::optional<LoadedSource> LoadAsmSource(const std::filesystem::path& file) {
  const auto bytes = platform::ReadWholeFile(file, kMaxSourceBytes);
  if (!bytes) return std::nullopt;
  return ParseAsmSource(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// The last line gets a line ending too, so a file loaded without one gains it when saved. A text
// of one empty line becomes a single line break, which ParseAsmSource reads back as the same text.
std::string JoinAsmSource(const AsmText& lines, LineEnding ending) {
  const std::string_view eol = ending == LineEnding::CRLF ? "\r\n" : ending == LineEnding::CR ? "\r" : "\n";
  std::string out;
  for (const std::string& l : lines) {
    out += l;
    out += eol;
  }
  return out;
}

// Names are compared in tab order without regard to case, and the first that does not fit ends the
// count: Untitled1.asm and Untitled2.asm lead to Untitled3.asm.
std::string UntitledName(const std::vector<std::string>& tabFileNames) {
  int n = 1;
  for (const std::string& name : tabFileNames) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
    if (lower != "untitled" + std::to_string(n) + ".asm") break;
    ++n;
  }
  return "Untitled" + std::to_string(n) + ".asm";
}

std::string StripFolder(std::string_view fileName) {
  const size_t slash = fileName.find_last_of('/');
  return std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

std::string StripFolderAndExtension(std::string_view fileName) {
  std::string name = StripFolder(fileName);
  const size_t dot = name.find_last_of('.');
  // A dot at the very start is no extension, so ".asm" stays whole; "game.v2.asm" loses just its
  // last part.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// --- TAsmFile ---------------------------------------------------------------------------------

TAsmFile::TAsmFile() : Lines{std::string()}, defs_(1) {}

// The shared empty string lets a line without a definition be returned by reference too. The index
// is not checked.
const std::string& TAsmFile::LineSymbol(int32_t index) const {
  static const std::string none;
  const auto& def = defs_[static_cast<size_t>(index)];
  return def ? *def : none;
}

void TAsmFile::SetText(AsmText lines) {
  // The text has at least one line at all times; the cursor code indexes Lines and clamps to its
  // size on that ground.
  if (lines.empty()) lines.emplace_back();
  Lines = std::move(lines);
  RebuildLineInfo();
}

void TAsmFile::ResetView() {
  TopLine = LeftColumn = 0;
  CursorColumn = CursorLine = 1;
  Anchor = SelectionCursor = {1, 1};
  // Elsewhere LongestLine can just grow, so this is where it starts over. Called after SetText, it
  // would leave the new text unmeasured until the next edit.
  LongestLine = 0;
}

bool TAsmFile::HasText() const {
  for (const std::string& l : Lines)
    for (char c : l)
      if (static_cast<uint8_t>(c) > 32) return true;
  // Blanks and control characters do not count as text; the cast keeps bytes from 128 up from
  // looking negative.
  return false;
}

int32_t TAsmFile::LineLength(int32_t line) const {
  if (line < 1 || line > static_cast<int32_t>(Lines.size())) return 0;
  return static_cast<int32_t>(Lines[static_cast<size_t>(line - 1)].size());
}

void TAsmFile::AddDefinition(const std::string& def) { ++defCounts_[def]; }

// Definitions are counted because two lines may define the same name: with LOOP defined twice,
// removing one line leaves a count of 1 and HasSymbol still finds it.
void TAsmFile::RemoveDefinition(const std::string& def) {
  auto it = defCounts_.find(def);
  if (it != defCounts_.end() && --it->second <= 0) defCounts_.erase(it);
}

void TAsmFile::NotifySymbolsChanged() {
  if (batchDepth_ > 0) symbolsPending_ = true;
  else if (SymbolsChanged) SymbolsChanged();
}

TAsmFile::SymbolsBatch::~SymbolsBatch() {
  // Just the outermost batch speaks, once, however many changes came in between.
  if (--f_.batchDepth_ > 0 || !f_.symbolsPending_) return;
  f_.symbolsPending_ = false;
  if (f_.SymbolsChanged) f_.SymbolsChanged();
}

// The definition is counted here as well as returned, so the result must be put into defs_;
// dropped, it would leave a count that no line takes back.
std::unique_ptr<std::string> TAsmFile::DefinitionOf(const std::string& line) {
  std::string def = ClassifyDefinition(line);
  if (def.empty()) return nullptr;
  AddDefinition(def);
  return std::make_unique<std::string>(std::move(def));
}

bool TAsmFile::HasSymbol(char kind, std::string_view upperName) const {
  std::string key(1, kind);
  key += upperName;
  return defCounts_.count(key) != 0;
}

void TAsmFile::InsertLine(int32_t index, std::string text) {
  index = std::clamp<int32_t>(index, 0, static_cast<int32_t>(Lines.size()));
  Lines.insert(Lines.begin() + index, std::move(text));
  // The empty entry goes in first, since UpdateLineSymbol rebuilds everything when the two lists
  // differ in size.
  defs_.insert(defs_.begin() + index, nullptr);
  UpdateLineSymbol(index);
}

void TAsmFile::DeleteLine(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(Lines.size())) return;
  const bool had = defs_[static_cast<size_t>(index)] != nullptr;
  // The count is taken back before the erase, which frees the string it is looked up by.
  if (had) RemoveDefinition(*defs_[static_cast<size_t>(index)]);
  Lines.erase(Lines.begin() + index);
  defs_.erase(defs_.begin() + index);
  // Deleting the sole line leaves an empty one in its place.
  if (Lines.empty()) {
    Lines.emplace_back();
    defs_.emplace_back();
  }
  if (had) NotifySymbolsChanged();
}

// To be called after a line's text changes. Counts and listeners are touched just when the
// definition differs, so typing in an operand announces nothing.
void TAsmFile::UpdateLineSymbol(int32_t index) {
  if (defs_.size() != Lines.size()) {
    RebuildLineInfo();
    return;
  }
  if (index < 0 || index >= static_cast<int32_t>(Lines.size())) return;
  const std::string& line = Lines[static_cast<size_t>(index)];
  std::string def = ClassifyDefinition(line);
  std::unique_ptr<std::string>& old = defs_[static_cast<size_t>(index)];
  if (def != LineSymbol(index)) {
    if (old) RemoveDefinition(*old);
    if (!def.empty()) AddDefinition(def);
    old = def.empty() ? nullptr : std::make_unique<std::string>(std::move(def));
    NotifySymbolsChanged();
  }
  LongestLine = std::max(LongestLine, static_cast<int32_t>(line.size()));
}

void TAsmFile::RebuildLineInfo() {
  defs_.clear();
  defs_.resize(Lines.size());
  defCounts_.clear();
  for (size_t i = 0; i < Lines.size(); ++i) defs_[i] = DefinitionOf(Lines[i]);
  UpdateLongestLine();
  NotifySymbolsChanged();
}

void TAsmFile::UpdateLongestLine() {
  for (const std::string& l : Lines) LongestLine = std::max(LongestLine, static_cast<int32_t>(l.size()));
}

// There is an entry for each defining line, in line order, so a name defined twice appears twice.
std::vector<SymbolEntry> TAsmFile::Symbols() const {
  std::vector<SymbolEntry> out;
  for (size_t i = 0; i < defs_.size(); ++i)
    if (defs_[i]) out.push_back({(*defs_[i])[0], defs_[i]->substr(1), static_cast<int32_t>(i) + 1});
  return out;
}

// The views point into the strings of defs_ and last until the line's definition changes or goes.
// Inserting other lines leaves them valid, as the strings are held by pointer.
std::vector<std::string_view> TAsmFile::LabelNames() const {
  std::vector<std::string_view> out;
  for (const auto& def : defs_)
    if (def && (*def)[0] == '0') out.push_back(std::string_view(*def).substr(1));
  return out;
}

// The row counts from 0 in the order of LabelNames. It is counted down at labels alone, because
// the tests before it fail for other lines; 0 means there is no such row.
int32_t TAsmFile::LabelLine(int32_t row) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (defs_[i] && (*defs_[i])[0] == '0' && row-- == 0) return static_cast<int32_t>(i) + 1;
  return 0;
}

TextPos TAsmFile::Clamped(TextPos p) const {
  p.Line = std::clamp<int32_t>(p.Line, 1, static_cast<int32_t>(Lines.size()));
  // One column past the last character is a valid place for the cursor.
  p.Column = std::clamp<int32_t>(p.Column, 1, LineLength(p.Line) + 1);
  return p;
}

std::pair<TextPos, TextPos> TAsmFile::Ordered() const {
  // Edits can leave the stored ends beyond the text, so they are clamped before they are compared.
  TextPos a = Clamped(Anchor), b = Clamped(SelectionCursor);
  if (Before(b, a)) std::swap(a, b);
  return {a, b};
}

TextPos TAsmFile::SetCursorPos(TextPos p, bool extend) {
  p = Clamped(p);
  // Without extend both ends of the selection move to the cursor; with it the anchor stays and the
  // selection grows from there.
  if (!extend) Anchor = p;
  SelectionCursor = p;
  CursorColumn = p.Column;
  CursorLine = p.Line;
  return p;
}

std::pair<int32_t, int32_t> TAsmFile::SelectedColumns(int32_t line) const {
  if (!HasSelection()) return {0, 0};
  const auto [a, b] = Ordered();
  if (line < a.Line || line > b.Line) return {0, 0};
  const int32_t first = line == a.Line ? a.Column : 1;
  const int32_t last = line == b.Line ? b.Column : LineLength(line) + 2;  // the line break included
  return {first, last};
}

std::string TAsmFile::GetSelectedText() const {
  if (!HasSelection()) return {};
  const auto [a, b] = Ordered();
  std::string out;
  for (int32_t l = a.Line; l <= b.Line && l <= static_cast<int32_t>(Lines.size()); ++l) {
    const std::string& s = Lines[static_cast<size_t>(l - 1)];
    const size_t from = l == a.Line ? static_cast<size_t>(a.Column - 1) : 0;
    const size_t to = l == b.Line ? static_cast<size_t>(b.Column - 1) : s.size();
    if (from < s.size()) out.append(s, from, std::min(to, s.size()) - std::min(from, to));
    // Copied text has CR LF between lines whatever the file's own Ending is; ParseAsmSource takes
    // it back on a paste.
    if (l != b.Line) out += "\r\n";
  }
  return out;
}

bool TAsmFile::DeleteSelection() {
  if (!HasSelection()) return false;
  const auto [a, b] = Ordered();
  // The ends can meet once clamped; the selection is then dropped and the caller goes on as if
  // there were none.
  if (a == b) {
    SetCursorPos(a, false);
    return false;
  }
  SymbolsBatch batch(*this);
  std::string& first = Lines[static_cast<size_t>(a.Line - 1)];
  // The tail is copied before the first line is cut, as both may be the same line: in "abcdef",
  // columns 3 to 5 leave "ab" and the tail "ef".
  const std::string tail = Lines[static_cast<size_t>(b.Line - 1)].substr(
      std::min<size_t>(static_cast<size_t>(b.Column - 1), Lines[static_cast<size_t>(b.Line - 1)].size()));
  first.resize(std::min<size_t>(static_cast<size_t>(a.Column - 1), first.size()));
  first += tail;
  // The lines after the first, up to the last, go in one piece.
  const auto from = static_cast<std::ptrdiff_t>(a.Line), to = static_cast<std::ptrdiff_t>(b.Line);
  bool had = false;
  for (auto d = defs_.begin() + from; d != defs_.begin() + to; ++d)
    if (*d) {
      RemoveDefinition(**d);
      had = true;
    }
  Lines.erase(Lines.begin() + from, Lines.begin() + to);
  defs_.erase(defs_.begin() + from, defs_.begin() + to);
  if (had) NotifySymbolsChanged();
  // This waits until both lists have been shortened, or the sizes would differ and force a full
  // rebuild.
  UpdateLineSymbol(a.Line - 1);
  SetCursorPos(a, false);
  Modified = true;
  return true;
}

// Whole lines go in above the cursor's line, which is not split, and the cursor keeps its line
// number. The batch turns the deletion and the insertion into one announcement.
void TAsmFile::PasteLines(std::string_view text) {
  SymbolsBatch batch(*this);
  DeleteSelection();
  auto parsed = ParseAsmSource(text);
  if (!parsed) return;
  AsmText& pasted = parsed->Lines;
  std::vector<std::unique_ptr<std::string>> defs(pasted.size());
  bool any = false;
  for (size_t i = 0; i < pasted.size(); ++i) {
    LongestLine = std::max(LongestLine, static_cast<int32_t>(pasted[i].size()));
    defs[i] = DefinitionOf(pasted[i]);
    any = any || defs[i];
  }
  // All the lines go in at once: line by line, each would move every line below.
  const auto at = static_cast<std::ptrdiff_t>(std::clamp<int32_t>(CursorLine - 1, 0, static_cast<int32_t>(Lines.size())));
  Lines.insert(Lines.begin() + at, std::make_move_iterator(pasted.begin()), std::make_move_iterator(pasted.end()));
  defs_.insert(defs_.begin() + at, std::make_move_iterator(defs.begin()), std::make_move_iterator(defs.end()));
  if (any) NotifySymbolsChanged();
  Modified = true;
}

void TAsmFile::InsertText(std::string_view text) {
  std::string& l = Lines[static_cast<size_t>(CursorLine - 1)];
  // A cursor beyond the line's end has the gap filled with blanks, so the text lands in the column
  // shown.
  if (static_cast<size_t>(CursorColumn - 1) > l.size()) l.resize(static_cast<size_t>(CursorColumn - 1), ' ');
  l.insert(static_cast<size_t>(CursorColumn - 1), text);
  CursorColumn += static_cast<int32_t>(text.size());
  UpdateLineSymbol(CursorLine - 1);
}

// Goes to the start of the word before the cursor, on an earlier line if need be. In "LD A,5"
// column 6 leads to 4, where A stands, and from there to 1.
void TAsmFile::CtrlLeft() {
  for (;;) {
    if (CursorColumn <= 1) {
      if (CursorLine <= 1) {
        CursorColumn = 1;
        return;
      }
      --CursorLine;
      CursorColumn = LineLength(CursorLine) + 1;
      continue;
    }
    const std::string& l = Lines[static_cast<size_t>(CursorLine - 1)];
    const auto at = [&](int32_t col) { return col >= 1 && col <= static_cast<int32_t>(l.size()) ? l[static_cast<size_t>(col - 1)] : ' '; };
    int32_t c = CursorColumn - 1;
    while (c >= 1 && !IsIdentChar(at(c))) --c;
    while (c >= 1 && IsIdentChar(at(c))) --c;
    // c stands on the character before the word, so the word starts one further on.
    if (c >= 1) {
      CursorColumn = c + 1;
      return;
    }
    // Ran out at column 0: a word at the line's start stops there.
    if (IsIdentChar(at(1))) {
      CursorColumn = 1;
      return;
    }
    if (CursorLine <= 1) {
      CursorColumn = 1;
      return;
    }
    // Nothing but gaps lay to the left, so the search goes on from the end of the line above.
    --CursorLine;
    CursorColumn = LineLength(CursorLine) + 1;
  }
}

// Passes the rest of the current word and the gap after it: in "LD A,5" column 1 leads to 4. At a
// line's end it goes on below, and on the last line it stops after the last character.
void TAsmFile::CtrlRight() {
  for (;;) {
    const std::string& l = Lines[static_cast<size_t>(CursorLine - 1)];
    const int32_t end = static_cast<int32_t>(l.size()) + 1;
    int32_t c = CursorColumn;
    while (c < end && IsIdentChar(l[static_cast<size_t>(c - 1)])) ++c;
    while (c < end && !IsIdentChar(l[static_cast<size_t>(c - 1)])) ++c;
    CursorColumn = c;
    if (c < end || CursorLine >= static_cast<int32_t>(Lines.size())) return;
    ++CursorLine;
    CursorColumn = 1;
    // The next line's first word begins here.
    if (!Lines[static_cast<size_t>(CursorLine - 1)].empty() && IsIdentChar(Lines[static_cast<size_t>(CursorLine - 1)][0])) return;
  }
}

// The cases move CursorLine and CursorColumn freely; SetCursorPos at the end clamps them and
// brings the selection into line. The result tells whether the key was treated as an edit.
bool TAsmFile::PerformKey(EditKey key, bool ctrl, bool shift, char typed, int32_t viewRows) {
  SymbolsBatch batch(*this);
  const int32_t lineCount = static_cast<int32_t>(Lines.size());
  CursorLine = std::clamp(CursorLine, 1, lineCount);
  bool changed = false;
  const auto limitColumn = [&] { CursorColumn = std::clamp(CursorColumn, 1, LineLength(CursorLine) + 1); };
  switch (key) {
    case EditKey::Backspace:
      changed = true;
      // With a selection, deleting it is all that Backspace does.
      if (DeleteSelection()) break;
      if (CursorColumn > 1) {
        std::string& l = Lines[static_cast<size_t>(CursorLine - 1)];
        if (static_cast<size_t>(CursorColumn - 2) < l.size()) l.erase(static_cast<size_t>(CursorColumn - 2), 1);
        --CursorColumn;
        UpdateLineSymbol(CursorLine - 1);
      } else if (CursorLine > 1) {
        // Measured before the lines are joined, so the cursor ends up where they meet: "AB" above
        // "CD" gives column 3.
        const int32_t joint = LineLength(CursorLine - 1) + 1;
        Lines[static_cast<size_t>(CursorLine - 2)] += Lines[static_cast<size_t>(CursorLine - 1)];
        DeleteLine(CursorLine - 1);
        --CursorLine;
        CursorColumn = joint;
        UpdateLineSymbol(CursorLine - 1);
      }
      break;
    case EditKey::Tab: {
      DeleteSelection();
      const int32_t col = CursorColumn;
      // Blanks up to the next tab stop, by the same sum as in ExpandTabs.
      InsertText(std::string(static_cast<size_t>(((col - 1) / kAsmTabWidth) * kAsmTabWidth + kAsmTabWidth - col + 1), ' '));
      changed = true;
      break;
    }
    case EditKey::Enter: {
      DeleteSelection();
      std::string& l = Lines[static_cast<size_t>(CursorLine - 1)];
      std::string rest;
      if (static_cast<size_t>(CursorColumn - 1) < l.size()) {
        rest = l.substr(static_cast<size_t>(CursorColumn - 1));
        l.resize(static_cast<size_t>(CursorColumn - 1));
      }
      // The cut line may define something else now, or nothing. This also comes before InsertLine,
      // which can move the strings and leave l dangling.
      UpdateLineSymbol(CursorLine - 1);
      ++CursorLine;
      CursorColumn = 1;
      InsertLine(CursorLine - 1, std::move(rest));
      changed = true;
      break;
    }
    case EditKey::PageUp:
      CursorLine = std::max(1, CursorLine - viewRows);
      limitColumn();
      break;
    case EditKey::PageDown:
      CursorLine = std::min(lineCount, CursorLine + viewRows);
      limitColumn();
      break;
    case EditKey::End:
      if (ctrl) CursorLine = lineCount;
      CursorColumn = LineLength(CursorLine) + 1;
      break;
    case EditKey::Home:
      if (ctrl) CursorLine = 1;
      CursorColumn = 1;
      break;
    case EditKey::Left:
      if (ctrl) {
        CtrlLeft();
      } else if (CursorColumn > 1) {
        --CursorColumn;
      } else if (CursorLine > 1) {
        --CursorLine;
        CursorColumn = LineLength(CursorLine) + 1;
      }
      break;
    case EditKey::Right:
      if (ctrl) {
        CtrlRight();
      } else if (CursorColumn <= LineLength(CursorLine)) {
        ++CursorColumn;
      } else if (CursorLine < lineCount) {
        ++CursorLine;
        CursorColumn = 1;
      }
      break;
    case EditKey::Up:
      // With Ctrl the view scrolls by a line as well as the cursor moving.
      if (ctrl && TopLine > 0) --TopLine;
      if (CursorLine > 1) --CursorLine;
      limitColumn();
      break;
    case EditKey::Down:
      if (ctrl && TopLine < lineCount - viewRows) ++TopLine;
      if (CursorLine < lineCount) ++CursorLine;
      limitColumn();
      break;
    case EditKey::Delete:
      changed = true;
      if (DeleteSelection()) break;
      if (CursorColumn >= LineLength(CursorLine) + 1) {
        if (CursorLine < lineCount) {
          Lines[static_cast<size_t>(CursorLine - 1)] += Lines[static_cast<size_t>(CursorLine)];
          // CursorLine counts from 1, so as an index it names the line below, whose text has just
          // been appended.
          DeleteLine(CursorLine);
        }
      } else {
        Lines[static_cast<size_t>(CursorLine - 1)].erase(static_cast<size_t>(CursorColumn - 1), 1);
      }
      UpdateLineSymbol(CursorLine - 1);
      break;
    case EditKey::Char:
      // Leaves before the selection is deleted, so a key without a character changes nothing.
      if (typed == 0) return false;
      DeleteSelection();
      InsertText(std::string_view(&typed, 1));
      changed = true;
      // Shift is held for capitals too and must not extend the selection over the typed character.
      shift = false;
      break;
  }
  if (changed) Modified = true;
  SetCursorPos({CursorColumn, CursorLine}, shift);
  return changed;
}

void TAsmFile::ScrollToCursor(int32_t rows, int32_t cols) {
  const int32_t lineCount = static_cast<int32_t>(Lines.size());
  if (CursorLine < TopLine + 4) TopLine = CursorLine - 4;
  if (TopLine + rows - 4 < CursorLine) TopLine = CursorLine - rows + 4;
  // The limit at 0 is applied last, so a text shorter than the view, whose lower limit is
  // negative, starts at the top.
  TopLine = std::max(0, std::min(lineCount - rows + 2, TopLine));
  if (CursorColumn < LeftColumn + 4) LeftColumn = CursorColumn - 4;
  if (LeftColumn + cols - 4 < CursorColumn) LeftColumn = CursorColumn - cols + 4;
  LeftColumn = std::max(0, std::min(LongestLine - cols - 1, LeftColumn));
}

namespace {

bool MatchAt(std::string_view line, size_t at, std::string_view text, bool caseSensitive) {
  // A match must lie within one line; the search functions do not join lines.
  if (at + text.size() > line.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char a = line[at + i], b = text[i];
    if (caseSensitive ? a != b : Upper(a) != Upper(b)) return false;
  }
  return true;
}

}  // namespace

// The search includes the start position, so to find the next match the caller must start beyond
// the last one. It ends at the last line without wrapping round.
std::optional<TextPos> TAsmFile::FindForward(std::string_view text, TextPos from, bool caseSensitive) const {
  if (text.empty()) return std::nullopt;
  const int32_t count = static_cast<int32_t>(Lines.size());
  for (int32_t l = std::max(1, from.Line); l <= count; ++l) {
    const std::string& s = Lines[static_cast<size_t>(l - 1)];
    for (size_t c = l == from.Line ? static_cast<size_t>(std::max(1, from.Column) - 1) : 0; c < s.size(); ++c)
      if (MatchAt(s, c, text, caseSensitive)) return TextPos{static_cast<int32_t>(c) + 1, l};
  }
  return std::nullopt;
}

// The start position itself is left out, so a repeat from a match finds the one before it. From
// column 5 it tries 4 down to 1, then the line above from its end.
std::optional<TextPos> TAsmFile::FindBackward(std::string_view text, TextPos from, bool caseSensitive) const {
  if (text.empty()) return std::nullopt;
  int32_t line = std::min<int32_t>(from.Line, static_cast<int32_t>(Lines.size()));
  int32_t col = from.Column - 1;  // one column before the start point
  if (line < 1) return std::nullopt;
  for (;;) {
    if (col < 1) {
      if (--line < 1) return std::nullopt;
      // An empty line gives 0 here and is passed over on the next round.
      col = LineLength(line);
      continue;
    }
    const std::string& s = Lines[static_cast<size_t>(line - 1)];
    for (int32_t c = std::min<int32_t>(col, static_cast<int32_t>(s.size())); c >= 1; --c)
      if (MatchAt(s, static_cast<size_t>(c - 1), text, caseSensitive)) return TextPos{c, line};
    col = 0;
  }
}

bool TAsmFile::SaveTo(const std::string& fileName, std::string* error) {
  platform::FileIdentity written;
  if (!platform::WriteFileAtomic(fileName, std::string_view(JoinAsmSource(Lines, Ending)), error, &written))
    return false;
  // The file's state on disk is recorded from the identity that the write returned. A failed write
  // leaves before this point, so name, record and Modified keep their values.
  Disk = RecordFile(fileName, written);
  FileName = fileName;
  Named = true;
  Modified = false;
  return true;
}

}  // namespace talvoc::asmedit
