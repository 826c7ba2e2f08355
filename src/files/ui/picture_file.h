// A picture saved from a bitmap save dialog under the name the user typed:
// the file holds what its name says.
#pragma once

#include <QImage>

#include <optional>
#include <string>
#include <vector>

#include "files/file_ui.h"

namespace talvoc::ui {

struct PictureFile {
  std::string Name;
  // The format Qt writes ("png", "jpg"...); empty for a Windows bitmap.
  std::string Format;
};

// The file for a chosen name: the format its extension asks for where Qt
// writes that format; a Windows bitmap for a ".bmp" name and for any other,
// which then gets ".bmp" added (asking before that name overwrites a
// file). Nothing when the user keeps the file that name would overwrite.
std::optional<PictureFile> PictureFileFor(FileUi& ui, const std::string& chosen);

// The picture's bytes in a format Qt writes (empty when it could not).
std::vector<uint8_t> EncodePicture(const QImage& picture, const std::string& format);

}  // namespace talvoc::ui
