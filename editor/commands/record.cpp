// The keystroke recorder and the RECORD command.
#include "commands/record.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/keys.h"
#include "commands/tables.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <strings.h>

namespace {
// The header comment texts of a recording file.
const char* const kFrameText = " ------------------------------------------------------------ ";
const char* const kTitleText = " Keystrokes recorded by the editor                            ";
const char* const kPlayText = " Run them again with RECORD PLAY                              ";

// The line under construction for consecutive typed characters (one for the process).
std::string pendingTyping;

// What an unassigned named key does, as a primitive name for the recording; "NOVALUE" for keys
// that do nothing on their own.
struct DefaultKey {
  int key;
  const char* name;
};
const DefaultKey kDefaultKeyPrimitives[] = {
    {304, "rubout"},       {305, "nexttab"},     {306, "previoustab"}, {307, "newline"},
    {308, "togglecommand"}, {309, "newline"},    {310, "NOVALUE"},     {311, "NOVALUE"},
    {312, "endline"},      {313, "beginline"},   {314, "cursorleft"},  {315, "cursorup"},
    {316, "cursorright"},  {317, "cursordown"},  {318, "toggleinsert"}, {319, "deletechar"},
    {320, "NOVALUE"},      {321, "NOVALUE"},     {322, "NOVALUE"},     {323, "setcursor"},
    {324, "NOVALUE"},      {325, "NOVALUE"},     {326, "NOVALUE"},     {327, "NOVALUE"},
    {328, "NOVALUE"},      {329, "NOVALUE"},     {330, "NOVALUE"},     {331, "NOVALUE"},
    {376, "togglecommand"}, {465, "toggleprefix"}, {618, "beginelement"}, {620, "endelement"},
    {623, "truncate"},     {9999, ""},
};

const char* defaultPrimitive(int key) {
  for (const DefaultKey* k = kDefaultKeyPrimitives; k->key != 9999; ++k)
    if (k->key == key) return k->name;
  return "NOTFOUND";
}

bool documentAlive(const Document* d) {
  if (!d || !rp || !rp->currentDocument) return false;
  const Document* x = rp->currentDocument;
  do {
    if (x == d) return true;
    x = x->next;
  } while (x && x != rp->currentDocument);
  return false;
}

void setReadOnly(DocView* v, bool on) {
  if (lexcall(v, "SET", on ? "READONLY ON" : "READONLY OFF") >= 0 && lexviewalive(v)) return;
  if (!lexviewalive(v)) return;
  if (on)
    v->viewFlags |= VIEW_READONLY;
  else
    v->viewFlags &= static_cast<uint16_t>(~VIEW_READONLY);
}

Element* lastElement(Document* d) {
  Element* e = d->bottom ? d->bottom : d->top;
  while (e && e->next) e = e->next;
  return e;
}

std::string quotedStatement(const std::string& statement) {
  std::string out = "\"";
  for (char c : statement) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// The primitive of an action value that types character c (1120 + c, 1376 + c, 1632 + c).
const char* typedCharacter(int value, int* c) {
  struct Range {
    int base;
    const char* name;
  } ranges[] = {{ACT_CHAR, "CHAR"}, {ACT_INSERTCHAR, "INSERTCHAR"}, {ACT_REPLACECHAR, "REPLACECHAR"}};
  for (const Range& r : ranges)
    if (value > r.base && value < r.base + 256) {
      *c = value - r.base;
      return r.name;
    }
  return nullptr;
}

std::string comment(const char* text) { return std::string("/*") + text + "*/"; }

std::string noAction(int key) { return "/* no action assigned to " + std::to_string(key) + " */"; }
}  // namespace

Document* KeyRecorder::view() const { return documentAlive(document) ? document : nullptr; }

const char* KeyRecorder::fileName() {
  if (fileNameText.empty()) {
    std::string dir;
    if (rp && rp->macroLogDirectory && *rp->macroLogDirectory) {
      dir = rp->macroLogDirectory;
    } else if (rp && rp->macroLogName && std::strrchr(rp->macroLogName, '/')) {
      dir.assign(rp->macroLogName, std::strrchr(rp->macroLogName, '/'));
    } else {
      char buffer[4096];
      dir = qultmpdir(buffer, sizeof buffer);
      // No temporary directory: no recording file (never one in "/").
      if (dir.empty()) return "";
    }
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    fileNameText = dir + "/RECORD.QL";
  }
  return fileNameText.c_str();
}

int KeyRecorder::openFile(int mode) {
  if (file) return 0;
  fileName();
  // Never through a symbolic link or into anything but a regular file: the name may lie in a
  // directory others can write, and a planted link must not make RECORD truncate its target.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                    (mode == 1 ? 0 : O_APPEND);
  int fd = ::open(fileNameText.c_str(), flags, 0600);
  if (fd < 0) return 1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (mode == 1 && ::ftruncate(fd, 0) != 0) ||
      !(file = ::fdopen(fd, mode == 1 ? "w" : "a"))) {
    ::close(fd);
    return 1;
  }
  if (mode == 1) writeHeader();
  return 0;
}

