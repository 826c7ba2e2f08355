// "-dumptxt": a program, tape or snapshot file loaded through the ROM's LOAD
// on a Spectrum of its own, without windows, and its listing written as .bas
// text beside it ("_BASIC.txt" added to the name unless it ends in ".txt").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "files/log.h"

namespace talvoc {

struct RomImages;

// Loads file and writes its listing on a machine of the ROM images given.
// The data archive is looked up as the program does unless archive is
// given. False, with the reason in *error, when the ROM is not the standard
// image, the archive is missing or the file does not load as a program.
// What the load says of the listing written goes to log.
bool DumpListingToText(const RomImages& roms, const std::string& file, std::string* error = nullptr,
                       const std::filesystem::path& archive = {}, const LogSink& log = {});

// The command "FILE -dumptxt": argument (relative to the current folder)
// dumped with the ROM files the program finds; what went wrong goes to
// standard error. The process's exit status: 0 when the listing was written.
int DumpTextCommand(std::string_view argument);

}  // namespace talvoc
