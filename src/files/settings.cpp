/*
 * Turns a Settings object into INI text and back, and keeps its values within range. One table
 * ties each plain option's section and key to a member of Settings, and reading and writing both
 * walk it, so an option added there is handled in both directions. Error flags, project names,
 * recent files and window placements do not fit the table and have code of their own. Reading ends
 * with ClampSettings, because the reads before it take numbers as they stand. Loading treats a
 * file that cannot be read as empty text, while a failed save is shown to the user.
 */
#include "files/settings.h"

#include <algorithm>
#include <variant>

#include "files/ascii.h"
#include "files/file_ui.h"
#include "files/ini_list.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace talvoc {
namespace {

// These words are built into the stored keys, so a changed spelling would lose the values in
// existing files. Their order is shared with HighlightClass and kClassMembers: one index serves
// all three.
constexpr std::array<std::string_view, kHighlightClassCount> kClassNames = {
    "Keywords", "Functions", "Comments", "Symbols", "Vars",
    "VarsUnDef", "Numbers", "LineNums", "Strings"};

// The four members of each colour class, in class order.
struct ClassMembers {
  // Pointers to members, not to values, so one constant table works for whichever Settings object
  // it is applied to with s.*m.
  bool Settings::*highlight;
  int Settings::*colour;
  bool Settings::*bold;
  bool Settings::*italic;
};
// Row c belongs to kClassNames[c]. Two swapped rows would still compile but would store one
// class's colour and styles under the other's keys.
constexpr std::array<ClassMembers, kHighlightClassCount> kClassMembers = {{
    {&Settings::Opt_HighlightKeywords, &Settings::Opt_KeywordsColour, &Settings::Opt_KeywordsBold,
     &Settings::Opt_KeywordsItalic},
    {&Settings::Opt_HighlightFunctions, &Settings::Opt_FunctionsColour,
     &Settings::Opt_FunctionsBold, &Settings::Opt_FunctionsItalic},
    {&Settings::Opt_HighlightComments, &Settings::Opt_CommentsColour, &Settings::Opt_CommentsBold,
     &Settings::Opt_CommentsItalic},
    {&Settings::Opt_HighlightSymbols, &Settings::Opt_SymbolsColour, &Settings::Opt_SymbolsBold,
     &Settings::Opt_SymbolsItalic},
    {&Settings::Opt_HighlightVars, &Settings::Opt_VarsColour, &Settings::Opt_VarsBold,
     &Settings::Opt_VarsItalic},
    {&Settings::Opt_HighlightVarsUnDef, &Settings::Opt_VarsUnDefColour,
     &Settings::Opt_VarsUnDefBold, &Settings::Opt_VarsUnDefItalic},
    {&Settings::Opt_HighlightNumbers, &Settings::Opt_NumbersColour, &Settings::Opt_NumbersBold,
     &Settings::Opt_NumbersItalic},
    {&Settings::Opt_HighlightLineNums, &Settings::Opt_LineNumsColour,
     &Settings::Opt_LineNumsBold, &Settings::Opt_LineNumsItalic},
    {&Settings::Opt_HighlightStrings, &Settings::Opt_StringsColour, &Settings::Opt_StringsBold,
     &Settings::Opt_StringsItalic},
}};

// One stored option: section, key and the member it lives in. The member's
// type gives the value's form: bool "1"/"0", int signed, uint32_t unsigned,
// uint16_t the 16-bit value, string as it stands.
using Member = std::variant<bool Settings::*, int Settings::*, uint32_t Settings::*,
                            uint16_t Settings::*, std::string Settings::*>;
// Built by OptionTable and used by ReadOption and WriteOption. The strings are owned, because the
// highlight keys are put together at run time.
struct Option {
  std::string section;
  std::string key;
  // The alternative held here selects the Ini call. Changing a member's type in Settings therefore
  // changes its stored form with no edit to the table.
  Member member;
};

// Every option in the order the file is written.
const std::vector<Option>& OptionTable() {
  // Filled once, on the first call, and kept until the program ends, so the returned reference
  // stays valid and later calls cost nothing.
  static const std::vector<Option> table = [] {
    std::vector<Option> t;
    // The conversion to Member happens at the call, so a setting whose type is not one of the five
    // alternatives is refused by the compiler.
    auto add = [&](const char* section, std::string key, Member m) {
      t.push_back({section, std::move(key), m});
    };
    using S = Settings;
    add("LastSession", "Opt_AutoLoadSession", &S::Opt_AutoLoadSession);
    // This key is also a marker: SettingsToText writes the session's project names straight after
    // it. Renaming or removing it would drop those names from the written text.
    add("LastSession", "Checksum", &S::SavedChecksum);

    const char* p = "Programming";
    add(p, "Opt_ShowingSyntax", &S::Opt_ShowingSyntax);
    add(p, "Opt_AutoList", &S::Opt_AutoList);
    add(p, "Opt_GraphicsMethod", &S::Opt_GraphicsMethod);
    add(p, "Opt_AutoBracket", &S::Opt_AutoBracket);
    add(p, "Opt_SeperateDisplay", &S::Opt_SeperateDisplay);
    add(p, "Opt_CharacterRuler", &S::Opt_CharacterRuler);
    add(p, "Opt_Controlicons", &S::Opt_Controlicons);
    add(p, "Opt_ShowASCII", &S::Opt_ShowASCII);
    add(p, "Opt_Predictive", &S::Opt_Predictive);
    add(p, "Opt_OverwriteProtect", &S::Opt_OverwriteProtect);
    add(p, "Opt_ProtectNewOnly", &S::Opt_ProtectNewOnly);
    // Stored as free text. ClampSettings afterwards maps it to one of the known languages.
    add(p, "Opt_Language", &S::Opt_Language);
    add(p, "Opt_AllowMultipleInstances", &S::Opt_AllowMultipleInstances);

    const char* h = "Highlight";
    add(h, "Opt_SyntaxHightlight", &S::Opt_SyntaxHightlight);
    // Four keys for each class. For c = 0 they are Opt_HighlightKeywords, Opt_KeywordsColour,
    // Opt_KeywordsBold and Opt_KeywordsItalic.
    for (int c = 0; c < kHighlightClassCount; ++c) {
      std::string name(kClassNames[c]);
      add(h, "Opt_Highlight" + name, kClassMembers[c].highlight);
      add(h, "Opt_" + name + "Colour", kClassMembers[c].colour);
      add(h, "Opt_" + name + "Bold", kClassMembers[c].bold);
      add(h, "Opt_" + name + "Italic", kClassMembers[c].italic);
    }
    add(h, "Opt_Foreground", &S::Opt_Foreground);
    add(h, "Opt_Background", &S::Opt_Background);

    add("Fonts", "Opt_EditorCustomFont", &S::Opt_EditorCustomFont);
    add("Fonts", "Opt_EditorFontFilename", &S::Opt_EditorFontFilename);
    add("Fonts", "Opt_EditorFontFolder", &S::Opt_EditorFontFolder);
    add(h, "Opt_Indenting", &S::Opt_Indenting);
    // Must keep the spelling of kLastKeyBeforeNotify: the loops that read and write compare
    // against it to know when to handle the error flags. With no match, the flags would be neither
    // read nor written.
    add(h, "Opt_IndentSize", &S::Opt_IndentSize);
    // [ErrorNotify] comes here; it is handled apart (an array, and "Unknown").

    add("Assembler", "Opt_AsmStatusBar", &S::Opt_AsmStatusBar);
    add("Assembler", "Opt_AsmLabelList", &S::Opt_AsmLabelList);
    add("Debugger", "Opt_AsmHexValues", &S::Opt_AsmHexValues);
    add("Debugger", "Opt_AsmAsciiBytes", &S::Opt_AsmAsciiBytes);
    add("Printing", "Opt_FastPrinting", &S::Opt_FastPrinting);
    add("Printing", "Opt_SavePrinting", &S::Opt_SavePrinting);
    add("Printing", "Opt_PrinterName", &S::Opt_PrinterName);
    add("Printing", "Opt_PrintPaperSize", &S::Opt_PrintPaperSize);
    add("Printing", "Opt_PrintOrientation", &S::Opt_PrintOrientation);
    add("EnhancedHardware", "Opt_64Colours", &S::Opt_64Colours);
    add("EnhancedHardware", "Opt_ConsoleAddon", &S::Opt_ConsoleAddon);
    add("EnhancedHardware", "Opt_KMouse", &S::Opt_KMouse);
    add("Scaling", "Opt_FontScale", &S::Opt_FontScale);
    add("Scaling", "Opt_MaintainAspect", &S::Opt_MaintainAspect);
    add("Scaling", "Opt_IntegerScaling", &S::Opt_IntegerScaling);
    add("Scaling", "Opt_RenderMethod", &S::Opt_RenderMethod);
    add("Scaling", "Opt_8BitStretch", &S::Opt_8BitStretch);
    add("FrameSkip", "Opt_FrameSkip", &S::Opt_FrameSkip);
    add("FrameSkip", "Opt_AutoFrameSkip", &S::Opt_AutoFrameSkip);
    add("Sound", "Opt_SoundFrequency", &S::Opt_SoundFrequency);
    add("Sound", "Opt_SoundVolume", &S::Opt_SoundVolume);
    add("Sound", "Opt_SoundBits", &S::Opt_SoundBits);
    add("Sound", "Opt_SoundStereo", &S::Opt_SoundStereo);
    add("Sound", "Opt_NumSoundBuffers", &S::Opt_NumSoundBuffers);
    // Its upper limit depends on Opt_NumSoundBuffers. The order of the two entries does not matter
    // for that, since clamping starts after the whole table is read.
    add("Sound", "Opt_SoundLatency", &S::Opt_SoundLatency);
    add("Sound", "Opt_SoundEnabled", &S::Opt_SoundEnabled);
    add("Sound", "Opt_EditorSounds", &S::Opt_EditorSounds);
    add("Sound", "Opt_KeyClick48k", &S::Opt_KeyClick48k);
    add("Sound", "Opt_DSoundSynch", &S::Opt_DSoundSynch);
    add("Embellishments", "Opt_Scanlines", &S::Opt_Scanlines);
    add("Embellishments", "Opt_ClipCorners", &S::Opt_ClipCorners);
    add("Embellishments", "Opt_FastResets", &S::Opt_FastResets);
    // Limited to 0 to 2 by ClampSettings. WriteSnapshot limits it again before casting it to
    // Z80Version.
    add("Snapshots", "Opt_z80Version", &S::Opt_z80Version);
    add("Snapshots", "Opt_ExternalExec", &S::Opt_ExternalExec);
    add("BASFiles", "Opt_SavePretty", &S::Opt_SavePretty);
    add("BASFiles", "Opt_LoadAutoStart", &S::Opt_LoadAutoStart);
    add("BASFiles", "Opt_Autostart", &S::Opt_Autostart);
    add("BASFiles", "Opt_AutoBackup", &S::Opt_AutoBackup);
    add("BASFiles", "Opt_ShowNotes", &S::Opt_ShowNotes);
    add("TAPFiles", "Opt_TapeRewind", &S::Opt_TapeRewind);
    add("Paintbox", "Opt_MouseImage", &S::Opt_MouseImage);
    return t;
  }();
  return table;
}

// Options up to and including the [Highlight] indent keys come before
// [ErrorNotify] in the file.
constexpr std::string_view kLastKeyBeforeNotify = "Opt_IndentSize";

// Hands in the member's present value as the fallback, so a key absent from the text leaves the
// setting as it was. The caller should therefore start from a Settings that already holds the
// defaults.
void ReadOption(IniList& ini, Settings& s, const Option& o) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(s.*member)>;
        // The test has to be made at compile time: the lambda is built once for each member type,
        // and an ordinary if would also have to compile assignments such as a string to a bool.
        if constexpr (std::is_same_v<T, bool>)
          s.*member = ini.IniReadBool(o.section, o.key, s.*member);
        else if constexpr (std::is_same_v<T, int>)
          s.*member = ini.IniReadInteger(o.section, o.key, s.*member);
        else if constexpr (std::is_same_v<T, uint32_t>)
          s.*member = ini.IniReadCardinal(o.section, o.key, s.*member);
        else if constexpr (std::is_same_v<T, uint16_t>)
          s.*member = ini.IniReadWord(o.section, o.key, s.*member);
        else
          s.*member = ini.IniReadString(o.section, o.key, s.*member);
      },
      o.member);
}

