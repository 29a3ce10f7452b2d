// The PRIMITIVE command: a primitive name, with the character it types, run as a key number.
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/keys.h"
#include "commands/tables.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstring>
#include <string>

namespace {
void fail(DocView* view, int number) {
  lexmsgn(view, number, 0, nullptr);
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
}

int charBase(int index) {
  const char* name = keywordtab[KW_PRIMITIVES][index];
  if (!std::strcmp(name, "CHAR")) return ACT_CHAR;
  if (!std::strcmp(name, "INSERTCHAR")) return ACT_INSERTCHAR;
  if (!std::strcmp(name, "REPLACECHAR")) return ACT_REPLACECHAR;
  return 0;
}

bool quoted(const std::string& text) {
  size_t n = text.size();
  return n >= 3 && (text[0] == '\'' || text[0] == '"') && text[n - 1] == text[0];
}

bool isLeadByte(unsigned char c) { return lexisdbcs() && DBCStab[c]; }
}  // namespace

// ---- PRIMITIVE ---------------------------------------------------------------------------------
extern "C" int qlprimitive(DocView* view, char* parameters) {
  if (!view || !parameters || allblnk(parameters)) return -1;
  lexrefresh(view);
  std::string work = parameters;
  while (!work.empty() && work.back() == ' ') work.pop_back();
  char word[40];
  lexpars(work.data(), 'W', word);
  work.resize(std::strlen(work.c_str()));
  int index = keywordlookup(KW_PRIMITIVES, word, kKeywordCounts[KW_PRIMITIVES]);
  if (index < 0) {
    fail(view, 145);
    return -1;
  }
  int value = ACT_PRIMITIVE + index;
  if (int base = charBase(index)) {
    std::string rest = SkipLeadingBlanks(work.c_str());
    auto b0 = rest.size() > 0 ? static_cast<unsigned char>(rest[0]) : 0;
    if (rest.size() == 2 && isLeadByte(b0)) {
      int pair = b0 | (static_cast<unsigned char>(rest[1]) << 8);
      lexprim(view, ACT_PRIMITIVE + index, pair);
      return 0;
    }
    if (quoted(rest) &&
        !(rest.size() >= 2 && lexbytetype(rest.c_str(), static_cast<int>(rest.size()),
                                          static_cast<int>(rest.size())) == 4)) {
      for (size_t k = 1; k + 1 < rest.size(); ++k) {
        auto c = static_cast<unsigned char>(rest[k]);
        if (isLeadByte(c) && k + 2 < rest.size()) {
          int pair = c | (static_cast<unsigned char>(rest[k + 1]) << 8);
          lexprim(view, ACT_PRIMITIVE + index, pair);
          ++k;
        } else {
          lexprim(view, 0, base + c);
        }
        if (!lexviewalive(view)) break;
      }
      return 0;
    }
    char w[40];
    lexpars(work.data(), 'M', w);
    work.resize(std::strlen(work.c_str()));
    int c = keynumber(w, 0);
    if (c < 1 || c > 255) {
      fail(view, 145);
      return -1;
    }
    value = base + c;
  }
  const char* left = SkipLeadingBlanks(work.c_str());
  if (*left) {
    std::string extra = left;
    const char* ins[] = {extra.c_str(), "PRIMITIVE"};
    lexmsgn(view, 6, 2, ins);
  }
  return lexprim(view, 0, value);
}

