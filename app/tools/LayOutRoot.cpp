// velakt3-root ROOT/BIN/velakt3: makes the ini file and MASTER's default files that are missing
// around the program, as an installation ships them.
#include "app/ProgramRoot.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ROOT/BIN/<program>\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!LayOutProgramRoot(argv[1], &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  return 0;
}
