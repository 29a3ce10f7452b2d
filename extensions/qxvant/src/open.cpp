// Opening host members and local files: the fetch into a working copy under a lock, the load
// into a new document, the member record, the browse copy of an open member, and the insert.
#include "vant.h"

#include "toolset/cmdline.h"
#include "toolset/hostreq.h"
#include "toolset/util.h"
#include "toolset/vantprofile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace qxvant {
namespace {

// The results of parse() are read from these same objects, so the struct must outlive both the
// parsing and the later reads. Options not registered here come back from invalidOptions() and are
// handed on to the editor's QL command.
struct OpenOptions {
  CmdLineOption srcType{"SRCTYPE", "ST", CmdLineOption::OneParm, 10};
  CmdLineOption langProf{"LANGPROF", "L", CmdLineOption::OneParm};
  CmdLineOption docType{"DOCTYPE", "DT", CmdLineOption::OneParm};
  CmdLineOption prefixFormat{"PREFIXFORMAT", "PF", CmdLineOption::OneParm};
  CmdLineOption prefixText{"PREFIXTEXT", "PT", CmdLineOption::OneParm};
  CmdLineOption seqNum{"SEQNUM", "N", CmdLineOption::OneParm};
  CmdLineOption dbDelim{"DBDELIM", "B", CmdLineOption::OneParm};
  CmdLineOption memberLock{"MEMBERLOCK", "M", CmdLineOption::OneParm};
  CmdLineOption prompt{"PROMPT", "P", CmdLineOption::OneParm};
  CmdLineOption event{"EVENT", "E", CmdLineOption::Switch};
  CmdLineOption focus{"FOCUS", "F", CmdLineOption::Switch};
  CmdLineOption browse{"BROWSE", "V", CmdLineOption::Switch};
  CmdLineOption desc{"DESC", "D", CmdLineOption::OneParm, 50};

  void registerWith(CmdLine& c) {
    for (CmdLineOption* o : {&srcType, &langProf, &docType, &prefixFormat, &prefixText, &seqNum,
                             &dbDelim, &memberLock, &prompt, &event, &focus, &browse, &desc})
      c.registerOption(*o);
  }
};

// The editor's view of the prefix: sequence numbers and dates take 12 columns.
void prefixFormat(EditHandle* h, const MemberRecord& r) {
  // A record length of 92 gives sequenced text a limit of 80. A length of 0, as atoi gives for a
  // file without the .LRECL attribute, sets no limit.
  int reserve = r.sequenced() ? 12 : 0;
  command(h, "SET", r.sequenced() ? "PREFIXDISPLAYFORMAT 999999 XX/XX/XX" : "PREFIXDISPLAYFORMAT 99999");
  if (!r.browse() && r.recordLength > reserve)
    command(h, "QLQUIL", "SET TEXTLIMIT " + std::to_string(r.recordLength - reserve));
}

// A second, read-only document of an open member, loaded from a copy of its working file.
int browseCopy(EditHandle* h, const MemberRecord& open, const std::string& documentName) {
  // The copied record keeps the server, member and source type of the open one; its file and its
  // browse flag change, so the second document has a file of its own.
  auto copy = std::make_unique<MemberRecord>(open);
  std::string file = tmpFilename({}, "BRW");
  std::error_code ec;
  // tmpFilename has already created the file, so the copy must be allowed to overwrite it.
  std::filesystem::copy_file(open.localFile, file, std::filesystem::copy_options::overwrite_existing, ec);
  setField(copy->localFile, file);
  copy->flags |= kBrowseCopy;
  std::string load = quotedName(file);
  if (copy->sequenced()) load += " -PF 999999XXXXXX -PT " + today();
  if (dbcs()) load += " -SOSI MAINTAIN";
  load += " -NFL";
  load += copy->host() ? " -BIDI VISUAL" : " -BIDI LOGICAL";
  std::string lang;
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    lang = p.getLangProfileForSourceType(copy->sourceType);
  } catch (const std::exception&) {
  }
  if (!lang.empty()) load += " -DT " + lang;
  // The local handle moves to the new document with the load. The calls after it go through call,
  // so h stays on the open member.
  EditHandle call = *h;
  int rc = EditInvokeCommand(&call, "QLQUIL", ("QL " + load).c_str());
  if (rc < 0 || rc == 3) {
    removeCopy(file);
    return rc;
  }
  // Only a loaded document takes over the record; after a failed load the unique_ptr still frees
  // it.
  EditSetFileDataPtr(&call, copy.release());
  std::string name = (open.flags & kLibraryPart) ? std::string(open.partName) : documentName;
  command(&call, "QLQUIL", "SET NAME " + name + ": Original");
  command(&call, "SET", "BROWSE ON");
  command(&call, "SET", "READONLY ON");
  prefixFormat(&call, *recordOf(&call));
  return rc;
}

