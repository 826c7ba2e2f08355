// Small helpers shared by the file tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/file_ui.h"

namespace talvoc::test {

// While it lives, a write that would make a file larger than bytes fails as
// on a full disk (the file size limit, its signal ignored); then the limit
// and the signal's handling come back.
class WritesStopAfter {
 public:
  explicit WritesStopAfter(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &kept_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = kept_;
    small.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~WritesStopAfter() {
    ::setrlimit(RLIMIT_FSIZE, &kept_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  WritesStopAfter(const WritesStopAfter&) = delete;
  WritesStopAfter& operator=(const WritesStopAfter&) = delete;
  bool Set() const { return set_; }

 private:
  struct rlimit kept_ {};
  void (*oldHandler_)(int) = nullptr;
  bool set_ = false;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("talvoc_files_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Records what the file code shows and answers questions with a set answer.
class RecordingUi : public FileUi {
 public:
  struct Message {
    std::string text, caption;
  };
  std::vector<Message> messages;
  std::vector<Message> questions;
  MessageResult answer = MessageResult::No;
  FileDialogAnswer dialogAnswer;
  std::vector<FileDialogRequest> dialogs;

  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon) override {
    messages.push_back({std::string(text), std::string(caption)});
  }
  MessageResult Ask(std::string_view text, std::string_view caption, MessageButtons,
                    MessageIcon) override {
    questions.push_back({std::string(text), std::string(caption)});
    return answer;
  }
  FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override {
    dialogs.push_back(request);
    return dialogAnswer;
  }
};

// Rounds of a fuzz test: the default, times TALVOC_FUZZ_SCALE when set (for
// longer runs under the sanitizers).
inline int FuzzRounds(int rounds) {
  const char* scale = std::getenv("TALVOC_FUZZ_SCALE");
  int factor = scale ? std::atoi(scale) : 1;
  return rounds * (factor > 0 ? factor : 1);
}

// Bounded random mutation of a valid input: flips, overwrites, cuts and
// inserts a few bytes, so readers meet damaged lengths and short data.
inline std::vector<uint8_t> Mutate(const std::vector<uint8_t>& base, std::mt19937& rng) {
  std::vector<uint8_t> out = base;
  int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    switch (rng() % 5) {
      case 0:
        if (!out.empty()) out[rng() % out.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        if (!out.empty()) out[rng() % out.size()] = static_cast<uint8_t>(rng());
        break;
      case 2:
        if (!out.empty()) out.resize(rng() % out.size());
        break;
      case 3:
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(out.empty() ? 0 : rng() % out.size()),
                   static_cast<uint8_t>(rng()));
        break;
      case 4:  // a large or odd value where lengths live
        if (out.size() >= 2) {
          size_t at = rng() % (out.size() - 1);
          out[at] = 0xFF;
          out[at + 1] = static_cast<uint8_t>(rng() % 2 ? 0xFF : 0x00);
        }
        break;
    }
  }
  return out;
}

// Outside tools: found on PATH, run through the shell (a command line) or
// without it (a program and its arguments); stdout and stderr kept apart.
struct ToolResult {
  int status = -1;
  std::string out, err;
};
// An outside tool's full path, looked up on PATH as the shell does; empty
// when it is missing.
inline std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate.string();
  }
  return {};
}
inline bool HaveTool(const std::string& name) { return !FindTool(name).empty(); }

// Runs a program (a full path) with its arguments, no shell between, its
// standard output and error into the files given; its exit status, or -1
// when it did not run to its end.
inline int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& out,
                      const std::filesystem::path& err) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
// A Z80 source assembled by pasmo into a flat binary (--bin): its bytes, or
// nothing when pasmo is missing or refuses the source.
inline std::vector<uint8_t> PasmoBinary(const std::string& source) {
  const std::string pasmo = FindTool("pasmo");
  if (pasmo.empty()) return {};
  TempDir dir;
  if (FILE* f = std::fopen((dir / "code.asm").c_str(), "wb")) {
    std::fwrite(source.data(), 1, source.size(), f);
    std::fclose(f);
  }
  if (RunProgram({pasmo, "--bin", (dir / "code.asm").string(), (dir / "code.bin").string()}, dir / "out",
                 dir / "err") != 0)
    return {};
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen((dir / "code.bin").c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}
inline ToolResult RunTool(const std::string& command) {
  ToolResult r;
  std::filesystem::path errFile =
      std::filesystem::temp_directory_path() / ("talvoc_tool_err_" + std::to_string(::getpid()));
  FILE* p = ::popen((command + " 2>" + errFile.string()).c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (FILE* e = std::fopen(errFile.c_str(), "rb")) {
    while ((n = std::fread(buffer, 1, sizeof buffer, e)) > 0) r.err.append(buffer, n);
    std::fclose(e);
  }
  std::filesystem::remove(errFile);
  return r;
}
inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

}  // namespace talvoc::test
