// Saving: the editor writes the working copy (or the local file), the copy goes back to the host
// member on the editor's job thread under the member's lock, and the file keeps the attributes
// that tie it to its member.
#include "vant.h"

#include "toolset/cmdline.h"
#include "toolset/hostreq.h"

#include <cstring>
#include <string>

namespace qxvant {
namespace {

// ".WHEREFROM", ".WHENFROM", ".SEQNUM" and ".LRECL" onto a saved local file.
void writeAttributes(const MemberRecord& r, const std::string& file) {
  std::string where = r.hostName, when(r.timeStamp, 16), seq = r.sequenced() ? "QMW" : "OFF",
              lrecl = std::to_string(r.recordLength);
  const char* names[] = {".WHEREFROM", ".WHENFROM", ".SEQNUM", ".LRECL", nullptr};
  const char* values[] = {where.c_str(), when.c_str(), seq.c_str(), lrecl.c_str(), nullptr};
  uint16_t lengths[] = {static_cast<uint16_t>(where.size() + 1), 17,
                        static_cast<uint16_t>(seq.size() + 1),
                        static_cast<uint16_t>(lrecl.size() + 1), 0};
  int16_t types[] = {ADE_EA_TEXT, ADE_EA_TEXT, ADE_EA_TEXT, ADE_EA_TEXT, 0};
  TarvosSetEAs(file.c_str(), names, values, lengths, types);
}

void setFileInfo(const MemberRecord& r, const std::string& server, const std::string& name) {
  std::string type = r.host() && std::strcmp(r.sourceType, "*NONE") == 0 ? "" : r.sourceType;
  std::string block = type + '\0' + r.description + '\0';
  AdeSetFileInfo(server.c_str(), name.c_str(), block.c_str(), 167772160);
}

}  // namespace

int saveDocument(EditHandle* h, const std::string& parms) {
  MemberRecord* r = recordOf(h);
  if (!r) return 0;
  CmdLine cmd(parms.size() > 1 ? parms.c_str() + 1 : "");
  CmdLineOption setName{"SETNAME", "SN", CmdLineOption::Switch};
  cmd.registerOption(setName);
  cmd.parse();
  std::string given = cmd.file(1);
  const bool otherFile = !given.empty();
  std::string target, server;
  if (otherFile) {
    // A name that begins with "/" is a local path, whatever its slashes look like.
    if (given[0] != '/' && given.find('/') != std::string::npos &&
        (matches("*/*(*)", given) || matches("*/*/*/*", given)))
      return -6;
    target = given;
    server = "LOCAL";
  } else {
    target = r->localFile;
    server = r->server;
    if (r->host() && !serverKnown(h, server)) return 1;
  }
  bool renumbered = false;
  if (!otherFile && r->sequenced() && query(h, "GLOBAL.RESEQOPT_AUTO") == "1") {
    command(h, "MISC", "RESEQNOW");
    renumbered = true;
  }
  const bool toCopy = r->host() && !otherFile;
  int rc = command(h, "QLQUIL", "SAVE " + quotedName(target) + " /O /NFL" +
                                    (toCopy ? " /BIDI VISUAL" : " /BIDI LOGICAL"));
  if (rc == 0 && toCopy) rc = command(h, "SUBMIT", "WRITE SYNCH \"" + text(1327) + "\" VANT H");
  if (rc != 0) {
    command(h, "MSG", std::to_string(rc));
    return rc;
  }
  std::string name;
  if (!otherFile) {
    forgetAfterSave(h);
    name = r->host() ? std::string(r->hostName) : std::string(r->localFile);
  } else {
    name = target;
  }
  if ((r->host() && !(r->flags & kLibraryPart)) || (!r->host() && !detached) || otherFile)
    setFileInfo(*r, r->host() && !otherFile ? server : "LOCAL", name);
  if ((!r->host() && !detached) || otherFile) writeAttributes(*r, otherFile ? target : std::string(r->localFile));
  if (!otherFile) message(h, renumbered ? 1325 : 1324, (r->flags & kLibraryPart) ? r->partName : name);
  return 0;
}

int putBack(EditHandle* h) {
  MemberRecord* r = recordOf(h);
  if (!r || !r->host() || r->browse()) return 0;
  unsigned long flags = 0x8001;
  if (!r->sequenced())
    flags |= ADE_XFER_NO_SEQUENCE;
  else if (dbcs())
    flags |= ADE_XFER_DBCS;
  int rc = AdePutFile(r->server, r->localFile, r->hostName, flags, r->timeStamp);
  if (rc == 0 && (r->flags & kLibraryPart))
    rc = AdeLibChgPartInfo(r->server, "KVD", r->partName, r->hostName, r->timeStamp);
  if (rc != 0) {
    if (hostMessage(h, r->hostName, rc) == 3) subcommand(h, "D");
    return rc;
  }
  // A new member is locked after its first put; the lock fills the stamp.
  if (r->zeroStamp()) AdeLock(r->server, r->hostName, ADE_XFER_LOCK, r->timeStamp);
  return 0;
}

}  // namespace qxvant