// The member check of the open; 0 to go on, else the message has been shown (-6).
int checkMember(EditHandle* h, const std::string& server, std::string& hostName, bool& browse,
                bool& sequenced) {
  char lib[16], file[16], mbr[16];
  if (UtilVfyKOSNativeFileSpec(server.c_str(), hostName.c_str(), lib, file, mbr, 1, 1) != 0) {
    hostMessage(h, hostName, 257);
    return -6;
  }
  std::string libText = std::strcmp(lib, "*LIBL") == 0 ? "*ALLLIBL" : lib;
  std::string name = libText + "/" + file + "(" + mbr + ")";
  int16_t request[4] = {2, static_cast<int16_t>(browse ? 2 : 12), 3, 1};
  unsigned char result[ADE_CHECK_RESULT_SIZE] = {};
  int rc = AdeCheckObject(server.c_str(), name.c_str(), request, result, 1);
  if (!browse && (rc == 288 || rc == 292)) rc = AdeCheckObject(server.c_str(), name.c_str(), request, result, 1);
  bool secondCheck = false;
  // Only an open for editing may name a member that does not exist. The check repeated with 5 in
  // the first field decides: the same result again means a new member, and hostName stays
  // unchanged.
  if (rc == ADE_RC_NO_SUCH_MEMBER && !browse) {
    request[0] = 5;
    rc = AdeCheckObject(server.c_str(), name.c_str(), request, result, 1);
    if (rc == ADE_RC_NO_SUCH_MEMBER) return 0;  // a new member
    secondCheck = true;
  }
  // Only a result that sets insert stops the open here. With any other the open goes on, and the
  // fetch later reports its own result.
  std::string insert;
  switch (rc) {
    case 287:
    case ADE_RC_SERVER_UNUSABLE: insert = server; break;
    case 288: insert = lib; break;
    case 291:
    case 292: insert = file; break;
    case ADE_RC_NO_SUCH_MEMBER: insert = secondCheck ? lib : file; break;
    case 303: insert = name; break;
    case 298: hostMessage(h, file, 298); break;
    default: break;
  }
  if (!insert.empty()) {
    hostMessage(h, insert, rc == ADE_RC_NO_SUCH_MEMBER && secondCheck ? 288 : rc);
    return -6;
  }
  if (rc == 0 && (result[183] & 0x08)) {
    // The result holds library, file and member in fields 11 bytes apart, at 4, 15 and 26, and
    // these names replace the ones asked for. A full field may lack a null byte, hence strnlen.
    auto part = [&](int at) { return std::string(reinterpret_cast<char*>(result + at), strnlen(reinterpret_cast<char*>(result + at), 11)); };
    hostName = part(4) + "/" + part(15) + "(" + part(26) + ")";
    if (result[183] & 0x40) browse = true;
    if (!(result[3] & 0x40)) sequenced = false;
  }
  return 0;
}

