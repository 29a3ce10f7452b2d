// The dispatcher of the built-in functions by number. The dialogs themselves are built by the
// layer above, which puts each in place here as it comes; until then a dialog says that it is
// not available and answers as one that was not shown.
#include "window/dispatch.h"
#include "files/views.h"
#include "commands/hooks.h"

#include "commands/handlers.h"
#include "commands/tables.h"
#include "files/typed.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "quiledit/binding.h"
#include "quiledit/model.h"

#include <corvel/application.h>

#include <map>
#include <string>

namespace {
std::map<int, DialogFunction>& functions() {
  static std::map<int, DialogFunction> f;
  return f;
}

// How a number is served: a modal dialog (its result is not passed on), a function whose
// result is passed on, or a call of the host member extension.
enum class Way { modal, function, none };
struct Row {
  int number;
  Way way;
  bool needsView;
};
constexpr Row kRows[] = {
    {4001, Way::function, false}, {4002, Way::function, false}, {4005, Way::function, true},
    {4008, Way::function, true},  {4026, Way::modal, false},    {4062, Way::modal, true},
    {4063, Way::modal, true},     {4068, Way::modal, true},     {4081, Way::modal, true},
    {4091, Way::modal, true},     {4092, Way::modal, true},     {4124, Way::modal, false},
    {4161, Way::modal, false},    {4181, Way::modal, true},     {4184, Way::modal, true},
    {4185, Way::modal, false},    {4186, Way::modal, true},     {4187, Way::modal, false},
    {4188, Way::modal, false},    {4202, Way::function, false}, {4217, Way::modal, false},
    {4280, Way::function, false},
};

const Row* rowOf(int number) {
  for (const Row& r : kRows)
    if (r.number == number) return &r;
  return nullptr;
}

// The name DIALOG knows the function by, for the message of one not available yet.
std::string dialogName(int number) {
  for (int i = CK_KEYS; cktab[i].name[0]; ++i)
    if (cktab[i].number == number) return std::string("DIALOG ") + cktab[i].name;
  return "DIALOG";
}

int vant(DocView* v, const char* text, bool withElement) {
  return lexhookextension("VANT", text, v, withElement && v ? v->currentElement : nullptr);
}

// -2: no function of that number.
constexpr int kNoFunction = -2;

int perform(DocView* v, int number, void* owner) {
  Document* d = v ? v->document : nullptr;
  switch (number) {
    case 4001:
      if (toolsetDialogs) return vant(v, "N", true);
      break;
    case 4002:
      if (toolsetDialogs) return vant(v, "O", true);
      break;
    case 4003: return fVant ? vant(v, "B", true) : 0;
    case 4005:
      if (d && d->fileData) return vant(v, "GET", true);
      break;
    case 4008:
      if (d && d->fileData) return vant(v, "K", true);
      break;
    case 4010: return d && d->fileData ? vant(v, "P", true) : 0;
    case 4011: return qulissuecmd(v, "print", "PROMPT");
    case 4164: return fVant ? vant(v, "9", false) : 0;
    case 4183: return fVant ? vant(v, "Y", false) : 0;
    case 4189: return fVant ? vant(v, "A", false) : 0;
    case 4230: return fVant ? vant(v, "T", false) : 0;
    case 4245: return fVant ? vant(v, "J", true) : 0;
    case 4280:
      if (fVant) return vant(v, "F", true);
      break;
    default:
      break;
  }
  const Row* row = rowOf(number);
  if (!row) return kNoFunction;
  if (row->needsView && !v) return 0;
  DialogFunction f = dialogfunction(number);
  if (!f) {
    lexnotavailable(v, dialogName(number).c_str());
    return 0;
  }
  int rc = f(v, owner);
  return row->way == Way::modal ? 0 : rc;
}

// Raised for the whole call and lowered on every way out.
struct DialogUp {
  DialogUp() {
    if (rp) ++rp->dialogUpCount;
  }
  ~DialogUp() {
    if (rp) --rp->dialogUpCount;
  }
};
}  // namespace

void setdialogfunction(int number, DialogFunction function) {
  if (function)
    functions()[number] = function;
  else
    functions().erase(number);
}

DialogFunction dialogfunction(int number) {
  auto it = functions().find(number);
  return it == functions().end() ? nullptr : it->second;
}

extern "C" int showDialogById(DocView* view, int number) {
  if (view && !lexviewalive(view)) view = nullptr;
  // The dialogs belong to the view's frame, else to the event window, else to the desktop.
  void* owner = view && view->frameObject ? view->frameObject : hwndQuilObject;
  DialogUp up;
  int rc = 0;
  try {
    rc = perform(view, number, owner);
  } catch (const corvel::IException& e) {
    const char* ins[] = {e.what()};
    lexmsgn(view && lexviewalive(view) ? view : nullptr, 554, 1, ins);
  }
  return rc;
}

// The built-in dialogs, for DIALOG and the commands that open one.
namespace {
const bool g_hooked = [] {
  // A dialog is owned by the view's frame.
  commandhooks.showDialog = [](DocView* v, int id) {
    files::ensureringwindows();
    return showDialogById(v, id);
  };
  return true;
}();
}  // namespace
