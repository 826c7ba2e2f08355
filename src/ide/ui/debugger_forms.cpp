/*
 * Turns a window name into a newly built BASIC debugger window and joins it to the main window
 * through callbacks. The name is compared with one string after another, and a name that matches
 * none gives null, so the caller in forms.cpp goes on to its own makers. The callbacks capture a
 * plain pointer to the main window and fetch the editor or the traps anew at each call, so they
 * see the current state but must not run once the main window is gone.
 */
#include "ide/ui/debugger_forms.h"

#include <memory>

#include "debugger/ui/breakpoints_window.h"
#include "debugger/ui/history_windows.h"
#include "debugger/ui/log_window.h"
#include "debugger/ui/sys_vars_window.h"
#include "debugger/ui/variables_window.h"
#include "debugger/ui/watch_window.h"
#include "emulation/rom.h"
#include "ide/listing_text.h"
#include "ide/ui/query_window.h"
#include "ide/ui/talvo_output.h"
#include "platform/file_io.h"

namespace talvoc::ui {

namespace {

template <typename T>
T* Find(const char* name) {
  return TApplication::Instance().FindAs<T>(QString::fromLatin1(name));
}

// The question box of the program (the one-question dialog).
std::string Ask(const std::string& caption, const std::string& prompt, const std::string& text) {
  auto* query = Find<TQueryWindow>("QueryWindow");
  if (!query) return {};
  // Text crosses as Latin-1 in both directions, one byte to a character: byte 144 comes back as
  // 144, where UTF-8 would make two bytes of it.
  query->Ask(QString::fromLatin1(caption.c_str()), QString::fromLatin1(prompt.c_str()), QStringLiteral("Okay"),
             QStringLiteral("Cancel"), {QString::fromLatin1(text.c_str())});
  return query->Answer.toLatin1().toStdString();
}

void GoToLine(TTalvoOutput& main, int line, int statement) {
  main.BringMainWindowToFront();
  main.Editor().GoToLine(line, statement);
}

}  // namespace

TForm* CreateDebuggerForm(std::string_view name, TTalvoOutput& main) {
  debugger::BasicDebugger& dbg = main.Debugger();
  Machine& m = main.Emu().M();
  TTalvoOutput* w = &main;
  if (name == "EvaluationWindow") {
    // The evaluator runs the ROM read at start-up, unpatched.
    const std::vector<uint8_t>& rom = main.Roms().Rom48;
    // Only an image of exactly 16384 bytes will do. An empty one fails here too, and the null
    // travels through MakeForm back to whoever asked for the window.
    if (rom.size() != 0x4000) return nullptr;
    auto* evaluate = new TEvaluationWindow(dbg, m, rom);
    // The scope lives from HoldPump(true) to HoldPump(false), so it must outlast a single call.
    // The shared_ptr around the unique_ptr keeps the lambda copyable, and all its copies act on
    // the same scope.
    auto hold = std::make_shared<std::unique_ptr<ModalScope>>();
    evaluate->HoldPump = [hold](bool on) {
      if (on)
        *hold = std::make_unique<ModalScope>();
      else
        hold->reset();
    };
    return evaluate;
  }
  if (name == "BreakpointsWindow") {
    ListingHooks hooks;
    hooks.StatementText = [w](int line, int statement) { return w->Editor().GetStatementText(line, statement); };
    hooks.DrawListing = [w] { w->Editor().DrawListing(true); };
    hooks.GoToLine = [w](int line, int statement) { GoToLine(*w, line, statement); };
    // With no numbered line the dialog proposes line 0.
    hooks.Cursor = [w] { return w->Editor().BreakpointLineAtCursor().value_or(std::pair{0, 1}); };
    return new TBreakpointsWindow(dbg, m, hooks);
  }
  if (name == "BPProperties") return new TBPProperties(dbg, m);
  if (name == "LogWindow") return new TLogWindow(dbg.Log);
  if (name == "WatchWindow") return new TWatchWindow(dbg, m);
  if (name == "WatchProperties") return new TWatchProperties(dbg, m);
  if (name == "VariablesWindow") {
    auto* vars = new TVariablesWindow(dbg, m);
    vars->Ask = Ask;
    // No editing while the program runs (also when made while it does).
    vars->SetRunning(main.Running());
    // The lambda keeps a bare pointer to the window, so the subscription handed to Follow must end
    // no later than the window does.
    vars->Follow(main.Emu().RunningChanged.Subscribe([vars](bool running) { vars->SetRunning(running); }));
    return vars;
  }
  if (name == "SpecialVarsWindow") return new TSpecialVarsWindow(dbg, m);
  if (name == "SysVarsWindow") {
    auto* sysvars = new TSysVarsWindow(dbg, m);
    sysvars->Ask = Ask;
    return sysvars;
  }
  if (name == "CommandWindow") {
    auto* history = new TCommandWindow(dbg, m);
    history->Editor = [w] { return &w->Editor(); };
    history->BringMainWindowToFront = [w] { w->BringMainWindowToFront(); };
    return history;
  }
  if (name == "GOSUBWindow") {
    auto* gosub = new TGOSUBWindow(dbg, m);
    // Both values are read from the traps at each call, since the stack changes as the program
    // runs.
    gosub->StackState = [w] {
      const RomTraps& traps = w->Emu().Zx().Traps;
      return std::pair<uint16_t, uint16_t>{traps.GosubStackTop, traps.GosubDepth};
    };
    gosub->GoToLine = [w](int line, int statement) { GoToLine(*w, line, statement); };
    return gosub;
  }
  return nullptr;
}

}  // namespace talvoc::ui