// Resolves a library part (its information, then its member): 0 with the host name and the
// part's source type; else the message has been shown. `goOn` are the information results that
// let the open go on besides 0; 657 makes the open a BROWSE open.
int resolvePart(EditHandle* h, const std::string& server, const std::string& part, bool& browse,
                std::initializer_list<int> goOn, std::string& hostName, std::string& sourceType) {
  AdeLibPartRequest request{ADE_PART_INFO_REQUEST, static_cast<std::uint32_t>(ADE_PART_ALL_FIELDS), 0,
                            "KVD", part.c_str()};
  char information[ADE_PART_INFO_SIZE] = {};
  std::uint32_t length = ADE_PART_INFO_SIZE;
  AdeLibPartResult result{0, information, &length, 0};
  int rc = AdeLibPartInfo(server.c_str(), &request, &result, 1);
  bool fine = rc == 0 || std::find(goOn.begin(), goOn.end(), rc) != goOn.end();
  if (fine) {
    if (rc == ADE_RC_PART_CHECKED_OUT) browse = true;
    char name[64] = {};
    // The mode depends on browse, so the information result has to be judged first: after
    // ADE_RC_PART_CHECKED_OUT the part is requested for browsing and not for a checkout.
    rc = AdeLibGetPart(server.c_str(), browse ? ADE_PART_BROWSE : ADE_PART_CHECKOUT, "KVD",
                       part.c_str(), name);
    if (rc == 0) {
      hostName = std::string(name, strnlen(name, sizeof name));
      const char* type = information + ADE_PART_INFO_SOURCE_TYPE;
      sourceType = trim(std::string(type, strnlen(type, 10)));
      return 0;
    }
  }
  // rc belongs to whichever of the two calls failed. The answer 3 to the message runs subcommand D
  // before the open is given up.
  if (hostMessage(h, part, rc) == 3) subcommand(h, "D");
  return rc ? rc : -1;
}

// Only the last part of a local name is a pattern: a directory's name may hold "*" or "?", and
// each match, opened on its own, must not be taken for a pattern again.
bool isPattern(const std::string& name) {
  // Without a slash rfind gives npos, and npos + 1 is 0, so the whole name is searched. The name
  // /a*b/c.txt is no pattern, /a/b*.c is one.
  return name.find_first_of("*?", name.rfind('/') + 1) != std::string::npos;
}

// Every file the local pattern matches opens as if named alone, with the options that the
// single open needs: 0 when one matched at least, -6 when none did.
int openMatches(EditHandle* h, const std::string& pattern, const OpenOptions& o) {
  const auto slash = pattern.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  const std::string filePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  std::vector<std::string> names;
  std::error_code ec;
  // A directory that cannot be opened sets ec and yields no entries, which ends as -6 like a
  // pattern without a match. The names are collected before the first open, so no open runs during
  // the iteration.
  for (const auto& e : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
    const std::string n = e.path().filename().string();
    // Hidden names also cover the temporaries that writers leave beside their files. A name
    // with "*" or "?" would be taken as a pattern again when opened, and match itself. Only
    // files are opened: a pipe among them would hold the open until a writer came.
    std::error_code typeError;
    if (n.empty() || n[0] == '.' || n.find_first_of("*?") != std::string::npos ||
        !e.is_regular_file(typeError) || !matches(filePattern, n))
      continue;
    names.push_back(n);
  }
  if (names.empty()) return -6;
  std::sort(names.begin(), names.end());
  std::string options;
  if (o.browse.isSpecified()) options += " -V";
  if (o.srcType.isSpecified()) options += " -ST " + quotedWord(o.srcType.parm(1));
  if (o.prompt.isSpecified()) options += " -P " + quotedWord(o.prompt.parm(1));
  if (o.seqNum.isSpecified()) options += " -N " + quotedWord(o.seqNum.parm(1));
  // openMember skips the first character as the subcommand's letter and parses the rest, so the
  // words are quoted again. Its result is dropped: a file that does not open leaves the others to
  // be tried.
  for (const std::string& n : names) openMember(h, "L " + quotedWord(dir + n) + options);
  return 0;
}

