#include "ide/ui/startup.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/ui/display_window.h"
#include "emulation/dump_text.h"
#include "files/log.h"
#include "files/settings.h"
#include "files/ui/qt_file_ui.h"
#include "emulation/rom_files.h"
#include "ide/single_instance.h"
#include "ide/ui/forms.h"
#include "ide/ui/quit_signals.h"
#include "ide/ui/talvo_output.h"
#include "platform/paths.h"
#include "core/sound_device.h"

namespace talvoc::ui {

void InstallFontSubstitutes() {
  QFont::insertSubstitutions(QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
  QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

int RunTalvoC(int argc, char** argv) {
  const std::string argument = argc > 1 ? argv[1] : "";
  std::error_code ec;
  const std::string file = AbsoluteHandOffPath(argument, std::filesystem::current_path(ec));

  // "-dumptxt": the file's listing written as text, without windows.
  if (argc > 2 && std::string_view(argv[2]) == "-dumptxt") return DumpTextCommand(argument);
  // The run's log: what logs is handed it; its lines held reach the file at
  // the run's end.
  ProgramLog log(LogFilePath());

  // One copy per user unless the user allowed more.
  std::unique_ptr<SingleInstance> instance;
  if (!MultipleInstancesAllowed()) {
    std::string why;
    if (const auto folder = InstanceRuntimeFolder(&why)) {
      instance = std::make_unique<SingleInstance>(*folder);
      switch (instance->Acquire(&why)) {
        case SingleInstance::Role::Second:
          // The first copy comes to the front and opens the file; this one ends.
          instance->SendHandOff(file);
          return 0;
        case SingleInstance::Role::Alone:
          log.Write("Single instance check unavailable: " + why);
          instance.reset();
          break;
        case SingleInstance::Role::First: break;
      }
    } else {
      log.Write("Single instance check unavailable: " + why);
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TalvoC"));
  InstallFontSubstitutes();
  QtFileUi ui;
  SetFileUi(&ui);
  DeviceSoundOutput soundOutput;
  DeviceClickPlayer clickPlayer;
  Settings settings;
  const StartForms forms = CreateStartForms(settings, ui, log);
  forms.Main->SetSoundDevices(&soundOutput, &clickPlayer);
  forms.Main->SetCommandLineFile(file);
  forms.Main->SetInstance(instance.get());
  // A logout or a kill ends the program as File > Exit does, without
  // questions no one could answer.
  TQuitSignals quitSignals([main = forms.Main] { main->QuitWithoutQuestions(); });
  forms.Main->show();
  const int result = app.exec();
  DestroyForms();
  SetFileUi(nullptr);
  return result;
}

}  // namespace talvoc::ui
