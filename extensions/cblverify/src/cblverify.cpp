// CBLVERIFY: the COBOL program verifier glue. CBLPV and OCBLPV verify the document with the
// outside verifier "ZRNBPV", CBLOD and OCBLOD edit its options with the COBOL compile prompter
// "ZRNB4COD" first; the findings go to the error list.
#include "quiledit/extension.h"

#include "corvel/dialogs.h"
#include "toolset/msginfo.h"
#include "toolset/util32.h"

#include "platform/system/library.h"
#include "platform/system/msgfile.h"
#include "platform/system/named_lock.h"
#include "platform/system/profile_store.h"

#include <chrono>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

// The editor enters through LScompCall2 with a reason code: the start call builds a VerifyState
// and writes its number into the document's slot, command calls find the state by that number, and
// the end call erases it. A command needs a successful start, because setUp fills the option
// record and fixes the events file path that verify and optionsDialog rely on. The record travels
// as raw bytes between the profile store, the prompter and the verifier. The verifier runs under a
// named lock, which is released before findings or messages are shown. The state map, its counter
// and the quiet switch are shared by all documents.
extern "C" int32_t EditInitQueryStop(int32_t** address);

namespace {

// The offsets below fit together: the file name at 1026 is 13 bytes wide and ends where the
// directory starts at 1039, which is 105 wide and ends at the word at 1144. Changing one offset
// means checking the widths passed to field().
constexpr std::size_t kRecordSize = 1184;
// Fields of the option record that the glue reads or writes.
constexpr std::size_t kFileName = 1026, kDirectory = 1039, kOpenAfter1 = 1144, kOpenAfter2 = 1148,
                      kCallWord = 1156, kVerifyAfterDialog = 1160;

const char* const kMessageFile = "ZRNB4COM.MSG";
const char* const kSettingsFile = "ZRNCVANT.INI";
const char* const kSettingsApp = "NROX Client Server for Karn";
const char* const kLockName = "ZRNBPV";

struct VerifyState {
  std::string options;  // kRecordSize bytes
  std::string eventsFile;
};

// The editor keeps one 32-bit word per document: it holds the state's number here.
std::map<uint32_t, std::unique_ptr<VerifyState>> states;
// Last number handed out; 0 is kept to mean a slot without a state.
uint32_t lastState = 0;

// Silences message() only: box() and the editor's message line still speak. Once setUp turns it
// on, nothing here turns it off again.
bool quiet = false;

struct DocumentLocation {
  bool local = true;
  std::string server = "LOCAL";
  std::string name;
};

// Copies the four bytes in the machine's own byte order, so the offset needs no alignment. The
// record must already hold offset + 4 bytes, since nothing is checked here.
int32_t word(const std::string& record, std::size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, record.data() + offset, 4);
  return v;
}
void setWord(std::string& record, std::size_t offset, int32_t v) {
  std::memcpy(record.data() + offset, &v, 4);
}
// The text ends at the first NUL or at the full width, whichever comes first; padding blanks are
// kept.
std::string field(const std::string& record, std::size_t offset, std::size_t width) {
  std::string s = record.substr(offset, width);
  auto nul = s.find('\0');
  return nul == std::string::npos ? s : s.substr(0, nul);
}

// The answer is copied into a string before the local buffer goes away, and a null answer becomes
// an empty string.
std::string query(EditHandle* h, const char* name) {
  char buffer[QUIL_QUERY_ANSWER] = "";
  const char* v = EditQueryParameter(h, nullptr, name, buffer);
  return v ? v : "";
}

