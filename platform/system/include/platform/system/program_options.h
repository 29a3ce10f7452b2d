#pragma once
// The options every program of the toolset answers besides its own words: "--help" prints the
// usage on standard output and ends with 0, "--version" prints the toolset's version and ends
// with 0, and any other first argument that begins with "--" prints the usage on standard
// error and ends with 2. Only the first argument is looked at, so that a later word (a search
// string, a start-up command) may begin with "--"; the programs' own option words begin with a
// single "-" and stay theirs.
//
//   int main(int argc, char** argv) {
//     if (int rc = platform::system::answerStandardOptions(argc, argv, "findcmd", kUsage); rc >= 0)
//       return rc;
//     ...
#include <cstdio>
#include <cstring>

#ifndef VANT_VERSION
#define VANT_VERSION "unknown"
#endif

namespace platform::system {

// The exit status to end with, or -1 when the program goes on with its own arguments.
inline int answerStandardOptions(int argc, char** argv, const char* program, const char* usage) {
  if (argc < 2 || !argv[1] || std::strncmp(argv[1], "--", 2) != 0) return -1;
  const char* a = argv[1];
  if (std::strcmp(a, "--help") == 0) {
    std::fputs(usage, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (std::strcmp(a, "--version") == 0) {
    std::printf("%s (Vant workstation toolset) %s\n", program, VANT_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::fprintf(stderr, "%s: unknown option %s\n", program, a);
  std::fputs(usage, stderr);
  return 2;
}

}  // namespace platform::system
