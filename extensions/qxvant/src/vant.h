#pragma once
// The host member extension's shared records and helpers: the per-document member record, the
// process-wide state, name forms, the editor commands it sends and its message-line texts.
#include "quiledit/extension.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qxvant {

// Flags of a MemberRecord.
enum : uint8_t {
  kHostMember = 0x01,    // the server is not "LOCAL"
  kLibraryPart = 0x02,   // the name came with "/KVD"
  kSequenced = 0x04,     // columns 1-12 of each record: sequence number and date
  kBrowseCopy = 0x08,    // read-only, never locked
};

// One per document (the editor's file data pointer), and the transfer record of subcommand V.
struct MemberRecord {
  int32_t recordLength = 0;
  uint8_t flags = 0;
  uint32_t transferFlags = 0;
  int32_t transferResult = 0;
  char timeStamp[16] = {};
  char localFile[4096] = {};  // the working copy or the local file; PATH_MAX, not 260
  char server[9] = {};
  char hostName[34] = {};
  char partName[132] = {};
  char sourceType[11] = {};
  char description[54] = {};

  bool host() const { return flags & kHostMember; }
  bool browse() const { return flags & kBrowseCopy; }
  bool sequenced() const { return flags & kSequenced; }
  bool zeroStamp() const;
};

// Copies `text` into a fixed field, cut to fit.
template <std::size_t N>
void setField(char (&field)[N], const std::string& text) {
  std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  field[n] = '\0';
}

// Process-wide state.
extern int detached;             // "Detached" of section "VANTEDIT"
extern MemberRecord* transfer;   // the record subcommand V fetches

inline const char* kUntitled = "\"\"";
inline const char* kSettingsFile = "ZRNCVANT.INI";
inline const char* kAppSettings = "Application settings";
inline const char* kFileSettings = "File settings";

// ---- the editor ------------------------------------------------------------------------
// Sends a command; "QLQUIL ..." runs the editor's own command.
int command(EditHandle* h, const std::string& word, const std::string& parms = {});
// An editor parameter's value ("" when it has none).
std::string query(EditHandle* h, const std::string& name);
// The record of the handle's document, or none.
MemberRecord* recordOf(EditHandle* h);
// The window the extension's boxes belong to.
void* owner(EditHandle* h);
// A text of "ZRNUTLRC" with up to four inserts.
std::string text(int number, const std::string& i1 = {}, const std::string& i2 = {});
// Shows a text of "ZRNUTLRC" on the message line.
void message(EditHandle* h, int number, const std::string& insert = {});
// A hostreq result as a message box.
int hostMessage(EditHandle* h, const std::string& insert, int number);

// ---- names -------------------------------------------------------------------------------
// A name split by its "<server>" prefix.
struct SplitName {
  bool prefixed = false;
  std::string server;  // upper-cased; "" when not given
  std::string rest;
};
SplitName splitName(const std::string& name);
// The known servers (AdeAlias from the second name on); `fallback` gets the default server.
std::vector<std::string> knownServers(std::string* fallback = nullptr);
// Checks (and for an empty one fills in) a server; false after message 32751.
bool serverKnown(EditHandle* h, std::string& server);
// The autosave key of a record: "<server>hostname" or the local file's path.
std::string documentKey(const MemberRecord& r);
// A new, empty, owner-only file "Q" + 7 digits + "." + suffix in `directory` (the toolset's
// temporary directory when empty); throws std::runtime_error when none can be made.
std::string tmpFilename(const std::string& directory, const std::string& suffix);
// -1 bad or unreachable name, 0 does not exist (and can be made), 1 exists and opens.
int localNameCheck(const std::string& name, bool forWriting);
// "*" any run, "?" any one character.
bool matches(const std::string& pattern, const std::string& text);
// The name as the editor's file commands take it: in double quotes when it holds a blank.
std::string quotedName(const std::string& name);
// The word as VANT's own command texts take it (CmdLine): quoted when it holds a blank or quote.
std::string quotedWord(const std::string& word);
std::string upper(std::string s);
std::string trim(const std::string& s);
// Removes the editor's per-file settings section of a local file (errors ignored).
void forgetFileSettings(const std::string& file);
// The text of a local file's extended attribute ("" when it has none).
std::string attribute(const std::string& file, const char* name);
bool dbcs();
std::string today();

// ---- working copies ----------------------------------------------------------------------
// Each working copy in the temporary directory is marked with the process that made it, so
// that the copies of an editor that ended without closing its documents can be removed.
void claimCopy(const std::string& copy);
// Removes a working copy, its file settings section and its mark.
void removeCopy(const std::string& copy);
// Removes the marked copies of processes that no longer run (the extension's first use).
void removeOrphanedCopies();

// ---- subcommands -------------------------------------------------------------------------
// Runs a subcommand as the dispatch does (the command shell's "D" after a host failure).
int subcommand(EditHandle* h, const std::string& parms);
int openMember(EditHandle* h, const std::string& parms);   // L, X
int insertMember(EditHandle* h, const std::string& parms); // I
int fetch(EditHandle* h);                                   // V
int saveDocument(EditHandle* h, const std::string& parms); // S
int putBack(EditHandle* h);                                 // H
int renameDocument(EditHandle* h, const std::string& parms); // R
int closeDocument(EditHandle* h);                           // C
int startDebugger(EditHandle* h, bool prompt);              // 0, 4
int startGenerator(EditHandle* h, char letter);             // 2, 3, 5, 7, 8
int shellMenus(EditHandle* h, const std::string& parms);   // Z
int shell(EditHandle* h, const std::string& parms);        // D
int sendPrompted(EditHandle* h);                            // 1
int dialog(EditHandle* h, char letter);                     // A, B, O, G, K, N, P, T
// Deletes the open dialog that B and O keep (Q).
void forgetOpenDialog();

// ---- the AUTONAME section ----------------------------------------------------------------
void recoverAutosave(EditHandle* h, const std::string& key, bool hostMember);
void rememberAutosave(EditHandle* h, const std::string& key);
void forgetAfterSave(EditHandle* h);
// Takes the autosave file of the old name; the result goes under the new name after the rename.
std::string takeAutosave(EditHandle* h, const std::string& oldKey);
void storeAutosave(const std::string& key, const std::string& file);
void forgetAutosave(EditHandle* h, const std::string& key);

}  // namespace qxvant