// The counterpart of ReadOption. Both need a branch for each type in Member, and the two forms
// must match for a saved value to be read back.
void WriteOption(IniList& ini, const Settings& s, const Option& o) {
  std::visit(
      [&](auto member) {
        using T = std::remove_cv_t<std::remove_reference_t<decltype(s.*member)>>;
        // s is const here, so the member's type arrives as const bool and the like. T has the
        // const taken off; otherwise no comparison would match and every option would fall through
        // to the string branch.
        if constexpr (std::is_same_v<T, bool>)
          ini.IniWriteBool(o.section, o.key, s.*member);
        else if constexpr (std::is_same_v<T, int>)
          ini.IniWriteInteger(o.section, o.key, s.*member);
        else if constexpr (std::is_same_v<T, uint32_t>)
          ini.IniWriteCardinal(o.section, o.key, s.*member);
        else if constexpr (std::is_same_v<T, uint16_t>)
          ini.IniWriteWord(o.section, o.key, s.*member);
        else
          ini.IniWriteString(o.section, o.key, s.*member);
      },
      o.member);
}

// Flag i is stored under "Error" followed by i, so the position in ErrorNotify is part of the file
// format and reordering the array would change what old files mean.
void ReadNotifyFlags(IniList& ini, Settings& s) {
  for (int i = 0; i < kReportCount; ++i)
    s.ErrorNotify[i] = ini.IniReadBool("ErrorNotify", "Error" + std::to_string(i), s.ErrorNotify[i]);
  // Slot 33 has a key of its own. It is read after the loop, so if the loop covers that slot too,
  // "Unknown" has the last word.
  s.ErrorNotify[33] = ini.IniReadBool("ErrorNotify", "Unknown", s.ErrorNotify[33]);
  s.Opt_CursorToError = ini.IniReadBool("ErrorNotify", "Opt_CursorToError", s.Opt_CursorToError);
}

