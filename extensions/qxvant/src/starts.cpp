// Subcommands 0 and 4, the debugger launcher for the document's member, and 2, 3, 5, 7 and 8,
// the program generation tool for it.
#include "vant.h"

#include "toolset/util.h"

namespace qxvant {

// Returns 0 also when the document has no record, and 1 only when the process start reports a
// failure.
int startDebugger(EditHandle* h, bool prompt) {
  MemberRecord* r = recordOf(h);
  if (!r) return 0;
  std::string arguments;
  if (r->host()) {
    char library[11] = "", file[11] = "", member[11] = "";
    UtilVfyKOSNativeFileSpec(r->server, r->hostName, library, file, member, 1, 0);
    arguments = "-SRV " + quotedWord(r->server) + " -LIB " + quotedWord(library) + " -MBR " +
                quotedWord(member) + " -PROMPT " + (prompt ? "Y" : "N");
  } else {
    // A local file has no member to pass, so the debugger prompts even when `prompt` is false.
    arguments = "-PROMPT Y";
  }
  return UtilStartProcess("vantdbg", arguments) != 0 ? 1 : 0;
}

// The letter only adds options: '2' adds none, while '8' passes both tests below and gives " -P N
// -A UPDPGM".
int startGenerator(EditHandle* h, char letter) {
  MemberRecord* r = recordOf(h);
  if (!r) return 0;
  std::string arguments = quotedWord(query(h, "NAME"));
  // An empty source type leaves -ST out altogether.
  if (r->sourceType[0]) arguments += " -ST " + quotedWord(r->sourceType);
  if (letter == '3' || letter == '8') arguments += " -P N";
  if (letter == '5') arguments += " -A CRTPGM";
  if (letter == '7' || letter == '8') arguments += " -A UPDPGM";
  return UtilStartProcess("zrnlgen", arguments) != 0 ? 1 : 0;
}

}  // namespace qxvant
