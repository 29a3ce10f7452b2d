#pragma once
// The command language's hooks: its entries of the model's hook table (model/hooks.h), and its
// own one table of calls upward.
//
// The layers above the command language (the editor window, the dialogs, the start-up's
// projects, the exported classes) fill their entries of `commandhooks` from their own source
// files: at start (a static initializer) where the layer is simply linked, or where the layer
// installs itself (the editor window's keys, parent and fonts). An entry left empty gives the
// fallback stated beside it, which is what a program of the command language alone sees.
#include "commands/compare.h"
#include "commands/host_views.h"
#include "model/hooks.h"
#include "quiledit/records.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace corvel {
class IImage;
}
struct MenuList;

struct CommandHooks {
  // ---- the editor window (editor/window) ----------------------------------------------------
  // SET PARENT: gives every editor frame the new parent; 0, or -2 when the handle names no
  // window the frames can stand on. None: the value is only kept.
  int (*setParent)(std::uintptr_t handle);
  // SET FACE.: loads the face into font slot 1-3 of the view; 0, or 2 (message 20 shown) when
  // the face is not installed. None: the value is only kept.
  int (*loadFont)(DocView* view, int slot, const char* face, const char* description,
                  const char* typeface);
  // KEYREAD: waits for one key in the view and returns its key number (after the key
  // translation). None: -1, no key can be read.
  int (*keyRead)(DocView* view);
  // SETCURSOR, SETPOINTER and SELECTDRAG: the text cursor to the mouse pointer, or the pointer
  // onto the text cursor. None: the cursor stays.
  void (*cursorToMouse)(DocView* view);
  void (*pointerToCursor)(DocView* view);
  // The number of the built-in action named "QK_" + name of the kinds in `kindMask` and none of
  // `exclusionMask` (actionid). None: 0, no action is known.
  int (*actionId)(const char* name, int kindMask, int exclusionMask);
  // Performs an action for the view: 1 when the number has one, else 0 (runaction). None: 0.
  int (*runAction)(DocView* view, int action);
  // Runs the built-in dialog or function of an id 4001..4280 for the view (showDialogById).
  // None: the dialog is not available (message 990) and -1.
  int (*showDialog)(DocView* view, int id);
  // Shows the view's pop-up menu; 0 when shown (qulpopupmenu). None: 1.
  int (*popupMenu)(DocView* view);
  // The checked and enabled states of a menu item for a view as the window knows them
  // (menuitemchecked, menuitemenabled). None: what the menu list records.
  int (*menuItemChecked)(MenuList* list, uint32_t id, DocView* view);
  int (*menuItemEnabled)(MenuList* list, uint32_t id, DocView* view);
  // The text of the item with this id in the menu bar of the view's frame, its mnemonic mark
  // and key name left out; false when the view has no menu bar or the bar no such item
  // (qulmenuitemtext). None: false.
  bool (*menuItemText)(DocView* view, int id, std::string& text);
  // The state of the frame that shows the view: 1 minimized, 2 maximized, 0 neither or no
  // frame. None: no view has a frame.
  int (*frameState)(DocView* view);
  // A picture of a resource library (getbitmap). None: no picture.
  corvel::IImage* (*bitmap)(const char* module, uint32_t id);
  // The comparison chart beside a compared pair of views (see compare.h). None: no chart.
  gfc::ChartHooks chart;

  // ---- the dialogs (editor/dialogs) ---------------------------------------------------------
  // LINEREAD: asks for a line: the owner window, the initial text, the length and an answer
  // buffer of `length` + 1 bytes; 1 when confirmed (ENTER), 0 when cancelled (ESC), negative
  // when no dialog can be shown. None: -1.
  int (*lineRead)(void* owner, const char* initial, int length, char* answer);
  // The view that the find settings tell of a settings store they cannot read (message 555).
  // None: no message.
  DocView* (*findSettingsView)();

  // The status windows of SUBMIT jobs (a frame owned by the view's editor frame). Called on
  // the window thread. `open` makes the window for `job`, whose texts `texts` gives (under the
  // job list's lock) and whose stop flag `stop` the Stop button sets when `stopEnabled`;
  // `startSecond` is the second of the day the job began. None: the job shows no window.
  void* (*openJobWindow)(DocView* view, void* job, void (*texts)(void* job, std::string* component,
                                                                   std::string* status),
                         std::atomic<int32_t>* stop, int stopEnabled, long startSecond);
  void (*closeJobWindow)(void* window);
  // Disables (0) or enables (1) the editor frame of the view while a synchronous job runs.
  // None: the frame stays as it is.
  void (*enableViewFrame)(DocView* view, int on);

  // ---- the start-up (editor/startup) --------------------------------------------------------
  // SET PROJECT through the project library (qulsetproject). None: the name is only kept.
  int (*setProject)(DocView* view, const char* name);

  // ---- the exported classes (editor/api) ----------------------------------------------------
  // What a host program's view objects hear of their views (see host_views.h).
  HostViewEvents hostViews;

  // ---- tests --------------------------------------------------------------------------------
  // When set, stands in for the primitives: lexprimop answers what it answers (tests see
  // through it which operation a key or command ran).
  int (*primitive)(DocView* view, int operation, int value);
};

extern CommandHooks commandhooks;

// The calls through the table with their fallbacks.
int windowactionid(const char* name, int kindMask, int exclusionMask);
int windowrunaction(DocView* view, int action);
int windowshowdialog(DocView* view, int id);
int windowpopupmenu(DocView* view);
int windowmenuitemchecked(MenuList* list, uint32_t id, DocView* view);
int windowmenuitemenabled(MenuList* list, uint32_t id, DocView* view);

// Fills the entries the command language and the screen answer; lexinit fills the rest.
void lexfillcommandhooks(ModelHooks& hooks);

// The command language's part of the engine's start, once the global block exists: its hooks,
// the settings store, the recall ring and, with `runDefaults`, the built-in defaults and
// "PROFINIT.QLU". 0, or -2 when the settings could not be set up.
int lexcommandsinit(int runDefaults);