// Uses the same keys as ReadNotifyFlags; a change to one function needs the same change in the
// other.
void WriteNotifyFlags(IniList& ini, const Settings& s) {
  for (int i = 0; i < kReportCount; ++i)
    ini.IniWriteBool("ErrorNotify", "Error" + std::to_string(i), s.ErrorNotify[i]);
  ini.IniWriteBool("ErrorNotify", "Unknown", s.ErrorNotify[33]);
  ini.IniWriteBool("ErrorNotify", "Opt_CursorToError", s.Opt_CursorToError);
}

// "NumEntries" then "File" + i read from the highest index down, each
// non-empty name put on top, so entry 0 ends up on top. The count is limited
// first, so a damaged count cannot make the loop long.
std::vector<std::string> ReadRecentList(IniList& ini, std::string_view section, size_t cap) {
  // Without a count the fallback of -1 keeps the loop from running, and the list comes back empty.
  // A negative count in the text does the same.
  int32_t n = ini.IniReadInteger(section, "NumEntries", -1);
  n = std::min<int32_t>(n, static_cast<int32_t>(cap));
  std::vector<std::string> list;
  // Starts at n itself, one past the last index WriteRecentList uses. With three saved names,
  // File3 gives an empty string and is skipped; File2, File1 and File0 are then each put in front,
  // which leaves File0 first.
  for (int32_t i = n; i >= 0; --i) {
    std::string name = ini.IniReadString(section, "File" + std::to_string(i), "");
    if (!name.empty()) list.insert(list.begin(), name);
  }
  // The loop can visit n + 1 indexes, so a count equal to cap may yield cap + 1 names. The surplus
  // is cut from the end.
  if (list.size() > cap) list.resize(cap);
  return list;
}

