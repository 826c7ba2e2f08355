#include "ide/ui/forms.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QTimer>

#include <memory>

#include "assembler/ui/asm_editor_window.h"
#include "core/ui/display_window.h"
#include "debugger/ui/cpu_window.h"
#include "debugger/ui/hex_window.h"
#include "graphics/ui/brush_selector_form.h"
#include "graphics/ui/scr_paint_form.h"
#include "graphics/ui/scr_preview_form.h"
#include "graphics/ui/text_form.h"
#include "graphics/ui/anim_preview_window.h"
#include "graphics/ui/udg_dialogs.h"
#include "graphics/ui/udg_window.h"
#include "graphics/ui/image_import_form.h"
#include "debugger/ui/mem_map_window.h"
#include "debugger/ui/prog_info_form.h"
#include "debugger/ui/profile_form.h"
#include "graphics/ui/palette_window.h"
#include "ide/ui/about_box.h"
#include "ide/ui/add_code_window.h"
#include "ide/ui/binary_window.h"
#include "ide/ui/colours_window.h"
#include "ide/ui/mem_manager_form.h"
#include "ide/ui/debugger_forms.h"
#include "ide/ui/error_forms.h"
#include "ide/ui/find_form.h"
#include "ide/ui/help_window.h"
#include "ui/message_form.h"
#include "ide/ui/notes_window.h"
#include "ide/ui/options_window.h"
#include "ide/ui/tape_block_dialogs.h"
#include "ide/ui/tape_window.h"
#include "ide/ui/printing_forms.h"
#include "ide/ui/query_window.h"
#include "ide/ui/renumber_form.h"
#include "ide/ui/replace_form.h"
#include "ide/ui/talvonet_window.h"
#include "ide/ui/token_form.h"
#include "ide/ui/main_commands.h"
#include "ide/ui/talvo_output.h"
#include "files/tape_image.h"

