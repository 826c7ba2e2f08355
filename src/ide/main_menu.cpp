/*
 * Describes the main menu, the listing's popup and the toolbar as constant tables, and works out
 * from a snapshot of the program's state how the items should look. The accessors hand out views
 * of the tables, and FindMenuItem looks an entry up by its component name. MainMenuStates turns a
 * MainMenuInputs into a list of changes keyed by those same names, taking the display size entries
 * from DisplaySizeMenu. BuildRecentFilesMenu works apart from it on the caller's list of files. No
 * function here touches a real menu: they return data, and the one thing changed in place is that
 * list of files.
 */
#include "ide/main_menu.h"

#include <algorithm>
#include <cstring>

namespace talvoc {

namespace {

// Short names keep each table row on one line. The flags combine as bits, so S | D is 1 + 8 = 9,
// and they describe an item only as it is created; MainMenuStates gives the later state.
constexpr uint32_t S = mfSubmenu, SEP = mfSeparator, H = mfHidden, D = mfDisabled, C = mfCheckable,
                   OWN = mfOwnHandler, TXT = mfShortcutText;

// The top-level menus are created disabled: they are enabled when the
// machine first comes out of its start-up (the editor takes over, or a file
// opened meanwhile puts its own machine in place).
constexpr MenuItemDef kMainMenu[] = {
    {"File1", "", "&File", 0, "", S | D},
    {"New1", "File1", "New", 1, "", 0},
    {"N5", "File1", "-", 0, "", SEP},
    {"Load1", "File1", "Open...", 2, "Ctrl+J", 0},
    {"ReLOAD1", "File1", "Recent Files", 0, "", S},
    {"PreviousSession1", "ReLOAD1", "Previous Session", 60, "", 0},
    {"N12", "ReLOAD1", "-", 0, "", SEP | H},
    {"Item11", "ReLOAD1", "Item1", 3, "", H},
    {"Item21", "ReLOAD1", "Item2", 4, "", H},
    {"Item31", "ReLOAD1", "Item3", 5, "", H},
    {"Item41", "ReLOAD1", "Item4", 6, "", H},
    {"Item51", "ReLOAD1", "Item5", 7, "", H},
    {"Item61", "ReLOAD1", "Item6", 8, "", H},
    {"Item71", "ReLOAD1", "Item7", 9, "", H},
    {"Item81", "ReLOAD1", "Item8", 10, "", H},
    {"LoadTalvoState1", "File1", "Open Workspace...", 0, "", H | D},
    {"ImportBASIC1", "File1", "Import Binary...", 68, "", 0},
    {"ImportfromTapeImage1", "File1", "Attach Tape Image...", 84, "", 0},
    {"ExportTap1", "File1", "Export Tap...", 119, "", 0},
    {"N1", "File1", "-", 0, "", SEP},
    {"Save1", "File1", "Save", 63, "Ctrl+S", 0},
    {"SaveBASICas1", "File1", "Save As...", 13, "", 0},
    {"SaveWorkspace1", "File1", "Save Workspace...", 0, "", H | D},
    {"N2", "File1", "-", 0, "", SEP},
    {"Print1", "File1", "Print...", 14, "", 0},
    {"N9", "File1", "-", 0, "", SEP},
    {"Exit1", "File1", "Exit", 15, "", 0},

    {"Edit1", "", "Edit", 0, "", S | D},
    {"Undo1", "Edit1", "Undo", 16, "Ctrl+Z", 0},
    {"Redo1", "Edit1", "Redo", 71, "Ctrl+Y", 0},
    {"N6", "Edit1", "-", 0, "", SEP},
    {"Cut1", "Edit1", "Cut", 17, "Ctrl+X", D},
    {"Copy1", "Edit1", "Copy", 18, "Ctrl+C", D},
    {"Paste1", "Edit1", "Paste", 19, "Ctrl+V", D},
    {"Delete1", "Edit1", "Delete", 20, "Ctrl+Del", D},
    {"N14", "Edit1", "-", 0, "", SEP},
    {"CopyListing1", "Edit1", "Copy Listing", 67, "", D},

    {"View1", "", "&View", 0, "", S | D},
    {"ToolBar1", "View1", "Tool Bar", 89, "", C},
    {"StatusBar2", "View1", "Status Bar", 54, "", C},
    {"SyntaxHelper1", "View1", "Syntax Helper", 26, "Ctrl+H", C},
    {"CharacterRuler1", "View1", "Character Ruler", 73, "", C},
    {"CodeControlIcons1", "View1", "Breakpoint Control Icons", 121, "", C},
    {"N15", "View1", "-", 0, "", SEP},
    {"ProgramInformation1", "View1", "Program Information", 40, "", 0},
    {"ZXPrinterOutput1", "View1", "ZX Printer Output", 85, "", 0},
    {"CommandHistory1", "View1", "Command History", 28, "", 0},
    {"LastError1", "View1", "Last Error", 59, "", 0},
    {"DebugWindows1", "View1", "Debug Windows", 0, "", S},
    {"Variables1", "DebugWindows1", "Variables", 29, "Ctrl+Alt+V", C},
    {"SystemVariables1", "DebugWindows1", "System Variables", 30, "Ctrl+Alt+W", C},
    {"Breakpoints1", "DebugWindows1", "Breakpoints", 31, "", C},
    {"Watches1", "DebugWindows1", "Watches", 32, "", C},
    {"GOSUBStack1", "DebugWindows1", "GO SUB Stack", 33, "", C},
    {"MemoryMap1", "DebugWindows1", "Memory Map", 61, "", C},
    {"MemoryViewer1", "DebugWindows1", "Memory Viewer", 56, "", C},
    {"LogWindow1", "DebugWindows1", "Log Window", 55, "", C},
    {"ProfileResults1", "DebugWindows1", "Profile Results", 86, "", 0},
    {"CPUWindow1", "DebugWindows1", "CPU Window", 12, "", 0},
    {"WindowSize1", "View1", "Display Window", 0, "", S},
    {"DisplayWindow1", "WindowSize1", "Visible", 27, "", C},
    {"N100320x2401", "WindowSize1", "100% (320x240)", 64, "Ctrl+F1", C},
    {"N200640x4801", "WindowSize1", "200% (640x480)", 65, "Ctrl+F2", C},
    {"Custom1", "WindowSize1", "Custom ()", 0, "", C | H | D},
    {"N13", "WindowSize1", "-", 0, "", SEP},
    {"Force11Aspect1", "WindowSize1", "Force 1:1 Aspect", 66, "", C},
    {"ExpressionEvaluator1", "View1", "Expression Evaluator", 41, "Ctrl+F7", 0},

    {"Search1", "", "Search", 0, "", S | D},
    {"Find1", "Search1", "Find...", 21, "Ctrl+F", D},
    {"Replace1", "Search1", "Replace...", 23, "Ctrl+R", D},
    {"FindNext1", "Search1", "Find Next", 22, "F3", D},
    {"ReplaceNext1", "Search1", "Replace Next", 58, "", D},
    {"N10", "Search1", "-", 0, "", SEP},
    {"SourceMarkers1", "Search1", "Source Markers", 0, "", S},
    {"SetMarker1", "SourceMarkers1", "Set Marker", 0, "", S},
    {"Marker01", "SetMarker1", "Marker 0", 90, "", 0},
    {"Marker11", "SetMarker1", "Marker 1", 91, "", 0},
    {"Marker21", "SetMarker1", "Marker 2", 92, "", 0},
    {"Marker31", "SetMarker1", "Marker 3", 93, "", 0},
    {"Marker41", "SetMarker1", "Marker 4", 94, "", 0},
    {"Marker51", "SetMarker1", "Marker 5", 95, "", 0},
    {"Marker61", "SetMarker1", "Marker 6", 96, "", 0},
    {"Marker71", "SetMarker1", "Marker 7", 97, "", 0},
    {"Marker81", "SetMarker1", "Marker 8", 98, "", 0},
    {"Marker91", "SetMarker1", "Marker 9", 99, "", 0},
    {"GetMarker1", "SourceMarkers1", "Get Marker", 0, "", S},
    {"Marker02", "GetMarker1", "Marker 0", 100, "", 0},
    {"Marker12", "GetMarker1", "Marker 1", 101, "", 0},
    {"Marker22", "GetMarker1", "Marker 2", 102, "", 0},
    {"Marker32", "GetMarker1", "Marker 3", 103, "", 0},
    {"Marker42", "GetMarker1", "Marker 4", 104, "", 0},
    {"Marker52", "GetMarker1", "Marker 5", kGetMarker5Tag, "", 0},
    {"Marker62", "GetMarker1", "Marker 6", kGetMarker5Tag + 1, "", 0},
    {"Marker72", "GetMarker1", "Marker 7", kGetMarker5Tag + 2, "", 0},
    {"Marker82", "GetMarker1", "Marker 8", kGetMarker5Tag + 3, "", 0},
    {"Marker92", "GetMarker1", "Marker 9", kGetMarker5Tag + 4, "", 0},
    {"N18", "SourceMarkers1", "-", 0, "", SEP},
    {"Clearall1", "SourceMarkers1", "Clear all", 88, "", 0},
    {"GotoLineNumber1", "Search1", "Go to Line Number...", 24, "Ctrl+G", D},
    {"GotoError1", "Search1", "Go to Error", 25, "Ctrl+E", D},

    {"Run1", "", "Run", 0, "", S | D},
    {"Run2", "Run1", "Run", 34, "F9", 0},
    {"Continue1", "Run1", "Continue", 70, "Ctrl+F9", 0},
    {"GOTO1", "Run1", "Go to Cursor", 36, "F10", 0},
    {"EnableProfiling1", "Run1", "Enable Profiling", 87, "", C},
    {"N11", "Run1", "-", 0, "", SEP},
    {"ForceBREAK1", "Run1", "Force BREAK", 57, "", 0},
    {"N7", "Run1", "-", 0, "", SEP},
    {"TraceExecution1", "Run1", "Trace Execution", 72, "", C},
    {"SingleStepStatement1", "Run1", "Single Step Statement", 37, "F7", 0},
    {"StepToNext1", "Run1", "Step Over Statement", 38, "F8", 0},
    {"RunTo1", "Run1", "Run To Cursor", 39, "F4", 0},
    {"N8", "Run1", "-", 0, "", SEP},
    {"oggleBreakpoint1", "Run1", "Toggle Breakpoint", 42, "F5", 0},
    {"AddBreakpoint1", "Run1", "Add Breakpoint...", 74, "Shift+F5", 0},
    {"AddWatch1", "Run1", "Add Watch...", 43, "Ctrl+F5", 0},
    {"N19", "Run1", "-", 0, "", SEP},
    // F1 belongs to "Command Help" alone: two items on one key would fire neither.
    {"FullSpeed1", "Run1", "Full Speed Emulation", 108, "", H | OWN},

    {"Tools1", "", "Tools", 0, "", S | D},
    {"TalvoOptions1", "Tools1", "Talvo Options...", 44, "", 0},
    {"N4", "Tools1", "-", 0, "", SEP},
    {"TokenTable1", "Tools1", "Token Table...", 45, "Ctrl+T", 0},
    {"BEEPComposer1", "Tools1", "BEEP Composer...", 75, "", H},
    {"Memorygrabber1", "Tools1", "Memory grabber...", 48, "", 0},
    {"UDGEditor1", "Tools1", "UDG Editor...", 47, "Ctrl+U", 0},
    {"ScreenPaintbox1", "Tools1", "Image Editor...", 107, "Ctrl+I", 0},
    {"UlaPlusPalette1", "Tools1", "UlaPlus Palette Editor...", 110, "", 0},
    {"Renumber1", "Tools1", "Renumber...", 49, "", 0},
    {"TapeCreator1", "Tools1", "Tape Creator...", 62, "Ctrl+Alt+X", 0},
    {"N20", "Tools1", "-", 0, "", SEP},
    {"Compiler1", "Tools1", "Compiler", 69, "", 0},
    {"Assembler1", "Tools1", "Assembler", 11, "", 0},
    // Ctrl+E belongs to "Go to Error".
    {"SendtoExternalUtiility1", "Tools1", "Send SNA to External Utility...", 120, "", 0},
    {"N21", "Tools1", "-", 0, "", SEP},
    {"ProjectNotes1", "Tools1", "Project Notes Editor...", 111, "Ctrl+Alt+Z", 0},
    {"MemoryEditor1", "Tools1", "Memory Editor", 108, "", H},
    {"TalvoCNetworkDrive1", "Tools1", "TalvoC Labs", 109, "", H},
    {"N22", "Tools1", "-", 0, "", SEP},
    {"vivevidaz1", "Tools1", "ViveviDaz Interface...", 0, "", OWN},

    {"Help1", "", "Help", 0, "", S | D},
    {"Contents1", "Help1", "Contents...", 50, "Shift+F1", 0},
    {"CommandHelp1", "Help1", "Command Help", 51, "F1", 0},
    {"SinclairBASICManual1", "Help1", "Sinclair BASIC Manual", 52, "", 0},
    {"ErrorHelp1", "Help1", "Error Help...", 76, "", 0},
    {"N3", "Help1", "-", 0, "", SEP},
    {"About1", "Help1", "About...", 53, "", 0},
};

// Popup shortcuts are shown only: the menu bar owns the keys.
constexpr MenuItemDef kPopup[] = {
    {"Token1", "", "Token", 0, "", D},
    {"Help2", "", "Token Help...", 77, "", 0},
    {"Tokenise1", "", "Tokenise", 0, "", OWN},
    {"EditVariable1", "", "Edit Variable...", 78, "", 0},
    {"FindLine1", "", "Find Line", 79, "", 0},
    {"AddNote1", "", "Add Note", 112, "", 0},
    {"StringOperation1", "", "String Operation", 0, "", S},
    {"Wordwrapstring1", "StringOperation1", "Wordwrap", 0, "", S},
    {"Splitat32chars1", "Wordwrapstring1", "Split at 32 chars", 35, "", 0},
    {"Insertspaces1", "Wordwrapstring1", "Insert spaces", 46, "", 0},
    {"Tokeniseall1", "StringOperation1", "Tokenise all", 105, "", 0},
    {"Detokeniseall1", "StringOperation1", "Detokenise all", 106, "", 0},
    {"N16", "", "-", 0, "", SEP},
    {"Cut2", "", "Cut", 17, "Ctrl+X", TXT},
    {"Copy2", "", "Copy", 18, "Ctrl+C", TXT},
    {"Paste2", "", "Paste", 19, "Ctrl+V", TXT},
    {"N17", "", "-", 0, "", SEP},
    {"Debug1", "", "Debug", 0, "", S},
    {"ToggleBreakpoint1", "Debug1", "Toggle Breakpoint", 80, "F5", TXT},
    {"RunToCursor1", "Debug1", "Run To Line", 81, "F4", TXT},
    {"GoToCursor1", "Debug1", "Go To Line", 82, "F10", TXT},
    {"WatchVariable1", "Debug1", "Watch Variable", 83, "", 0},
};

// Each Tag repeats the command number of a main menu item, so a button and its item stand for the
// same command: 34 is Run in both. Renumbering a command means changing both tables. Nothing
// follows the "|" in these hints, so they carry a tooltip only.
constexpr ToolButtonDef kToolButtons[] = {
    {1, "Create a New program|", "new"},
    {2, "Load a Program|", "open"},
    {63, "Save the current program|", "save"},
    {34, "Run|", "run"},
    {36, "Start from Cursor|", "gotocursor"},
    {70, "Continue|", "continue"},
    {43, "Add Watch|", "watch"},
    {41, "Evaluate|", "evaluate"},
    {42, "Add Breakpoint at cursor|", "breakpoint"},
    {38, "Step Over|", "stepover"},
    {37, "Single Step|", "step"},
    {39, "Run To Cursor|", "runto"},
};

}  // namespace

// The three spans view constant tables with static lifetime, so callers may keep them and any
// pointers into them.
std::span<const MenuItemDef> MainMenuItems() { return kMainMenu; }
std::span<const MenuItemDef> ListingPopupItems() { return kPopup; }
std::span<const ToolButtonDef> MainToolButtons() { return kToolButtons; }

// Searches the main menu first and then the popup, so a name found in both would give the main
// menu's entry. The comparison is exact, including case, and an unknown name gives nullptr. The
// result points into the constant table and stays valid.
const MenuItemDef* FindMenuItem(std::string_view name) {
  // The two arrays differ in length and so in type; pointers to their first elements let one loop
  // serve both.
  for (const auto* table : {&kMainMenu[0], &kPopup[0]}) {
    // The pointer has lost the array's length, so it is recovered by checking which table this is.
    // A third table would need its own case here as well as in the loop above.
    const size_t n = table == &kMainMenu[0] ? std::size(kMainMenu) : std::size(kPopup);
    for (size_t i = 0; i < n; ++i)
      if (name == table[i].Name) return &table[i];
  }
  return nullptr;
}

// The tags of the Get Marker items lie in two separate runs, because 105 to 107 already belong to
// other commands. Markers 0 to 4 are 100 to 104, and markers 5 to 9 start at kGetMarker5Tag.
int GetMarkerOfTag(int tag) {
  if (tag >= 100 && tag <= 104) return tag - 100;
  // With kGetMarker5Tag at 122, tag 124 gives 124 - 122 + 5 = 7, and the last tag accepted is 126.
  if (tag >= kGetMarker5Tag && tag < kGetMarker5Tag + 5) return tag - kGetMarker5Tag + 5;
  // Markers count from 0, so 0 cannot mean "none". The Set Marker tags 90 to 99 end up here too.
  return -1;
}

// Builds the complete list on each call instead of comparing with an earlier state, so the caller
// can apply it repeatedly. An item without an entry keeps the state it has; that goes for the
// top-level menus, and for the checkable items ToolBar1, StatusBar2 and SyntaxHelper1.
std::vector<MenuItemState> MainMenuStates(const MainMenuInputs& in) {
  std::vector<MenuItemState> out;
  // The empty braces are empty optionals, meaning "leave alone". Writing false there would uncheck
  // or hide the item each time it is enabled or disabled.
  const auto enable = [&](const char* name, bool on) { out.push_back({name, on, {}, {}, {}}); };
  const auto check = [&](const char* name, bool on) { out.push_back({name, {}, on, {}, {}}); };

  const bool running = in.Running, active = in.ProgramActive;
  // Force BREAK is there whenever a run may need taking back: a program or
  // command active (also one whose code wiped the listing), a machine that
  // runs on after its run's report without coming back to the ROM's editor
  // (code run away past the report), or a run that ended leaving the
  // program's lines changed. Not for the ROM's own start-up nor for typing
  // into the ROM's editor: no run is under way.
  enable("ForceBREAK1", active || (running && in.PastReport) || in.RunChangedLines);
  // Undo and Redo need the machine stopped as well as no active program; the Find group below
  // looks only at the program.
  enable("Undo1", !active && !running && in.UndoAvailable);
  enable("Redo1", !active && !running && in.RedoAvailable);
  enable("CopyListing1", in.EditTextLength > 0);
  // Cut, Copy and Delete share one condition: a selection counts only while a line is being
  // edited.
  const bool selection = in.EditMode && in.SelectionNonEmpty;
  enable("Cut1", selection);
  enable("Copy1", selection);
  enable("Delete1", selection);
  // Paste needs no selection, just a line being edited and text on the clipboard.
  enable("Paste1", in.EditMode && in.ClipboardHasText);
  // The limit is more than one character, while Copy Listing is content with one: a text of length
  // 1 can be copied but not searched.
  const bool find = !active && in.EditTextLength > 1;
  enable("Find1", find);
  enable("Replace1", find);
  enable("GotoLineNumber1", find);
  // Both commands repeat the last search, so they also need a search text. LastFindTextEmpty
  // starts as true, which keeps them off until there is one.
  enable("FindNext1", find && !in.LastFindTextEmpty);
  enable("ReplaceNext1", find && !in.LastFindTextEmpty);
  enable("GotoError1", !active && in.LastReportLine != 65534);
  enable("Save1", in.SaveOffered);
  // Unlike Save, this depends on none of the inputs.
  enable("SaveBASICas1", true);
  // Render methods 2 to 5 impose the 1:1 aspect: the item is shown checked but disabled, whatever
  // MaintainAspect says. With method 3 and MaintainAspect false it is disabled and checked; with
  // method 1 it is enabled and unchecked, following the setting again.
  const bool magnifier = in.RenderMethod >= 2 && in.RenderMethod <= 5;
  out.push_back({"Force11Aspect1", !magnifier, in.MaintainAspect || magnifier, {}, {}});
  // The position in this array is the marker number, matching MarkerUsed. The names end in 2 for
  // Get Marker; those ending in 1 are the Set Marker items, so "Marker01" and "Marker02" both
  // concern marker 0.
  static constexpr const char* kGetMarkers[] = {"Marker02", "Marker12", "Marker22", "Marker32", "Marker42",
                                                "Marker52", "Marker62", "Marker72", "Marker82", "Marker92"};
  // Only going to a marker depends on its being set. The Set Marker items get no entry and stay
  // available.
  for (int n = 0; n < 10; ++n) enable(kGetMarkers[n], in.MarkerUsed[n]);
  // This name is in neither menu table, so FindMenuItem returns nullptr for it.
  enable("AddBreakpointButton", in.AddBreakpointEnabled);

  check("TraceExecution1", in.TraceExecution);
  check("Variables1", in.Variables);
  check("SystemVariables1", in.SystemVariables);
  check("Watches1", in.Watches);
  check("GOSUBStack1", in.GosubStack);
  check("Breakpoints1", in.Breakpoints);
  check("LogWindow1", in.LogWindow);
  check("MemoryViewer1", in.MemoryViewer);
  check("MemoryMap1", in.MemoryMap);
  check("DisplayWindow1", in.Display);
  check("CharacterRuler1", in.CharacterRuler);
  check("CodeControlIcons1", in.ControlIcons);
  check("EnableProfiling1", in.ProfilingEnabled);

  // The size items follow the actual image size, so a size reached in another way than through the
  // menu is shown correctly too.
  const DisplaySizeItems size = DisplaySizeMenu(in.DisplayImageWidth, in.DisplayImageHeight);
  check("N100320x2401", size.Check100);
  check("N200640x4801", size.Check200);
  // The custom entry is enabled, checked and visible together or not at all. The caption is sent
  // even when the item is hidden, which puts "Custom ()" back in place of an old size.
  out.push_back({"Custom1", size.CustomShown, size.CustomShown, size.CustomShown, size.CustomCaption});
  return out;
}

// Exactly one of the three flags is set for any pair of sizes. Both dimensions must match: 320x480
// is custom.
DisplaySizeItems DisplaySizeMenu(int w, int h) {
  DisplaySizeItems items;
  if (w == 320 && h == 240) {
    items.Check100 = true;
  } else if (w == 640 && h == 480) {
    items.Check200 = true;
  } else {
    items.CustomShown = true;
    // An image of 480 by 360 gives "Custom Size (480x360)".
    items.CustomCaption = "Custom Size (" + std::to_string(w) + "x" + std::to_string(h) + ")";
  }
  return items;
}

// Changes the caller's list as well as building the menu: vanished files and entries beyond the
// eighth are gone from it afterwards. The order of the remaining entries is kept. fileExists is
// asked about every entry, shorten only about those that will be shown.
RecentFilesMenu BuildRecentFilesMenu(std::vector<std::string>& list,
                                     const std::function<bool(const std::string&)>& fileExists,
                                     const std::function<std::string(const std::string&)>& shorten,
                                     bool sessionFileExists) {
  RecentFilesMenu menu;
  // Pruning has to come before the cut to eight, so that later entries can move up. With ten
  // entries of which two among the first eight are gone, eight remain; cutting first would leave
  // six.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const std::string& f) { return !fileExists(f); }),
             list.end());
  // The menu has eight items for files, Item11 to Item81. The limit also keeps the access key in
  // the captions to a single digit.
  if (list.size() > 8) list.resize(8);
  if (list.empty()) {
    // "Previous Session" sits in the same submenu, so the submenu is still of use without recent
    // files if a session file exists. The separator stays hidden, as there is nothing below it to
    // divide off.
    menu.Enabled = sessionFileExists;
    return menu;
  }
  menu.Enabled = true;
  menu.SeparatorVisible = true;
  // Caption i belongs to the item numbered i + 1: list[2] becomes "&3 ..." for Item31. The digit
  // after "&" is the access key. Only the caption is shortened; the list keeps the full name.
  for (size_t i = 0; i < list.size(); ++i)
    menu.Captions.push_back("&" + std::to_string(i + 1) + " " + shorten(list[i]));
  return menu;
}

}  // namespace talvoc
