// The tree of a list window: file entries with their message entries, kept in the extension's
// own records and mirrored into the window layer's tree container.
#include "list.h"

#include "corvel/graphics.h"
#include "corvel/text.h"

#include <algorithm>

namespace qxlist {

int compareMessages(const MessageNode& a, const MessageNode& b) {
  if (a.startLine != b.startLine) return a.startLine < b.startLine ? -1 : 1;
  if (a.startColumn != b.startColumn) return a.startColumn < b.startColumn ? -1 : 1;
  return 0;
}

// Cursor changes, open, help and the pop-up request of the tree.
class ListContainer::Handlers : public corvel::ISelectHandler {
 public:
  explicit Handlers(ListContainer& c) : mouse(c), keys(c), helpHandler(c), c_(c) {}

  class Mouse : public corvel::IMouseHandler {
   public:
    explicit Mouse(ListContainer& c) : c_(c) {}
    bool mouseClicked(corvel::IMouseClickEvent& e) override {
      // Only the press of button 2 is taken; any other click is reported as not handled.
      if (e.mouseButton() != 2 || e.mouseAction() != corvel::IMouseClickEvent::down) return false;
      return c_.window()->popUpRequest(e.mousePosition());
    }
    ListContainer& c_;
  };
  // Up and Down walk the entries shown, Enter opens the cursored one: the tree's keys are the
  // list's own, whatever the window system's tree makes of them.
  class Keys : public corvel::IKeyboardHandler {
   public:
    explicit Keys(ListContainer& c) : c_(c) {}
    bool virtualKey(corvel::IKeyboardEvent& e) override {
      using VK = corvel::IKeyboardEvent::VirtualKey;
      const VK k = e.virtualKey();
      // On a file entry, or with no cursor, messageOf gives null: nothing opens, yet the key still
      // counts as handled.
      if (k == VK::enter || k == VK::newLine) {
        if (MessageNode* m = c_.messageOf(c_.cursored())) openEntry(c_, *m);
        return true;
      }
      if (k != VK::down && k != VK::up) return false;
      // Rebuilt from the records at each key press, in display order and without the messages of
      // collapsed files, so a step can't land on a hidden entry. With A expanded over m1 and m2
      // and B collapsed the list is A, m1, m2, B, and Down on m2 goes to B.
      std::vector<Object> shown;
      for (auto& f : c_.files()) {
        shown.push_back(f->object);
        if (c_.control().isExpanded(f->object))
          for (auto& m : f->messages) shown.push_back(m->object);
      }
      if (shown.empty()) return true;
      auto at = std::find(shown.begin(), shown.end(), c_.cursored());
      // No cursor, or a cursor on a message whose file is collapsed: either key goes to the first
      // entry.
      if (at == shown.end()) {
        c_.setCursor(shown.front());
      } else if (k == VK::down && at + 1 != shown.end()) {
        // The two range checks stop the walk at both ends; there is no wrapping round.
        c_.setCursor(*(at + 1));
      } else if (k == VK::up && at != shown.begin()) {
        c_.setCursor(*(at - 1));
      }
      return true;
    }
    ListContainer& c_;
  };
  class Help : public corvel::IHelpHandler {
   public:
    explicit Help(ListContainer& c) : c_(c) {}
    bool help(corvel::IControlEvent&) override {
      MessageNode* m = c_.messageOf(c_.cursored());
      if (m && c_.mode() == 0)
        showMessageHelp(*m, *c_.window());
      else
        c_.window()->showHelpPanel(c_.mode() == 0 ? 17000 : 17001);
      return true;
    }
    ListContainer& c_;
  };

