// GCC 12's optimiser reports overlapping or out-of-bounds copies
// (-Wrestrict, -Warray-bounds, -Wstringop-overflow) inside the standard
// library's own std::string and std::vector code for some short assignments,
// inserts, concatenations and resizes: false positives of that compiler
// version. The statements that trigger them are wrapped in these two
// macros, and nothing else is.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define TALVOC_STD_FALSE_POSITIVES_OFF                     \
  _Pragma("GCC diagnostic push")                           \
  _Pragma("GCC diagnostic ignored \"-Wrestrict\"")         \
  _Pragma("GCC diagnostic ignored \"-Warray-bounds\"")     \
  _Pragma("GCC diagnostic ignored \"-Wstringop-overflow\"")
#define TALVOC_STD_FALSE_POSITIVES_ON _Pragma("GCC diagnostic pop")
#else
#define TALVOC_STD_FALSE_POSITIVES_OFF
#define TALVOC_STD_FALSE_POSITIVES_ON
#endif
