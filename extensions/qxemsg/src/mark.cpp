// Marking compiler messages in a compile output: all at once through the severity filter, all
// of one source file, or by hand with the mouse; and the severity menu ids of each document.
#include "lines.h"
#include "qxemsg.h"

#include "quiledit/extension.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

using namespace qxemsg;

SevIds* SevIds::pTop = nullptr;

SevIds::SevIds(const char* parms) {
  // Up to five words of at most ten characters; the rest of a longer word is the next one.
  std::string_view text = parms ? parms : "";
  size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    size_t start = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])) &&
           at - start < 10)
      ++at;
    if (at == start) break;
    std::memcpy(ids[i], text.data() + start, at - start);
  }
  docnum = queryInt("DOCNUM");
  next = pTop;
  pTop = this;
}

SevIds::~SevIds() {
  for (SevIds** link = &pTop; *link; link = &(*link)->next)
    if (*link == this) {
      *link = next;
      break;
    }
}

SevIds* SevIds::current() {
  if (queryInt("DOCUMENTS") == 0) return nullptr;
  const int doc = queryInt("DOCNUM");
  for (SevIds* r = pTop; r; r = r->next)
    if (r->docnum == doc) return r;
  return nullptr;
}

void SevIds::deleteAll() {
  while (pTop) delete pTop;
}

const char* SevIds::menuId(int slot) const { return slot >= 0 && slot < 6 ? ids[slot] : nullptr; }

namespace {
// Character i of the stored default, a blank past its end.
char defaultFlag(const std::string& options, int i) {
  return i < static_cast<int>(options.size()) ? options[i] : ' ';
}

bool holdsMessage(const std::string& cls) { return matches("*MESSAGE*", cls); }
bool holdsCommand(const std::string& cls) { return matches("*COMMAND*", cls); }

// The drag's mode applied to the current line.
void applyMode() {
  std::string cls = lineClass();
  if (holdsMessage(cls)) {
    if (fSelect == 0) removeMessageClass();
  } else if (fSelect == 1 && isMessage()) {
    addMessageClass();
  }
}
}  // namespace

extern "C" int eminit(const char* parms) {
  SevIds* record = SevIds::current();
  if (!record) record = new SevIds(parms);
  const std::string options = queryValue("GLOBAL.MFO_SEV_OPTIONS");
  for (int i = 0; i < 5; ++i) {
    std::string line = std::string("SET MENUCHECK.") + record->menuId(i) +
                       (defaultFlag(options, i) == '0' ? " OFF" : " ON");
    if (int rc = command(line); rc != 0) return rc;
  }
  return 0;
}

extern "C" int emsevopt(const char* parms) {
  std::optional<int> slot = parms && *parms ? slotOfLetter(parms[0]) : std::nullopt;
  if (!slot) return -2;
  SevIds* record = SevIds::current();
  if (!record) return -2;
  return command(std::string("SET MENUCHECK.") + record->menuId(*slot) + " INVERSE");
}

extern "C" int emall(int all) {
  bool shown[6] = {false, false, false, false, false, true};
  if (SevIds* record = SevIds::current()) {
    for (int i = 0; i < 5; ++i) {
      std::string item = std::string("MENUCHECK.") + record->menuId(i);
      shown[i] = queryWord(item.c_str()) != "OFF";
    }
  } else {
    const std::string options = queryValue("GLOBAL.MFO_SEV_OPTIONS");
    for (int i = 0; i < 5; ++i) shown[i] = defaultFlag(options, i) == '1';
  }

  std::string file;
  if (!all) {
    const std::string text = lineText();
    size_t paren = text.find('(');
    if (paren == std::string::npos) return 0;
    size_t colon = text.find(':', paren + 1);
    if (colon == std::string::npos) return 0;
    file = text.substr(0, paren);
    // "x.c(12) : ..." names its line before the ")".
    size_t close = text.find(')', paren + 1);
    pendingLine = text.substr(paren + 1, std::min(colon, close) - paren - 1);
  }

  // SET CLASS can name MESSAGE only once the document knows the class.
  ensureMessageClass();
  command("MARK SET EM.0");
  const bool commands = holdsCommand(queryValue("CLASSES"));
  if (!commands) {
    command("TOP");
  } else if (!holdsCommand(lineClass())) {
    if (QuilPrev("CLASS COMMAND") == 0) QuilNext("");
    else command("TOP");
  }
  fSelect = 1;
  for (;;) {
    const std::string cls = lineClass();
    if (commands && holdsCommand(cls)) break;
    const std::string text = lineText();
    if (all || text.compare(0, file.size(), file) == 0) {
      std::optional<int> slot = severitySlot(text);
      if (slot && shown[*slot] && !holdsMessage(cls))
        addMessageClass();
    }
    if (QuilNext("") != 0) break;
  }
  command("MARK FIND EM.0");
  command("MARK CLEAR EM.0");
  return 0;
}

extern "C" int emselect() {
  ensureMessageClass();
  std::string cls = lineClass();
  const bool was = holdsMessage(cls);
  fSelect = was ? 0 : 1;
  if (!was && isMessage()) addMessageClass();
  else removeMessageClass();
  lastElement = queryInt("ELEMENT");
  return 0;
}

extern "C" int emdrag() {
  ensureMessageClass();
  const int cur = queryInt("ELEMENT");
  if (std::abs(cur - lastElement) > 1) command("FIND ELEMENT " + std::to_string(lastElement));
  applyMode();
  // Each step comes at least one element nearer; a step that does not ends the drag.
  int at = queryInt("ELEMENT");
  for (int steps = std::abs(cur - at); at != cur && steps > 0; --steps) {
    const bool up = cur < at;
    command(up ? "PRIMITIVE CURSORUP" : "PRIMITIVE CURSORDOWN");
    int now = queryInt("ELEMENT");
    // A view without rows on the screen moves a page at a time: then one element.
    if (now != (up ? at - 1 : at + 1)) {
      command("FIND ELEMENT " + std::to_string(up ? at - 1 : at + 1));
      now = queryInt("ELEMENT");
      if (now == at) break;
    }
    at = now;
    applyMode();
  }
  lastElement = cur;
  return 0;
}

extern "C" int emclear() {
  command("MARK SET EM.3");
  command("TOP");
  if (isMessageLine()) removeMessageClass();
  while (command("NEXT CLASS MESSAGE") == 0) removeMessageClass();
  command("MARK FIND EM.3");
  command("MARK CLEAR EM.3");
  fSelect = 0;
  return 0;
}
