// INCLUDE from registered texts and from disk, and errors in included files.
// GCC 12 reports a false -Wrestrict inside std::string concatenation.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "asm_test_util.h"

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

}  // namespace
}  // namespace talvoc::test
