/*
 * Packs named byte blocks into one archive image and gets a single block back out of it.
 * BuildArchive compresses the blocks first, because the directory written ahead of them needs
 * their packed sizes. ReadArchiveEntry adds up those sizes to find where a block starts, so the
 * data must lie in directory order, and gives that piece to RleDecompress.
 */
#include "files/archive.h"

#include <algorithm>
#include <array>

#include "core/machine.h"
#include "files/ascii.h"
#include "platform/file_io.h"

namespace talvoc {
namespace {

constexpr size_t kNameSize = 10;
constexpr size_t kDirEntrySize = 14;
// Escape, value and a 4-byte count.
constexpr size_t kRunItemSize = 6;
// Runs this long or longer are stored as one run item.
constexpr size_t kMinRun = 6;

// Low byte first whatever the host's byte order: 263 (107h) becomes 07 01 00 00.
void AppendDWord(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> RleCompress(std::span<const uint8_t> bytes) {
  // The escape byte is the least frequent value (the lowest among equals).
  std::array<size_t, 256> counts{};
  for (uint8_t b : bytes) ++counts[b];
  uint8_t escape = static_cast<uint8_t>(std::min_element(counts.begin(), counts.end()) -
                                        counts.begin());

  std::vector<uint8_t> out;
  // An upper bound, so the vector does not grow again: literals take their own size, a run of six
  // or more takes six bytes, and each escape byte costs at most one run item.
  out.reserve(5 + bytes.size() + kRunItemSize * counts[escape]);
  AppendDWord(out, static_cast<uint32_t>(bytes.size()));
  out.push_back(escape);
  size_t j = 0;
  while (j < bytes.size()) {
    uint8_t b = bytes[j];
    size_t k = 1;
    while (j + k < bytes.size() && bytes[j + k] == b) ++k;
    // An escape byte goes out as a run item even when it stands alone, since the reader would take
    // a bare one for the start of an item. With escape 0, seven 41h and one 42h become 00 41 07 00
    // 00 00 42.
    if (k >= kMinRun || b == escape) {
      out.push_back(escape);
      out.push_back(b);
      AppendDWord(out, static_cast<uint32_t>(k));
    } else {
      out.insert(out.end(), k, b);
    }
    j += k;
  }
  return out;
}

std::optional<std::vector<uint8_t>> RleDecompress(std::span<const uint8_t> entryData,
                                                  uint32_t maxRaw) {
  if (entryData.size() < 5) return std::nullopt;
  uint32_t rawLength = GetDWord(entryData.data());
  // Refused before the reserve below, so a damaged length cannot ask for a huge allocation.
  if (rawLength > maxRaw) return std::nullopt;
  uint8_t escape = entryData[4];
  std::vector<uint8_t> raw;
  raw.reserve(rawLength);
  size_t p = 5;
  while (raw.size() < rawLength && p < entryData.size()) {
    uint8_t b = entryData[p];
    if (b != escape) {
      raw.push_back(b);
      ++p;
      continue;
    }
    if (entryData.size() - p < kRunItemSize) break;  // a run item cut short
    uint8_t value = entryData[p + 1];
    uint32_t count = GetDWord(entryData.data() + p + 2);
    size_t room = rawLength - raw.size();
    // The count is cut to the room left, so the result stays within rawLength. A count of 0 adds
    // nothing, but p still moves on.
    raw.insert(raw.end(), std::min<size_t>(count, room), value);
    p += kRunItemSize;
  }
  return raw;
}

std::vector<uint8_t> BuildArchive(std::span<const ArchiveEntry> entries) {
  size_t n = std::min<size_t>(entries.size(), 255);
  std::vector<std::vector<uint8_t>> packed;
  for (size_t k = 0; k < n; ++k) packed.push_back(RleCompress(entries[k].Data));
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(n));
  for (size_t k = 0; k < n; ++k) {
    // Cut or padded to exactly 10 characters, which keeps the directory entries at a fixed 14
    // bytes.
    std::string name = entries[k].Name.substr(0, kNameSize);
    name.resize(kNameSize, ' ');
    out.insert(out.end(), name.begin(), name.end());
    AppendDWord(out, static_cast<uint32_t>(packed[k].size()));
  }
  for (const auto& p : packed) out.insert(out.end(), p.begin(), p.end());
  return out;
}

bool WriteArchive(const std::filesystem::path& file, std::span<const ArchiveEntry> entries) {
  return platform::WriteFileAtomic(file, BuildArchive(entries));
}

std::optional<std::vector<uint8_t>> ReadArchiveEntry(std::span<const uint8_t> archive,
                                                     std::string_view name) {
  if (archive.empty() || name.size() > kNameSize) return std::nullopt;
  size_t n = archive[0];
  // With the whole directory present, the reads through dir below stay in bounds: 3 entries need
  // 43 bytes.
  if (archive.size() < 1 + kDirEntrySize * n) return std::nullopt;
  // 64 bits wide, so adding up to 255 sizes of 32 bits cannot wrap.
  uint64_t position = 1 + kDirEntrySize * n;
  for (size_t k = 0; k < n; ++k) {
    const uint8_t* dir = archive.data() + 1 + kDirEntrySize * k;
    uint32_t size = GetDWord(dir + kNameSize);
    // Compares just the length of name, so an empty name matches the first entry.
    bool match = std::equal(name.begin(), name.end(), dir, [](char a, uint8_t b) {
      return LowerAscii(a) == LowerAscii(static_cast<char>(b));
    });
    if (match) {
      if (position >= archive.size()) return std::nullopt;
      // An entry's size may claim more than the file holds: use what is there.
      uint64_t available = std::min<uint64_t>(size, archive.size() - position);
      return RleDecompress(archive.subspan(position, available), kMaxArchiveEntryBytes);
    }
    position += size;
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> ReadArchiveEntry(const std::filesystem::path& file,
                                                     std::string_view name) {
  auto bytes = platform::ReadWholeFile(file, 64u << 20);
  // A failed read gives the same nullopt as an entry that was not found.
  if (!bytes) return std::nullopt;
  return ReadArchiveEntry(*bytes, name);
}

}  // namespace talvoc
