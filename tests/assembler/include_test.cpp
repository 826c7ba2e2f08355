// INCLUDE from registered texts and from disk, and errors in included files.

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "asm_test_util.h"
#include "assembler/asm_output.h"
#include "peak_memory.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

struct ErrorInfo {
  int line = 0;
  int code = 0;
  std::string file;
};

ErrorInfo FirstError(const AsmRun& run) {
  ErrorInfo e;
  std::string message;
  run.assembler.GetError(0, e.line, message, e.code, e.file);
  return e;
}

// Assembles main with one registered text and returns the first error.
ErrorInfo FirstErrorWithTab(const std::string& tab, const std::string& name, const std::string& main) {
  AsmRun run;
  AsmText text = Lines(tab);
  run.assembler.AddSourceFile(text, name);
  run.Assemble(main);
  return FirstError(run);
}

TEST(Include, RegisteredText) {
  AsmRun run;
  AsmText lib = Lines("LIBSTART LD A,1\n RET");
  run.assembler.AddSourceFile(lib, "/home/user/Lib.asm");
  ASSERT_EQ(run.Assemble(" ORG 8000H\n CALL LIBSTART\n INCLUDE \"/HOME/USER/lib.ASM\"\n DB 9"), 0);
  EXPECT_EQ(run.Written(), (std::vector<uint8_t>{0xCD, 0x03, 0x80, 0x3E, 0x01, 0xC9, 0x09}));
  const TAsmSymbol* s = run.assembler.FindSymbol("LIBSTART");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->FileIndex, 1);
  EXPECT_EQ(run.assembler.Sources()[1].Name, "/home/user/Lib.asm");

  // A second registration under the same name replaces the text.
  AsmText lib2 = Lines("LIBSTART LD A,2\n BAD OPERAND");
  run.assembler.AddSourceFile(lib2, "/HOME/USER/LIB.ASM");
  run.Assemble(" ORG 8000H\n INCLUDE '/home/user/lib.asm'\n NOP");
  ErrorInfo e = FirstError(run);
  EXPECT_EQ(e.code, asmerr::UnrecognisedInstruction);
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.file, "/HOME/USER/LIB.ASM");
}

TEST(Include, EmitCallsGiveDepthAndLine) {
  AsmRun run;
  AsmText lib = Lines(" DB 1\n DB 2");
  run.assembler.AddSourceFile(lib, "lib");
  std::vector<std::pair<int, int>> seen;  // (depth, line)
  run.assembler.EmitProc = [&](TZ80Assembler&, uint16_t, uint16_t&, TZ80MemBlock*, int32_t depth,
                               int32_t line) { seen.emplace_back(depth, line); };
  ASSERT_EQ(run.Assemble(" ORG 8000H\n INCLUDE \"lib\"\n DB 3"), 0);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}}));
}

TEST(Include, ErrorsAreReportedAgainstTheirFile) {
  // The included text leaves an IF open.
  ErrorInfo e = FirstErrorWithTab(" NOP\n IF 1\n NOP", "inner.asm", " ORG 8000H\n INCLUDE \"inner.asm\"\n NOP");
  EXPECT_EQ(e.code, asmerr::EndifExpected);
  EXPECT_EQ(e.line, 3);
  EXPECT_EQ(e.file, "inner.asm");

  // After the included file ends, errors belong to the including file.
  e = FirstErrorWithTab(" NOP", "ok.asm", " ORG 8000H\n INCLUDE \"ok.asm\"\n FOO");
  EXPECT_EQ(e.code, asmerr::UnrecognisedInstruction);
  EXPECT_EQ(e.line, 3);
  EXPECT_EQ(e.file, "");
}