// Writes the first cap names as File0 to File(n - 1), with n as NumEntries. The first name in the
// list is File0, the order ReadRecentList restores.
void WriteRecentList(IniList& ini, std::string_view section, const std::vector<std::string>& list,
                     size_t cap) {
  size_t n = std::min(list.size(), cap);
  ini.IniWriteInteger(section, "NumEntries", static_cast<int32_t>(n));
  for (size_t i = 0; i < n; ++i) ini.IniWriteString(section, "File" + std::to_string(i), list[i]);
}

// Reads the value SettingsToText writes: Visible, Left, Top, Width, Height, Maximised, FrameWidth,
// FrameHeight, then the manager's name. Fields the line does not reach stay empty instead of
// becoming 0, so shorter lines are accepted.
WindowPlacement ParsePlacement(std::string_view value) {
  std::array<std::optional<int>, 8> fields;
  // The frame's manager: the rest of the line after the eighth field.
  std::optional<std::string> manager;
  size_t start = 0;
  // After a trailing comma, start equals value.size(). substr allows that and gives an empty
  // field.
  for (size_t f = 0; f < fields.size() && start <= value.size(); ++f) {
    size_t comma = value.find(',', start);
    std::string_view field =
        value.substr(start, comma == std::string_view::npos ? value.npos : comma - start);
    fields[f] = TryParseIniInteger(field);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
    // Reached only when a comma follows the eighth field. The rest is taken without further
    // splitting, so the name may hold commas: "1,10,20,300,200,0,8,31,A, B" gives "A, B".
    if (f + 1 == fields.size()) manager = std::string(value.substr(start, kMaxFrameManagerName));
  }
  // Filled by position, so the order of the members in WindowPlacement must stay that of the
  // fields in the line.
  WindowPlacement p{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
  // The name counts only together with both frame sizes, the same condition under which
  // SettingsToText writes it.
  if (p.FrameWidth && p.FrameHeight) p.FrameManager = std::move(manager);
  // A line that gives no place counts as none: a field taken alone would
  // put the window at a corner or a size no one chose (0,0, over another).
  if (!p.HasPlace()) {
    WindowPlacement none;
    // Whether the window was open is still of use without a place, so it survives on its own.
    none.Visible = p.Visible;
    return none;
  }
  return p;
}

// A damaged file cannot make the placement list grow without bound.
constexpr size_t kMaxWindowPlacements = 256;

// The known language matching text (any ASCII letter case; "Türkçe" also in
// the 8-bit spelling older files hold), or "English".
std::string KnownLanguage(std::string_view text) {
  for (std::string_view name : kLanguages)
    if (EqualNoCase(text, name)) return std::string(name);
  // The literal is split before the final "e" because that letter is a hex digit: written
  // together, the escape would take it in and no longer mean the single byte E7.
  if (EqualNoCase(text, "T\xFCrk\xE7" "e")) return std::string(kLanguages[1]);
  // Empty or unknown text ends here, so the result is always an entry of kLanguages in the table's
  // own spelling.
  return std::string(kLanguages[0]);
}

// T is deduced from all three arguments, so callers with unsigned members name it, as in
// Clamp<uint32_t>: a plain 0 or 1 is an int and the deduction would conflict. lo must not be above
// hi, as std::clamp requires.
template <typename T>
void Clamp(T& value, T lo, T hi) {
  value = std::clamp(value, lo, hi);
}

}  // namespace

