// File > Save As on a real X server while a program is in its spell in ROM
// 0 (ROM 0 paged in by its own OUT, the paging routines put at 5B00h at its
// first interrupt): a 48K snapshot, .z80 or .sna, and a session file hold
// the memory as the program left it, its own bytes at 5B00h-5B57h, as a 48K
// machine resuming it needs them; a 128K snapshot holds the 128K machine's
// page there, the paging routines among it. And the previous session taken
// up in the spell comes back with the 48K ROM.
#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "emulation/headless.h"
#include "files/snapshot.h"
#include "core/paging_programs.h"
#include "files/test_util.h"
#include "ide/session_file.h"
#include "ide/ui/main_commands.h"
#include "platform/file_io.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

// Fills its printer buffer with its own bytes (i XOR A5h at 5B00h + i),
// pages ROM 0 in with its interrupts on, keeping BANKM, and once two
// interrupts have gone through ROM 0's handler turns them off, sets the
// byte at 50300 and loops there: its memory stays as it is. At 40000.
const std::string kSpellThenStill = std::string(R"(
        ORG 40000
        LD HL,5B00H
FILL:   LD A,L
        XOR 0A5H
        LD (HL),A
        INC L
        JR NZ,FILL
)") + testing_rom::kRom0ByOwnOut + R"(
        HALT
        HALT
        DI
        LD A,1
        LD (50300),A
STILL:  JR STILL
)";

constexpr uint16_t kPage = 0x5B00;
constexpr size_t kRoutinesSize = 88;

class SpellSnapshotOnX : public XDesktop {
 protected:
  // The program runs, typed into the listing and started with F9, and is
  // still in its spell: the paging routines are at 5B00h.
  bool InSpell() {
    const std::vector<uint8_t> code = PasmoBinary(kSpellThenStill);
    if (code.empty()) {
      ADD_FAILURE() << "pasmo is not installed (make setup installs it)";
      return false;
    }
    std::copy(code.begin(), code.end(), M().Memory.begin() + 40000);
    M().Memory[50300] = 0;
    if (!RunProgram("10 RANDOMIZE USR 40000")) return false;
    if (!WaitFor([&] { return M().Memory[50300] == 1; })) {
      ADD_FAILURE() << "the program never came to its loop";
      return false;
    }
    const uint8_t* routines = M().Plus2Rom.data() + 0x6B;
    if (!std::equal(routines, routines + kRoutinesSize, M().Memory.begin() + kPage)) {
      ADD_FAILURE() << "no paging routines at 5B00h: the program is not in its spell";
      return false;
    }
    return true;
  }

  // File > Save As, chosen with the mouse, the file dialog answered with
  // the file and a question about the snapshot's size with answer.
  bool SaveAs(const std::filesystem::path& file, MessageResult answer) {
    fileUi.dialogAnswer = {true, {file.string()}, 0};
    fileUi.answers = {answer};
    QMenu* menu = OpenMenu(Main(), "File1");
    QAction* item = Main().Item(QStringLiteral("SaveBASICas1"));
    if (!menu || !item) return false;
    ClickItem(menu, item);
    const bool saved = WaitFor([&] { return !menu->isVisible() && std::filesystem::exists(file); });
    fileUi.dialogAnswer = {};
    fileUi.answers.clear();
    return saved;
  }
};

// The 48 KB from 4000h as a snapshot or session file holds them.
std::vector<uint8_t> Ram48(std::span<const uint8_t> from) { return {from.begin(), from.begin() + 0xC000}; }

