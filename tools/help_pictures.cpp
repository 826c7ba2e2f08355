// Takes the pictures of the windows that their help pages show, as the
// program shows them (the machine booted with a short program), and writes
// them to the folder named by TALVOC_HELP_PICTURES; `make help-pictures`
// gives help/images. Run by hand when a window changes.
#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "core/booted_spectrum.h"
#include "desktop_fixture.h"
#include "graphics/ui/udg_dialogs.h"
#include "ui/form.h"

namespace talvoc::test {
namespace {

// A help page and the window its picture shows: the form's name, and the
// page of a tabbed window (-1 for none) or the mode of a dialog with modes.
struct HelpPicture {
  const char* page;
  const char* form;
  int tab = -1;
  int mode = 0;
};

constexpr HelpPicture kHelpPictures[] = {
    {"display", "DisplayWindow"},
    {"options_talvo", "OptionsWindow", 0},
    {"options_editor_fonts", "OptionsWindow", 1},
    {"options_error_reporting", "OptionsWindow", 2},
    {"options_emulation", "OptionsWindow", 3},
    {"options_display", "OptionsWindow", 4},
    {"options_sound", "OptionsWindow", 5},
    {"options_files", "OptionsWindow", 6},
    {"program_information", "ProgInfoForm"},
    {"window_add_code", "AddCodeWindow"},
    {"window_add_memory_block", "MemBlockWindow"},
    {"window_block_grabber", "BinaryGrabWindow"},
    {"window_breakpoint_properties", "BPProperties"},
    {"window_breakpoints", "BreakpointsWindow"},
    {"window_brush_selector", "BrushSelectorForm"},
    {"window_command_history", "CommandWindow"},
    {"window_cpu", "CPUWindow"},
    {"window_error_help", "ErrorDescriptions"},
    {"window_evaluator", "EvaluationWindow"},
    {"window_find", "FindForm"},
    {"window_gosub_stack", "GOSUBWindow"},
    {"window_import_binary_file", "BinaryWindow"},
    {"window_log", "LogWindow"},
    {"window_memory_map", "MemMapWindow"},
    {"window_memory_viewer", "HexWindow"},
    {"window_paint", "ScrPaintForm"},
    {"window_palette", "UlaColoursWindow"},
    {"window_print_preview", "PrintForm"},
    {"window_profiling_results", "ProfileForm"},
    {"window_renumber", "RenumberForm"},
    {"window_replace", "ReplaceForm"},
    {"window_system_variables", "SysVarsWindow"},
    {"window_tape_block_properties", "BlockProperties"},
    {"window_tape_creator", "TapeWindow"},
    {"window_token_table", "TokenForm"},
    {"window_udg_create_new", "UDGNew"},
    {"window_udg_editor", "UDGWindow"},
    {"window_udg_grab", "UDGGrabWindow", -1, 0},
    {"window_udg_send", "UDGGrabWindow", -1, 1},
    {"window_variables", "VariablesWindow"},
    {"window_watch", "WatchWindow"},
    {"window_watch_properties", "WatchProperties"},
    {"window_zx_printer_output", "PrinterForm"},
};

class HelpPictures : public Desktop {};

TEST_F(HelpPictures, Take) {
  const char* folder = std::getenv("TALVOC_HELP_PICTURES");
  ASSERT_TRUE(folder && *folder) << "TALVOC_HELP_PICTURES names the folder to write";
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  // A short program in the listing, as the windows usually meet one.
  testing_rom::PutProgram(M(), {"10 FOR n=1 TO 10", "20 PRINT n;\" Hello\"", "30 NEXT n"});
  Main().Editor().RebuildListing();
  Main().Editor().DrawListing(true);
  ASSERT_TRUE(Activate());
  // Run it, so the display shows its output and the report window its report.
  // The report comes up as a modal window: its picture is taken there.
  const std::filesystem::path out(folder);
  bool reported = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != QStringLiteral("ErrorForm")) return;
    QTest::qWait(150);
    reported = modal->grab().toImage().save(QString::fromStdString((out / "window_error.png").string()), "PNG", 9);
    modal->close();
  });
  closer.start(100);
  Main().Editor().RunProgram();
  QTest::qWait(200);
  ASSERT_TRUE(WaitFor([&] { return reported; }, 10000));
  closer.stop();
  QTest::qWait(500);
  for (const HelpPicture& p : kHelpPictures) {
    SCOPED_TRACE(p.page);
    ui::TForm* form = ui::TApplication::Instance().Find(QString::fromLatin1(p.form));
    ASSERT_TRUE(form) << p.form;
    if (p.tab >= 0) {
      auto* pages = form->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
      ASSERT_TRUE(pages);
      pages->setCurrentIndex(p.tab);
    }
    if (auto* grab = qobject_cast<ui::TUDGGrabWindow*>(form)) grab->Mode = p.mode;
    const bool wasVisible = form->isVisible();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QTest::qWait(150);
    const QImage image = form->grab().toImage();
    const auto file = std::filesystem::path(folder) / (std::string(p.page) + ".png");
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG", 9)) << file;
    if (!wasVisible) form->hide();
  }
}

}  // namespace
}  // namespace talvoc::test