// An INCLUDE inside an IF block: the included file is judged only by the
// levels it opens itself.
TEST(Include, InsideAnIfBlock) {
  AsmRun run;
  AsmText inner = Lines(" DB 1\n IF 0\n DB 2\n ENDIF");
  run.assembler.AddSourceFile(inner, "inner.asm");
  EXPECT_EQ(run.Assemble(" ORG 8000H\n IF 1\n INCLUDE \"inner.asm\"\n ELSE\n DB 3\n ENDIF\n DB 4"), 0);
  EXPECT_EQ(run.Written(), (std::vector<uint8_t>{1, 4}));

  // The included file cannot close the includer's level.
  ErrorInfo e = FirstErrorWithTab(" ENDIF", "closer.asm", " ORG 8000H\n IF 1\n INCLUDE \"closer.asm\"\n ENDIF");
  EXPECT_EQ(e.code, asmerr::SpuriousEndif);
  EXPECT_EQ(e.file, "closer.asm");
}

TEST(Include, RepeatAroundInclude) {
  AsmRun run;
  AsmText body = Lines(" DB 7");
  run.assembler.AddSourceFile(body, "body.asm");
  EXPECT_EQ(run.Assemble(" ORG 8000H\n REPEAT 3\n INCLUDE \"body.asm\"\n ENDR"), 0);
  EXPECT_EQ(run.Written(), (std::vector<uint8_t>{7, 7, 7}));

  ErrorInfo e = FirstErrorWithTab(" ENDR", "endr.asm", " ORG 8000H\n REPEAT 3\n INCLUDE \"endr.asm\"\n ENDR");
  EXPECT_EQ(e.code, asmerr::SpuriousEndr);
  EXPECT_EQ(e.file, "endr.asm");
}

TEST(Include, Recursion) {
  ErrorInfo e = FirstErrorWithTab(" NOP\n INCLUDE \"self.asm\"", "self.asm", " ORG 8000H\n INCLUDE \"SELF.ASM\"");
  EXPECT_EQ(e.code, asmerr::RecursiveInclude);
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.file, "self.asm");

  // 192 nested files are fine; the 193rd level is refused.
  for (int depth : {192, 193}) {
    AsmRun chain;
    std::vector<AsmText> texts(static_cast<size_t>(depth));
    for (int i = 0; i < depth; ++i) {
      std::string next = i + 1 < depth ? " INCLUDE \"F" + std::to_string(i + 1) + "\"" : " DB 1";
      texts[static_cast<size_t>(i)] = Lines(next);
      chain.assembler.AddSourceFile(texts[static_cast<size_t>(i)], "F" + std::to_string(i));
    }
    chain.Assemble(" ORG 8000H\n INCLUDE \"F0\"");
    EXPECT_EQ(chain.FirstCode(), depth == 192 ? 0 : asmerr::RecursiveInclude) << depth;
  }
}

TEST(Include, FromDisk) {
  TempFolder dir;
  std::string path = dir.Write("MixedCase.asm", "VALUE EQU 42\r\n DB VALUE\r\n");
  AsmRun run;
  ASSERT_EQ(run.Assemble(" ORG 8000H\n INCLUDE \"" + path + "\"\n INCLUDE \"" + path + "\""), 0);
  EXPECT_EQ(run.Written(), (std::vector<uint8_t>{42, 42}));
  EXPECT_EQ(run.assembler.Sources().size(), 2u);  // read once, then reused
  EXPECT_EQ(run.assembler.Sources()[1].Name, path);

  // A relative name is looked up in the current folder, spelled as written.
  dir.Write("bad.asm", " NOP\n LD A,(IX)");
  fs::path old = fs::current_path();
  fs::current_path(dir.path());
  AsmRun relative;
  relative.Assemble(" ORG 8000H\n INCLUDE \"bad.asm\"");
  AsmRun wrongCase;
  wrongCase.Assemble(" ORG 8000H\n INCLUDE \"BAD.ASM\"");
  fs::current_path(old);
  ErrorInfo e = FirstError(relative);
  EXPECT_EQ(e.code, asmerr::InvalidCombination);
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.file, "bad.asm");
  EXPECT_EQ(wrongCase.FirstCode(), asmerr::FileNotFound);
}

