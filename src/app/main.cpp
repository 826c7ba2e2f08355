// The program's entry.
#include "ide/ui/startup.h"

int main(int argc, char** argv) { return talvoc::ui::RunTalvoC(argc, argv); }
