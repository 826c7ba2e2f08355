// Snapshot files: SNA (48K and 128K) and Z80 (versions 1, 2 and 3; 48K and
// 128K), read and written as plain functions over byte buffers and a Machine.
//
// The Z80 reader converts a file into the SNA layout, so that everything
// downstream handles one layout. A 128K snapshot is the state of a 128K
// machine showing its start-up menu (the 128K template) with the user's
// memory, RAM disk and program put into it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talvoc {

class FileUi;
class Machine;

inline constexpr size_t kSnaHeaderSize = 27;
inline constexpr size_t kSna48Size = 49179;
inline constexpr size_t kSna128Size = 131103;         // five further banks
inline constexpr size_t kSna128SizeBank25 = 147487;  // six, when bank 2 or 5 is paged
inline constexpr size_t kSnapshot128TemplateSize = 7195;

// --- The 128K template --------------------------------------------------------

// The template is the 27-byte SNA header and memory 16384..23551 (screen and
// the page 5B00-5BFF) of a 128K machine showing its start-up menu; the owner
// of a machine captures it from the 128K ROM and passes it to the writers
// (emulation/snapshot_template.h). The writers given none use the fixed one:
// the header with a blank screen and BANKM 7.
std::vector<uint8_t> FallbackSnapshot128Template();
// The template with the memory part taken from a machine that shows the 128K
// start-up menu (the header is fixed).
std::vector<uint8_t> Snapshot128TemplateOf(const Machine& m);

// --- SNA --------------------------------------------------------------------

// The machine as a 48K SNA image; the PC is pushed onto the image's stack
// (the machine is not changed).
std::vector<uint8_t> BuildSna48(const Machine& m);
// The machine's memory and RAM disk as a 128K SNA image built on the 128K
// template (PC 0207h, port 7FFDh 7, SP FF58h).
std::vector<uint8_t> BuildSna128(const Machine& m, std::span<const uint8_t> tmpl128 = {});

// Applies a 48K SNA image to the machine: registers, border, the 48 KB of
// RAM, and PC popped from the stack (that stack word becomes 0). False, with
// the machine untouched, for an image shorter than 49179 bytes.
bool RestoreSnaSnapshot(Machine& m, std::span<const uint8_t> sna);

// --- Z80 --------------------------------------------------------------------

// Converts a .z80 file into the SNA layout (48K: 49179 bytes; 128K: 131103
// or 147487). nullopt for a file that is too short or damaged; error then
// holds the reason: one of the texts below.
std::optional<std::vector<uint8_t>> ReadZ80File(std::span<const uint8_t> z80,
                                                std::string* error = nullptr);

// The text and caption shown when a .z80 block cannot be decoded.
inline constexpr const char* kZ80DecompressionError =
    "This .z80 File contains a block\rthat decompresses to greater\rthan 16384 bytes.";
inline constexpr const char* kZ80DecompressionCaption = "Z80 Decompression Error";
inline constexpr const char* kZ80TooShortError = "The file is too short to be a .z80 snapshot.";
inline constexpr const char* kZ80HeaderError = "The file's header is not that of a .z80 snapshot.";
inline constexpr const char* kZ80CutShortError = "The file is cut short: its memory runs past the end of the file.";

enum class Z80Version { V145 = 0, V201 = 1, V35 = 2 };

// The sound chip's state the 128K .z80 writer stores.
struct Z80SoundState {
  uint8_t LastFFFD = 0;
  std::array<uint8_t, 16> Registers{};
};

// The machine as a .z80 file. v1.45 always holds 48K.
std::vector<uint8_t> BuildZ80(const Machine& m, Z80Version version, bool as128k,
                              const Z80SoundState& sound = {},
                              std::span<const uint8_t> tmpl128 = {});

// The ED ED run coder of .z80 memory, exposed for its tests: compresses one
// area (a 16 KB bank or the 48 KB of a version-1 file).
std::vector<uint8_t> CompressZ80Area(std::span<const uint8_t> area);
// Decodes ED ED code into out; false when it would write past out's end.
// A sequence cut short by the end of the input adds nothing.
bool DecompressZ80Area(std::span<const uint8_t> in, std::span<uint8_t> out,
                       size_t* written = nullptr);

// --- Choosing and writing ----------------------------------------------------

// What decides between a 48K and a 128K snapshot.
struct SnapshotSizeQuery {
  bool Is128KMode = false;      // the program uses 128K-only BASIC
  bool Program48KOnly = false;  // the program holds codes only 48K BASIC allows
  bool RamDiskInUse = false;    // the RAM disk holds files
  uint8_t SaveMode = 2;         // SnapshotSaveModes: 0 always 48k, 1 always 128k, 2 ask
  bool FormatHolds128K = true;  // false for .z80 v1.45
};
// True for 128K. Asks the user when the mode is "Ask" and both sizes would
// do; a RAM disk that a 48K snapshot leaves behind is never dropped silently.
bool ChooseSnapshotSize(FileUi& ui, const SnapshotSizeQuery& query);

// Write the snapshot file atomically; false (after the "File Error" box) when
// it cannot be written.
bool WriteSnaFile(FileUi& ui, const Machine& m, const std::string& fileName, bool as128k,
                  std::span<const uint8_t> tmpl128 = {});
bool WriteZ80File(FileUi& ui, const Machine& m, const std::string& fileName, Z80Version version,
                  bool as128k, const Z80SoundState& sound = {},
                  std::span<const uint8_t> tmpl128 = {});

// --- Programs out of snapshots ------------------------------------------------

// The 48K view of an SNA image (a 128K image shows bank 0 at C000h when
// another bank was paged). nullopt for an image too short to hold one.
std::optional<std::vector<uint8_t>> Sna48View(std::span<const uint8_t> sna);

// The BASIC program and variables held in a 48K view, as a LOAD takes them.
struct SnapshotProgram {
  std::vector<uint8_t> Data;  // PROG up to E_LINE, end marker included
  uint16_t Length = 0;        // the header's length: E_LINE - PROG - 1
  uint16_t ProgramLength = 0;  // VARS - PROG
};
// nullopt ("Snapshot Error") unless 16384 <= PROG <= VARS < E_LINE.
std::optional<SnapshotProgram> SnaToProgram(std::span<const uint8_t> view48);

// Copies the view's UDG area (from its UDG address up) into the machine, but
// only above the live machine's RAMTOP and never below 4000h.
void CopySnapshotUdgs(Machine& m, std::span<const uint8_t> view48);

// The bytes of 128K bank n (0-7) in a 128K SNA image; empty for a 48K image
// or one too short to hold the bank.
std::span<const uint8_t> Sna128Bank(std::span<const uint8_t> sna, int n);

// What a LOAD of a snapshot gives back besides its program and variables,
// into a machine stopped in the 48K ROM's LOAD: RAMTOP as CLEAR sets it (the
// command's stack moved under it, the GO SUB stack emptied), P_RAMT, the
// memory above RAMTOP (machine code, UDGs; the UDG variable too when it
// points there) and, from a 128K snapshot, its RAM disk: banks 1, 3, 4, 6
// and 7 and the catalogue's pointers. A snapshot without a RAM disk leaves
// the machine's RAM disk empty. The screen, the registers and the other
// system variables stay the machine's. A RAMTOP that leaves no room (or lies
// above P_RAMT) is not taken: then only the UDGs come, above the machine's
// own RAMTOP.
void RestoreSnapshotState(Machine& m, std::span<const uint8_t> sna, std::span<const uint8_t> view48);

}  // namespace talvoc
