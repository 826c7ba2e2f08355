/*
 * Packs three machine states, a folder and optional project details into an archive, and reads
 * them back into a machine. SaveSession adjusts copies of the states and passes them to
 * BuildSessionFile. LoadSession has ParseSessionFile check the bytes first and touches the machine
 * only once that succeeds. It then fills in the ROM, replaces the command and pre-run states,
 * changes folder and restores the live state last. The writer and the parser must agree on the
 * order of states and fields, as nothing in the payload labels them.
 */
#include "ide/session_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

#include "files/archive.h"
#include "files/ascii.h"
#include "files/file_host.h"
#include "files/file_ui.h"
#include "files/transfer.h"
#include "platform/file_io.h"

namespace talvoc::ide {
namespace fs = std::filesystem;

namespace {

constexpr size_t kRomBytes = 0x4000;
constexpr size_t kNameSize = 10;
// A directory entry is the ten name bytes followed by a 32-bit size.
constexpr size_t kDirEntrySize = 14;
// Far above any real session file (the RLE code at worst grows a payload
// sixfold), yet small enough to read whole.
constexpr std::uintmax_t kMaxSessionFileBytes = 8u << 20;

void AppendState(std::vector<uint8_t>& out, const TMachineSnapshot& s) {
  const std::vector<uint8_t> bytes = s.Serialise();
  const size_t at = out.size();
  out.insert(out.end(), bytes.begin(), bytes.end());
  // Clears the ROM in the output copy alone, not in s. This relies on Serialise putting memory
  // first, so that the ROM area starts at offset at.
  std::fill_n(out.begin() + at, kRomBytes, 0);
}

bool IsSessionName(const uint8_t* stored) {
  for (size_t i = 0; i < kNameSize; ++i) {
    // The stored name is padded with blanks to ten bytes, so "Session" needs three of them after
    // it; letter case is ignored.
    const char want = i < kSessionEntryName.size() ? kSessionEntryName[i] : ' ';
    if (LowerAscii(static_cast<char>(stored[i])) != LowerAscii(want)) return false;
  }
  return true;
}

void AppendText(std::vector<uint8_t>& out, std::string_view text) {
  const auto size = static_cast<uint32_t>(text.size());
  // Lowest byte first: a length of 300 is written as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
  out.insert(out.end(), text.begin(), text.end());
}

std::vector<uint8_t> ProjectBytes(const SessionProject& p) {
  std::vector<uint8_t> out;
  AppendText(out, p.Name);
  AppendText(out, p.FileName);
  AppendText(out, p.LastFileOpened);
  out.push_back(p.Named ? 1 : 0);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(p.SavedChecksum >> (8 * i)));
  return out;
}

// The project entry's fields, each checked against what is left.
std::optional<SessionProject> ParseProject(std::span<const uint8_t> bytes) {
  size_t at = 0;
  const auto text = [&](std::string& out) {
    // The subtraction cannot wrap, because at moves forward only after the bytes it passes have
    // been checked.
    if (bytes.size() - at < 4) return false;
    const uint32_t size = GetDWord(bytes.data() + at);
    at += 4;
    if (size > kMaxSessionFolderBytes || bytes.size() - at < size) return false;
    out.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + size));
    at += size;
    return true;
  };
  SessionProject p;
  // The calls must run in this order, as each moves at forward. What is left has to be exactly the
  // flag byte and four checksum bytes: texts of 3, 8 and 0 bytes take 7 + 12 + 4 = 23, so the
  // entry must be 28 bytes long.
  if (!text(p.Name) || !text(p.FileName) || !text(p.LastFileOpened) || bytes.size() - at != 5) return std::nullopt;
  p.Named = bytes[at] != 0;
  p.SavedChecksum = GetDWord(bytes.data() + at + 1);
  return p;
}

}  // namespace

std::vector<uint8_t> BuildSessionFile(const TMachineSnapshot& live, const TMachineSnapshot& command,
                                      const TMachineSnapshot& preRun, std::string_view folder,
                                      const SessionProject* project) {
  std::vector<ArchiveEntry> entries(1);
  ArchiveEntry& entry = entries[0];
  entry.Name = std::string(kSessionEntryName);
  entry.Data.reserve(kSessionStatesSize + folder.size());
  // ParseSessionFile reads the states back in this same order: live, command, pre-run.
  AppendState(entry.Data, live);
  AppendState(entry.Data, command);
  AppendState(entry.Data, preRun);
  entry.Data.insert(entry.Data.end(), folder.begin(), folder.end());
  if (project) entries.push_back({std::string(kSessionProjectEntryName), ProjectBytes(*project)});
  std::vector<uint8_t> file = BuildArchive(entries);
  file.push_back('\r');
  file.push_back('\n');
  return file;
}

