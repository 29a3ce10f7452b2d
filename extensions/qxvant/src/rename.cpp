// Renaming a document to another member or local file, which moves the member lock, and the
// close of a document, which gives the lock back and removes the working copy.
#include "vant.h"

#include "toolset/hostreq.h"
#include "toolset/msginfo.h"
#include "toolset/util.h"

#include <cstring>
#include <unistd.h>

namespace qxvant {
namespace {

bool confirmReplace(EditHandle* h, const std::string& server, const std::string& name) {
  MsgInfo m(MsgInfo::FromResourceLibrary, "ZRNUTLRC", "ZRN", 1080, 0, "qxvant", 0,
            MsgInfo::YesNoButtons | MsgInfo::QueryIcon, server, name);
  return m.show(owner(h), "", 0, "ZRNERROR.LOG") == MsgInfo::Yes;
}

// Checks a new member name; 0 new, 1 it exists (ask), -2 refused after a message.
int checkNewMember(EditHandle* h, const std::string& server, const std::string& name,
                   bool& loseSequence) {
  char lib[16], file[16], mbr[16];
  if (UtilVfyKOSNativeFileSpec(server.c_str(), name.c_str(), lib, file, mbr, 1, 1) != 0) {
    hostMessage(h, name, 257);
    return -2;
  }
  int16_t request[4] = {2, 12, 3, 1};
  unsigned char result[ADE_CHECK_RESULT_SIZE] = {};
  int rc = AdeCheckObject(server.c_str(), name.c_str(), request, result, 1);
  if (rc == 0) {
    if ((result[183] & 0x08) && !(result[3] & 0x40)) loseSequence = true;
    return 1;
  }
  std::string insert;
  int number = rc;
  switch (rc) {
    case 287:
    case ADE_RC_SERVER_UNUSABLE: insert = server; break;
    case 288: insert = lib; break;
    case 291:
    case 292:
    case 298: insert = file; break;
    case 303: insert = name; break;
    case ADE_RC_NO_SUCH_MEMBER:
      request[0] = 5;
      if (AdeCheckObject(server.c_str(), name.c_str(), request, result, 1) == 288) insert = lib;
      break;
    default: break;
  }
  if (insert.empty()) return 0;
  hostMessage(h, insert, number);
  return -2;
}

}  // namespace

int renameDocument(EditHandle* h, const std::string& parms) {
  MemberRecord* r = recordOf(h);
  if (!r) return 0;
  auto blank = parms.find(' ');
  std::string given = blank == std::string::npos ? "" : trim(parms.substr(blank));
  if (given.empty()) return -2;
  SplitName split = splitName(given);
  std::string server = split.prefixed ? split.server : "LOCAL";
  if (server.size() >= 4 && server.compare(server.size() - 4, 4, "/KVD") == 0) return -2;
  const bool toHost = split.prefixed && server != "LOCAL";
  if (toHost && !serverKnown(h, server)) return 1;
  std::string name = split.prefixed ? split.rest : given;
  bool loseSequence = false;
  int exists;
  if (toHost) {
    name = upperCaseFileName(name);
    exists = checkNewMember(h, server, name, loseSequence);
  } else {
    exists = localNameCheck(name, true);
    if (exists == -1) {
      hostMessage(h, name, 385);
      exists = -2;
    }
  }
  if (exists < 0) return exists;
  if (exists == 1 && !confirmReplace(h, server, name)) return -2;

  const std::string oldKey = documentKey(*r);
  std::string newDocument;
  char stamp[16] = {};
  // A local file's new working copy is named before the lock: a name that cannot be made must
  // not leave the new member locked behind a document that never took its name.
  std::string newCopy;
  if (toHost && !r->host()) newCopy = tmpFilename({}, "LCL");
  if (toHost) {
    int rc = AdeLock(server.c_str(), name.c_str(), ADE_XFER_LOCK, stamp);
    if (rc != 0 && rc != ADE_RC_NO_SUCH_MEMBER) {
      removeCopy(newCopy);
      // The member that cannot be taken is the new one: it names the message.
      hostMessage(h, name, rc);
      return 1;
    }
  }
  std::string autosave = takeAutosave(h, oldKey);
  if (toHost) {
    if (r->host() && !r->browse()) AdeLock(r->server, r->hostName, 0, r->timeStamp);
    if (!r->host()) setField(r->localFile, newCopy);
    r->flags = static_cast<uint8_t>((r->flags | kHostMember) & ~kLibraryPart);
    if (loseSequence) r->flags &= static_cast<uint8_t>(~kSequenced);
    setField(r->server, server);
    setField(r->hostName, name);
    std::memcpy(r->timeStamp, stamp, sizeof stamp);
    newDocument = "<" + server + ">" + name;
  } else {
    if (r->host()) {
      if (!r->browse()) AdeLock(r->server, r->hostName, 0, r->timeStamp);
      removeCopy(r->localFile);
    }
    r->flags &= static_cast<uint8_t>(~(kHostMember | kLibraryPart));
    setField(r->server, "LOCAL");
    setField(r->localFile, name);
    newDocument = name;
  }
  if (r->browse()) {
    r->flags &= static_cast<uint8_t>(~kBrowseCopy);
    command(h, "SET", "BROWSE OFF");
    command(h, "SET", "READONLY OFF");
  }
  int rc = command(h, "QLQUIL", "SET NAME " + newDocument);
  storeAutosave(toHost ? newDocument : name, autosave);
  return rc;
}

int closeDocument(EditHandle* h) {
  MemberRecord* r = recordOf(h);
  if (!r) return 0;
  if (r->host()) {
    if (!r->browse()) AdeLock(r->server, r->hostName, 0, r->timeStamp);
    removeCopy(r->localFile);
  }
  forgetAutosave(h, documentKey(*r));
  EditSetFileDataPtr(h, nullptr);
  delete r;
  return 0;
}

}  // namespace qxvant