void KeyRecorder::closeFile() {
  if (file) std::fclose(file);
  file = nullptr;
}

int KeyRecorder::writeLine(const char* text) {
  Document* d = view();
  if (!file && !d) return -6;
  if (d && d->views) {
    DocView* v = d->views;
    setReadOnly(v, false);
    if (lexinsert(text, v, lastElement(d)) >= 0 && lexviewalive(v)) {
      v->currentElement = lastElement(d);
      v->cursorColumn = v->cursorPosition = 1;
    }
    lexsshow(v);
    if (lexviewalive(v)) setReadOnly(v, true);
    return 0;
  }
  std::fputs(text, file);
  std::fputc('\n', file);
  return 0;
}

void KeyRecorder::writeHeader() {
  Document* d = view();
  DocView* v = d ? d->views : nullptr;
  if (v) {
    setReadOnly(v, false);
    lexcall(v, "TOP", "");
    if (lexcall(v, "DELETE", "*") < 0)
      while (lexviewalive(v) && d->top && d->top->next)
        if (lexscra(v, d->top->next, 0) < 0) break;
    if (!lexviewalive(v)) return;
    lexraise(v, REFRESH_VIEW);
    if (Document* cur = rp->currentDocument; cur && cur != d && cur->views) lexraise(cur->views, REFRESH_VIEW);
    lexsshow(v);
    std::string first = comment(kFrameText);
    if (lexcall(v, "SET", ("CONTENT " + first).c_str()) < 0 && lexviewalive(v)) {
      Element* e = d->top ? d->top->next : nullptr;
      if (e && e->text.length == 0)
        lexputtext(first.c_str(), v, e, 0, 0);
      else
        lexinsert(first.c_str(), v, d->top);
    }
  } else {
    writeLine(comment(kFrameText).c_str());
  }
  for (const char* t : {kTitleText, kPlayText, kFrameText}) writeLine(comment(t).c_str());
  if (v && lexviewalive(v)) setReadOnly(v, true);
}

int KeyRecorder::start() {
  if (recording) return REC_RECORDING;
  if (Document* d = view(); d && d->views) {
    writeHeader();
    if (d->views) setReadOnly(d->views, true);
  } else {
    openFile(1);
  }
  recording = 1;
  hasRecordingFlag = 1;
  settoolbarsstale();
  return 1;
}

int KeyRecorder::resume() {
  if (recording) return REC_RECORDING;
  if (!hasRecordingFlag) return REC_NORECORDING;
  recording = 1;
  if (Document* d = view(); d && d->views)
    setReadOnly(d->views, true);
  else
    openFile(0);
  settoolbarsstale();
  return 1;
}

int KeyRecorder::stop() {
  if (!recording) return REC_NOTRECORDING;
  if (typingPending) {
    pendingTyping += "'\"";
    writeLine(pendingTyping.c_str());
    typingPending = 0;
  }
  if (Document* d = view(); d && d->views) {
    setReadOnly(d->views, false);
    if (d->views) lexcall(d->views, "SAVE", "/NFL");
  } else {
    closeFile();
  }
  recording = 0;
  settoolbarsstale();
  return 1;
}

int KeyRecorder::play(DocView* v) {
  if (recording) return REC_RECORDING;
  if (!hasRecordingFlag) return REC_NOTHINGTOPLAY;
  const char* argument = v && v->document && v->document->name ? v->document->name : "";
  std::string name = fileName();
  std::string arg = argument;
  return lexrex(v, name.c_str(), arg.c_str(), 0) < 0 ? REC_PLAYFAILED : 0;
}