// "\\SERVER\LIB.LIB\FILE.FILE\MBR.MBR" of a known server as "<SERVER>LIB/FILE(MBR)"; any
// other name as it is.
std::string memberOfHostPath(const std::string& name) {
  if (!matches("*.LIB\\*.FILE\\*.MBR", upper(name))) return name;
  std::vector<std::string> words;
  // Empty pieces are dropped, so the two leading backslashes leave the server as word 0:
  // \\SRV\QS.LIB\SRC.FILE\A.MBR gives SRV, QS.LIB, SRC.FILE and A.MBR, and in the end
  // <SRV>QS/SRC(A).
  for (std::size_t at = 0; at <= name.size();) {
    std::size_t end = name.find('\\', at);
    if (end == std::string::npos) end = name.size();
    if (end > at) words.push_back(name.substr(at, end - at));
    at = end + 1;
  }
  if (words.empty()) return name;
  std::string lib, file, member;
  auto stem = [](const std::string& w) { return w.substr(0, w.rfind('.')); };
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string w = upper(words[i]);
    if (matches("*.LIB", w)) lib = stem(words[i]);
    if (matches("*.FILE", w)) file = stem(words[i]);
    if (matches("*.MBR", w)) member = stem(words[i]);
  }
  const std::string& server = words[0];
  // The server is compared as typed, with case, while the endings .LIB, .FILE and .MBR are
  // recognised in either case.
  const std::vector<std::string> known = knownServers();
  if (server.empty() || lib.empty() || file.empty() || member.empty() ||
      std::find(known.begin(), known.end(), server) == known.end())
    return name;
  return "<" + server + ">" + lib + "/" + file + "(" + member + ")";
}

}  // namespace

