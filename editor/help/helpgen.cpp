// Writes the editor's help library: the written panels, then the panels that the build makes
// from the editor's own tables, so that they never go stale: the commands (16136) and the keys
// with their default actions (16151).
//   quiledit_helpgen WRITTEN.HLP.in OUT.HLP
#include "commands/defaults.h"
#include "commands/tables.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

// Builds the whole help library in memory and writes it once at the end: the written panels byte
// for byte, then a command panel from keywordtab and a key panel from lexdefaultkeys. The input is
// read before the output is opened, so an unreadable input leaves an existing output untouched.
// Exit codes are 2 for a wrong argument count and 1 for a file that fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quiledit_helpgen WRITTEN OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "quiledit_helpgen: %s cannot be read\n", argv[1]);
    return 1;
  }
  std::ostringstream out;
  out << in.rdbuf();
  out << ".panel 16136 Command reference\n"
         "The editor's commands. Type one into the {link 16087 command line}; HELP followed by a\n"
         "command's name tells more of it.\n\n";
  for (int i = 0; i < kKeywordCounts[KW_COMMANDS]; ++i) out << "  " << keywordtab[KW_COMMANDS][i] << "\n";
  out << "\n.panel 16151 Keys\n"
         "The keys and what they do until a profile or Options > Keys changes them. The other keys\n"
         "type, move and delete as usual; F1 is help. SET ACTION.<key> and SET ACCELERATOR. change\n"
         "them; see also {link 16106 the key sets}.\n\n";
  size_t count = 0;
  const char* const* keys = lexdefaultkeys(&count);
  for (size_t i = 0; i < count; ++i) {
    std::string line = keys[i];
    // Entries starting with neither prefix are left out of the panel.
    if (line.rfind("ACTION.", 0) == 0) {
      line.erase(0, 7);
      size_t blank = line.find(' ');
      std::string key = line.substr(0, blank);
      std::string action = blank == std::string::npos ? "" : line.substr(blank + 1);
      // Actions line up after a 16-character key column: a key of 3 characters gets 13 blanks, one
      // of 16 or more gets a single blank.
      out << "  " << key << std::string(key.size() < 16 ? 16 - key.size() : 1, ' ') << action << "\n";
    } else if (line.rfind("ACCELERATOR.", 0) == 0) {
      line.erase(0, 12);
      // The order is reversed here: the action comes first and the key is the rest, so the two are
      // swapped to print in the same columns.
      size_t blank = line.find(' ');
      std::string action = line.substr(0, blank);
      std::string key = blank == std::string::npos ? "" : line.substr(blank + 1);
      out << "  " << key << std::string(key.size() < 16 ? 16 - key.size() : 1, ' ') << action << "\n";
    }
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out.str();
  return file.good() ? 0 : 1;
}