int KeyRecorder::recordKey(DocView* v, int key) {
  if (!recording) return REC_NOTRECORDING;
  if (Document* d = view(); d && d->views == v) return 1;
  if (!v || !v->document) return 1;
  auto flush = [&]() {
    if (!typingPending) return;
    pendingTyping += "'\"";
    writeLine(pendingTyping.c_str());
    typingPending = 0;
  };
  int prefix = 0;
  int value = lexkeyvalue(v, key, &prefix);
  if (value == 0) {
    flush();
    const char* text = lexactiontext(v->document, key, prefix);
    std::string t = text ? text : "";
    if (t.size() >= 7 && !strncasecmp(t.c_str(), "RECORD ", 7)) return 1;
    writeLine(quotedStatement("qli " + t).c_str());
    return 1;
  }
  if (value != key) {
    flush();
    if (value >= ACT_PRIMITIVE && value < ACT_PRIMITIVE + kKeywordCounts[KW_PRIMITIVES])
      writeLine(quotedStatement(std::string("PRIMITIVE ") +
                                keywordtab[KW_PRIMITIVES][value - ACT_PRIMITIVE])
                    .c_str());
    else if (int c = 0; const char* op = typedCharacter(value, &c)) {
      // A key that types a character of its own: the statement types it again on playback.
      char name[KEY_NAME_MAX];
      keyname(name, c, 0);
      writeLine(quotedStatement(std::string("PRIMITIVE ") + op + " " + name).c_str());
    } else
      writeLine(noAction(key).c_str());
    return 1;
  }
  const char* name = defaultPrimitive(key);
  if (!std::strcmp(name, "NOVALUE")) {
    flush();
    writeLine(noAction(key).c_str());
    return 1;
  }
  if (std::strcmp(name, "NOTFOUND") != 0) {
    flush();
    writeLine(quotedStatement(std::string("PRIMITIVE ") + name).c_str());
    return 1;
  }
  bool doubleByte = lexisdbcs() && key >= LEX_KEYS;
  if (!doubleByte && key >= KEY_FIRSTNAMED) {
    // A named key that does nothing unassigned.
    flush();
    writeLine(noAction(key).c_str());
    return 1;
  }
  if (typingPending && pendingTyping.size() > 240) flush();
  if (!typingPending) {
    pendingTyping = (v->entryFlags & 0x40) ? "\"PRIMITIVE INSERTCHAR '" : "\"PRIMITIVE REPLACECHAR '";
    typingPending = 1;
  }
  if (doubleByte) {
    pendingTyping += static_cast<char>(key & 0xFF);
    pendingTyping += static_cast<char>((key >> 8) & 0xFF);
  } else {
    pendingTyping += static_cast<char>(key);
    if (key == '"') pendingTyping += '"';
  }
  return 1;
}

KeyRecorder* lexkeyrecorder() {
  if (!rp) return nullptr;
  if (!rp->keyRecorder) rp->keyRecorder = new (std::nothrow) KeyRecorder;
  return rp->keyRecorder;
}

void lexfreekeyrecorder() {
  if (!rp) return;
  delete rp->keyRecorder;
  rp->keyRecorder = nullptr;
  pendingTyping.clear();
}

extern "C" int qlrecord(DocView* view, char* parameters) {
  std::string p = parameters ? parameters : "";
  UpStrNls(p.data());
  const char* s = SkipLeadingBlanks(p.c_str());
  std::string word(s, SkipToNextBlank(s));
  if (word.empty()) {
    lexmsgn(view, 523, 0, nullptr);
    rp->windowFlags |= WIN_FAILUREREPORTED;
    return REC_BADWORD;
  }
  KeyRecorder* r = rp->keyRecorder;
  int rc = REC_BADWORD;
  if (word == "ON") {
    r = lexkeyrecorder();
    rc = r ? r->start() : -8;
  } else if (word == "OFF") {
    rc = r ? r->stop() : 0;
  } else if (word == "INVERSE") {
    rc = r ? (r->isRecording() ? r->stop() : r->start()) : 0;
  } else if (word == "CONTINUE") {
    r = lexkeyrecorder();
    rc = r ? r->resume() : -8;
  } else if (word == "PLAY") {
    r = lexkeyrecorder();
    rc = r ? r->play(view && lexviewalive(view) ? view : nullptr) : -8;
  }
  if (rc >= 0) return 0;
  std::string path = r ? r->fileName() : "";
  switch (rc) {
    case REC_NOTRECORDING: { const char* i[] = {word.c_str()}; lexmsgn(view, 560, 1, i); break; }
    case REC_PLAYFAILED: { const char* i[] = {path.c_str()}; lexmsgn(view, 4, 1, i); break; }
    case REC_RECORDING: { const char* i[] = {word.c_str()}; lexmsgn(view, 559, 1, i); break; }
    case REC_NORECORDING: lexmsgn(view, 558, 0, nullptr); break;
    case REC_BADWORD: { const char* i[] = {word.c_str(), "RECORD"}; lexmsgn(view, 6, 2, i); break; }
    case REC_NOTHINGTOPLAY: lexmsgn(view, 557, 0, nullptr); break;
    case -8: { const char* i[] = {"QLRECORD"}; lexmsgn(view, 321, 1, i); break; }
    default: break;
  }
  rp->windowFlags |= WIN_FAILUREREPORTED;
  return rc;
}