namespace talvoc::ui {

namespace {

constexpr const char* kStartForms[] = {
    "TalvoOutput",   "DisplayWindow", "BinaryGrabWindow", "ScrPaintForm", "BrushSelectorForm",
    "TextForm",      "BMPImportForm", "ScrPreviewForm",   "NotesWindow",
};

constexpr const char* kLaterForms[] = {
    "UDGGrabWindow",    "EvaluationWindow", "QueryWindow",     "BreakpointsWindow", "BPProperties",
    "LogWindow",        "WatchWindow",      "WatchProperties", "VariablesWindow",   "SpecialVarsWindow",
    "SysVarsWindow",    "HexWindow",        "AboutBox",        "CommandWindow",     "FindForm",
    "ReplaceForm",      "MessageForm",      "ErrorForm",       "TokenForm",         "TapeWindow",
    "MemBlockWindow",   "MemMapWindow",     "UDGWindow",       "UDGNew",            "RenumberForm",
    "BinaryWindow",     "OptionsWindow",    "AddCodeWindow",   "ColoursWindow",     "GOSUBWindow",
    "BEEPWindow",       "ErrorDescriptions", "BlockProperties", "PrinterForm",      "PrintForm",
    "ProfileForm",      "ProgInfoForm",     "CPUWindow",       "ASMEditorWindow",   "AssembleForm",
    "GridSetUpWindow",  "MemManagerForm",   "ConsoleOutForm",  "UlaColoursWindow",  "TalvonetWindow",
    "AnimPreviewWindow", "HelpWindow",
};
static_assert(std::size(kLaterForms) == 47);

// The windows that show the running program's state (the debugger's, the
// machine's, its tape and its outputs): the Run menu's keys work in them
// too, and the running program has the keys typed there.
constexpr const char* kRunKeyForms[] = {
    "DisplayWindow",  "BreakpointsWindow", "WatchWindow", "VariablesWindow", "SysVarsWindow", "CommandWindow",
    "GOSUBWindow",    "LogWindow",         "EvaluationWindow", "HexWindow", "MemMapWindow",  "ProfileForm",
    "CPUWindow",      "ConsoleOutForm",    "PrinterForm",  "TapeWindow",
};

// The window of a name that needs nothing of the main window (null for
// an unknown name).
TForm* MakeForm(const char* name) {
  const QString n = QString::fromLatin1(name);
  if (n == "NotesWindow") return new TNotesWindow;
  if (n == "BMPImportForm") return new TBMPImportForm;
  if (n == "QueryWindow") return new TQueryWindow;
  if (n == "AboutBox") return new TAboutBox;
  if (n == "FindForm") return new TFindForm;
  if (n == "ReplaceForm") return new TReplaceForm;
  if (n == "MessageForm") return new TMessageForm;
  if (n == "TokenForm") return new TTokenForm;
  if (n == "RenumberForm") return new TRenumberForm;
  if (n == "AddCodeWindow") return new TAddCodeWindow;
  if (n == "TalvonetWindow") return new TTalvonetWindow;
  if (n == "BlockProperties") return new TBlockProperties;
  if (n == "BinaryWindow") return new TBinaryWindow;
  if (n == "MemBlockWindow") return new TMemBlockWindow;
  if (n == "BinaryGrabWindow") return new TBinaryGrabWindow;
  if (n == "UDGGrabWindow") return new TUDGGrabWindow;
  if (n == "UDGNew") return new TUDGNew;
  if (n == "GridSetUpWindow") return new TGridSetUpWindow;
  if (n == "AnimPreviewWindow") return new TAnimPreviewWindow;
  if (n == "UDGWindow") return new TUDGWindow;
  if (n == "HelpWindow") return new THelpWindow;
  return nullptr;
}

// One of the start windows after the first two.
TForm* MakeStartForm(std::string_view n, TTalvoOutput& main, QtFileUi& ui) {
  if (n == "ScrPaintForm") return new TScrPaintForm(main.Emu().Zx(), main.Options(), ui);
  if (n == "BrushSelectorForm" || n == "TextForm" || n == "ScrPreviewForm") {
    if (auto* paint = TApplication::Instance().FindAs<TScrPaintForm>(QStringLiteral("ScrPaintForm"))) {
      if (n == "TextForm") return new TTextForm(*paint);
      if (n == "ScrPreviewForm") return new TScrPreviewForm(*paint);
      return new TBrushSelectorForm(paint->Paint(), paint->Memory(), paint->RomFont(), [] {
        auto* udg = TApplication::Instance().FindAs<TUDGWindow>(QStringLiteral("UDGWindow"));
        return udg ? &udg->Set : nullptr;
      });
    }
  }
  return MakeForm(n.data());
}

}  // namespace

std::span<const char* const> StartFormNames() { return kStartForms; }
std::span<const char* const> LaterFormNames() { return kLaterForms; }

StartForms CreateStartForms(Settings& settings, QtFileUi& ui, ProgramLog& log) {
  StartForms forms;
  forms.Main = new TTalvoOutput(settings, ui, log);
  forms.Display = new TDisplayWindow(forms.Main->Emu(), settings);
  forms.Display->PrintScreenRequested = [] { ShowPrintDialog(ide::PrintSource::Screen); };
  forms.Main->SetDisplayWindow(forms.Display);
  TTalvoOutput* main = forms.Main;
  TApplication& app = TApplication::Instance();
  // The other windows are made the first time they are asked for
  // (TApplication::Find); the main window's first showing registers the
  // later ones.
  for (const char* name : std::span(kStartForms).subspan(2))
    app.RegisterMaker(QString::fromLatin1(name), [name, main, &ui] { return MakeStartForm(name, *main, ui); });
  // The paint window's images are asked about at exit when it was made.
  main->ExitQuestions.push_back([] {
    auto* paint = TApplication::Instance().MadeAs<TScrPaintForm>(QStringLiteral("ScrPaintForm"));
    return !paint || paint->AskSaveAllImages();
  });
  // Blocks added to the tape (by the Tape Image Builder, a redirected SAVE or
  // the assembler's To Tape) and never saved as an image are asked about last.
  main->ExitQuestions.push_back([main, &ui] {
    return AskSaveTapeBlocks(ui, main->Emu().Zx().Tapes, main->Options().SessionProjectFileName);
  });
  forms.Main->CreateLaterForms = [main] { CreateLaterForms(*main); };
  return forms;
}

namespace {

// The later window of a name, wired to main.
TForm* MakeLaterForm(std::string_view n, TTalvoOutput* main) {
  const QString name = QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
  TApplication& app = TApplication::Instance();
  // Their Help buttons open help pages as the menus' help does.
  const auto openHelp = [main](const std::string& page) { main->Commands->ShowHelp(page); };
  if (n == "ErrorForm") {
    auto* report = new TErrorForm(main->Emu().M(), main->Emu().Zx().Traps, main->Editor(), main->Options(), main);
    report->OpenHelp = openHelp;
    // However the box closes, the keyboard goes back to the listing.
    QObject::connect(report, &TForm::Hidden, main, [main] { main->FocusListing(); });
    return report;
  }
  if (n == "ErrorDescriptions") {
    auto* help = new TErrorDescriptions(main->Emu().Zx().Traps);
    help->OpenHelp = openHelp;
    return help;
  }
  if (n == "CPUWindow") {
    auto* monitor = new TCPUWindow(main->Emu().M(), main->Options(), main->Debugger().Symbols);
    // Its buttons follow the machine, whatever started or stopped it.
    monitor->Follow(main->Emu().RunningChanged.Subscribe([monitor](bool) { monitor->RunningChanged(); }));
    // A command started is a running program: Run reads Stop, and the view
    // follows it from where it starts.
    monitor->Follow(main->Debugger().CommandStarts.Subscribe([monitor] { monitor->CommandStarted(); }));
    return monitor;
  }
  if (n == "ASMEditorWindow") {
    auto* editor = new TASMEditorWindow(main->Emu().M(), main->Options());
    // An assembly into memory names its addresses for the disassembly views.
    editor->Symbols = &main->Debugger().Symbols;
    return editor;
  }
  if (n == "AssembleForm") {
    if (auto* editor = app.FindAs<TASMEditorWindow>(QStringLiteral("ASMEditorWindow")))
      return new TAssembleForm(main->Emu().M(), editor->DataOptions(), main->Debugger().Symbols);
  }
  if (n == "HexWindow") return new THexWindow(main->Emu().M());
  if (n == "MemMapWindow") {
    auto* map = new TMemMapWindow(main->Emu().M());
    // Shown, it is drawn anew after every frame.
    map->Follow(main->Emu().FrameEnded.Subscribe([map] {
      if (map->isVisible()) map->DrawMap();
    }));
    map->GosubStack = [main] {
      const RomTraps& traps = main->Emu().Zx().Traps;
      return std::pair<uint16_t, int>(traps.GosubStackTop, traps.GosubDepth);
    };
    return map;
  }
  if (n == "ProfileForm") {
    auto* profile = new TProfileForm(main->Debugger(), main->Emu().M());
    profile->ProjectFileName = [main] { return main->Project.ProjectFileName; };
    return profile;
  }
  if (n == "ProgInfoForm") {
    auto* info = new TProgInfoForm(main->Emu().M());
    info->ProgramName = [main] { return main->Project.ProjectName; };
    return info;
  }
  if (n == "MemManagerForm") return new TMemManagerForm(main->Emu().M(), main->Options());
  if (n == "ColoursWindow") return new TColoursWindow(main->Options());
  if (n == "TapeWindow") return new TTapeWindow(*main);
  if (n == "OptionsWindow") {
    auto* options = new TOptionsWindow(main->Options(), main->Emu().M(), main->Emu().Zx().Tapes);
    options->LoadFont = [main](const std::string& file, bool custom) { main->LoadFontFile(file, custom); };
    options->Applied = [main] { main->OptionsApplied(); };
    options->CloseConsole = [] {
      if (TForm* console = TApplication::Instance().Made(QStringLiteral("ConsoleOutForm"))) console->close();
    };
    options->ShowColours = [options] {
      if (TForm* colours = TApplication::Instance().Find(QStringLiteral("ColoursWindow"))) {
        CentreFormAt(colours, options->x() + options->width(), options->y() + options->height());
        ShowForm(colours, true);
      }
    };
    return options;
  }
  if (n == "TokenForm") {
    auto* table = new TTokenForm;
    // The table follows the BASIC in use (its keywords differ in 128K), and
    // the UDGs and character set a program POKEs: drawn once after a run of
    // POKEs, not at every one.
    auto pending = std::make_shared<bool>(false);
    const auto redraw = [table, pending] {
      if (!table->isVisible() || *pending) return;
      *pending = true;
      QTimer::singleShot(0, table, [table, pending] {
        *pending = false;
        if (table->isVisible()) table->DrawAll();
      });
    };
    table->Follow(main->Bench().EditorTookOver.Subscribe([table] {
      if (table->isVisible()) table->DrawAll();
    }));
    table->Follow(main->Bench().TokenTableChanged.Subscribe(redraw));
    return table;
  }
  if (n == "UDGWindow") {
    auto* udg = new TUDGWindow(main->Emu().M().Is128KMode != 0);
    // Its first load waits until the machine has started.
    udg->Follow(main->Bench().EditorTookOver.Subscribe([udg] {
      if (udg->isVisible() && udg->Set.InitPending) udg->FormShow();
    }));
    // Sent graphics show in the token table's UDGs.
    udg->MemorySent = [] {
      if (auto* table = TApplication::Instance().MadeAs<TTokenForm>(QStringLiteral("TokenForm")); table && table->isVisible())
        table->DrawAll();
    };
    return udg;
  }
  if (n == "UlaColoursWindow") {
    auto* palette = new TUlaColoursWindow(main->Emu().M(), main->Emu().Zx().Screen);
    // The exported line goes to Add Program Lines, shown over the editor.
    palette->ExportLines = [palette](const std::vector<std::string>& lines) {
      auto* add = TApplication::Instance().FindAs<TAddCodeWindow>(QStringLiteral("AddCodeWindow"));
      if (!add) return;
      add->ClearLines();
      add->AddLines(lines);
      CentreForm(add, palette);
      ShowForm(add, true);
    };
    return palette;
  }
  if (CreatePrintingForm(n, *main) || CreateDebuggerForm(n, *main)) return app.Made(name);
  return MakeForm(n.data());
}

}  // namespace

void CreateLaterForms(TTalvoOutput& mainWindow) {
  TApplication& app = TApplication::Instance();
  TTalvoOutput* main = &mainWindow;
  // Each is made the first time it is asked for (TApplication::Find).
  for (const char* name : kLaterForms)
    app.RegisterMaker(QString::fromLatin1(name), [name, main] { return MakeLaterForm(name, main); });
  if (auto* display = app.MadeAs<TDisplayWindow>(QStringLiteral("DisplayWindow"))) {
    display->OpenHelp = [main](const std::string& page) { main->Commands->ShowHelp(page); };
  }
  ShowConsoleWhenWanted(*main);
  for (const char* name : kRunKeyForms)
    app.WhenMade(QString::fromLatin1(name), [main](TForm* form) { main->ShareRunKeys(form); });
}

void DestroyForms() {
  TApplication& app = TApplication::Instance();
  // Windows not made yet are not made now.
  app.ForgetMakers();
  // The display thread ends before any window it reports to goes.
  for (TForm* f : app.Forms())
    if (auto* main = dynamic_cast<TTalvoOutput*>(f)) main->Emu().CloseEmulation();
  while (!app.Forms().empty()) delete app.Forms().back();
}

}  // namespace talvoc::ui