int command(EditHandle* h, const char* word, const std::string& parms) {
  EditHandle call = *h;  // the caller's handle stays with its document
  return EditInvokeCommand(&call, word, parms.c_str());
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A message of the glue's message file in a box, unless quiet; logged to the error log.
void message(int number, const std::string& i1 = {}, const std::string& i2 = {}) {
  if (quiet) return;
  // Number 166 reports an internal failure and gets no help file or help id. The others derive
  // their help id from the number: 176 gives 17470 + 176 = 17646.
  const bool internal = number == 166;
  MsgInfo m(MsgInfo::FromMessageFile, kMessageFile, "COB", static_cast<unsigned long>(number), 0,
            "ZRNBGLUE", __LINE__, internal ? 4 : 2097193, i1, i2);
  m.show(nullptr, internal ? std::string() : "ZRNB4COD.HLP",
         internal ? 0 : 17470 + static_cast<unsigned long>(number), "ZRNERROR.LOG");
}

void box(const char* title, const std::string& text, unsigned style) {
  corvel::IMessageBox b(nullptr);
  b.setTitle(title);
  b.show(text, style);
}

// The document's name, server and form. A name that begins with "/" or holds "<LOCAL>" is a
// local file; "<SYS1>..." and "<SYS1/KVD>..." name a member of SYS1.
DocumentLocation locate(EditHandle* h) {
  DocumentLocation d;
  d.name = query(h, "NAME");
  // A document without a name becomes ":" and its number. This also keeps the name from being
  // empty, which the look at its first character below depends on, and baseName recognises the
  // colon.
  if (d.name.empty()) d.name = ":" + query(h, "DOCNUM");
  if (d.name.size() > 256) d.name.resize(256);
  if (d.name.find("<LOCAL>") != std::string::npos || d.name[0] != '<') return d;
  d.local = false;
  // The server ends at the first "/" when "/KVD" is present, else at ">". For "<SYS1/KVD>X" and
  // "<SYS1>X" alike, end is 5 and the four characters from position 1 give "SYS1".
  auto end = d.name.find("/KVD") != std::string::npos ? d.name.find('/') : d.name.find('>');
  d.server = d.name.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  return d;
}

// Lower case is refused, so callers must convert first. Dots and slashes are refused too, which
// keeps a base name from adding a directory or a second extension to the events file path.
bool safeBaseName(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!std::isupper(c) && !std::isdigit(c) && !std::strchr("$#@_-", c)) return false;
  return true;
}

// The events file's base name from the document name. In a local name "/" separates the
// directories; what cannot name a file safely gives "VERIFY".
std::string baseName(const DocumentLocation& d) {
  // Examples: "/u/pay.cbl" gives "PAY", "<SYS1>SRC(PAY)" gives "PAY" from between the parentheses,
  // and ":12" gives "Untitled". The order of the tests matters, because a local path is cut at its
  // last slash before colons or parentheses are looked at.
  const std::string n = upper(d.name);
  std::string base;
  auto slash = n.rfind('/');
  if (d.local && n[0] != ':' && slash != std::string::npos) {
    base = n.substr(slash + 1);
    base = base.substr(0, base.find('.'));
  } else if (n.find(':') != std::string::npos) {
    return "Untitled";
  } else if (auto open = n.find('('); open != std::string::npos) {
    auto close = n.find(')', open);
    base = n.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    if (base.find('"') != std::string::npos) return "VERIFY";
  } else if (slash != std::string::npos) {
    base = n.substr(slash + 1);
  } else {
    base = n;
  }
  return safeBaseName(base) ? base : "VERIFY";
}

// These are keys inside the one settings file, not files of their own. Variant 1 serves the CBL
// commands and variant 0 the OCBL commands, so each family keeps its own options.
std::string optionsKey(int variant) { return variant ? "ZRNBIPV.INI" : "ZRNBOPV.INI"; }

// Leaves the state's record untouched when nothing is stored, which setUp takes as the sign to ask
// the prompter for defaults.
bool loadOptions(VerifyState& s, int variant) {
  auto store = platform::system::ProfileStore::open(kSettingsFile);
  auto v = store.getBinary(kSettingsApp, optionsKey(variant), kRecordSize);
  if (!v) return false;
  s.options = *v;
  return true;
}

bool saveOptions(const VerifyState& s, int variant) {
  auto store = platform::system::ProfileStore::open(kSettingsFile);
  // Reads kRecordSize bytes from the string, so the record must have its full length; the start
  // call and prompt() both see to that.
  return store.setBinary(kSettingsApp, optionsKey(variant), s.options.data(), kRecordSize);
}

using PrompterEntry = int (*)(void*, const std::string*, const std::string*, uint32_t*, uint32_t,
                              int32_t*, std::string&, std::string&);

