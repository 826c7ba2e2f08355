// The main window's menus and toolbar as data: every item with its
// component name, caption, command number (Tag) and shortcut; and the rules
// by which the menu refresh enables, checks and shows items as the machine
// and the editor change.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {

enum MenuFlags : uint32_t {
  mfNone = 0,
  mfSubmenu = 1,        // has items of its own
  mfSeparator = 2,
  mfHidden = 4,         // created hidden
  mfDisabled = 8,       // created disabled
  mfCheckable = 16,
  mfOwnHandler = 32,    // a handler of its own, not the Tag dispatch
  mfShortcutText = 64,  // the shortcut is shown, not registered (popup items)
};

struct MenuItemDef {
  const char* Name;     // component name ("New1")
  const char* Parent;   // the menu it sits in; "" for the menu bar / the popup's top
  const char* Caption;  // "&" marks the access key; "-" a separator
  int Tag;              // command number; 0 none
  const char* Shortcut;  // "Ctrl+J", "" for none
  uint32_t Flags;
};

// The menu bar, in order (parents before their items).
std::span<const MenuItemDef> MainMenuItems();
// The listing's popup menu.
std::span<const MenuItemDef> ListingPopupItems();
const MenuItemDef* FindMenuItem(std::string_view name);

struct ToolButtonDef {
  int Tag;
  const char* Hint;  // the part before "|" is the tooltip
  const char* Icon;  // a name for the glyph
};
std::span<const ToolButtonDef> MainToolButtons();

// Commands without a Tag of their own in the design: the "Get Marker" items 5 to 9.
inline constexpr int kGetMarker5Tag = 122;
// The marker a Get Marker command goes to (-1 when the tag is none).
int GetMarkerOfTag(int tag);

// What the menu refresh looks at.
struct MainMenuInputs {
  bool Running = false;         // the machine runs
  bool ProgramActive = false;
  bool PastReport = false;      // the last run's report came and the ROM is not back in its editor (RunControl)
  bool RunChangedLines = false;  // the last run left the program's lines changed (ide::RunChangedTheLines)
  bool UndoAvailable = false, RedoAvailable = false;
  size_t EditTextLength = 0;
  bool EditMode = false;        // the ROM edits a line (not INPUT)
  bool SelectionNonEmpty = false;
  bool ClipboardHasText = false;
  bool LastFindTextEmpty = true;
  int LastReportLine = 65534;
  // The program has a file, or a name from a tape (whose Save asks for a file).
  bool SaveOffered = false;
  int RenderMethod = 0;
  bool MaintainAspect = true;
  std::array<bool, 10> MarkerUsed{};
  bool AddBreakpointEnabled = true;
  bool TraceExecution = false;
  bool CharacterRuler = true, ControlIcons = false, ProfilingEnabled = false;
  // Visible windows.
  bool Variables = false, SystemVariables = false, Watches = false, GosubStack = false,
       Breakpoints = false, LogWindow = false, MemoryViewer = false, MemoryMap = false, Display = false;
  int DisplayImageWidth = 320, DisplayImageHeight = 240;
};

// One item's new state; fields left empty are not touched.
struct MenuItemState {
  std::string Name;
  std::optional<bool> Enabled, Checked, Visible;
  std::optional<std::string> Caption;
};
std::vector<MenuItemState> MainMenuStates(const MainMenuInputs& in);

// The "Recent Files" submenu. Entries whose files no longer exist are
// removed from list (the caller's MRU list). Items are "Item11".."Item81".
struct RecentFilesMenu {
  bool Enabled = false;
  bool SeparatorVisible = false;
  std::vector<std::string> Captions;  // shown items, in order ("&1 /.../game.bas")
};
RecentFilesMenu BuildRecentFilesMenu(std::vector<std::string>& list,
                                     const std::function<bool(const std::string&)>& fileExists,
                                     const std::function<std::string(const std::string&)>& shorten,
                                     bool sessionFileExists);

// The display window's size items: which of "100%", "200%" and "Custom" is
// checked, and the custom caption.
struct DisplaySizeItems {
  bool Check100 = false, Check200 = false, CustomShown = false;
  std::string CustomCaption = "Custom ()";
};
DisplaySizeItems DisplaySizeMenu(int imageWidth, int imageHeight);

}  // namespace talvoc
