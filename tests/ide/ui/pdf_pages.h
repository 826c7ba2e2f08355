// Reading printed PDF files back with poppler's pdfinfo.
#pragma once

#include <filesystem>
#include <string>

#include "files/test_util.h"

namespace talvoc::test {

// "Pages:" of pdfinfo; -1 when it could not read the file.
inline int PdfPages(const std::filesystem::path& pdf) {
  const std::string info = RunTool("pdfinfo '" + pdf.string() + "'").out;
  const auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

}  // namespace talvoc::test
