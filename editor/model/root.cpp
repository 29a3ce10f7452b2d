// The editor's global block: created once per process by lexinit, reached through `rp`.
#include "internal.h"
#include "hooks.h"

#include <cstdlib>
#include <cstring>
#include <climits>
#include <string>

extern "C" {
EditorRoot* rp = nullptr;
int32_t fVant = 0;
int32_t toolsetDialogs = 0;
void* hwndQuilParent = nullptr;
void* hwndQuilObject = nullptr;
}

ModelHooks modelhooks = {};

int lexcreatering(int count, uint8_t modes) {
  RecallNode* first = nullptr;
  RecallNode* last = nullptr;
  for (int i = 0; i < count; ++i) {
    auto* n = static_cast<RecallNode*>(std::calloc(1, sizeof(RecallNode)));
    if (!n) {
      // Give back what was made; the ring stays as it was.
      for (RecallNode* p = first; p;) {
        RecallNode* next = p == last ? nullptr : p->next;
        std::free(p);
        p = next;
      }
      lexmsgn(nullptr, 111, 0, nullptr);
      return -1;
    }
    if (!first) {
      first = last = n;
      n->next = n->prev = n;
    } else {
      n->prev = last;
      n->next = first;
      last->next = n;
      first->prev = n;
      last = n;
    }
  }
  rp->recallSize = count;
  rp->recallModes = modes;
  rp->recallCurrent = rp->recallNext = first;
  return 0;
}

int lexrootinit(const char* instanceName, const char* macroLogName) {
  fVant = toolsetDialogs = (instanceName && std::strcmp(instanceName, "VANT") == 0) ? 1 : 0;

  auto* r = static_cast<EditorRoot*>(std::calloc(1, sizeof(EditorRoot)));
  if (!r) return -1;
  r->flags = ROOT_MSGON | ROOT_BEEPON;
  r->flags2 = ROOT2_ACTIONS | ROOT2_RING;
  r->windowFlags = WIN_SPLITHORIZ | WIN_RINGSELECTOR | WIN_STATUSLINE | WIN_FORMATLINE |
                   WIN_COMMANDLINE | WIN_TOOLSHOW | WIN_HOVERHELP | WIN_WRAP | (1u << 4) |
                   (1u << 7);
  r->currentCommandWord = lexstrdup("");
  r->lastCommand = lexstrdup("");
  r->lastCommandWord = lexstrdup("");
  r->alarmTone = 440;
  r->alarmDuration = 20;
  r->windowShowMode = 1;
  rp = r;

  lexclock(r->startTime);
  r->lastTickTime = r->startTime;

  if (int rc = lexnlssetup(); rc != 0) return rc;

  r->instanceName = instanceName;
  r->parentWindowSlot = &hwndQuilParent;
  if (macroLogName) {
    r->macroLogName = lexstrdup(macroLogName);
  } else {
    // Without a temporary directory there is no macro log (an empty name).
    char dir[PATH_MAX];
    qultmpdir(dir, sizeof dir);
    r->macroLogName = lexstrdup(*dir ? (std::string(dir) + "MACRO.LOG").c_str() : "");
  }
  if (!r->macroLogName) r->macroLogName = lexstrdup("");

  for (int i = 0; i < LEX_KEYS; ++i) r->keyMap[i] = static_cast<int16_t>(i);
  r->textLimit = LEX_TEXTMAX;
  r->timeout = 5;
  r->blockDefaultType = 4;
  return 0;
}