// The COBOL compile prompter: its dialog (or, for a default run, its defaults) fills the option
// record. 0 when it accepted, else 1.
int prompt(EditHandle* h, VerifyState& s, const std::string& object, int variant, bool defaults) {
  auto library = platform::system::Library::load("ZRNB4COD");
  if (!library) return 1;
  auto entry = library.entryAs<std::remove_pointer_t<PrompterEntry>>("VANTntryPoint");
  if (!entry) return 1;
  // The flag word is 16 for variant 1 and 1024 for variant 0; a default run adds bit 0, giving 17
  // or 1025.
  uint32_t flags = variant ? (1u << 4) : (1u << 10);
  if (defaults) flags |= 1u;
  int32_t rectangle[4] = {0, 0, 0, 0};
  std::string settings = defaults ? std::string() : s.options;
  std::string commandName = "CRTBNDCBL", templ;
  int rc = entry(EditQueryCurrentView(h), &object, &commandName, &flags, 0, rectangle, settings, templ);
  // The entry point answers nonzero for acceptance, the reverse of this function's own result. On
  // refusal the state's options stay as they were, because the prompter worked on a copy.
  if (!rc) return 1;
  // Whatever length comes back, the record is padded with blanks or cut to exactly kRecordSize, as
  // the fixed offsets and saveOptions need.
  settings.resize(kRecordSize, ' ');
  s.options = settings.substr(0, kRecordSize);
  return 0;
}

std::string messageText(int number) {
  const auto& file = platform::system::MessageFile::shared(kMessageFile);
  auto text = file.format(number);
  return text ? *text : "ERROR LOADING MESSAGE.";
}

// The flag is asked for anew at each call; a null address counts as not stopped.
bool stopped() {
  int32_t* flag = nullptr;
  EditInitQueryStop(&flag);
  return flag && *flag;
}

// Waits for the verifier's lock, which serialises verifications across the workstation's
// processes; the editor's STOP ends the wait.
platform::system::NamedLock takeLock() {
  // Waiting in slices of 200 milliseconds lets STOP be noticed between tries. The lock returned
  // may not be held, so the caller must ask held() before it starts work.
  for (;;) {
    auto lock = platform::system::NamedLock::acquire(kLockName, std::chrono::milliseconds(200));
    if (lock.held() || lock.result() == platform::system::LockResult::Failed || stopped()) return lock;
  }
}

using VerifierEntry = int(EditHandle*, const char*, const char*, const char*, unsigned char*,
                          const char*, int, int, char);

int verify(EditHandle* h, VerifyState& s) {
  auto lock = takeLock();
  // 10 stands unless the verifier runs, so a failed or stopped wait for the lock ends in message
  // 175.
  int outcome = 10;
  if (lock.held()) {
    DocumentLocation d = locate(h);
    // What a verifier that cannot run leaves must not pass for its findings.
    ::unlink(s.eventsFile.c_str());
    auto library = platform::system::Library::load("ZRNBPV");
    VerifierEntry* entry = library ? library.entryAs<VerifierEntry>("qlnmpv") : nullptr;
    if (!library || !entry) {
      lock.release();
      box("Unexpected Error",
          library ? "Unable to find procedure QLNMPV inside ZRNBPV.DLL" : "Unable to load ZRNBPV.DLL",
          corvel::IMessageBox::okButton | corvel::IMessageBox::errorIcon);
      outcome = 1;
    } else {
      // The verifier gets the record's own buffer, not a copy, so anything it writes there lands
      // in the state's options.
      outcome = entry(h, d.server.c_str(), d.name.c_str(), s.eventsFile.c_str(),
                      reinterpret_cast<unsigned char*>(s.options.data()), "", 0, 0, d.local ? 1 : 0);
      library.release();
    }
    setWord(s.options, kCallWord, 0);
    command(h, "SET", "READONLY OFF");
    // A STOP overrides whatever the verifier answered, so its events file is then not listed.
    if (stopped()) outcome = 10;
  }
  lock.release();
  // These outcomes list the events file. 0 adds text 170 and 9 adds text 169 on the message line,
  // while 1 adds none.
  if (outcome == 0 || outcome == 1 || outcome == 9) {
    command(h, "LIST", "SHOWERR \"" + s.eventsFile + "\"");
    if (outcome != 1) EditDisplayMessage(h, "%s", messageText(outcome == 0 ? 170 : 169).c_str());
    if (word(s.options, kOpenAfter1) && word(s.options, kOpenAfter2)) {
      // One name for QL, though the directory holds a blank.
      std::string file = field(s.options, kDirectory, 105) + "/" + field(s.options, kFileName, 13);
      if (file.find(' ') != std::string::npos) file = "\"" + file + "\"";
      command(h, "QL", file);
      command(h, "MACRO", "RELOAD");
    }
    return 0;
  }
  // Outcomes without a case, such as 3 and 4, end silently, and the function answers 0 to the
  // editor either way.
  switch (outcome) {
    case 2: message(174); break;
    case 5: message(165, std::to_string(outcome)); break;
    case 6: message(163); break;
    case 7: message(164, std::to_string(outcome)); break;
    case 8: message(162); break;
    case 10: message(175); break;
    default: break;
  }
  return 0;
}