// Works in stages: resolve the name, look for a document that already holds it, fetch a host
// member into a working copy, choose source type and language, load, then attach the record. A
// return between the creation of the working copy and a successful load must remove that copy,
// since no document owns it yet.
int openMember(EditHandle* h, const std::string& parms) {
  CmdLine cmd(parms.size() > 1 ? parms.c_str() + 1 : "");
  OpenOptions o;
  o.registerWith(cmd);
  cmd.parse();
  if (cmd.isHelpRequested()) {
    int topic = o.browse.isSpecified() ? 221 : o.event.isSpecified() || o.focus.isSpecified() ? 222 : 220;
    return UtilStartProcess("vistel", "ZRNGSQMW.INF " + quotedWord(text(topic))), 0;
  }
  std::string name = cmd.file(1);
  if (name.empty()) name = kUntitled;
  bool browse = o.browse.isSpecified();
  const bool untitled = name == kUntitled;
  // A name of the host's file system form keeps what it is for the later steps, also once it
  // names a member: no attributes, a source type by its pattern, no autosave recovery.
  const bool hostPath = name.find("\\\\") != std::string::npos;
  if (hostPath && detached == 0) name = memberOfHostPath(name);

  SplitName split = splitName(name);
  std::string server = split.prefixed ? split.server : "LOCAL";
  bool host = split.prefixed && server != "LOCAL";
  bool sequenced = false;
  bool part = false;
  std::string hostName, display, localFile, partName;
  if (split.prefixed && !host) name = split.rest;

  if (host) {
    // A server ending in /KVD marks a library part: <SRV/KVD>P gives server SRV and partName P.
    // The ending is cut before serverKnown, which compares whole names.
    if (server.size() >= 4 && server.compare(server.size() - 4, 4, "/KVD") == 0) {
      part = true;
      server.resize(server.size() - 4);
      partName = split.rest;
    }
    sequenced = true;
    if (!serverKnown(h, server)) return -6;
    if (AdeHostBusy(server.c_str())) {
      hostMessage(h, server, 32753);
      return -6;
    }
    if (part) {
      display = "<" + server + "/KVD>" + partName;
    } else {
      hostName = upperCaseFileName(split.rest);
      // The check may replace hostName by the names the host found, so display is built after it.
      if (int rc = checkMember(h, server, hostName, browse, sequenced)) return rc;
      display = "<" + server + ">" + hostName;
    }
  } else {
    int check = localNameCheck(name, false);
    // A pattern gets -1 from localNameCheck and must pass here to reach openMatches below. A name
    // that does not exist yet is fine for editing but leaves nothing to browse.
    if (!isPattern(name) && (check == -1 || (check == 0 && browse))) {
      if (!untitled) hostMessage(h, name, 385);
      return -6;
    }
    if (!untitled) {
      std::error_code ec;
      // An absolute name makes the search for an open document and the autosave key independent of
      // how the name was typed: in /work, x/../a.c becomes /work/a.c.
      auto full = std::filesystem::absolute(name, ec);
      if (!ec) name = full.lexically_normal().string();
    }
    display = name;
  }

  if (o.event.isSpecified() || o.focus.isSpecified()) {
    std::string p = o.focus.isSpecified() ? "SHOWERRWITHFOCUS " : "SHOWERR ";
    if (!untitled) p += quotedWord(name) + " " + quotedWord(server);
    return command(h, "LIST", p);
  }

  if (!untitled) {
    int found = command(h, "GODOC", "FIND " + display);
    if (found < 0) return found;
    if (found == 0 || found == 3) {
      EditHandle* current = EditGetContext(EditQueryRockPtr()->currentDocument);
      MemberRecord* open = current ? recordOf(current) : nullptr;
      // A browse of a host member that is open for editing gets its own document, made from the
      // working file without another fetch. In the other cases the document found is enough.
      if (browse && open && open->host() && !open->browse()) return browseCopy(current, *open, display);
      return found;
    }
  }

  if (!host && !untitled && isPattern(name)) return openMatches(h, name, o);

  auto record = std::make_unique<MemberRecord>();
  std::string partType;
  if (host) {
    if (transfer) return -6;  // another open's fetch still runs
    localFile = tmpFilename({}, "QMW");
    if (part && resolvePart(h, server, partName, browse, {ADE_RC_PART_CHECKED_OUT, ADE_RC_PART_OURS},
                            hostName, partType) != 0) {
      removeCopy(localFile);
      return -6;
    }
    // t serves this one transfer: fetch reads server, member, file and flags from it and writes
    // back the stamp and the result. The lock flag is set only when the member is to be edited.
    auto t = std::make_unique<MemberRecord>();
    t->transferFlags = static_cast<uint32_t>(ADE_XFER | (dbcs() ? ADE_XFER_DBCS : 0UL) |
                                             (browse ? 0UL : ADE_XFER_LOCK));
    setField(t->server, server);
    setField(t->hostName, hostName);
    setField(t->localFile, localFile);
    // SUBMIT has the editor run VANT V, which calls fetch, so t must be published before the
    // command. The pointer is cleared right after, since t ends with this block and a non-null
    // value would refuse later opens.
    transfer = t.get();
    command(h, "SUBMIT", "NONE SYNCH \"" + text(1326) + "\" VANT V");
    transfer = nullptr;
    int rc = t->transferResult;
    // A member that does not exist yet goes on to the load like a fetched one; its zero stamp
    // keeps the failure branch after the load from calling AdeLock.
    if (rc == ADE_RC_NO_SUCH_MEMBER) {
      std::memset(t->timeStamp, 0, sizeof t->timeStamp);
    } else if (rc != 0) {
      // The copy is of no use; the user learns why the member did not open.
      removeCopy(localFile);
      hostMessage(h, hostName, rc);
      return -6;
    }
    std::memcpy(record->timeStamp, t->timeStamp, sizeof record->timeStamp);
    record->recordLength = std::atoi(attribute(localFile, ".LRECL").c_str());
  } else if (!untitled && !hostPath) {
    localFile = name;
    // An explicit -N decides, with Y for on and anything else for off; only without it does the
    // file's .SEQNUM attribute count.
    sequenced = o.seqNum.isSpecified() ? upper(o.seqNum.parm(1)) == "Y"
                                       : attribute(name, ".SEQNUM") == "QMW";
    setField(record->hostName, attribute(name, ".WHEREFROM"));
    std::string when = attribute(name, ".WHENFROM");
    std::memcpy(record->timeStamp, when.data(), when.size() < 16 ? when.size() : 16);
    record->recordLength = std::atoi(attribute(name, ".LRECL").c_str());
  } else if (!untitled) {
    localFile = name;
    sequenced = o.seqNum.isSpecified() && upper(o.seqNum.parm(1)) == "Y";
  } else {
    localFile = name;
  }

  // The -ST option wins. Without it a part takes the type from resolvePart and a host member the
  // one AdeGetFileInfo reports; where these calls give nothing, and for local files and host
  // paths, the file patterns of the settings decide.
  std::string sourceType = upper(o.srcType.parm(1));
  std::string lang;
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    if (sourceType.empty() && part) {
      sourceType = !partType.empty() ? upper(partType) : upper(p.getSourceTypeForFilePattern(partName));
    } else if (sourceType.empty() && hostPath) {
      sourceType = upper(p.getSourceTypeForFilePattern(host ? hostName : name));
    } else if (sourceType.empty() && !untitled) {
      char buffer[1024] = "";
      if (!host || AdeGetFileInfo(server.c_str(), hostName.c_str(), ADE_INFO_SOURCE_TYPE | 9, buffer,
                                  sizeof buffer) != 0 || !*buffer)
        sourceType = upper(p.getSourceTypeForFilePattern(host ? hostName : name));
      else
        sourceType = trim(buffer);
    }
    if (!sourceType.empty()) lang = p.getLangProfileForSourceType(sourceType);
  } catch (const std::exception&) {
  }
  // Comes after the language lookup, so *NONE is stored in the record but not looked up as a
  // source type.
  if (host && sourceType.empty()) sourceType = "*NONE";

  // -DT goes before -L, and both go before the language the settings give for the source type.
  std::string docType = !o.docType.parm(1).empty() ? upper(o.docType.parm(1))
                        : !o.langProf.parm(1).empty() ? upper(o.langProf.parm(1))
                                                      : upper(lang);
  std::string load = untitled ? name : quotedName(host ? localFile : name);
  std::string unknown = cmd.invalidOptions();
  if (!unknown.empty()) load += " " + unknown;
  load += host ? " -NFL -BIDI VISUAL" : " -BIDI LOGICAL";
  if (!docType.empty()) load += " -DT " + docType;
  if (sequenced) load += " -PF 999999XXXXXX -PT " + today();
  if (dbcs()) load += " -SOSI MAINTAIN";
  // Collects the options for the command that reopens this document later. The source type found
  // here is fixed as -ST, and a browse that the checks on the way switched on is kept as -V.
  std::string remembered = unknown.empty() ? "" : " " + unknown;
  if (!o.docType.parm(1).empty()) remembered += " -DT " + quotedWord(o.docType.parm(1));
  else if (!o.langProf.parm(1).empty()) remembered += " -L " + quotedWord(o.langProf.parm(1));
  if (!sourceType.empty()) remembered += " -ST " + quotedWord(sourceType);
  if (browse) remembered += " -V";
  if (sequenced) remembered += " -N Y";

  EditHandle doc = *h;
  int loaded = EditInvokeCommand(&doc, "QLQUIL", ("QL " + load).c_str());
  if (loaded < 0 || loaded == 3) {
    if (host) {
      if (!browse && !record->zeroStamp()) AdeLock(server.c_str(), hostName.c_str(), 0, record->timeStamp);
      removeCopy(localFile);
    }
    return loaded;
  }
  // The next open searches with GODOC FIND for display, so the document must carry this name and
  // not that of its working copy.
  if (host) command(&doc, "QLQUIL", "SET NAME " + display);
  else if (!untitled && upper(query(&doc, "BROWSE")) == "ON") browse = true;

  record->flags = static_cast<uint8_t>((host ? kHostMember : 0) | (part ? kLibraryPart : 0) |
                                       (sequenced ? kSequenced : 0) | (browse ? kBrowseCopy : 0));
  if (part) setField(record->partName, partName);
  setField(record->server, server);
  setField(record->localFile, localFile);
  if (host) setField(record->hostName, hostName);
  setField(record->sourceType, sourceType);
  std::string description = o.desc.parm(1);
  if (description.empty() && !untitled && !hostPath && host) {
    char buffer[1024] = "";
    if (AdeGetFileInfo(server.c_str(), hostName.c_str(), ADE_INFO_DESCRIPTION | 9, buffer, sizeof buffer) == 0)
      description = buffer;
  }
  setField(record->description, description);
  MemberRecord* r = record.release();
  EditSetFileDataPtr(&doc, r);

  if (!untitled) command(&doc, "QLQUIL", "SET RECENTFILECMD VANT L " + quotedWord(display) + " " + remembered);
  if (browse) {
    command(&doc, "SET", "BROWSE ON");
    command(&doc, "SET", "READONLY ON");
  }
  prefixFormat(&doc, *r);
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    for (const char* key : {"AUTOCOUNT", "AUTOTIME"})
      if (p.containsKeyName(key, "VANTEDIT")) command(&doc, "SET", std::string(key) + " " + p.elementWithKey(key, "VANTEDIT"));
  } catch (const std::exception&) {
  }
  // Both calls use the same key, and recovery comes before the document is remembered under it.
  // Browse and untitled documents and those opened by a host path stay out.
  if (!browse && !untitled && !hostPath) {
    std::string key = documentKey(*r);
    recoverAutosave(&doc, key, host);
    rememberAutosave(&doc, key);
  }
  return loaded;
}