// Returns a copy of p fitted into the area that starts at left, top, leaving room for a frame of
// the given size. Empty fields stay empty, and a placement without a place only has its flags and
// stored frame sizes put in order.
WindowPlacement ClampPlacement(const WindowPlacement& p, int left, int top, int width, int height,
                               int frameWidth, int frameHeight) {
  WindowPlacement out = p;
  // Any value but 0 becomes 1; an empty field is left empty, which is not the same as 0.
  if (out.Visible) out.Visible = *out.Visible != 0;
  if (out.Maximised) out.Maximised = *out.Maximised != 0;
  if (out.FrameWidth) out.FrameWidth = std::clamp(*out.FrameWidth, 0, kMaxFrameExtent);
  if (out.FrameHeight) out.FrameHeight = std::clamp(*out.FrameHeight, 0, kMaxFrameExtent);
  if (!out.HasPlace()) return out;
  // An area of at least 1 by 1 keeps the upper bounds of the two frame clamps below from going
  // under 0, and leaves at least one pixel for the window itself.
  width = std::max(width, 1);
  height = std::max(height, 1);
  frameWidth = std::clamp(frameWidth, 0, width - 1);
  frameHeight = std::clamp(frameHeight, 0, height - 1);
  // Size comes before position, because the position is worked out from the limited size. Only the
  // upper limit is applied here; a smaller stored size is kept.
  out.Width = std::min(*out.Width, width - frameWidth);
  out.Height = std::min(*out.Height, height - frameHeight);
  // The frame on the area; where it cannot be, its corner is.
  out.Left = std::max(left, std::min(*out.Left, left + width - frameWidth - *out.Width));
  // The inner min pulls the window up until its bottom edge fits, and the outer max then keeps its
  // top inside the area. With top 0, height 600, a frame of 30 and a window 500 high, a stored Top
  // of 200 becomes 600 - 30 - 500 = 70, and a Top of -50 becomes 0.
  out.Top = std::max(top, std::min(*out.Top, top + height - frameHeight - *out.Height));
  return out;
}

