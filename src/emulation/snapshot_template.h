// The 128K snapshot template taken from the 128K ROM itself: a private
// machine boots the unpatched ROM pair from address 0 until it shows its
// start-up menu (files/snapshot.h describes the template).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace talvoc {

// The template of the pair (ROM 0 then ROM 1, 32 KB); the fixed fallback
// when pair is too short to hold both.
std::vector<uint8_t> BootSnapshot128Template(std::span<const uint8_t> pair);

}  // namespace talvoc