void storeFailed(int variant, bool stored) {
  if (stored) return;
  message(177, optionsKey(variant));
  // The second message names the failing call, so the user sees which options were lost and the
  // log shows where.
  message(166, "UtilGAWritePrfData", "1");
}

int optionsDialog(EditHandle* h, VerifyState& s, int variant) {
  DocumentLocation d = locate(h);
  int rc = prompt(h, s, d.server, variant, false);
  if (rc) {
    message(176, std::to_string(rc));
    return 0;
  }
  if (!word(s.options, kVerifyAfterDialog)) return 0;
  verify(h, s);
  // Saved after the run because verify() clears the call word in the record once it has held the
  // lock.
  storeFailed(variant, saveOptions(s, variant));
  return 0;
}

bool setUp(EditHandle* h, VerifyState& s, int variant) {
  // The variable's mere presence counts, even with an empty value.
  if (std::getenv("VANTQUIET")) quiet = true;
  DocumentLocation d = locate(h);
  // The server field holds ten characters.
  char dir[PATH_MAX] = "";
  if (d.server.size() > 10 || UtilGetTmpDir(dir, sizeof dir) != 0) {
    message(171);
    return false;
  }
  s.eventsFile = std::string(dir) + "/" + baseName(d) + ".EVT";
  if (loadOptions(s, variant)) return true;
  // First use of this variant: the prompter supplies defaults without a server name, and they are
  // stored so that later starts find them.
  if (int rc = prompt(h, s, std::string(), variant, true)) {
    message(176, std::to_string(rc));
    return false;
  }
  if (variant == 0) message(178);
  if (!saveOptions(s, variant)) {
    storeFailed(variant, false);
    return false;
  }
  return true;
}

VerifyState* stateOf(uint32_t* slot) {
  if (!slot) return nullptr;
  // A slot of 0 or a number already erased finds nothing, so a command after a failed start or
  // after the end call is refused.
  auto it = states.find(*slot);
  return it == states.end() ? nullptr : it->second.get();
}

bool startsWith(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

}  // namespace

extern "C" __attribute__((visibility("default"))) int LScompCall2(EditHandle* h, uint16_t reason,
                                                                  Element*, const char* parms,
                                                                  uint32_t* slot) {
  const char* p = parms ? parms : "";
  switch (reason) {
    case LS_REASON_START: {
      if (!h || !slot) return 1;
      *slot = 0;
      // The state enters the map only after setUp succeeds; on failure it is destroyed here and
      // the slot keeps its 0.
      auto s = std::make_unique<VerifyState>();
      s->options.assign(kRecordSize, '\0');
      if (!setUp(h, *s, startsWith(p, "OCBL") ? 0 : 1)) return 1;
      uint32_t id = ++lastState;
      // After 4294967295 the counter wraps to 0, which is skipped because it marks an empty slot.
      if (id == 0) id = ++lastState;
      states[id] = std::move(s);
      *slot = id;
      return 0;
    }
    case LS_REASON_COMMAND: {
      VerifyState* s = stateOf(slot);
      if (!s || !h) return 1;
      // The match is anchored at the start of the text, so "OCBLPV" does not pass for "CBLPV" and
      // the order of these tests is free.
      if (startsWith(p, "CBLPV")) return verify(h, *s);
      if (startsWith(p, "CBLOD")) return optionsDialog(h, *s, 1);
      if (startsWith(p, "OCBLPV")) return verify(h, *s);
      if (startsWith(p, "OCBLOD")) return optionsDialog(h, *s, 0);
      return 1;
    }
    case LS_REASON_END:
      if (slot) {
        states.erase(*slot);
        *slot = 0;
      }
      return 0;
    case 911:
      box("Under Construction", "COBOL Program Verifier",
          corvel::IMessageBox::okButton | corvel::IMessageBox::informationIcon);
      return 0;
    default:
      return 0;
  }
}
