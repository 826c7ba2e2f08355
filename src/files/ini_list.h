// The settings file's text held as lines, with the lookups and typed reads
// and writes that decide its layout: section lines "[name]", key lines
// "key=value", section and key names compared without regard to letter case,
// a missing section or key created on first use (a missing key directly below
// its section line, so keys written into a new section end up in reverse
// order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {

class IniList {
 public:
  IniList() = default;
  // Splits text at CR, LF or CR LF. At most maxLines lines are kept.
  static IniList FromText(std::string_view text, size_t maxLines = 20000);
  // Every line followed by CR LF.
  std::string ToText() const;

  const std::vector<std::string>& Lines() const { return lines_; }

  // Index of the section's line; creates the section at the end when missing
  // (after a line holding one blank unless the list is empty).
  size_t IniFindSection(std::string_view section);
  // Index of the key's line inside the section; creates "key=" directly below
  // the section line when missing.
  size_t IniFindKey(std::string_view section, std::string_view key);

  // Readers: an empty value gets the default appended and returns it.
  bool IniReadBool(std::string_view section, std::string_view key, bool def);
  std::string IniReadString(std::string_view section, std::string_view key, std::string_view def);
  int32_t IniReadInteger(std::string_view section, std::string_view key, int32_t def);
  uint32_t IniReadCardinal(std::string_view section, std::string_view key, uint32_t def);
  uint16_t IniReadWord(std::string_view section, std::string_view key, uint16_t def);

  // Writers append the value's text to the key's line.
  void IniWriteBool(std::string_view section, std::string_view key, bool value);
  void IniWriteString(std::string_view section, std::string_view key, std::string_view value);
  void IniWriteInteger(std::string_view section, std::string_view key, int32_t value);
  void IniWriteCardinal(std::string_view section, std::string_view key, uint32_t value);
  void IniWriteWord(std::string_view section, std::string_view key, uint16_t value);

  // The key=value pairs of a section's lines as they stand (first section of
  // that name only), without creating anything.
  std::vector<std::pair<std::string, std::string>> SectionEntries(std::string_view section) const;

 private:
  size_t FindSectionLine(std::string_view section) const;  // npos when missing
  // The value text of the key's line, appending def when it is empty.
  std::string ReadValue(std::string_view section, std::string_view key, std::string_view def);
  void WriteValue(std::string_view section, std::string_view key, std::string_view value);

  std::vector<std::string> lines_;
};

// Signed 32-bit decimal text (optional sign, digits only); nothing for any
// other text or a number out of range.
std::optional<int32_t> TryParseIniInteger(std::string_view text);
// The same, with 0 for text that is not such a number.
int32_t ParseIniInteger(std::string_view text);

}  // namespace talvoc
