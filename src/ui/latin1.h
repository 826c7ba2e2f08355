// The engine keeps texts as Latin-1 bytes (the Spectrum's character set maps
// onto them one to one); the windows hand them to Qt and back with these.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace talvoc::ui {

inline QString Q(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string S(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace talvoc::ui