// Runs as VANT V during the SUBMIT of openMember or insertMember. It returns 0 even when the
// transfer fails; the outcome stands in transferResult. Without a waiting transfer it does
// nothing.
int fetch(EditHandle*) {
  if (!transfer) return 0;
  std::memset(transfer->timeStamp, 0, sizeof transfer->timeStamp);
  transfer->transferResult = AdeGetFile(transfer->server, transfer->hostName, transfer->localFile,
                                        transfer->transferFlags, transfer->timeStamp);
  return 0;
}

// Puts a member or local file into the current document through the editor's GET. A host member
// takes the same way through transfer and fetch as in openMember, but into a file that is kept
// only until GET has run.
int insertMember(EditHandle* h, const std::string& parms) {
  CmdLine cmd(parms.size() > 1 ? parms.c_str() + 1 : "");
  CmdLineOption pf{"PREFIXFORMAT", "PF", CmdLineOption::OneParm};
  CmdLineOption lb{"LINEBREAK", "LB", CmdLineOption::OneParm};
  cmd.registerOption(pf);
  cmd.registerOption(lb);
  cmd.parse();
  std::string name = cmd.file(1);
  if (name.empty()) return -2;
  SplitName split = splitName(name);
  std::string server = split.prefixed ? split.server : "LOCAL";
  bool host = split.prefixed && server != "LOCAL";
  std::string file = split.prefixed && !host ? split.rest : name;
  if (host) {
    const bool part = server.size() >= 4 && server.compare(server.size() - 4, 4, "/KVD") == 0;
    if (part) server.resize(server.size() - 4);
    if (!serverKnown(h, server)) return 1;
    std::string hostName;
    if (part) {
      // An insert reads the part; a part that another job has checked out is not offered.
      bool browse = false;
      std::string type;
      if (resolvePart(h, server, split.rest, browse, {ADE_RC_PART_OURS}, hostName, type) != 0) return 1;
    } else {
      char lib[16], f[16], mbr[16];
      hostName = upperCaseFileName(split.rest);
      if (UtilVfyKOSNativeFileSpec(server.c_str(), hostName.c_str(), lib, f, mbr, 1, 1) != 0) {
        hostMessage(h, hostName, 257);
        return 1;
      }
    }
    if (transfer) return -6;
    MemberRecord t;
    // ADE_XFER_LOCK is left out because the text is only read and no document will write the
    // member back.
    t.transferFlags = static_cast<uint32_t>(ADE_XFER | (dbcs() ? ADE_XFER_DBCS : 0UL));
    setField(t.server, server);
    setField(t.hostName, hostName);
    file = tmpFilename({}, "GET");
    setField(t.localFile, file);
    transfer = &t;
    command(h, "SUBMIT", "WRITE SYNCH \"" + text(1326) + "\" VANT V");
    transfer = nullptr;
    if (t.transferResult != 0) {
      removeCopy(file);
      if (hostMessage(h, hostName, t.transferResult) == 3) subcommand(h, "D");
      return t.transferResult;
    }
  }
  std::string get = host ? file : quotedName(file);
  if (!pf.parm(1).empty()) get += " -PF " + pf.parm(1);
  if (!lb.parm(1).empty()) get += " -LB " + lb.parm(1);
  get += host ? " -BIDI VISUAL" : " -BIDI LOGICAL";
  int rc = command(h, "QLQUIL", "GET " + get);
  // GET has either put the text into the document or failed; in both cases the working copy is no
  // longer needed.
  if (host) removeCopy(file);
  return rc;
}

}  // namespace qxvant