// The enum value is used as an index without a check, so c must be a real class and not a count or
// a cast from unchecked input.
std::string_view HighlightClassName(HighlightClass c) {
  return kClassNames[static_cast<size_t>(c)];
}

// Gathers the four separate members through the class's row, so callers need not know which
// members belong to which class.
HighlightStyle Settings::Highlight(HighlightClass c) const {
  const ClassMembers& m = kClassMembers[static_cast<size_t>(c)];
  return {this->*m.highlight, this->*m.colour, this->*m.bold, this->*m.italic};
}

// Stores the style as given. The colour is not limited to 0 to 15 until ClampSettings is run.
void Settings::SetHighlight(HighlightClass c, const HighlightStyle& style) {
  const ClassMembers& m = kClassMembers[static_cast<size_t>(c)];
  this->*m.highlight = style.Highlight;
  this->*m.colour = style.Colour;
  this->*m.bold = style.Bold;
  this->*m.italic = style.Italic;
}

// Ignores ASCII letter case. The pointer leads into WindowPlacements, so do not keep it across a
// SetWindowPlacement that adds a window or across a new read of the settings; nullptr means the
// window has no entry.
const WindowPlacement* Settings::FindWindowPlacement(std::string_view window) const {
  for (const auto& [name, placement] : WindowPlacements)
    if (EqualNoCase(name, window)) return &placement;
  return nullptr;
}

// A known window keeps its position in the list and the spelling of its stored name; only the
// placement is replaced. A new one goes to the end, which keeps the list in order of creation.
void Settings::SetWindowPlacement(std::string_view window, const WindowPlacement& placement) {
  for (auto& [name, p] : WindowPlacements) {
    if (EqualNoCase(name, window)) {
      p = placement;
      return;
    }
  }
  WindowPlacements.emplace_back(std::string(window), placement);
}

// Brings out-of-range numbers to the nearest bound and does not reset them to a default. Code that
// fills a Settings by other means can call it to get the same guarantees as a read.
void ClampSettings(Settings& s) {
  Clamp(s.Opt_GraphicsMethod, 0, 2);
  Clamp(s.Opt_AutoBracket, 0, 2);
  s.Opt_Language = KnownLanguage(s.Opt_Language);
  for (const ClassMembers& m : kClassMembers) Clamp(s.*m.colour, 0, 15);
  Clamp(s.Opt_Foreground, 0, 15);
  Clamp(s.Opt_Background, 0, 15);
  Clamp(s.Opt_IndentSize, 1, 8);
  Clamp(s.Opt_FontScale, 1, 6);
  Clamp(s.Opt_RenderMethod, 0, 5);
  Clamp(s.Opt_FrameSkip, 1, 50);
  // The sound output offers three rates; any other becomes the nearest.
  constexpr std::array<uint32_t, 3> rates = {11025, 22050, 44100};
  // Starts from the lowest rate and moves to another only when it is nearer. For 32000 the
  // distances are 20975, 9950 and 12100, so 22050 is chosen.
  uint32_t best = rates[0];
  for (uint32_t r : rates) {
    // Takes the smaller from the larger, since the values are unsigned and a negative difference
    // would wrap to a huge one.
    auto distance = [&](uint32_t x) { return x > s.Opt_SoundFrequency ? x - s.Opt_SoundFrequency
                                                                       : s.Opt_SoundFrequency - x; };
    // The strict comparison settles a tie in favour of the lower rate: 33075 lies 11025 from both
    // 22050 and 44100 and becomes 22050.
    if (distance(r) < distance(best)) best = r;
  }
  s.Opt_SoundFrequency = best;
  // The lower bound is 1, so a stored volume of 0 comes back as 1.
  Clamp<uint16_t>(s.Opt_SoundVolume, 1, 30000);
  if (s.Opt_SoundBits != 8 && s.Opt_SoundBits != 16) s.Opt_SoundBits = 16;
  Clamp<uint32_t>(s.Opt_SoundStereo, 0, 1);
  // The sound ring needs two slots, and the writer's lead must stay inside it.
  Clamp<uint32_t>(s.Opt_NumSoundBuffers, kMinSoundBuffers, kMaxSoundBuffers);
  // Has to follow the clamp of the buffer count, from which its limit is derived: four buffers
  // allow a latency of at most 3. An unclamped count of 0 would wrap in the subtraction and lift
  // the limit altogether.
  Clamp<uint32_t>(s.Opt_SoundLatency, 0, s.Opt_NumSoundBuffers - 1);
  Clamp<uint32_t>(s.Opt_z80Version, 0, 2);
  Clamp(s.Opt_MouseImage, 0, 2);
  Clamp(s.Opt_PrintOrientation, -1, 1);
  // Cuts from the end, where the oldest names are, as AddToRecentList puts new ones in front.
  if (s.MRUList.size() > kMaxMRUEntries) s.MRUList.resize(kMaxMRUEntries);
  if (s.ScrRecentFiles.size() > kMaxScrRecentFiles) s.ScrRecentFiles.resize(kMaxScrRecentFiles);
  if (s.SnapshotSaveMode > ssAsk) s.SnapshotSaveMode = ssAsk;
  // No real screen is known here, so the area reaches kMaxDesktopExtent in all four directions
  // from the origin. That stops absurd numbers and still allows negative positions.
  for (auto& [name, p] : s.WindowPlacements)
    p = ClampPlacement(p, -kMaxDesktopExtent, -kMaxDesktopExtent, 2 * kMaxDesktopExtent, 2 * kMaxDesktopExtent);
}

