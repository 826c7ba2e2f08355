// The program's entry.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::puts(TALVOC_VERSION_TEXT);
  return 0;
}