std::unique_ptr<SessionContents> ParseSessionFile(std::span<const uint8_t> file) {
  // The first byte is the number of entries, so an empty file and an archive with none are both
  // refused.
  if (file.empty() || file[0] == 0) return nullptr;
  const size_t count = file[0];
  // The count byte and the directory come before the data: two entries put the first data byte at
  // 1 + 28 = 29.
  const uint64_t directoryEnd = 1 + kDirEntrySize * count;
  if (file.size() < directoryEnd) return nullptr;

  // Every entry must lie inside the file; the session entry is the first of
  // that name.
  std::span<const uint8_t> packed;
  uint64_t position = directoryEnd;
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* dir = file.data() + 1 + kDirEntrySize * k;
    const uint32_t size = GetDWord(dir + kNameSize);
    // position has 64 bits, so adding a 32-bit size cannot wrap and slip past this test.
    if (position + size > file.size()) return nullptr;
    if (packed.empty() && IsSessionName(dir)) packed = file.subspan(position, size);
    position += size;
  }
  // Four bytes hold the declared length, and at least one byte of packed data must follow.
  if (packed.size() < 5) return nullptr;

  const uint32_t declared = GetDWord(packed.data());
  // Checked before unpacking, so a false length cannot ask for a huge buffer; the accepted range
  // is 196824 to 200920 bytes.
  if (declared < kSessionStatesSize || declared > kSessionStatesSize + kMaxSessionFolderBytes)
    return nullptr;
  auto payload = RleDecompress(packed, declared);
  if (!payload || payload->size() != declared) return nullptr;

  auto contents = std::make_unique<SessionContents>();
  const std::span<const uint8_t> bytes(*payload);
  TMachineSnapshot* states[] = {&contents->Live, &contents->Command, &contents->PreRun};
  // The states lie end to end, at offsets 0, 65608 and 131216; one that cannot be read refuses the
  // whole file.
  for (int i = 0; i < 3; ++i)
    if (!states[i]->Deserialise(bytes.subspan(i * TMachineSnapshot::Size, TMachineSnapshot::Size)))
      return nullptr;
  // Whatever follows the three states is the folder: a payload of 196830 bytes leaves 6 for it,
  // and one of 196824 leaves it empty.
  contents->Folder.assign(payload->begin() + kSessionStatesSize, payload->end());
  // The project's entry, when there is one: a damaged one is left out.
  if (const auto project = ReadArchiveEntry(file, kSessionProjectEntryName))
    contents->Project = ParseProject(*project);
  return contents;
}

bool SaveSession(const Machine& m, const TMachineSnapshot& live, const SessionProject& project,
                 const fs::path& file, FileUi& ui) {
  std::error_code ec;
  const fs::path folder = fs::current_path(ec);
  std::string folderText = ec ? std::string() : folder.string();
  // A longer folder would make ParseSessionFile refuse the file. It is dropped instead, and an
  // empty folder makes LoadSession leave the current one alone.
  if (folderText.size() > kMaxSessionFolderBytes) folderText.clear();
  // The file keeps no 128K paging: each state is kept with its memory as
  // the program has it, as in a 48K snapshot.
  std::array<TMachineSnapshot, 3> kept{live, m.CommandState, m.PreRunState};
  for (TMachineSnapshot& s : kept) {
    const std::array<uint8_t, 0x100> page = m.ProgramsPage(s);
    std::copy(page.begin(), page.end(), s.Mem.begin() + Machine::kSystemPage);
  }
  const std::vector<uint8_t> bytes = BuildSessionFile(kept[0], kept[1], kept[2], folderText, &project);
  return WriteFileChecked(ui, file.string(), bytes);
}

std::optional<SessionRestore> LoadSession(Machine& m, const fs::path& file, FileUi& ui, bool foreign,
                                          std::string* why) {
  std::unique_ptr<SessionContents> contents;
  // bytes stays empty when the file cannot be read, which lets the message below tell an
  // unreadable file from a damaged one.
  const auto bytes = platform::ReadWholeFile(file, kMaxSessionFileBytes);
  if (bytes) contents = ParseSessionFile(*bytes);
  if (!contents) {
    if (why)
      *why = bytes ? std::string(kSessionDamagedText) : ReadFailureDetail(file.string(), kMaxSessionFileBytes);
    else
      ui.ShowMessage(kSessionRestoreErrorText, kSessionRestoreErrorCaption, MessageIcon::Warning);
    return std::nullopt;
  }

  // The states run the 48K ROM (RestoreMachineState): it stands in for the
  // zeroed ROM area of all three.
  if (m.Rom128Paged) m.PageROM(false);
  for (TMachineSnapshot* s : {&contents->Live, &contents->Command, &contents->PreRun})
    std::memcpy(s->Mem.data(), m.Memory.data(), kRomBytes);
  m.CommandState = std::move(contents->Command);
  m.PreRunState = std::move(contents->PreRun);

  if (!contents->Folder.empty()) {
    std::error_code ec;
    const fs::path folder(contents->Folder);
    const fs::path own = fs::absolute(file, ec).parent_path();
    // A foreign session's folder must be absolute and is tested relative to the session file's
    // folder: for a file in /a/b, the folder /a/b/c gives "c", while /a/d gives "../d". An error
    // in finding the file's own path also refuses the folder.
    const bool allowed = !foreign || (!ec && folder.is_absolute() &&
                                      !PathInsideFolder(own.string(), folder.lexically_relative(own).string()).empty());
    // A folder that is gone or cannot be entered is passed over through ec, and the restore goes
    // on in the current one.
    if (allowed && fs::is_directory(folder, ec)) fs::current_path(folder, ec);
  }

  // Comes after the ROM has been copied into Live, since the stored state has zeros there.
  m.RestoreMachineState(contents->Live, false);
  return SessionRestore{contents->Live.SnapProgramActive != 0, std::move(contents->Project)};
}

}  // namespace talvoc::ide
