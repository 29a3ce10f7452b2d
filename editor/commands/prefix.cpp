// The prefix area commands: PREFIXPROCESS runs the commands that pending prefix entries stand
// for, PREFIXRENUMBER renumbers the prefix numbers; prefix entries are matched by signature.
#include "quiledit/prefix.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/setquery/setquery.h"
#include "model/internal.h"
#include "quiledit/mark.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

void raise(DocView* v, uint8_t level) {
  if (v && v->refreshLevel < level) v->refreshLevel = level;
}
}  // namespace

extern "C" char* prefixsignature(const char* text, char* buffer) {
  size_t n = 0;
  const char* p = text ? text : "";
  while (isBlank(*p)) ++p;
  while (*p && n < 20) {
    if (isDigit(*p)) {
      while (isDigit(*p)) ++p;
      buffer[n++] = '9';
    } else {
      buffer[n++] = *p++;
    }
    while (isBlank(*p)) ++p;
  }
  buffer[n] = 0;
  UpStrNls(buffer);
  return buffer;
}

extern "C" PrefixCommandChain** prefixcommandslot(PrefixCommandChain** table, const char* signature) {
  uint16_t sum = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(signature); *p; ++p)
    sum = static_cast<uint16_t>(sum + *p);
  PrefixCommandChain** link = &table[sum % PREFIX_CHAINS];
  while (*link && std::strcmp((*link)->name, signature) != 0) link = &(*link)->next;
  return link;
}

const char* prefixcommandfor(PrefixCommandChain** table, const char* signature) {
  if (!table) return nullptr;
  PrefixCommandChain* c = *prefixcommandslot(table, signature);
  return c ? c->command : nullptr;
}

extern "C" int lexPrefixRenumber(Document* d, long start, long step) {
  if (d->prefixModulus < 2) return -2;
  long count = 0;
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next)
    if (!(e->flags2 & ELEM2_SHOWKIND)) ++count;
  long modulus = d->prefixModulus;
  if (start > modulus || (count > 0 && start + step * (count - 1) >= modulus)) return -1;
  long n = start;
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    if (e->flags2 & ELEM2_SHOWKIND) continue;
    e->prefixNumber = static_cast<uint32_t>(n);
    n += step;
  }
  d->docOptions3 |= DOC3_PREFIXASCENDING;
  raise(d->views, 4);
  return 0;
}

extern "C" int qlprefixrenumber(DocView* view, char* parameters) {
  char* work = lexstrdup(parameters ? parameters : "");
  if (!work) {
    const char* ins[] = {"QLPREFRN"};
    lexmsgn(view, 321, 1, ins);
    return -8;
  }
  char number[16];
  lexpars(work, 'I', number);
  long start = atonuml(number);
  if (start <= 0) start = 100;
  // A word that goes on after the number directly is passed over.
  if (*work && !isBlank(*work)) {
    char rest[256];
    lexpars(work, ' ', rest);
  }
  lexpars(work, 'I', number);
  long step = atonuml(number);
  if (step <= 0) step = start;
  std::free(work);
  int rc = lexPrefixRenumber(view->document, start, step);
  if (rc == -2) QulShowMsg(view, 368, 0, nullptr, QUL_MB_OK, nullptr);
  if (rc == -1) QulShowMsg(view, 369, 0, nullptr, QUL_MB_OK, nullptr);
  return rc;
}

extern "C" int qlprefixprocess(DocView* view, char*) {
  Document* d = view->document;
  if (!d->prefixCommands) return 0;
  Mark* home = lexFindMark(d, "@PRFX0");
  if (home) lexSetMark(view, home, nullptr, 0, nullptr, 0);
  else home = lexAddMark(view, "@PRFX0", nullptr, 0, nullptr, 0);
  if (!home) {
    const char* ins[] = {"QLPREFIX"};
    lexmsgn(view, 321, 1, ins);
    return -8;
  }

  // Every pending entry gets a numbered mark, so that the commands may move elements about.
  std::vector<std::string> names;
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    if (!e->prefixEntry) continue;
    if (allblnk(e->prefixEntry)) {
      std::free(e->prefixEntry);
      e->prefixEntry = nullptr;
      raise(view, 4);
      continue;
    }
    std::string name = "@PRFX" + std::to_string(names.size() + 1);
    Mark* m = lexFindMark(d, name.c_str());
    if (m ? !lexSetMark(view, m, e, 1, e, 1) : !lexAddMark(view, name.c_str(), e, 1, e, 1)) break;
    names.push_back(name);
  }

  char* keptFind = rp->lastFind;
  rp->lastFind = nullptr;
  int rc = 0;
  bool alive = true;
  for (const std::string& name : names) {
    if (rc < 0) break;
    Mark* m = lexFindMark(d, name.c_str());
    if (!m || !m->firstElement || !m->firstElement->prefixEntry) continue;
    view->currentElement = m->firstElement;
    view->cursorColumn = view->cursorPosition = 1;
    char signature[21];
    prefixsignature(m->firstElement->prefixEntry, signature);
    const char* found = prefixcommandfor(d->prefixCommands, signature);
    if (!found) continue;
    std::string command = found;
    rc = qlqli(view, command.c_str());
    if (!(alive = lexviewalive(view))) break;
    if (Mark* h = lexFindMark(d, "@PRFX0")) lexSetMark(view, h, nullptr, 0, nullptr, 0);
  }
  std::free(rp->lastFind);
  rp->lastFind = keptFind;

  if (alive) {
    for (const std::string& name : names)
      if (Mark* m = lexFindMark(d, name.c_str())) lexFreeMark(d, m);
    if (Mark* h = lexFindMark(d, "@PRFX0")) {
      if (h->firstElement) {
        view->currentElement = h->firstElement;
        view->cursorColumn = view->cursorPosition = h->firstColumn > 0 ? h->firstColumn : 1;
      }
      lexFreeMark(d, h);
    }
  }
  return rc;
}
