// Build-time tool: reads the annotated 48K ROM listing (an HTML page whose
// labels are anchors followed by "<b>NAME</b>", the code line after them
// starting with "Lxxxx:") and writes the C++ table of ROM labels.
//
//   gen_rom_symbols <output.cpp> <listing.htm>...
//
// The first listing that exists is read. When none does the table is empty,
// so the program still builds.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Label {
  int address;
  std::string name;
};

std::string DecodeEntities(std::string s) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};
  for (auto [from, to] : kEntities) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
      s.replace(at, std::string(from).size(), to);
  }
  return s;
}

// The hex address of "Lxxxx" at text[pos], or -1.
int HexAddress(const std::string& text, size_t pos) {
  if (pos + 5 > text.size() || text[pos] != 'L') return -1;
  int v = 0;
  for (size_t i = pos + 1; i < pos + 5; ++i) {
    char c = text[i];
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

std::vector<Label> ParseListing(const std::string& html) {
  std::vector<Label> labels;
  const std::string anchor = "<a name=\"";
  for (size_t at = html.find(anchor); at != std::string::npos; at = html.find(anchor, at + 1)) {
    size_t lineEnd = html.find('\n', at);
    if (lineEnd == std::string::npos) lineEnd = html.size();
    size_t bold = html.find("<b>", at);
    size_t boldEnd = html.find("</b>", at);
    if (bold == std::string::npos || boldEnd == std::string::npos || boldEnd > lineEnd) continue;
    std::string name = DecodeEntities(html.substr(bold + 3, boldEnd - bold - 3));
    // The anchor's own name ("L0296"), else the code line that follows.
    int address = HexAddress(html, at + anchor.size());
    if (address < 0 || html[at + anchor.size() + 5] != '"') address = HexAddress(html, lineEnd + 1);
    if (address < 0 || name.empty()) continue;
    labels.push_back({address, name});
  }
  std::stable_sort(labels.begin(), labels.end(),
                   [](const Label& a, const Label& b) { return a.address < b.address; });
  return labels;
}

std::string CppString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: gen_rom_symbols <output.cpp> <listing.htm>...\n";
    return 2;
  }
  const char* output = argv[1];
  std::string html;
  bool found = false;
  for (int i = 2; i < argc && !found; ++i) {
    if (std::ifstream in{argv[i], std::ios::binary}) {
      std::ostringstream ss;
      ss << in.rdbuf();
      html = ss.str();
      found = true;
    }
  }
  if (!found) std::cerr << "gen_rom_symbols: no ROM listing found; the ROM label table stays empty\n";
  const std::vector<Label> labels = ParseListing(html);
  std::ostringstream out;
  out << "// Generated at build time from the annotated 48K ROM listing. Do not edit.\n"
      << "#include \"core/rom_symbols.h\"\n\nnamespace talvoc {\nnamespace {\n"
      << "constexpr TSymbol kSymbols[] = {\n";
  for (const Label& l : labels) out << "    {0, " << CppString(l.name) << ", " << l.address << "},\n";
  if (labels.empty()) out << "    {0, \"\", -1},\n";
  out << "};\n}  // namespace\n\nstd::span<const TSymbol> RomSymbols() {\n"
      << "  return std::span<const TSymbol>(kSymbols, " << labels.size() << ");\n}\n\n"
      << "}  // namespace talvoc\n";
  // Rewrite only when the text changes, so that nothing rebuilds needlessly.
  std::string text = out.str();
  std::string old;
  if (std::ifstream prev{output, std::ios::binary}) {
    std::ostringstream ss;
    ss << prev.rdbuf();
    old = ss.str();
  }
  if (old != text) {
    std::ofstream file{output, std::ios::binary | std::ios::trunc};
    file << text;
    if (!file) {
      std::cerr << "gen_rom_symbols: cannot write " << output << "\n";
      return 1;
    }
  }
  return 0;
}
