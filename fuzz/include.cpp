// Assembler sources that INCLUDE and INCBIN files: a private folder holds
// generated files (sources that include each other or themselves, a link to
// one of them, a link to the folder, a source over the size limit, binaries
// empty, small and too large), and the input is the main source, saved in
// that folder as the editor's tab would be, then after a zero byte the text
// of a second tab (also saved there as fuzz.asm). "@/" in the input stands
// for the folder, so names can reach it under any spelling.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "assembler/asm_output.h"
#include "fuzz_input.h"

namespace {

namespace fs = std::filesystem;

std::string Replace(std::string_view text, const std::string& folder) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '@' && i + 1 < text.size() && text[i + 1] == '/') {
      out += folder;
      out += '/';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A plain write: the files are the target's own, and no run needs them
// flushed to the disk.
void Write(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

const std::string& Folder() {
  static const std::string folder = [] {
    static char name[] = "/tmp/talvoc-fuzz-include-XXXXXX";
    if (!mkdtemp(name)) abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(name, ec);
    });
    const std::string f = name;
    auto put = [&](const char* file, const std::string& text) { Write(f + "/" + file, Replace(text, f)); };
    put("a.asm", "A_LABEL DB 1\n INCLUDE \"@/b.asm\"\n");
    put("b.asm", "B_LABEL DW A_LABEL\n INCBIN \"@/data.bin\"\n");
    put("self.asm", " NOP\n INCLUDE \"@//self.asm\"\n");
    put("loop1.asm", " DB 1\n INCLUDE \"@/loop2.asm\"\n");
    put("loop2.asm", " DB 2\n INCLUDE \"@/./loop1.asm\"\n");
    put("main_again.asm", " INCLUDE \"@/main.asm\"\n");
    put("tab_again.asm", " INCLUDE \"@/tab.asm\"\n");
    put("ifopen.asm", " IF 1\n DB 3\n");
    put("endr.asm", " ENDR\n");
    put("data.bin", std::string(16, '\x5A'));
    put("empty.bin", "");
    put("big.bin", std::string(70000, '\x01'));
    std::error_code ec;
    fs::create_symlink(f + "/a.asm", f + "/link.asm", ec);
    fs::create_directory_symlink(f, f + "/dirlink", ec);
    fs::create_directory(f + "/sub", ec);
    put("sub/c.asm", " INCLUDE \"@/sub/../a.asm\"\n");
    // A source just over the size limit, without taking its room on disk.
    if (FILE* huge = fopen((f + "/huge.asm").c_str(), "w")) {
      if (ftruncate(fileno(huge), talvoc::kMaxSourceBytes + 1) != 0) abort();
      fclose(huge);
    }
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  if (size > 4096) return 0;  // longer sources only take longer
  const std::string& folder = Folder();
  const std::string_view input = fuzz::Text(data, size);
  const size_t split = input.find('\0');
  const std::string main = Replace(input.substr(0, split), folder);
  const std::string tab = split == std::string_view::npos ? main : Replace(input.substr(split + 1), folder);
  Write(folder + "/main.asm", main);
  Write(folder + "/fuzz.asm", tab);
  // As the editor assembles: the current tab (main.asm), the other tab
  // includable by its file name.
  std::vector<asmedit::AsmSourceCopy> tabs{{folder + "/main.asm", fuzz::Lines(main)},
                                           {folder + "/tab.asm", fuzz::Lines(tab)}};
  asmedit::AssembleTab(tabs, 0, {});
  return 0;
}
