#pragma once
// The ring manager: a frame that lists the editor's ring windows with their views and the saved
// rings with their files, and works on them. Every change to rings and documents goes through
// editor commands, so the ring handling stays the only owner of rings.
#include "quiledit/records.h"

#include <corvel/canvas.h>
#include <corvel/controls.h>
#include <corvel/frame.h>
#include <corvel/menu.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class RingManager : public corvel::IFrameWindow {
 public:
  using Object = corvel::IContainerControl::Object;
  enum : unsigned long {
    kFrameId = 1751, kActiveId = 1752, kSavedId = 1762,
    kOpen = 1757, kCloseSelected = 1758, kOpenFile = 1760, kDelete = 4129, kSaveRing = 4128,
    kRename = 4127, kSingle = 4121, kExplode = 4123, kNew = 4122, kSplit = 4141,
    kDefault = 4125, kCollapse = 4246, kClose = 4014, kIconView = 4100, kTextView = 4101,
    kPathNames = 4102, kExpandAll = 4103, kCollapseAll = 4104,
  };
  struct Entry {
    int kind = 0;                 // as the drag and drop kinds: 0 ring, 1 saved ring, 2 view, 3 file
    ViewWindow* ring = nullptr;   // active rings
    DocView* view = nullptr;      // views
    std::string full, shortText;  // views and files of saved rings
    std::string name;             // saved rings
    int openedRing = 0;           // a saved ring while it is being opened
  };

  RingManager();
  ~RingManager() override;

  void addRing(ViewWindow* ring);
  void addView(DocView* view);
  void removeView(DocView* view);
  void removeWindow(ViewWindow* ring);
  bool isEmpty() const;
  void updateView(DocView* view);
  // Every view of ring `source` into the ring of `target`: 0 when no ring has that number.
  int joinRing(Object target, int source);
  void refresh();

  // A menu command on the selected entry of the current container.
  bool run(unsigned long command);
  int open(bool active, Object o);
  // Renames the saved ring to `name`: 583 shown and 0 when another ring shows it, 546 shown and
  // 0 when the settings store refuses the change, 0 without a store, else 1.
  int renameTo(Object o, const std::string& name);
  // Stores the active ring's files under `name`: 1, or 0 (with 585, 583 or 546 shown; nothing
  // shown for an empty name or without a settings store).
  int saveAs(Object ring, const std::string& name);
  // Whether entries may be dropped there (`target` 0: free space), and the drop itself: true when
  // the first item had its entry.
  bool dropAllowed(bool onActive, Object target, const std::vector<Object>& items, bool fromActive);
  bool drop(bool onActive, Object target, const std::vector<Object>& items, bool fromActive);

  corvel::IContainerControl& active() { return *active_; }
  corvel::IContainerControl& saved() { return *saved_; }
  const Entry* entry(bool active, Object o) const;
  Object ringEntry(ViewWindow* ring) const;
  Object viewEntry(DocView* view) const;
  void setCurrent(bool active) { currentActive_ = active; }
  void writeSettings();
  // Brings a menu up to date for the selected entry before it opens: submenu 1759 of the menu
  // bar or the pop-up menu (its top level) loses the items that do not apply and disables
  // some; VIEW (4090) checks the view mode, the path names and SET RING.
  void adjustMenu(corvel::IMenu& menu, unsigned long submenu);
  corvel::IMenuBar& menuBar() { return *menu_; }
  corvel::IPopUpMenu& popUpMenu() { return *popup_; }

 private:
  void fillActive();
  void fillSaved();
  std::string ringText(const Entry& ring, DocView* current) const;
  std::string viewText(DocView* view) const;
  void showText(corvel::IContainerControl& c, Object o, const Entry& e);
  void openSavedFile(const std::string& file, int ring);
  // Closes or deletes the selected entries of the current container; saved ones the settings
  // store refuses to delete stay listed, with 546 shown once.
  void closeSelected();
  int askRename(Object o);
  void askSave(Object o);

  std::unique_ptr<corvel::ICanvas> client_;
  std::unique_ptr<corvel::IStaticText> activeHeading_, savedHeading_;
  std::unique_ptr<corvel::IContainerControl> active_, saved_;
  std::unique_ptr<corvel::IMenuBar> menu_;
  std::unique_ptr<corvel::IPopUpMenu> popup_;
  std::vector<corvel::IMenuItem> selectedItems_, popupItems_;
  std::unique_ptr<corvel::IHandler> handler_, menuHandler_, selectHandler_,
      popUpHandler_;
  std::map<Object, Entry> activeEntries_, savedEntries_;
  bool currentActive_ = true;
  int viewMode_ = 1, pathShow_ = 1, savedViewMode_ = 1, savedPathShow_ = 1;
};

// The ring manager while it is open, else none.
RingManager* ringManager();
// Opens the ring manager (RINGS), shows it and gives it the focus: 1, or 0 with message 554.
int showRingManager();
