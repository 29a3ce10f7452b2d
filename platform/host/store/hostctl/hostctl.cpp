// hostctl: sets up and lists the emulated host's store.
//
//   hostctl server NAME [-ccsid N] [-user U] [-curlib LIB] [-syslibl "L1 L2"] [-usrlibl "L1 L2"]
//                       [-unreachable] [-default]
//   hostctl sysval SERVER NAME VALUE
//   hostctl object SERVER LIB NAME TYPE [-attr A] [-text T] [-size N] [-status C]
//   hostctl profile SERVER USER [-curlib LIB] [-text T]
//   hostctl describe SERVER LIB FILE DESC   (DESC: a local file of the text form, README.md)
//   hostctl project SERVER PRJ [GRP [PART]] [-type T]
//   hostctl library SERVER LIB [-text T]
//   hostctl file SERVER LIB FILE [-rcdlen N] [-text T] [-attr SRC|PF|LF|DSPF]
//   hostctl member SERVER LIB/FILE(MBR) LOCALFILE [-type T] [-text T] [-seq]
//   hostctl program SERVER LIB PGM HANDLER
//   hostctl list [SERVER [LIB [FILE]]]
//   hostctl calls SERVER
//   hostctl fault SERVER TARGET CODE | hostctl fault SERVER -clear
//   hostctl fault SERVER PGM:REQUEST entries N   (a list reported as N entries, README.md)
#include "host/convert.h"
#include "host/library_parts.h"
#include "host/programs.h"
#include "host/store.h"

#include "platform/system/file_write.h"
#include "platform/system/program_options.h"

#include <cstdio>
#include <cstdlib>
#include <climits>
#include <ctime>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace platform::host;

