// A machine whose BASIC areas are laid out as the ROM lays them out after
// start-up, without running the ROM: program, variables, edit line,
// workspace and calculator stack, with the machine stack high above.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "basic/program_area.h"
#include "basic/spectrum_text.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "core/machine.h"

namespace talvoc::testing {

// A line record: number (high byte first), length, body, 13.
inline std::string LineRecordBytes(int number, std::string_view body) {
  std::string r;
  r.push_back(static_cast<char>(number >> 8));
  r.push_back(static_cast<char>(number & 0xFF));
  const size_t len = body.size() + 1;
  r.push_back(static_cast<char>(len & 0xFF));
  r.push_back(static_cast<char>(len >> 8));
  r.append(body);
  r.push_back('\r');
  return r;
}

// A hidden number for a small integer: 14, 0, 0, low, high, 0.
inline std::string HiddenInt(int v) {
  return std::string{14, 0, 0, static_cast<char>(v & 0xFF), static_cast<char>(v >> 8), 0};
}

// The record of a typed line: tokenised, hidden numbers by exact rounding.
inline std::string TypedLine(int number, std::string_view text) {
  basic::ExactLiteralConverter conv;
  auto body = basic::InsertHiddenNumbers(basic::TokeniseLine(text), conv);
  return LineRecordBytes(number, body ? *body : std::string());
}

class BasicAreas {
 public:
  static constexpr uint16_t kProg = 23755;
  static constexpr uint16_t kChans = 23734;

  BasicAreas() : owner_(std::make_unique<Machine>()), m(*owner_) { Layout("", "", ""); }

  // program: line records; vars: variable records without the end marker
  // 128; editText: the edit line's text without 13 and 128.
  void Layout(std::string_view program, std::string_view vars, std::string_view editText) {
    using namespace sysvar;
    m.PutWord(CHANS, kChans);
    m.PutWord(CURCHL, kChans);
    m.PutWord(PROG, kProg);
    uint16_t a = kProg;
    a = Put(a, program);
    m.PutWord(VARS, a);
    a = Put(a, vars);
    a = Put(a, "\x80");
    m.PutWord(E_LINE, a);
    const uint16_t eline = a;
    a = Put(a, editText);
    m.PutWord(K_CUR, a);
    a = Put(a, "\r\x80");
    m.PutWord(WORKSP, a);
    m.PutWord(STKBOT, a);
    m.PutWord(STKEND, a);
    m.PutWord(DEST, 0);
    m.PutWord(NXTLIN, kProg);
    m.PutWord(DATADD, static_cast<uint16_t>(kProg - 1));
    m.PutWord(CH_ADD, eline);
    m.PutWord(X_PTR, 0);
    m.Memory[FLAGX] = 0;        // editing a line
    m.Memory[TV_FLAG] = 0x01;   // lower screen in use
    m.CPU.SP = 0xFF40;
    m.EditAnchor = m.GetWord(K_CUR);
  }

  uint16_t Var(uint16_t sv) const { return m.GetWord(sv); }
  std::string Bytes(uint16_t from, uint16_t to) const {
    return std::string(m.Memory.begin() + from, m.Memory.begin() + to);
  }
  std::string Program() const { return Bytes(Var(sysvar::PROG), Var(sysvar::VARS)); }

  // The program as listing lines: number, blank, spelled-out body.
  std::vector<std::string> Listing() const {
    std::vector<std::string> lines;
    for (const basic::LineRecord& r : basic::ProgramLines(m)) {
      const std::string body = Bytes(static_cast<uint16_t>(r.body()), static_cast<uint16_t>(r.bodyEnd));
      lines.push_back(std::to_string(r.number) + " " + basic::DeTokeniseLine(body));
    }
    return lines;
  }

  uint16_t Put(uint16_t a, std::string_view bytes) {
    for (char c : bytes) m.Memory[a++] = static_cast<uint8_t>(c);
    return a;
  }

 private:
  std::unique_ptr<Machine> owner_;

 public:
  Machine& m;
};

}  // namespace talvoc::testing