std::filesystem::path SettingsFilePath() { return platform::ConfigFolder() / "talvoC.ini"; }

// Works on top of what s already holds: table options missing from the text keep their values,
// while LastProjectName, the recent lists and the window placements are replaced even when the
// text has none.
void SettingsFromText(Settings& s, std::string_view text) {
  IniList ini = IniList::FromText(text);
  s.LastProjectName = ini.IniReadString("LastSession", "LastProjectName", "");
  s.SessionProjectName = ini.IniReadString("LastSession", "SessionProjectName", s.SessionProjectName);
  s.SessionProjectFileName =
      ini.IniReadString("LastSession", "SessionProjectFileName", s.SessionProjectFileName);
  for (const Option& o : OptionTable()) {
    ReadOption(ini, s, o);
    if (o.key == kLastKeyBeforeNotify) ReadNotifyFlags(ini, s);
  }
  s.MRUList = ReadRecentList(ini, "MRUList", kMaxMRUEntries);
  s.ScrRecentFiles = ReadRecentList(ini, "SCR_MRUList", kMaxScrRecentFiles);

  // Emptied first, so that the duplicate test below compares only with entries from this text.
  s.WindowPlacements.clear();
  for (const auto& [key, value] : ini.SectionEntries("WindowPlacements")) {
    if (s.WindowPlacements.size() >= kMaxWindowPlacements) break;
    // Names are compared without regard to case, so "Editor" and "editor" count as one window.
    if (value.empty() || s.FindWindowPlacement(key)) continue;  // the first of a name wins
    s.WindowPlacements.emplace_back(key, ParsePlacement(value));
  }
  // The writer's keys stand in reverse order in the file; keep creation order.
  std::reverse(s.WindowPlacements.begin(), s.WindowPlacements.end());
  // Must stay last: it needs both sound values, the lists and the placements already read.
  ClampSettings(s);
}