TEST(Include, BadNamesAndFiles) {
  TempFolder dir;
  std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string operand;
    int error;
  } cases[] = {
      {"", asmerr::FilenameExpected},
      {"name.asm", asmerr::InvalidFilename},
      {"\"\"", asmerr::InvalidFilename},
      {"\"name.asm", asmerr::InvalidFilename},
      {"\"name.asm\" x", asmerr::Garbage},
      {"\"" + (dir.path() / "missing.asm").string() + "\"", asmerr::FileNotFound},
      {"\"" + dir.path().string() + "\"", asmerr::FileNotFound},
      {"\"" + fifo + "\"", asmerr::FileNotFound},  // never blocks
  };
  for (const Case& c : cases) {
    AsmRun run;
    run.Assemble(" ORG 8000H\n INCLUDE " + c.operand);
    EXPECT_EQ(run.FirstCode(), c.error) << c.operand;
    EXPECT_EQ(run.FirstLine(), 2) << c.operand;
  }
}


// The editor's tab x.asm (the current one, saved in a folder) including its
// own file under another spelling or through a link: a recursive include at
// the INCLUDE line of the tab itself, and nothing is read from disk.
TEST(Include, TheCurrentTabsOwnFileUnderAnyNameIsRecursive) {
  TempFolder dir;
  const std::string self = dir.Write("x.asm", " DB 2\n");
  const std::string folder = dir.path().string();
  ASSERT_EQ(::symlink(self.c_str(), (dir / "link.asm").c_str()), 0);
  ASSERT_EQ(::symlink(folder.c_str(), (dir / "here").c_str()), 0);
  std::filesystem::create_directory(dir / "sub");
  const std::string spellings[] = {folder + "//x.asm", folder + "/./x.asm", folder + "/link.asm",
                                   folder + "/here/x.asm", folder + "/sub/../here//x.asm"};
  for (const std::string& name : spellings) {
    SCOPED_TRACE(name);
    const asmedit::AssemblyResult r =
        asmedit::AssembleTab({{self, Lines(" ORG 8000H\n INCLUDE \"" + name + "\"\n DB 1")}}, 0, {});
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.ErrorMessage, "Recursive include");
    EXPECT_EQ(r.ErrorLine, 2);
    EXPECT_EQ(r.ErrorFile, "");
  }
  // Another file that includes the tab's file back: recursive at its second level.
  const std::string other = dir.Write("other.asm", " INCLUDE \"" + folder + "/here//x.asm\"\n");
  const asmedit::AssemblyResult r =
      asmedit::AssembleTab({{self, Lines(" ORG 8000H\n INCLUDE \"" + other + "\"")}}, 0, {});
  EXPECT_EQ(r.ErrorMessage, "Recursive include");
  EXPECT_EQ(r.ErrorLine, 1);
  EXPECT_EQ(r.ErrorFile, other);
}

// One file included one after another under 199 spellings of its name is
// read once; a file including itself under ever new spellings is refused at
// its second level. Half a megabyte of source so included takes a few
// megabytes, not 199 times its size. The spellings are named from the
// file's folder, so that the longest fits in a line wherever that folder is.
TEST(Include, OneFileUnderManySpellingsIsReadOnce) {
  TempFolder dir;
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "; a line of padding that makes the file half a megabyte\n";
  dir.Write("lib.asm", big);
  std::string main = " ORG 8000H\n";
  for (int k = 1; k <= 199; ++k) main += " INCLUDE \"." + std::string(k, '/') + "lib.asm\"\n";
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  struct Back {
    std::filesystem::path folder;
    ~Back() {
      std::error_code ec;
      std::filesystem::current_path(folder, ec);
    }
  } back{was};
  std::vector<uint8_t> memory(0xC000);
  TZ80Assembler a;
  a.SetOutputMemory(memory.data());
  const AsmText source = Lines(main);
  const int64_t peak = test::PeakMemoryGrowth([&] { a.Assemble(source, -1, ""); });
  EXPECT_EQ(a.Assemble(source, -1, ""), 0);
  EXPECT_EQ(a.Sources().size(), 2u);
  EXPECT_GE(peak, 0);
  EXPECT_LT(peak, 32 * test::kMiB);

  dir.Write("deeper.asm", " INCLUDE \"" + dir.path().string() + "//deeper.asm\"\n");
  AsmRun deeper;
  deeper.Assemble(" ORG 8000H\n INCLUDE \"" + dir.path().string() + "/deeper.asm\"");
  EXPECT_EQ(deeper.FirstCode(), asmerr::RecursiveInclude);
  EXPECT_EQ(deeper.assembler.Sources().size(), 2u);
}

