/*
 * Keeps INI text as a list of lines and finds sections and keys by scanning it, ignoring letter
 * case. FromText and ToText convert between the text and the lines. The typed readers and writers
 * go through IniFindKey, which creates a missing section or key, so even a read can change the
 * list: ReadValue also stores the default in an empty entry. SectionEntries is the lookup that
 * leaves the list untouched. Line indexes hold only until the next insertion.
 */
#include "files/ini_list.h"

#include <charconv>
#include <limits>

#include "files/ascii.h"

namespace talvoc {
namespace {

bool IsSectionLine(std::string_view line, std::string_view section) {
  // The length test comes first and also keeps front and back off an empty line. It makes the
  // match exact, so "[Main] " with a trailing space is not the section "Main".
  return line.size() == section.size() + 2 && line.front() == '[' && line.back() == ']' &&
         EqualNoCase(line.substr(1, section.size()), section);
}

// "key=" at the start of the line, the key in any letter case.
bool IsKeyLine(std::string_view line, std::string_view key) {
  // The "=" must follow the key at once: "Size" matches "size=3" but neither "SizeX=3" nor "Size
  // =3".
  return line.size() > key.size() && line[key.size()] == '=' &&
         EqualNoCase(line.substr(0, key.size()), key);
}

}  // namespace

namespace {
std::optional<int64_t> TryParseIniInteger64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars does not accept a leading plus sign, so it is stepped over here.
  if (*first == '+') ++first;
  if (first == last || (*first == '-' && first + 1 == last)) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(first, last, value);
  // The whole text must be a number: "12abc", " 12" and a value too large for 64 bits all give no
  // result.
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}
}  // namespace

std::optional<int32_t> TryParseIniInteger(std::string_view text) {
  const std::optional<int64_t> value = TryParseIniInteger64(text);
  if (!value || *value < std::numeric_limits<int32_t>::min() ||
      *value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*value);
}

int32_t ParseIniInteger(std::string_view text) { return TryParseIniInteger(text).value_or(0); }

IniList IniList::FromText(std::string_view text, size_t maxLines) {
  IniList list;
  size_t start = 0;
  while (start < text.size() && list.lines_.size() < maxLines) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      list.lines_.emplace_back(text.substr(start));
      break;
    }
    list.lines_.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // "\r\n" counts as one break, while a lone "\r" or "\n" also ends a line. A break at the very
    // end adds no empty line, so the output of ToText does not grow when read back.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return list;
}

std::string IniList::ToText() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

size_t IniList::FindSectionLine(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (IsSectionLine(lines_[i], section)) return i;
  return std::string::npos;
}

size_t IniList::IniFindSection(std::string_view section) {
  size_t found = FindSectionLine(section);
  if (found != std::string::npos) return found;
  // A spacer line sets the new section off from the one before; it has no "=", so the key lookups
  // pass over it.
  if (!lines_.empty()) lines_.emplace_back(" ");
  std::string line(1, '[');
  line.append(section).push_back(']');
  lines_.push_back(std::move(line));
  return lines_.size() - 1;
}

size_t IniList::IniFindKey(std::string_view section, std::string_view key) {
  size_t s = IniFindSection(section);
  for (size_t i = s + 1; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    if (!line.empty() && line[0] == '[') break;
    if (IsKeyLine(line, key)) return i;
  }
  // New keys go directly below the section line, so adding A and then B leaves B above A. The
  // lines after it move down by one.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(s + 1), std::string(key) + "=");
  return s + 1;
}

std::vector<std::pair<std::string, std::string>> IniList::SectionEntries(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  size_t s = FindSectionLine(section);
  if (s == std::string::npos) return entries;
  for (size_t i = s + 1; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    if (!line.empty() && line[0] == '[') break;
    size_t eq = line.find('=');
    // Lines without "=" or with nothing before it are skipped. The split is at the first "=", so
    // "a=b=c" gives "a" and "b=c".
    if (eq == std::string::npos || eq == 0) continue;
    entries.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return entries;
}

std::string IniList::ReadValue(std::string_view section, std::string_view key,
                               std::string_view def) {
  size_t i = IniFindKey(section, key);
  std::string& line = lines_[i];
  std::string value = line.substr(key.size() + 1);
  // An empty value counts as missing: it takes the default, which then also appears in the saved
  // text.
  if (value.empty()) {
    line += def;
    return std::string(def);
  }
  return value;
}

void IniList::WriteValue(std::string_view section, std::string_view key, std::string_view value) {
  lines_[IniFindKey(section, key)] += value;
}

bool IniList::IniReadBool(std::string_view section, std::string_view key, bool def) {
  // Only the exact text "1" is true; "true" or "01" reads as false whatever the default is.
  return ReadValue(section, key, def ? "1" : "0") == "1";
}

std::string IniList::IniReadString(std::string_view section, std::string_view key,
                                   std::string_view def) {
  return ReadValue(section, key, def);
}

int32_t IniList::IniReadInteger(std::string_view section, std::string_view key, int32_t def) {
  // The default serves a missing or empty entry; text that is no 32-bit integer gives 0 instead.
  return ParseIniInteger(ReadValue(section, key, std::to_string(def)));
}

uint32_t IniList::IniReadCardinal(std::string_view section, std::string_view key, uint32_t def) {
  // Written unsigned; a negative value (as older files may hold) wraps.
  const std::optional<int64_t> value =
      TryParseIniInteger64(ReadValue(section, key, std::to_string(def)));
  // Parsed in 64 bits because 4000000000 does not fit a signed 32-bit integer. The range reaches
  // down to the signed minimum, so -1 passes and becomes 4294967295, while anything outside gives
  // 0.
  if (!value || *value < std::numeric_limits<int32_t>::min() ||
      *value > std::numeric_limits<uint32_t>::max())
    return 0;
  return static_cast<uint32_t>(*value);
}

uint16_t IniList::IniReadWord(std::string_view section, std::string_view key, uint16_t def) {
  // The cast keeps the low 16 bits: 65537 reads as 1 and -1 as 65535.
  return static_cast<uint16_t>(ParseIniInteger(ReadValue(section, key, std::to_string(def))));
}

void IniList::IniWriteBool(std::string_view section, std::string_view key, bool value) {
  WriteValue(section, key, value ? "1" : "0");
}
void IniList::IniWriteString(std::string_view section, std::string_view key,
                             std::string_view value) {
  // A line break would split the entry; a string value never holds one.
  std::string oneLine;
  for (char c : value)
    if (c != '\r' && c != '\n') oneLine += c;
  WriteValue(section, key, oneLine);
}
void IniList::IniWriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteValue(section, key, std::to_string(value));
}
void IniList::IniWriteCardinal(std::string_view section, std::string_view key, uint32_t value) {
  WriteValue(section, key, std::to_string(value));
}
void IniList::IniWriteWord(std::string_view section, std::string_view key, uint16_t value) {
  WriteValue(section, key, std::to_string(value));
}

}  // namespace talvoc