// The project's names come from project and not from the session members of s, which hold what was
// last read. The order of the calls sets the layout of the text.
std::string SettingsToText(const Settings& s, const ProjectNames& project) {
  IniList ini;
  ini.IniWriteString("Version", "TalvoCVersion", TALVOC_VERSION_TEXT);
  ini.IniWriteString("LastSession", "LastProjectName", project.ProjectName);
  for (const Option& o : OptionTable()) {
    WriteOption(ini, s, o);
    if (o.key == "Checksum") {
      ini.IniWriteString("LastSession", "SessionProjectName", project.ProjectName);
      ini.IniWriteString("LastSession", "SessionProjectFileName", project.ProjectFileName);
      ini.IniWriteString("LastSession", "LastFileOpened", project.LastFileOpened);
    }
    if (o.key == kLastKeyBeforeNotify) WriteNotifyFlags(ini, s);
  }
  WriteRecentList(ini, "MRUList", s.MRUList, kMaxMRUEntries);
  WriteRecentList(ini, "SCR_MRUList", s.ScrRecentFiles, kMaxScrRecentFiles);
  ini.IniFindSection("WindowPlacements");
  for (const auto& [name, p] : s.WindowPlacements) {
    // The first five fields are written whatever is known, with 0 for an empty one, since the
    // reader finds them by position.
    std::string value = std::to_string(p.Visible.value_or(0) != 0 ? 1 : 0) + "," +
                        std::to_string(p.Left.value_or(0)) + "," +
                        std::to_string(p.Top.value_or(0)) + "," +
                        std::to_string(p.Width.value_or(0)) + "," +
                        std::to_string(p.Height.value_or(0));
    const bool frameKnown = p.FrameWidth && p.FrameHeight;
    // The sixth field is written when the window is maximised, or as a place holder when frame
    // sizes follow. A normal window with a frame of 8 by 31 gets ",0,8,31"; without known frame
    // sizes the line ends after Height.
    if (p.Maximised.value_or(0) != 0 || frameKnown) value += p.Maximised.value_or(0) != 0 ? ",1" : ",0";
    if (frameKnown) value += "," + std::to_string(*p.FrameWidth) + "," + std::to_string(*p.FrameHeight);
    // Comes last because the name may hold commas, and ParsePlacement takes everything after the
    // eighth field as the name.
    if (frameKnown && p.FrameManager) {
      // One line of text whatever the name holds.
      std::string name = p.FrameManager->substr(0, kMaxFrameManagerName);
      // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
      // negative, count as below 0x20 and be removed.
      std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
      value += "," + name;
    }
    // name is the window's again here; the manager's name that hid it ended with the block above.
    ini.IniWriteString("WindowPlacements", name, value);
  }
  return ini.ToText();
}

// Gives empty text when nothing could be read, so the caller cannot tell a missing file from an
// empty one.
std::string SettingsFileText(const std::filesystem::path& file) {
  // A settings file is a few kilobytes; anything far larger is not ours.
  constexpr std::uintmax_t kMaxSettingsBytes = 1u << 20;
  auto bytes = platform::ReadWholeFile(file, kMaxSettingsBytes);
  std::string text;
  if (bytes) text.assign(bytes->begin(), bytes->end());
  return text;
}

// Reports no error: with an unreadable file, s keeps its table options, which is what a first
// start with defaults needs.
void LoadSettings(Settings& s, const std::filesystem::path& file) { SettingsFromText(s, SettingsFileText(file)); }

void LoadSettings(Settings& s) { LoadSettings(s, SettingsFilePath()); }

// Returns true only when the write succeeded. On failure the user has already been told, so the
// caller need not show a message of its own.
bool SaveSettings(const Settings& s, const ProjectNames& project,
                  const std::filesystem::path& file, FileUi& ui) {
  std::string why;
  if (platform::WriteFileAtomic(file, SettingsToText(s, project), &why)) return true;
  // The real reason: a full disk is not a matter of permissions.
  ui.ShowMessage("Could not save TalvoC's settings.\r" + why, "Save error", MessageIcon::Warning);
  return false;
}

std::string RecentFileEntry(const std::string& fileName) {
  // Whole paths: a name relative to the current folder would name another
  // file once the folder changes.
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(fileName, ec);
  // The path is tidied as text alone, without following links: "/a/x/../b" becomes "/a/b". Since
  // AddToRecentList compares exact text, this keeps two spellings of a path from making two
  // entries. An empty name, or one that cannot be made absolute, comes back unchanged.
  return ec || fileName.empty() ? fileName : whole.lexically_normal().string();
}

// Puts fileName on top, moving it there if already listed: adding c to a, b, c gives c, a, b.
// fileName must not refer to an element of list, because the erase moves and destroys elements
// while the name is still needed.
void AddToRecentList(std::vector<std::string>& list, const std::string& fileName,
                     size_t maxEntries) {
  std::erase(list, fileName);
  list.insert(list.begin(), fileName);
  // Trimmed after the insert, so a full list loses its oldest name and not the new one.
  if (list.size() > maxEntries) list.resize(maxEntries);
}

}  // namespace talvoc