namespace {
// Turns one command line into one operation on the emulated host's store. main lets the standard
// options answer first, parse sorts the remaining arguments into words and options, and a chain of
// tests on the command name checks the word count, upper-cases host names and calls the store.
// Nothing is kept in the process between runs, so order matters across runs: a server comes before
// its libraries, a library before its files, and a file before its members. The exit code is 0
// when done, 1 when refused and 2 with the usage text.
struct Args {
  // The operands in order, without the command name; each command tests their exact number before
  // indexing them.
  std::vector<std::string> words;
  // Keyed by the option with its dash; a repeated option keeps its last value.
  std::map<std::string, std::string> options;
};

// Options that take a value; the others are switches.
bool takesValue(const std::string& o) {
  return o == "-ccsid" || o == "-user" || o == "-curlib" || o == "-text" || o == "-rcdlen" ||
         o == "-type" || o == "-syslibl" || o == "-usrlibl" || o == "-attr" || o == "-size" ||
         o == "-status";
}

// Starts at 2 because argv[0] is the program and argv[1] the command. False means a value option
// stood last with nothing after it.
bool parse(int argc, char** argv, Args& a) {
  for (int i = 2; i < argc; ++i) {
    std::string w = argv[i];
    // A dash followed by a digit stays a word, so a negative code such as -805 reaches the fault
    // command as an operand; a lone dash is a word too.
    if (w.size() > 1 && w[0] == '-' && !(w[1] >= '0' && w[1] <= '9')) {
      if (takesValue(w)) {
        if (i + 1 >= argc) return false;
        // The next argument is taken whatever it looks like, so "-text -seq" sets the text to
        // "-seq".
        a.options[w] = argv[++i];
      } else {
        // An option that takesValue does not list ends here as a switch. A new option with a value
        // must be added there, or its value would count as a word and upset the count tests.
        a.options[w] = "1";
      }
    } else {
      a.words.push_back(w);
    }
  }
  return true;
}

int fail(const std::string& text) {
  std::cerr << "hostctl: " << text << "\n";
  return 1;
}

// Accepts a whole decimal string within lo and hi, both included: "12x" fails because the parse
// stops at x. out is assigned even on failure, so use it only after true.
bool number(const std::string& s, long lo, long hi, long& out) {
  char* end = nullptr;
  out = std::strtol(s.c_str(), &end, 10);
  return !s.empty() && *end == '\0' && out >= lo && out <= hi;
}

// "LIB/FILE(MBR)" into its parts, upper-cased.
bool splitMember(const std::string& name, std::string& lib, std::string& file, std::string& mbr) {
  auto slash = name.find('/');
  auto open = name.find('(');
  // The npos tests come first, which also keeps back() from being called on an empty name.
  if (slash == std::string::npos || open == std::string::npos || open < slash ||
      name.back() != ')')
    return false;
  // For "mylib/qsrc(a)" slash is 5, open is 10 and the size 13, giving MYLIB, then 4 characters
  // QSRC, then 13 - 10 - 2 = 1 character A. The outputs are set before they are validated, so they
  // mean nothing after false.
  lib = upper(name.substr(0, slash));
  file = upper(name.substr(slash + 1, open - slash - 1));
  mbr = upper(name.substr(open + 1, name.size() - open - 2));
  return validName(lib) && validName(file) && validName(mbr);
}


std::vector<std::string> splitWords(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    // Trailing blanks leave j equal to i, and this test keeps them from adding an empty word.
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Shared by usage(), which prints it to standard error, and by the standard options, so a new
// command or option needs its line here.
const char kUsage[] =
    "usage: hostctl server|sysval|object|profile|describe|project|library|file|member|part|parts|"
    "program|list|"
    "calls|fault ...\n"
    "Sets up and lists the emulated host:\n"
    "  server NAME [-ccsid N] [-user U] [-curlib L] [-syslibl \"L1 L2\"] [-usrlibl \"L1 L2\"]\n"
    "              [-unreachable] [-default]\n"
    "  sysval SERVER NAME VALUE\n"
    "  object SERVER LIB NAME TYPE [-attr A] [-text T] [-size N] [-status C]\n"
    "  profile SERVER USER [-curlib LIB] [-text T]\n"
    "  describe SERVER LIB FILE DESCFILE\n"
    "  project SERVER PRJ [GRP [PART]] [-type T]\n"
    "  library SERVER LIB [-text T]\n"
    "  file SERVER LIB FILE [-rcdlen N] [-text T]\n"
    "  member SERVER LIB/FILE(MBR) TEXTFILE [-seq] [-type T] [-text T]\n"
    "  part SERVER NAME LIB/FILE(MBR) TEXTFILE [-type T] [-text T] [-seq]\n"
    "  parts SERVER\n"
    "  program SERVER LIB NAME ATTRIBUTE\n"
    "  list [SERVER [LIB [FILE]]]\n"
    "  calls SERVER\n"
    "  fault SERVER NAME CODE | fault SERVER -clear\n"
    "  fault SERVER PGM:REQUEST entries N\n"
    "  --help, --version   this text; the toolset's version\n";

int usage() {
  std::cerr << kUsage;
  return 2;
}

// "fault SERVER PGM:REQUEST entries N": the list-size rule of the faults file.
int entriesRule(const std::string& server, const std::string& target, const std::string& count) {
  // Splits at the first colon: "PGM:4" gives the name PGM and request 4. Both numbers must be 0 to
  // 65535, which makes the casts to unsigned lossless.
  auto colon = target.find(':');
  long request = 0, entries = 0;
  if (colon == std::string::npos || !number(target.substr(colon + 1), 0, 65535, request) ||
      !number(count, 0, 65535, entries))
    return usage();
  return setEntriesFault(server, target.substr(0, colon), static_cast<unsigned>(request),
                         static_cast<unsigned>(entries))
             ? 0
             : fail("no server " + server);
}
}  // namespace

int main(int argc, char** argv) {
  // A result of 0 or more is the exit code of an option already answered; a negative one means go
  // on. It runs before the command is read, since --help would otherwise be taken for a command
  // name.
  if (int rc = platform::system::answerStandardOptions(argc, argv, "hostctl", kUsage); rc >= 0)
    return rc;
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  Args a;
  if (!parse(argc, argv, a)) return fail("an option lacks its value");
  // The count test keeps operator[] from inserting an empty entry, which later count() tests would
  // take for a given option. An absent option and an empty value look alike here; code that must
  // tell them apart uses count() itself.
  auto opt = [&](const char* o) { return a.options.count(o) ? a.options[o] : std::string(); };
  auto need = [&](std::size_t n) { return a.words.size() == n; };

  if (cmd == "server") {
    if (!need(1)) return usage();
    std::string name = upper(a.words[0]);
    // An existing server is loaded and changed, so a second run keeps the settings it does not
    // name; a new one starts from the defaults.
    ServerConfig c = loadServer(name).value_or(ServerConfig{});
    c.name = name;
    long v = 0;
    if (!opt("-ccsid").empty()) {
      if (!number(opt("-ccsid"), 1, 65533, v)) return fail("the CCSID is not a number");
      // A number in range is not enough: member text is converted with this CCSID, so one without
      // tables is refused before anything is saved.
      if (!conversionTables(static_cast<int>(v))) return fail("CCSID " + opt("-ccsid") + " is not known");
      c.ccsid = static_cast<int>(v);
    }
    if (!opt("-user").empty()) c.userProfile = upper(opt("-user"));
    if (!opt("-curlib").empty()) c.initialLibraryList.current = upper(opt("-curlib"));
    for (auto [o, list] : {std::pair{"-syslibl", &c.initialLibraryList.system},
                           std::pair{"-usrlibl", &c.initialLibraryList.user}}) {
      // Tests for presence, not for a value, so -usrlibl "" empties the list. A given list
      // replaces the old one entirely.
      if (!a.options.count(o)) continue;
      list->clear();
      for (const auto& w : splitWords(opt(o))) {
        // Returning here leaves the stored server as it was, because only the loaded copy has
        // changed so far.
        if (!validName(upper(w))) return fail("not a library name: " + w);
        list->push_back(upper(w));
      }
    }
    if (a.options.count("-unreachable")) c.reachable = false;
    if (!saveServer(c)) return fail("the server name " + name + " is not valid");
    // Comes after saveServer because the library is made under the server's name, which for a new
    // server exists only from then on.
    if (!c.initialLibraryList.current.empty()) createLibrary(name, c.initialLibraryList.current);
    if (a.options.count("-default") &&
        (storeRoot().empty() ||
         !platform::system::replaceFile(storeRoot() + "/default", name + "\n")))
      return fail("the default server cannot be set");
    return 0;
  }
  if (cmd == "sysval") {
    if (!need(3)) return usage();
    std::string server = upper(a.words[0]), name = upper(a.words[1]);
    auto c = loadServer(server);
    if (!c) return fail("no server " + a.words[0]);
    if (!validName(name)) return fail("not a system value name: " + a.words[1]);
    // The values are a list of pairs, so the old entry is removed before the new one is appended;
    // otherwise setting a value twice would leave two entries. The value itself keeps its case.
    std::erase_if(c->systemValues, [&](const auto& kv) { return kv.first == name; });
    c->systemValues.emplace_back(name, a.words[2]);
    return saveServer(*c) ? 0 : fail("the server cannot be written");
  }
  if (cmd == "object") {
    if (!need(4)) return usage();
    std::string server = upper(a.words[0]), lib = upper(a.words[1]), name = upper(a.words[2]),
                type = upper(a.words[3]);
    long size = 0;
    // Without -size the number is not parsed and size stays 0.
    if (!opt("-size").empty() && !number(opt("-size"), 0, INT32_MAX, size))
      return fail("the size is not a number");
    if (opt("-status").size() > 1) return fail("the status is one character");
    ObjectEntry o{name, type, upper(opt("-attr")), opt("-text")};
    ObjectDetails d;
    d.size = size;
    // Without -status the default from ObjectDetails stands.
    if (!opt("-status").empty()) d.status = opt("-status")[0];
    // The order matters: the details belong to the object just made, and the || skips them when
    // createObject fails.
    if (!createObject(server, lib, o) || !setObjectDetails(server, lib, name, type, d))
      return fail("the object cannot be made (server and library must exist, names be valid)");
    return 0;
  }
  if (cmd == "profile") {
    if (!need(2)) return usage();
    std::string server = upper(a.words[0]), user = upper(a.words[1]);
    auto c = loadServer(server);
    if (!c) return fail("no server " + a.words[0]);
    if (!validName(user)) return fail("not a user profile name: " + a.words[1]);
    std::erase_if(c->userProfiles, [&](const auto& kv) { return kv.first == user; });
    // The library entry goes as well, so running the command again without -curlib removes the
    // user's earlier library.
    std::erase_if(c->profileLibraries, [&](const auto& kv) { return kv.first == user; });
    c->userProfiles.emplace_back(user, opt("-text"));
    if (!opt("-curlib").empty()) {
      // A refusal here loses nothing, since the erased entries are gone only from the loaded copy.
      if (!validName(upper(opt("-curlib")))) return fail("not a library name: " + opt("-curlib"));
      c->profileLibraries.emplace_back(user, upper(opt("-curlib")));
    }
    return saveServer(*c) ? 0 : fail("the server cannot be written");
  }
  if (cmd == "project") {
    if (a.words.size() < 2 || a.words.size() > 4) return usage();
    // Group and part become empty strings when left out. The project's names are kept as typed;
    // only the server is upper-cased.
    ProjectEntry e{a.words[1], a.words.size() > 2 ? a.words[2] : "", a.words.size() > 3 ? a.words[3] : "",
                   opt("-type")};
    return saveProjectEntry(upper(a.words[0]), e) ? 0 : fail("the project entry cannot be kept");
  }
  if (cmd == "describe") {
    if (!need(4)) return usage();
    auto text = readWholeFile(a.words[3]);
    if (!text) return fail("cannot read " + a.words[3]);
    return describeFile(upper(a.words[0]), upper(a.words[1]), upper(a.words[2]), *text)
               ? 0
               : fail("no file " + a.words[1] + "/" + a.words[2] + " on " + a.words[0]);
  }
  if (cmd == "library") {
    if (!need(2)) return usage();
    // Checked separately so that a failure of createLibrary can be reported as a bad library name.
    if (!loadServer(upper(a.words[0]))) return fail("no server " + a.words[0]);
    return createLibrary(upper(a.words[0]), upper(a.words[1]), opt("-text"))
               ? 0
               : fail("the library name " + a.words[1] + " is not valid");
  }
  if (cmd == "file") {
    if (!need(3)) return usage();
    FileDescription d;
    // The record length when -rcdlen is absent, as number() then never runs.
    long v = 92;
    if (!opt("-rcdlen").empty() && !number(opt("-rcdlen"), 13, 32766, v))
      return fail("the record length must be 13 to 32766");
    d.recordLength = static_cast<int>(v);
    d.text = opt("-text");
    if (!opt("-attr").empty()) d.attribute = upper(opt("-attr"));
    return createFile(upper(a.words[0]), upper(a.words[1]), upper(a.words[2]), d)
               ? 0
               : fail("the file cannot be made (server, library and name must exist and be valid)");
  }
  if (cmd == "member") {
    if (!need(3)) return usage();
    std::string server = upper(a.words[0]), lib, file, mbr;
    if (!splitMember(a.words[1], lib, file, mbr)) return fail("not a member name: " + a.words[1]);
    auto cfg = loadServer(server);
    auto d = fileDescription(server, lib, file);
    // The conversion needs both: the server gives the CCSID and the file the record length.
    if (!cfg || !d) return fail("no source file " + lib + "/" + file + " on " + server);
    auto text = readWholeFile(a.words[2]);
    if (!text) return fail("cannot read " + a.words[2]);
    std::size_t bad = 0;
    // Converts the whole text before anything is written, so a line that is too long leaves the
    // member untouched; bad then holds its number, counted from 1. Without -seq the records are
    // dated today.
    auto records = textToRecords(*text, d->recordLength, cfg->ccsid, a.options.count("-seq") > 0,
                                 todayDate(), &bad);
    if (!records) return fail("line " + std::to_string(bad) + " is longer than the record");
    if (!writeMember(server, lib, file, mbr, *records)) return fail("the member cannot be written");
    // Read back and changed only where an option is given, so replacing a member's lines keeps its
    // type and text. Testing count() lets -type "" clear the type.
    MemberInfo info = memberInfo(server, lib, file, mbr).value_or(MemberInfo{});
    if (a.options.count("-type")) info.sourceType = upper(opt("-type"));
    if (a.options.count("-text")) info.text = opt("-text");
    return setMemberInfo(server, lib, file, mbr, info) ? 0 : fail("the member cannot be written");
  }
  if (cmd == "program") {
    if (!need(4)) return usage();
    // A program is an ordinary object of type *PGM whose attribute holds the fourth operand, the
    // handler.
    ObjectEntry o{upper(a.words[2]), "*PGM", upper(a.words[3]), {}};
    return createObject(upper(a.words[0]), upper(a.words[1]), o)
               ? 0
               : fail("the program cannot be made (server and library must exist)");
  }
  if (cmd == "list") {
    if (a.words.empty()) {
      for (const auto& s : servers()) std::cout << s << "\n";
      return 0;
    }
    std::string server = upper(a.words[0]);
    // Tells an unknown server apart from one that has nothing to list.
    if (!loadServer(server)) return fail("no server " + a.words[0]);
    if (a.words.size() == 1) {
      for (const auto& l : libraries(server)) std::cout << l << "\n";
    } else if (a.words.size() == 2) {
      for (const auto& o : objects(server, upper(a.words[1])))
        std::cout << o.name << " " << o.type << " " << o.attribute << "\n";
    } else if (a.words.size() == 3) {
      std::string lib = upper(a.words[1]), file = upper(a.words[2]);
      for (const auto& m : members(server, lib, file)) {
        auto info = memberInfo(server, lib, file, m).value_or(MemberInfo{});
        auto recs = readMember(server, lib, file, m);
        // A member without stored information shows *NONE as its type, and one whose records
        // cannot be read shows 0.
        std::cout << m << " " << (info.sourceType.empty() ? "*NONE" : info.sourceType) << " "
                  << (recs ? recs->size() : 0) << " " << info.text << "\n";
      }
    } else {
      return usage();
    }
    return 0;
  }
  if (cmd == "part") {
    // A library part of the development manager: its member is written as `member` writes
    // one, then the part names it.
    if (!need(4)) return usage();
    std::string server = upper(a.words[0]), lib, file, mbr;
    if (!splitMember(a.words[2], lib, file, mbr)) return fail("not a member name: " + a.words[2]);
    auto cfg = loadServer(server);
    auto d = fileDescription(server, lib, file);
    if (!cfg || !d) return fail("no source file " + lib + "/" + file + " on " + server);
    auto text = readWholeFile(a.words[3]);
    if (!text) return fail("cannot read " + a.words[3]);
    std::size_t bad = 0;
    auto records = textToRecords(*text, d->recordLength, cfg->ccsid, a.options.count("-seq") > 0,
                                 todayDate(), &bad);
    if (!records) return fail("line " + std::to_string(bad) + " is longer than the record");
    if (!writeMember(server, lib, file, mbr, *records)) return fail("the member cannot be written");
    std::string type = upper(opt("-type"));
    MemberInfo info = memberInfo(server, lib, file, mbr).value_or(MemberInfo{});
    // Type and text are set even when their options are absent, unlike in the member command, so
    // that the member and the part saved below agree.
    info.sourceType = type;
    info.text = opt("-text");
    if (!setMemberInfo(server, lib, file, mbr, info)) return fail("the member cannot be written");
    // The host name is rebuilt from the upper-cased pieces, so "mylib/qsrc(a)" is kept as
    // "MYLIB/QSRC(A)", while the part's own name stays as typed.
    LibraryPart part{a.words[1], type, lib + "/" + file + "(" + mbr + ")", opt("-text")};
    return saveLibraryPart(server, part) ? 0 : fail("the part cannot be kept (name of 1-132 characters, type of 10)");
  }
  if (cmd == "parts") {
    if (!need(1)) return usage();
    std::string server = upper(a.words[0]);
    if (!loadServer(server)) return fail("no server " + a.words[0]);
    for (const auto& p : libraryParts(server)) {
      auto change = libraryPartChange(server, p.name);
      // Tabs separate the columns because texts may contain blanks; a dash stands for a part with
      // no recorded change.
      std::cout << p.name << "\t" << (p.type.empty() ? "*NONE" : p.type) << "\t" << p.hostName << "\t"
                << (change ? change->stamp : std::string("-")) << "\t" << p.text << "\n";
    }
    return 0;
  }
  if (cmd == "calls") {
    if (!need(1)) return usage();
    for (const auto& e : callLog(upper(a.words[0])))
      std::cout << e.kind << "\t" << e.name << "\t" << e.descriptor << "\t" << e.input << "\t"
                << e.code << "\t" << e.status << "\n";
    return 0;
  }
  if (cmd == "fault") {
    // Guards the case of no words at all, where a.words[0] would not exist; the count tests below
    // then end in usage.
    std::string server = a.words.empty() ? std::string() : upper(a.words[0]);
    // parse has stored -clear as a switch, so only the server is left as a word. A failure gives
    // exit code 1 without a message.
    if (need(1) && a.options.count("-clear")) return clearFaults(server) ? 0 : 1;
    long code = 0;
    // Must precede the next test, which refuses four words. The target is passed on as typed, here
    // and to setFault.
    if (a.words.size() == 4 && a.words[2] == "entries") return entriesRule(server, a.words[1], a.words[3]);
    // The limits are those of a 32-bit signed integer, so the cast below keeps the value.
    if (!need(3) || !number(a.words[2], INT32_MIN, INT32_MAX, code)) return usage();
    return setFault(server, a.words[1], static_cast<std::int32_t>(code)) ? 0 : fail("no server " + server);
  }
  // Reached only by an unknown command, since each branch above returns by itself.
  return usage();
}