TEST_F(SpellSnapshotOnX, SavedMachineHoldsTheProgramsBytesAt5B00) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(M().Rom128Loaded) << "the 128K ROM pair was not loaded";
  ASSERT_TRUE(InSpell());
  const uint8_t* routines = M().Plus2Rom.data() + 0x6B;

  struct Case {
    const char* file;
    uint32_t z80Version;  // 0 v1.45, 2 v3.5
    MessageResult answer;  // to "Would you like to save a 128k Snapshot?"
  };
  for (const Case& c : {Case{"spell.z80", 2, MessageResult::No}, Case{"spell145.z80", 0, MessageResult::No},
                        Case{"spell.sna", 2, MessageResult::No}, Case{"spell.tvs", 2, MessageResult::No},
                        Case{"spell128.z80", 2, MessageResult::Yes}}) {
    SCOPED_TRACE(c.file);
    settings.Opt_z80Version = c.z80Version;
    const std::filesystem::path file = dir / c.file;
    ASSERT_TRUE(SaveAs(file, c.answer)) << "no file written";
    const std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(file);
    ASSERT_TRUE(bytes);
    const std::string ext = file.extension().string();
    std::vector<uint8_t> ram;
    // The memory as the program left it: its bytes where the routines are.
    std::vector<uint8_t> want(M().Memory.begin() + 0x4000, M().Memory.end());
    for (size_t i = 0; i < kRoutinesSize; ++i) want[kPage - 0x4000 + i] = static_cast<uint8_t>(i ^ 0xA5);
    if (ext == ".tvs") {
      const std::unique_ptr<ide::SessionContents> session = ide::ParseSessionFile(*bytes);
      ASSERT_TRUE(session) << "the session file was not read back";
      ram = Ram48(std::span<const uint8_t>(session->Live.Mem).subspan(0x4000));
    } else {
      std::string why;
      const std::optional<std::vector<uint8_t>> sna = ext == ".z80" ? ReadZ80File(*bytes, &why) : bytes;
      ASSERT_TRUE(sna) << why;
      if (c.answer == MessageResult::Yes) {
        // A 128K snapshot: the 128K machine's page, the paging routines first.
        ASSERT_EQ(sna->size(), kSna128Size);
        const std::span<const uint8_t> bank5 = Sna128Bank(*sna, 5);
        EXPECT_TRUE(std::equal(routines, routines + kRoutinesSize, bank5.begin() + (kPage - 0x4000)));
        const std::span<const uint8_t> bank2 = Sna128Bank(*sna, 2);
        EXPECT_TRUE(std::equal(bank2.begin(), bank2.end(), M().Memory.begin() + 0x8000)) << "bank 2";
        continue;
      }
      ASSERT_EQ(sna->size(), kSna48Size);
      ram = Ram48(std::span<const uint8_t>(*sna).subspan(kSnaHeaderSize));
      // The .sna layout (a 48K .sna, a .z80 as read) keeps the PC on the
      // program's stack.
      const uint16_t sp = static_cast<uint16_t>(M().CPU.SP - 2);
      want[sp - 0x4000] = static_cast<uint8_t>(M().CPU.PC);
      want[sp + 1 - 0x4000] = static_cast<uint8_t>(M().CPU.PC >> 8);
    }
    ASSERT_EQ(ram.size(), want.size());
    EXPECT_TRUE(std::equal(ram.begin() + (kPage - 0x4000), ram.begin() + (kPage - 0x4000 + kRoutinesSize),
                           want.begin() + (kPage - 0x4000)))
        << "the program's bytes at 5B00h-5B57h";
    size_t differ = 0, first = 0;
    for (size_t a = 0; a < ram.size(); ++a)
      if (ram[a] != want[a] && differ++ == 0) first = a + 0x4000;
    EXPECT_EQ(differ, 0u) << "bytes unlike the program's memory, the first at " << first;
  }
  EXPECT_TRUE(std::equal(routines, routines + kRoutinesSize, M().Memory.begin() + kPage))
      << "the program's spell ended with a save";
}

// File > Recent Files > Previous Session while a program is in its spell in
// ROM 0: the session's machine comes back as it was saved, with the 48K ROM
// in, and a command typed then runs.
TEST_F(SpellSnapshotOnX, PreviousSessionInASpellBringsBackThe48kMachine) {
  settings.ErrorNotify.fill(false);  // reports printed by the ROM
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(M().Rom128Loaded) << "the 128K ROM pair was not loaded";
  const std::filesystem::path quiet = dir / "quiet.tvs";
  ASSERT_TRUE(SaveAs(quiet, MessageResult::No));
  std::filesystem::copy_file(quiet, ui::TMainCommands::SessionFile(),
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(InSpell());

  QMenu* file = OpenMenu(Main(), "File1");
  ASSERT_TRUE(file);
  ClickItem(file, Main().Item(QStringLiteral("ReLOAD1")));
  QMenu* recent = Main().Menu(QStringLiteral("ReLOAD1"));
  ASSERT_TRUE(recent && WaitFor([&] { return recent->isVisible(); })) << "Recent Files did not open";
  ClickItem(recent, Main().Item(QStringLiteral("PreviousSession1")));
  ASSERT_TRUE(WaitFor([&] { return !file->isVisible() && !M().ProgramActive; })) << "the session did not come";
  EXPECT_EQ(0, std::memcmp(M().Memory.data(), M().Rom48Image.data(), 0x4000)) << "the 48K ROM at 0000h";
  EXPECT_EQ(M().Rom128Paged, 0);

  ASSERT_TRUE(TypeLine("PRINT 7"));
  x.Tap(XK_Return);
  EXPECT_TRUE(WaitFor([&] { return !M().CPU.Running && ScreenRowText(M(), 23).rfind("0 OK", 0) == 0; }))
      << ScreenRowText(M(), 23);
  EXPECT_EQ(ScreenRowText(M(), 0), "7");
}

}  // namespace
}  // namespace talvoc::test