// A source found by the fuzz tests: its tab includes itself inside REPEAT and
// IF blocks. Every such INCLUDE is refused at once, in the tab itself.
TEST(Include, ATabIncludingItselfInRepeatsEndsAtOnce) {
  const AsmText text = Lines(" ORG 8000H\n REPEAT 300\n IF 1\n INCLUDE \"TAB1\"\n REPEAT 300\n INCLUDE \"tab1\"\n ENDR\n"
                             " ENDIF\n ENDR\n DB 1");
  const asmedit::AssemblyResult r = asmedit::AssembleTab({{"TAB1", text}, {"TAB2", text}}, 0, {});
  EXPECT_EQ(r.ErrorMessage, "Recursive include");
  EXPECT_EQ(r.ErrorLine, 4);
  EXPECT_EQ(r.ErrorFile, "");
  // The other tab includes the first, which may not include the second back.
  const AsmText second = Lines(" ORG 8000H\n INCLUDE \"TAB1\"");
  const AsmText first = Lines(" NOP\n INCLUDE \"TAB2\"");
  const asmedit::AssemblyResult back = asmedit::AssembleTab({{"TAB1", first}, {"TAB2", second}}, 1, {});
  EXPECT_EQ(back.ErrorMessage, "Recursive include");
  EXPECT_EQ(back.ErrorFile, "TAB1");
  EXPECT_EQ(back.ErrorLine, 2);
}

// INCLUDE of a file over 4 MiB: refused with the limit in the message,
// without reading it. A file of empty lines is read in at most 40 bytes a
// line beyond its own size.
TEST(Include, SourcesOverTheSizeLimitAreRefusedAndOthersTakeMemoryByTheirLines) {
  TempFolder dir;
  const std::string huge = (dir / "huge.asm").string();
  for (const uint32_t size : {kMaxSourceBytes, kMaxSourceBytes + 1}) {
    FILE* f = ::fopen(huge.c_str(), "w");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(f), size), 0);
    ::fclose(f);
    AsmRun run;
    run.Assemble(" ORG 8000H\n INCLUDE \"" + huge + "\"\n DB 1");
    const bool over = size > kMaxSourceBytes;
    EXPECT_EQ(run.FirstCode() == asmerr::SourceTooLarge, over) << size;
    EXPECT_EQ(run.assembler.Sources().size(), over ? 1u : 2u) << size;
  }
  EXPECT_STREQ(AsmErrorMessage(asmerr::SourceTooLarge), "Source file too large: the limit is 4194304 bytes (4 MiB)");

  const std::string lines = dir.Write("lines.asm", std::string(size_t{1} << 19, '\n'));
  std::vector<uint8_t> memory(0xC000);
  TZ80Assembler a;
  a.SetOutputMemory(memory.data());
  const AsmText source = Lines(" ORG 8000H\n INCLUDE \"" + lines + "\"\n DB 1");
  const int64_t peak = test::PeakMemoryGrowth([&] { a.Assemble(source, -1, ""); });
  EXPECT_EQ(a.Assemble(source, -1, ""), 0);
  EXPECT_GE(peak, 0);
  EXPECT_LT(peak, int64_t{1 << 19} * (40 + 1));
}

}  // namespace
}  // namespace talvoc::test