  // Reached both from the control's select event and directly from setCursor. last_ makes the
  // second of two reports for the same entry a no-op.
  bool selected(corvel::IControlEvent&) override {
    Object o = c_.cursored();
    if (o == last_) return true;
    last_ = o;
    if (FileNode* f = c_.fileOf(o)) {
      c_.window()->setStatus(f->status);
      c_.window()->updateEntryCommands(o);
    } else if (MessageNode* m = c_.messageOf(o)) {
      showMessageStatus(c_, m);
    } else {
      c_.window()->updateEntryCommands(0);
    }
    return true;
  }
  bool enter(corvel::IControlEvent&) override {
    if (MessageNode* m = c_.messageOf(c_.cursored())) openEntry(c_, *m);
    return true;
  }
  // Needed whenever entries are rebuilt or removed, so that the next selection is reported even if
  // its handle equals the one remembered. A cursor of 0 then still counts as unchanged.
  void forget() { last_ = 0; }

  Mouse mouse;
  Keys keys;
  Help helpHandler;

 private:
  ListContainer& c_;
  Object last_ = 0;
};

ListContainer::ListContainer(listwindow* window, unsigned long id, int mode)
    : window_(window), mode_(mode),
      control_(std::make_unique<corvel::IContainerControl>(id, window, window)) {
  control_->setView(corvel::IContainerControl::treeView);
  handlers_ = std::make_unique<Handlers>(*this);
  handlers_->handleEventsFor(control_.get());
  handlers_->mouse.handleEventsFor(control_.get());
  handlers_->keys.handleEventsFor(control_.get());
  handlers_->helpHandler.handleEventsFor(control_.get());
}

// The handlers are detached while they and the control both still exist.
ListContainer::~ListContainer() {
  handlers_->stopHandlingEventsFor(control_.get());
  handlers_->mouse.stopHandlingEventsFor(control_.get());
  handlers_->keys.stopHandlingEventsFor(control_.get());
  handlers_->helpHandler.stopHandlingEventsFor(control_.get());
}

// Gives null for 0, for an unknown handle and for the handle of a message, so callers use fileOf
// and messageOf to tell the two kinds of entry apart.
FileNode* ListContainer::fileOf(Object o) const {
  auto it = fileObjects_.find(o);
  return it == fileObjects_.end() ? nullptr : it->second;
}

MessageNode* ListContainer::messageOf(Object o) const {
  auto it = messageObjects_.find(o);
  return it == messageObjects_.end() ? nullptr : it->second;
}

// Builds the control's tree anew from files_. The records stay, but each gets a new handle, so any
// Object kept from before the call is stale.
void ListContainer::populate(bool expandAll) {
  // The cursor is remembered as records, not handles, and must be looked up before the control and
  // both maps are emptied.
  FileNode* cursorFile = fileOf(cursored());
  MessageNode* cursorMessage = messageOf(cursored());
  handlers_->forget();
  control_->removeAll();
  fileObjects_.clear();
  messageObjects_.clear();
  Object keep = 0;
  static const corvel::IImage none;
  corvel::IImage class0 = listPicture(4805), class2 = listPicture(4806);
  corvel::IImage changedIcon = listPicture(4803), deletedIcon = listPicture(4804);
  for (auto& f : files_) {
    f->object = control_->addObject(corvel::cp1252ToUtf8(f->text));
    fileObjects_[f->object] = f.get();
    if (f.get() == cursorFile) keep = f->object;
    for (auto& m : f->messages) {
      m->object = control_->addObject(corvel::cp1252ToUtf8(m->text), f->object);
      messageObjects_[m->object] = m.get();
      // An icon set on the message wins over its class: icon 4803 with class 2 shows 4803. Without
      // one, class 0 gives 4805, class 2 gives 4806 and any other class no picture.
      unsigned long icon = m->icon ? m->icon : m->messageClass == 0 ? 4805 : m->messageClass == 2 ? 4806 : 0;
      const corvel::IImage& image = icon == 4805 ? class0 : icon == 4806 ? class2
                                    : icon == 4803 ? changedIcon : icon == 4804 ? deletedIcon : none;
      if (!image.isNull()) control_->setObjectIcon(m->object, image);
      if (m.get() == cursorMessage) keep = m->object;
    }
    // Done once the children are in the tree.
    if (expandAll && !f->messages.empty()) control_->expand(f->object);
  }
  hasEntries = !files_.empty();
  // Runs after all entries exist, since setCursor may expand the parent file of a message and
  // reports the selection to the window.
  if (keep) setCursor(keep);
}

// Drops the message from the map, the control and its file, so the caller must not use m
// afterwards. The file entry stays even when this was its last message; removing it is up to the
// caller.
void ListContainer::removeMessage(MessageNode* m) {
  FileNode* f = m->file;
  if (m->object) {
    messageObjects_.erase(m->object);
    control_->removeObject(m->object);
  }
  auto& v = f->messages;
  v.erase(std::remove_if(v.begin(), v.end(), [m](const auto& p) { return p.get() == m; }), v.end());
  handlers_->forget();
}

void ListContainer::removeFile(FileNode* f) {
  // The file's messages go with it, so their handles must leave the map too, or messageOf would
  // return dangling pointers.
  for (auto& m : f->messages) messageObjects_.erase(m->object);
  if (f->object) {
    fileObjects_.erase(f->object);
    control_->removeObject(f->object);
  }
  files_.erase(std::remove_if(files_.begin(), files_.end(), [f](const auto& p) { return p.get() == f; }),
               files_.end());
  hasEntries = !files_.empty();
  handlers_->forget();
}

void ListContainer::clearEntries() {
  handlers_->forget();
  control_->removeAll();
  fileObjects_.clear();
  messageObjects_.clear();
  files_.clear();
  hasEntries = false;
}

std::vector<Object> ListContainer::allObjects() const {
  std::vector<Object> out;
  for (const auto& f : files_) {
    out.push_back(f->object);
    for (const auto& m : f->messages) out.push_back(m->object);
  }
  return out;
}

std::string ListContainer::textOf(Object o) const {
  if (FileNode* f = fileOf(o)) return f->text;
  if (MessageNode* m = messageOf(o)) return m->text;
  return {};
}

// Makes o the cursor and the sole selected entry, opens its file if it is a message in a collapsed
// one, scrolls to it and reports it to the window. A handle of 0 changes nothing.
void ListContainer::setCursor(Object o) {
  if (!o) return;
  control_->setCursor(o);
  for (Object s : control_->selectedObjects()) control_->select(s, false);
  control_->select(o);
  if (MessageNode* m = messageOf(o)) {
    if (!control_->isExpanded(m->file->object)) control_->expand(m->file->object);
  }
  control_->showObject(o);
  // A programmatic change raises no notice: the window hears of it here.
  corvel::IControlEvent e(control_.get(), corvel::IEvent::select, control_->id());
  handlers_->selected(e);
}

// The result counts the files looked at, not those changed: three files, one of them without
// messages, give 3.
int ListContainer::collapseOrExpandAll(bool expand) {
  int visited = 0;
  for (auto& f : files_) {
    ++visited;
    if (f->messages.empty()) continue;
    if (control_->isExpanded(f->object) != expand) control_->expand(f->object, expand);
  }
  return visited;
}

int ListContainer::removeStrayFiles() {
  // Collected first and removed in a second loop, because removeFile erases from files_ and would
  // invalidate the iteration over it. The result is the number of files left.
  std::vector<FileNode*> empty;
  for (auto& f : files_)
    if (f->messages.empty()) empty.push_back(f.get());
  for (FileNode* f : empty) removeFile(f);
  return static_cast<int>(files_.size());
}

void ListContainer::markOptionsChanged() {
  for (auto& f : files_) f->optionsChanged = true;
}

std::size_t ListContainer::messageTotal() const {
  std::size_t n = 0;
  for (const auto& f : files_) n += f->messages.size();
  return n;
}

}  // namespace qxlist
