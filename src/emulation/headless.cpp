/*
 * Drives a Spectrum frame by frame with no window and reads its screen back as text. Init must
 * succeed before anything else, since the other methods reach the machine through zx_. Running a
 * command is a loop over Frame that ends when ReturnToEditor, called back from the traps, raises
 * EditorReturns and stops the machine. Screen reading compares cells with the character set in
 * memory, taking pixels from display memory or from the rendered picture.
 */
#include "emulation/headless.h"

#include "basic/edit_line.h"
#include "basic/program_area.h"
#include "core/system_variables.h"
#include "emulation/program_control.h"

namespace talvoc {

HeadlessSpectrum::HeadlessSpectrum() = default;
HeadlessSpectrum::~HeadlessSpectrum() = default;

std::unique_ptr<HeadlessSpectrum> HeadlessSpectrum::Create(const RomImages& roms, bool with128k,
                                                           std::string* why) {
  auto zx = std::make_unique<HeadlessSpectrum>();
  if (!zx->Init(roms, with128k, why)) return nullptr;
  return zx;
}

bool HeadlessSpectrum::Init(const RomImages& roms, bool with128k, std::string* why) {
  zx_ = std::make_unique<Spectrum>(Options);
  Machine& m = zx_->M();
  // The hosts are set before InitEmulation, so callbacks made during it already find this object,
  // with zx_ filled.
  m.SetHost(this);
  zx_->Traps.SetHost(this);
  zx_->SetDebugger(this);
  const bool up = zx_->InitEmulation(roms);
  if (!up || (with128k && !m.Rom128Loaded)) {
    if (why) *why = !up ? "the 48K ROM is not the standard image" : "the 128K ROM pair was not loaded";
    // After a failure zx_ is null, so M() and Zx() must not be used.
    zx_.reset();
    return false;
  }
  return true;
}

void HeadlessSpectrum::Frame() {
  Machine& m = M();
  if (!m.CPU.Running) return;
  if (m.FastMode)
    m.RunFast();
  else
    m.RunFrame();
  // The test is on CPUBreakHit, not Running: a frame in which ReturnToEditor stopped the machine
  // still gets its end.
  if (!m.CPUBreakHit) m.EndFrame();
}

bool HeadlessSpectrum::RunUntilStopped(int maxFrames) {
  for (int i = 0; i < maxFrames && M().CPU.Running && !M().CPUBreakHit; ++i) Frame();
  return !M().CPU.Running || M().CPUBreakHit;
}

bool HeadlessSpectrum::BootToEditor(int maxFrames) {
  Machine& m = M();
  m.ResetMachine();
  SetRunning(m, true);
  EditorReturns = 0;
  for (int i = 0; i < maxFrames && EditorReturns == 0 && m.CPU.Running; ++i) Frame();
  return EditorReturns > 0;
}

bool HeadlessSpectrum::RunDirectCommand(std::string_view text, int maxFrames) {
  Machine& m = M();
  // Both states are saved before the text enters the edit line, so they hold the machine without
  // the command.
  m.SaveMachineState(m.CommandState);
  m.SaveMachineState(m.PreRunState);
  basic::SetEditLineText(m, text);
  basic::EnterEditLine(m);
  // EditorReturns keeps counting across commands, so only a rise above this value means that this
  // command has finished.
  const int before = EditorReturns;
  SetRunning(m, true);
  for (int i = 0; i < maxFrames && EditorReturns == before && m.CPU.Running; ++i) Frame();
  return EditorReturns > before;
}

void HeadlessSpectrum::Continue() {
  // With the flag left set, RunUntilStopped would return at once and Frame would skip EndFrame.
  M().CPUBreakHit = 0;
  SetRunning(M(), true);
}

namespace {

// The text of a screen row: each cell compared with the character set the
// ROM prints with; pixel(y, x) reads the picture.
std::string MatchRow(const Machine& m, int row, const std::function<int(int y, int x)>& pixel) {
  // The character set: CHARS points 256 bytes below the glyph of the space.
  const uint16_t font = static_cast<uint16_t>(m.GetWord(sysvar::CHARS) + 256);
  std::string text;
  for (int col = 0; col < 32; ++col) {
    char found = '?';
    // "?" also means "nothing found yet", so the search goes on after matching code 63 itself.
    for (int code = 32; code < 128 && found == '?'; ++code) {
      // A match: every pixel where the glyph is set shows one value and every
      // other pixel another (so ink and paper, either way round).
      int on = -1, off = -1;
      bool match = true;
      for (int line = 0; line < 8 && match; ++line) {
        // With the font at 3D00h, "A" (65) starts 33 * 8 = 264 bytes on, at 3E08h.
        const uint8_t glyph = m.Memory[static_cast<uint16_t>(font + (code - 32) * 8 + line)];
        for (int bit = 0; bit < 8 && match; ++bit) {
          const int v = pixel(row * 8 + line, col * 8 + bit);
          int& seen = (glyph & (0x80 >> bit)) ? on : off;
          if (seen < 0) seen = v;
          match = seen == v;
        }
      }
      // A uniform cell gives on == off and is refused for a glyph with both kinds of pixel. A
      // blank glyph leaves on at -1, so a solid cell of either value reads as a space.
      if (match && (on < 0 || off < 0 || on != off)) found = static_cast<char>(code);
    }
    text.push_back(found);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string ScreenRowText(const Machine& m, int row) {
  const uint8_t* screen = m.DisplayedScreen();
  // For y = 100, x = 0 the offset is 800h + 400h + 80h = C80h.
  return MatchRow(m, row, [screen](int y, int x) {
    // 010 y7 y6 y2 y1 y0 y5 y4 y3 x7..x3
    const uint8_t byte = screen[((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | (x >> 3)];
    return (byte >> (7 - (x & 7))) & 1;
  });
}

std::string HeadlessSpectrum::ScreenRow(int row) { return ScreenRowText(M(), row); }

std::string HeadlessSpectrum::PictureRow(int row) {
  RenderScreen(M());
  const platform::TFastDIB& dib = zx_->Screen.DisplayDIB;
  return MatchRow(M(), row, [&dib](int y, int x) {
    return static_cast<int>(dib.ScanLine(y + Display::PaperTop)[x + Display::PaperLeft]);
  });
}

std::string HeadlessSpectrum::ScreenText() {
  std::vector<std::string> rows;
  for (int r = 0; r < 24; ++r) rows.push_back(ScreenRow(r));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  // Empty rows between others keep their line end, so line n of the text is still screen row n.
  for (const auto& r : rows) text += r + "\n";
  return text;
}

void HeadlessSpectrum::PostMainMessage(MainMessage msg, uintptr_t, intptr_t) { Posted.push_back(msg); }

void HeadlessSpectrum::RenderScreen(Machine& m) { zx_->Screen.RenderScreen(m); }

uint8_t HeadlessSpectrum::IsEditMode(Machine& m) { return basic::IsEditMode(m) ? 1 : 0; }

void HeadlessSpectrum::ReturnToEditor(Machine& m) {
  ++EditorReturns;
  SetRunning(m, false);
}

void HeadlessSpectrum::ReportNotified(Machine& m) { ++ErrorWindows; }

}  // namespace talvoc
