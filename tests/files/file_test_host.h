// A FileHost that records what the back-ends and tape traps ask of the IDE,
// and a context over a fresh transfer state and tape for the back-end tests.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/machine.h"
#include "files/file_host.h"
#include "files/settings.h"
#include "files/tape.h"
#include "files/transfer.h"
#include "test_util.h"

namespace talvoc::test {

class RecordingHost : public FileHost {
 public:
  std::vector<std::string> projectNames;
  std::vector<std::string> namesWithoutFile;  // programs from the tape
  int listingRebuilds = 0, tapeListUpdates = 0, tapeShown = 0, displayRaised = 0, resets = 0;
  int edits = 0, recentChanges = 0;
  bool lineEdited = false, programText = true;
  std::string project = "Untitled", projectFile = "Untitled";

  void RebuildListing(Machine&) override { ++listingRebuilds; }
  void ResetDebugState() override { ++resets; }
  void TokeniseEditText(Machine&) override { ++edits; }
  bool HasProgramText(Machine&) override { return programText; }
  bool LineEdited() override { return lineEdited; }
  void SetProjectName(const std::string& fileName) override { projectNames.push_back(fileName); }
  void SetProjectNameWithoutFile(const std::string& name) override { namesWithoutFile.push_back(name); }
  std::string ProjectName() override { return project; }
  std::string ProjectFileName() override { return projectFile; }
  void RecentFilesChanged() override { ++recentChanges; }
  void UpdateTapeList() override { ++tapeListUpdates; }
  void ShowTapeWindow() override { ++tapeShown; }
  void BringDisplayToFront() override { ++displayRaised; }
  std::vector<std::string> notes;
  int notesRead = 0;
  std::vector<std::string> ProjectNotes() override { return notes; }
  void NotesRead(const std::vector<std::string>& read) override {
    ++notesRead;
    notes = read;
  }
  std::vector<std::string> log;
  void AddLogLines(const std::vector<std::string>& lines) override { log.insert(log.end(), lines.begin(), lines.end()); }
  std::vector<std::string> sessions;
  bool sessionLoads = true;
  bool LoadSession(Machine&, const std::string& fileName, std::string& why) override {
    sessions.push_back(fileName);
    if (!sessionLoads) why = "damaged";
    return sessionLoads;
  }
};

// A machine with a LOAD request at 6000h (IX = 6011h) and the context of one
// back-end call over it.
struct BackEndBench {
  std::unique_ptr<Machine> owner = std::make_unique<Machine>();
  Machine& m = *owner;
  TransferState transfer;
  TapeList tape;
  Settings settings;
  RecordingUi ui;
  RecordingHost host;
  static constexpr uint16_t kRequest = 0x6000;

  // A program LOAD enters the file's folder: the test's folder comes back.
  std::filesystem::path folder = std::filesystem::current_path();
  ~BackEndBench() {
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
  }

  BackEndBench() {
    m.CPU.IX = kRequest + 17;
    m.CPU.SP = 0xFF00;  // the machine stack, under RAMTOP as in a running LOAD
    m.Memory[23668] = 1;  // T_ADDR: LOAD
    Request(0, "", 0, 0);
  }

  // The header the LOAD built: type, name (empty: FFh, as for LOAD ""),
  // CODE start and length.
  void Request(uint8_t type, const std::string& name, uint16_t start, uint16_t length) {
    m.Memory[kRequest] = type;
    for (int i = 0; i < 10; ++i)
      m.Memory[kRequest + 1 + i] = static_cast<uint8_t>(i < static_cast<int>(name.size()) ? name[i] : ' ');
    if (name.empty()) m.Memory[kRequest + 1] = 0xFF;
    m.PutWord(kRequest + 11, length);
    m.PutWord(kRequest + 13, start);
  }
  std::string RequestedName() const {
    return std::string(m.Memory.begin() + kRequest + 1, m.Memory.begin() + kRequest + 11);
  }

  FileContext Context(const std::string& fileName, bool fromProgram = false) {
    transfer.TransferFileName = fileName;
    FileContext c{m, transfer, tape, settings, ui, host};
    c.nameFromProgram = fromProgram;
    return c;
  }

  std::string ReportText() const { return ReportTextOf(m); }
  // The report R text the ROM would print (written over report R's message).
  static std::string ReportTextOf(const Machine& m) {
    std::string text;
    for (uint16_t a = 0x1525; a < 0x1560; ++a) {
      text.push_back(static_cast<char>(m.Memory[a] & 0x7F));
      if (m.Memory[a] & 0x80) break;
    }
    return text;
  }
};

}  // namespace talvoc::test
