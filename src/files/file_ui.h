// What the file code needs of the user interface: message boxes, yes/no
// questions and the open/save file dialog. The engine talks to the windows
// only through FileUi; the default one shows nothing, answers every question
// with its cautious answer and cancels every dialog, so headless runs and
// tests need no windows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {

enum class MessageIcon { Information, Warning, Question, Error };
enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageResult { Ok, Yes, No, Cancel };

// Bits of the file-type mask given to FileDialog.
enum FileTypeBits : uint32_t {
  ftSession = 1u << 0,
  ftBasic = 1u << 1,
  ftSnapshot = 1u << 2,  // also ftSna and ftZ80
  ftCode = 1u << 3,
  ftData = 1u << 4,
  ftScreen = 1u << 5,
  ftTape = 1u << 6,  // also ftTap and ftTzx
  ftBmp = 1u << 7,
  ftGif = 1u << 8,
  ftPng = 1u << 9,
  ftJpeg = 1u << 10,
  ftImage = 1u << 11,  // also ftBmp, ftGif, ftPng and ftJpeg
  ftBmpGif = 1u << 12,  // also ftBmp and ftGif
  ftBinary = 1u << 13,
  ftFont = 1u << 14,
  ftExe = 1u << 15,
  ftAsm = 1u << 16,
  ftSelection = 1u << 17,
  ftTap = 1u << 18,
  ftTzx = 1u << 19,
  ftSna = 1u << 20,
  ftZ80 = 1u << 21,
  ftAll = 1u << 22,  // always the last entry
};

// One entry of a dialog's list of file types.
struct FileFilter {
  std::string Description;  // "TalvoC Program Files (*.bas)"
  std::string Patterns;     // "*.bas" or "*.sna;*.z80"
};

// The file-type list for a mask, in the dialog's order, with the "All
// Supported Types" entry first when more than one type is offered.
std::vector<FileFilter> BuildFileFilters(uint32_t mask);

// What the window layer shows for a file dialog.
struct FileDialogRequest {
  std::string Title;
  std::vector<FileFilter> Filters;
  // What a save dialog adds to a name without an extension under "All
  // Supported Types" (empty: the first type's extension).
  std::string DefaultExtension;
  std::string StartFolder;  // never empty ("." when none)
  std::string FileName;     // initial name
  bool Save = false;
  bool Multi = false;
};

// The user's choice; Accepted false means cancelled.
struct FileDialogAnswer {
  bool Accepted = false;
  std::vector<std::string> Files;  // one path, or several with Multi
  int FilterIndex = 0;             // the filter entry chosen (save dialogs)
};

class FileUi {
 public:
  virtual ~FileUi() = default;
  // A message box; "\r" in text is a line break.
  virtual void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon);
  // A question; the default answers No (or Cancel when offered).
  virtual MessageResult Ask(std::string_view text, std::string_view caption,
                            MessageButtons buttons, MessageIcon icon);
  // The open/save dialog itself; the default cancels.
  virtual FileDialogAnswer ShowFileDialog(const FileDialogRequest& request);

  // The folder of the file last chosen in a dialog of each kind (the first
  // file type of its mask): FileDialog opens the next one of that kind there.
  std::map<uint32_t, std::string> LastFolders;
};

// The system's open or save dialog. Returns the chosen file; empty when the
// user cancelled or refused to overwrite an existing file. A save dialog adds
// the chosen type's extension to a name without one and asks before an
// existing file is replaced; a read-only file is refused with the reason
// (empty result). With multi and several files, the result is the
// folder and the names, each ended by a NUL character. initialName, when
// given, is offered in the dialog's name box. defaultExtension is what a
// name without one gets under "All Supported Types" (empty: the first type
// listed). The dialog opens in the folder last used for its kind of file,
// else in the folder of path, else in the current folder.
std::string FileDialog(FileUi& ui, std::string_view title, uint32_t mask, std::string_view path,
                       bool save, bool multi, std::string_view initialName = {},
                       std::string_view defaultExtension = {});

// Before a file the user did not pick in a save dialog is written (a name
// the program made from the one picked): when it exists, asks whether to
// overwrite it. True: write it.
bool AskOverwrite(FileUi& ui, const std::string& name);

}  // namespace talvoc
