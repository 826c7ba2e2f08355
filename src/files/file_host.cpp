#include "files/file_host.h"

#include "basic/custom_report.h"
#include "files/file_ui.h"

namespace talvoc {

FileHost& NullFileHost() {
  static FileHost host;
  return host;
}

void FileContext::Raise(std::string_view text) {
  reportRaised = true;
  if (romTransfer) basic::RaiseCustomReport(m, basic::kReportR, text);
}

ReportRaiser FileContext::Raiser() {
  return [this](std::string_view text) { Raise(text); };
}

bool NameStaysInFolder(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  for (unsigned char c : name)
    if (c < 32 || c == 127) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

const std::string& FileContext::ChooseFile(std::string_view title, uint32_t mask,
                                           std::string_view startPath, bool save) {
  std::string& name = transfer.TransferFileName;
  if (name.empty()) {
    name = FileDialog(ui, title, mask, startPath, save, false);
  } else if (nameFromProgram && !NameStaysInFolder(name)) {
    std::string offered;
    for (char c : FileNamePart(name))
      if (static_cast<unsigned char>(c) >= 32 && c != 127) offered.push_back(c);
    name = FileDialog(ui, title, mask, {}, save, false, offered);
  }
  if (!name.empty()) nameFromProgram = false;
  return name;
}

}  // namespace talvoc
