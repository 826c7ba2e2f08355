/*
 * Settles the name and format a picture is saved under, then encodes it in memory so that the
 * caller gets bytes.
 */
#include "files/ui/picture_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include <filesystem>

namespace talvoc::ui {

std::optional<PictureFile> PictureFileFor(FileUi& ui, const std::string& chosen) {
  std::string extension = std::filesystem::path(chosen).extension().string();
  // extension() keeps its dot, so "Art.PNG" gives ".PNG", then "PNG", and lower case makes it
  // "png".
  if (!extension.empty()) extension.erase(0, 1);
  const QByteArray format = QString::fromStdString(extension).toLower().toLatin1();
  if (format == "bmp") return PictureFile{chosen, {}};
  if (!format.isEmpty() && QImageWriter::supportedImageFormats().contains(format))
    return PictureFile{chosen, format.toStdString()};
  // No format named, or one Qt does not write: a bitmap, named so.
  PictureFile file{chosen + ".bmp", {}};
  // Only here does the name differ from the chosen one: "art.xyz" becomes "art.xyz.bmp".
  if (!AskOverwrite(ui, file.Name)) return std::nullopt;
  return file;
}

std::vector<uint8_t> EncodePicture(const QImage& picture, const std::string& format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, format.c_str())) return {};
  return {bytes.begin(), bytes.end()};
}

}  // namespace talvoc::ui
