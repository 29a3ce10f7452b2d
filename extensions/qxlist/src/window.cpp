// The list window: the error list and the multi-file search window, its menu, tool bar, info
// area and commands, and its settings in "ZRNCVANT.INI".
#include "list.h"
#include "dialogs.h"

#include "corvel/application.h"
#include "corvel/dialogs.h"
#include "corvel/graphics.h"
#include "corvel/text.h"
#include "platform/system/paths.h"
#include "quiledit/extension.h"
#include "toolset/msginfo.h"
#include "toolset/vantprofile.h"

#include <algorithm>
#include <optional>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qxlist {

// Plain pointers that own nothing. The destructor resets whichever one points to the window being
// destroyed, so test them for null before use.
listwindow* listwindow::errorList = nullptr;
listwindow* listwindow::searchWindow = nullptr;

namespace {
// The letter at index i belongs to menu item 1031 + i. readSettings and toggleSeverity both rely
// on this order.
constexpr char kSeverityLetters[] = "IWEST";

// fly is the listText number used for both the label and the hover help; picture is the number
// handed to editorPicture.
struct Button {
  unsigned long id, command;
  bool group;
  unsigned long fly, picture;
};
// The row order is the order on the tool bar. runCommand, updateCommands and updateEntryCommands
// know a button by its own id, the first number, so a new row needs that id there as well.
constexpr Button kButtons[] = {
    {1071, 1004, true, 1221, 2},   {1080, 1007, false, 1234, 30}, {1072, 1005, false, 1222, 29},
    {1073, 1011, true, 1223, 8},   {1075, 1012, false, 1225, 12}, {1076, 1013, false, 1266, 28},
    {1077, 1021, true, 1227, 38},  {1078, 1022, false, 1228, 37}, {1079, 1057, true, 1226, 27},
};

// Menus are "ZRNLISTR-<id>.MNU" beside the libraries, in the editor's menu form: SUBMENU id
// text ... END, ITEM id text, SEPARATOR.
void loadMenu(corvel::IMenu& menu, unsigned long id) {
  const std::string file = std::string(kResources) + "-" + std::to_string(id) + ".MNU";
  std::optional<std::string> path;
  // The first library directory that holds the file wins.
  for (const std::string& dir : platform::system::libraryDirectories())
    if ((path = platform::system::findFileNoCase(dir, file))) break;
  // Without the file the menu stays empty, which is one reason why code here asks hasItem before
  // it touches an item.
  if (!path) return;
  std::ifstream in(*path);
  // A stack of the submenus now open, its last element being the parent for the next item. After
  // SUBMENU 10 an ITEM 11 goes under 10, and END makes the parent of 10 current again.
  std::vector<unsigned long> open{corvel::IMenu::topLevel};
  for (std::string line; std::getline(in, line);) {
    // Files with CR LF line ends leave the CR on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string kind;
    unsigned long number = 0;
    words >> kind;
    if (kind == "END") {
      // The top level is never popped, so a surplus END is harmless and back() always has an
      // element.
      if (open.size() > 1) open.pop_back();
      continue;
    }
    if (kind == "SEPARATOR") {
      menu.addSeparator(open.back());
      continue;
    }
    words >> number;
    std::string text;
    std::getline(words, text);
    text = trim(text);
    corvel::IMenuItem item(number, text);
    if (kind == "SUBMENU") item.setSubmenu();
    menu.addItem(item, open.back());
    // Pushed only after the item itself was added, so that the submenu hangs under its parent and
    // not under itself.
    if (kind == "SUBMENU") open.push_back(number);
  }
}

// The position of an item among the items of its submenu.
int indexOf(const corvel::IMenu& menu, unsigned long id) {
  unsigned long sub = menu.submenuOf(id);
  auto items = menu.items(sub);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].id() == id) return static_cast<int>(i);
  return corvel::IMenu::append;
}

// Words count from 1. A missing word or anything other than "1" reads as off.
bool flag(const std::string& words, std::size_t n) { return word(words, n) == "1"; }
}  // namespace

class listwindow::Commands : public corvel::ICommandHandler {
 public:
  explicit Commands(listwindow& w) : w_(w) {}
  bool command(corvel::ICommandEvent& e) override { return w_.runCommand(e.commandId()); }
  // The close box closes the window as item 1008 does; the frame then destroys it.
  bool systemCommand(corvel::ICommandEvent&) override { return false; }

 private:
  listwindow& w_;
};

// The order of the steps matters. Check marks in the menu hold most settings, so the menu is
// loaded before the settings are read; the tool bar takes its view and visibility from those
// marks; the severity filter can be applied only once the container exists.
listwindow::listwindow(corvel::IWindow*, corvel::IWindow* owner, int kind)
    : corvel::IFrameWindow("", 1000, owner, corvel::IRectangle(100, 100, 700, 500)),
      search_(kind == 1 ? 1 : 0) {
  title_ = std::make_unique<corvel::ITitle>(this, listText(1201));
  menu_ = std::make_unique<corvel::IMenuBar>(this);
  loadMenu(*menu_, 1000);
  flyText_ = std::make_unique<corvel::IStaticText>(1081, this, this);
  flyText_->hide();
  toolbar_ = std::make_unique<corvel::IToolBar>(1070, this);
  info_ = std::make_unique<corvel::IInfoArea>(this);
  commands_ = std::make_unique<Commands>(*this);
  flyOver_ = std::make_unique<corvel::IFlyOverHelpHandler>(flyText_.get(), 500, 250);

  // Stays false when the profile can't be opened, so that case ends in the defaults just like a
  // missing section.
  bool haveSection = false;
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    haveSection = p.containsApplication(search_ ? "Multi-File Search" : "Error List");
  } catch (const std::exception&) {
  }
  if (haveSection) readSettings(); else defaultSettings();
  setUpToolBar();

  if (search_) {
    for (unsigned long id : {1030ul, 1040ul, 1056ul})
      if (menu_->hasItem(id)) menu_->deleteItem(id);
    title_->setObjectText(listText(1241));
  } else {
    if (menu_->hasItem(1003)) menu_->deleteItem(1003);
    // The separator goes directly behind the named item: with 1029 at index 2 of its submenu it is
    // inserted at 3.
    for (unsigned long after : {1029ul, 1055ul})
      if (menu_->hasItem(after))
        menu_->addItem(corvel::IMenuItem::separatorItem(1242), menu_->submenuOf(after),
                       indexOf(*menu_, after) + 1);
  }
  container_ = std::make_unique<ListContainer>(this, 2001, search_);
  commands_->handleEventsFor(this);
  commands_->handleEventsFor(toolbar_.get());
  // flyAttached_ records whether the hover help is attached, so that command 1047 and the
  // destructor detach it only when it is.
  if (isChecked(1047)) {
    flyOver_->handleEventsFor(toolbar_.get());
    flyAttached_ = true;
  }
  applySeverityFilter(*container_, severityFilter);
  setClient(&container_->control());
  updateCommands(false);
  setIcon(listPicture(4802));
  // The frame deletes this object when the window closes, so it must live on the heap and no owner
  // may delete it as well.
  setAutoDeleteObject(true);
}

// The clean-up is done in the body because it still needs the members: isChecked reads the menu,
// saveSettings also the window's rectangle, and hostCopy sits in the container.
listwindow::~listwindow() {
  // An open dialog goes with the window: dismissed here, deleted by its opener once its modal
  // run has returned.
  for (ListDialog* d : {eventsDialog, findDialog, searchDialog})
    if (d) d->ownerGone();
  if (flyAttached_) flyOver_->stopHandlingEventsFor(toolbar_.get());
  commands_->stopHandlingEventsFor(this);
  commands_->stopHandlingEventsFor(toolbar_.get());
  popup_.reset();
  closing = true;
  if (isChecked(1052)) autoDeleteEventsFiles(*this);
  if (errorList == this) errorList = nullptr;
  if (searchWindow == this) searchWindow = nullptr;
  saveSettings();
  if (!container_->hostCopy.empty()) removeLocalFile(container_->hostCopy, true);
}

// An item that was deleted or never loaded reads as unchecked, so callers can ask about items that
// only one kind of window has.
bool listwindow::isChecked(unsigned long id) const {
  return menu_ && menu_->hasItem(id) && menu_->isItemChecked(id);
}

// Does nothing for an absent item, which lets both kinds of window share the settings code.
void listwindow::setChecked(unsigned long id, bool on) {
  if (menu_->hasItem(id)) menu_->checkItem(id, on);
}

// The extension's own texts are in code page 1252 and the controls take UTF-8. status() converts
// back, as viewText() does for the title.
void listwindow::setStatus(const std::string& text) {
  if (info_) info_->setInactiveText(corvel::cp1252ToUtf8(text));
}

std::string listwindow::status() const {
  return info_ ? corvel::utf8ToCp1252(info_->inactiveText()) : std::string();
}

void listwindow::setViewText(const std::string& text) { title_->setViewText(corvel::cp1252ToUtf8(text)); }
std::string listwindow::viewText() const { return corvel::utf8ToCp1252(title_->viewText()); }

void listwindow::showWindow(bool focus) {
  if (!isVisible()) {
    // A window shown again starts with a clean status line; on the first show a status set
    // beforehand survives.
    if (!firstShow) setStatus("");
    show();
  }
  if (focus) {
    activate();
    container_->control().setFocus();
  }
}

void listwindow::defaultSettings() {
  if (!search_) {
    for (unsigned long id : {1031, 1032, 1033, 1034, 1035, 1036}) setChecked(id, true);
    setChecked(1042, true);
    setChecked(1056, true);
  }
  // Must agree with the check marks of 1031 to 1035; all five letters let every severity through.
  // The search window gets the same filter without having such marks set.
  severityFilter = "IWEST";
  // Of the three exclusive tool bar views only 1050 is set here.
  for (unsigned long id : {1046, 1047, 1050, 1052}) setChecked(id, true);
}

void listwindow::readSettings() {
  const std::string app = search_ ? "Multi-File Search" : "Error List";
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    auto has = [&](const char* k) { return p.containsKeyName(k, app); };
    // The saved position is used only if all four edges are there. They are stored as left,
    // bottom, right, top, but the rectangle takes left, top, right, bottom.
    if (has("LEFT") && has("BOTTOM") && has("RIGHT") && has("TOP"))
      moveSizeTo(corvel::IRectangle(static_cast<int>(p.integerWithKey("LEFT", app)),
                                    static_cast<int>(p.integerWithKey("TOP", app)),
                                    static_cast<int>(p.integerWithKey("RIGHT", app)),
                                    static_cast<int>(p.integerWithKey("BOTTOM", app))));
    // Rebuilt below together with the check marks, so that the filter and the menu agree.
    severityFilter.clear();
    if (!search_) {
      std::string include = has("Include Options") ? p.elementWithKey("Include Options", app) : "";
      // Word i + 1 belongs to item 1031 + i. The sixth word, item 1036, is a plain switch with no
      // severity letter, hence the limit of 5 below. "1 0 1 0 0 1" checks 1031, 1033 and 1036 and
      // gives the filter "IE".
      for (int i = 0; i < 6; ++i) {
        bool on = flag(include, static_cast<std::size_t>(i + 1));
        setChecked(1031 + static_cast<unsigned long>(i), on);
        if (on && i < 5) severityFilter += kSeverityLetters[i];
      }
      std::string insertion =
          has("Message Insertion Options") ? p.elementWithKey("Message Insertion Options", app) : "";
      // The first flag set wins and 1043 is the fallback, so exactly one of the three is chosen:
      // "0 1 0" picks 1042, an empty value 1043.
      setChecked(flag(insertion, 1) ? 1041 : flag(insertion, 2) ? 1042 : 1043, true);
      setChecked(1056, has("Show on update") && p.elementWithKey("Show on update", app) == "1");
    } else {
      severityFilter = "IWEST";
    }
    if (has("Opened files")) {
      // Stored with "%00" for each NUL and "%25" for "%", so that the list reads back whole.
      std::string stored = p.elementWithKey("Opened files", app), list;
      // Each code is replaced in one pass and its three characters are skipped, so decoded text is
      // not decoded again: "A%00B%2500" becomes A, a NUL, B and then the literal characters "%00".
      for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '%' && stored.compare(i, 3, "%00") == 0) { list += '\0'; i += 2; }
        else if (stored[i] == '%' && stored.compare(i, 3, "%25") == 0) { list += '%'; i += 2; }
        else list += stored[i];
      }
      openedFiles = list;
    }
    std::string bar = has("Toolbar Options") ? p.elementWithKey("Toolbar Options", app) : "";
    setChecked(1046, flag(bar, 1));
    setChecked(1047, flag(bar, 2));
    // Words 3 to 5 are the exclusive view; with neither 3 nor 4 set it is 1051, text and pictures.
    setChecked(flag(bar, 3) ? 1049 : flag(bar, 4) ? 1050 : 1051, true);
    setChecked(1052, has("Auto Delete") && p.elementWithKey("Auto Delete", app) == "1");
  } catch (const std::exception&) {
    defaultSettings();
    showListStatus(*this, 1264);
  }
}

// Called from the destructor, so standard exceptions are swallowed: one leaving a destructor would
// end the program. The settings not yet written are then lost.
void listwindow::saveSettings() {
  const std::string app = search_ ? "Multi-File Search" : "Error List";
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    // A minimized or maximized window saves the rectangle it would be restored to, so that the
    // next window opens at its normal size.
    corvel::IRectangle r = isMinimized() || isMaximized() ? restoreRect() : rect();
    p.addOrReplaceElementWithKey("LEFT", static_cast<long>(r.left), app);
    p.addOrReplaceElementWithKey("BOTTOM", static_cast<long>(r.bottom), app);
    p.addOrReplaceElementWithKey("RIGHT", static_cast<long>(r.right), app);
    p.addOrReplaceElementWithKey("TOP", static_cast<long>(r.top), app);
    auto bit = [&](unsigned long id) { return std::string(isChecked(id) ? "1" : "0"); };
    if (!search_) {
      // Same word order as readSettings expects: word n is item 1030 + n.
      p.addOrReplaceElementWithKey("Include Options", bit(1031) + " " + bit(1032) + " " + bit(1033) +
                                                          " " + bit(1034) + " " + bit(1035) + " " +
                                                          bit(1036), app);
      p.addOrReplaceElementWithKey("Message Insertion Options",
                                   isChecked(1041) ? "1 0 0" : isChecked(1042) ? "0 1 0" : "0 0 1", app);
      p.addOrReplaceElementWithKey("Show on update", isChecked(1056) ? 1L : 0L, app);
    }
    // Five words: visible, hover help, then one of three views. A visible bar with hover help and
    // pictures only is "1 1 0 1 0", which readSettings turns back into item 1050 through word 4.
    p.addOrReplaceElementWithKey("Toolbar Options",
                                 bit(1046) + " " + bit(1047) + " " +
                                     (isChecked(1049) ? "1 0 0" : isChecked(1050) ? "0 1 0" : "0 0 1"),
                                 app);
    p.addOrReplaceElementWithKey("Auto Delete", isChecked(1052) ? 1L : 0L, app);
    std::string stored;
    // The percent sign is coded as well, since a name containing "%00" would otherwise be read
    // back with a NUL in it.
    for (char ch : openedFiles) {
      if (ch == '\0') stored += "%00";
      else if (ch == '%') stored += "%25";
      else stored += ch;
    }
    p.addOrReplaceElementWithKey("Opened files", stored, app);
  } catch (const std::exception&) {
  }
}

void listwindow::setUpToolBar() {
  for (const Button& b : kButtons) {
    auto button = std::make_unique<corvel::IToolBarButton>(b.id, toolbar_.get(), listText(b.fly));
    // The tool bar gets a plain pointer. Ownership moves to buttons_ at the end of the loop, which
    // leaves the button at the same address.
    toolbar_->addAsLast(button.get(), b.group);
    flyOver_->setHelpText(b.id, listText(b.fly), listText(b.fly));
    corvel::IImage picture = editorPicture(b.picture);
    if (!picture.isNull()) button->setBitmap(picture);
    buttons_.push_back(std::move(button));
  }
  // The views of items 1049, 1050 and 1051: text, pictures, both.
  toolbar_->setButtonView(isChecked(1049)   ? corvel::IToolBar::textView
                          : isChecked(1050) ? corvel::IToolBar::bitmapView
                                            : corvel::IToolBar::bitmapAndTextView);
  if (isChecked(1046)) toolbar_->show(); else toolbar_->hide();
}

void listwindow::updateCommands(bool hasEntries) {
  // Takes menu and button ids alike; each id matches in one place or the other, which is why the
  // lists below name both, such as 1005 and 1072.
  auto enable = [&](unsigned long id, bool on) {
    if (menu_->hasItem(id)) menu_->enableItem(id, on);
    for (auto& b : buttons_)
      if (b->id() == id) b->enable(on);
  };
  // The container may not exist yet. Clearing and reading again depend on loaded, while finding
  // and the commands for all files depend on having entries.
  const bool loaded = container_ && container_->loaded;
  for (unsigned long id : {1005ul, 1007ul, 1072ul, 1080ul}) enable(id, loaded);
  for (unsigned long id : {1012ul, 1013ul, 1023ul, 1024ul, 1075ul, 1076ul}) enable(id, hasEntries);
  // Without entries 0 is passed, which turns off all commands that act on the cursored entry.
  updateEntryCommands(hasEntries && container_ ? container_->cursored() : 0);
}

void listwindow::updateEntryCommands(Object entry) {
  auto enable = [&](unsigned long id, bool on) {
    if (menu_->hasItem(id)) menu_->enableItem(id, on);
    for (auto& b : buttons_)
      if (b->id() == id) b->enable(on);
  };
  enable(1011, entry != 0);
  enable(1073, entry != 0);
  // At most one of the two ends up true, and with no entry both stay off.
  bool collapse = false, expand = false;
  if (entry && container_) {
    FileNode* f = container_->fileOf(entry);
    // A message entry has no FileNode of its own. Collapse is offered there because command 1021
    // then collapses the file that holds it.
    if (!f || f->messages.empty()) {
      collapse = true;
    } else if (container_->control().isExpanded(entry)) {
      collapse = true;
    } else {
      expand = true;
    }
  }
  enable(1021, collapse);
  enable(1077, collapse);
  enable(1022, expand);
  enable(1078, expand);
}

void listwindow::toggleSeverity(unsigned long id) {
  // The id must lie in 1031 to 1035, as runCommand ensures; 1033 gives index 2, the letter E.
  const char letter = kSeverityLetters[id - 1031];
  if (isChecked(id)) {
    severityFilter.erase(std::remove(severityFilter.begin(), severityFilter.end(), letter),
                         severityFilter.end());
    setChecked(id, false);
  } else {
    // The letter goes to the end, so the order of the filter depends on the clicks: switching E
    // off and on again turns "IWEST" into "IWSTE". Compare it by content, not as a whole string.
    severityFilter += letter;
    setChecked(id, true);
  }
  applySeverityFilter(*container_, severityFilter);
  // With 1036 checked the events file is read again at once through command 1007, which does
  // nothing to the list if no file name is known.
  if (isChecked(1036)) runCommand(1007);
}

// Radio behaviour over the consecutive ids first to last: one pass checks id and unchecks the
// others.
void listwindow::chooseOne(unsigned long id, unsigned long first, unsigned long last) {
  if (isChecked(id)) return;
  for (unsigned long i = first; i <= last; ++i) setChecked(i, i == id);
}

// The one entry point for menu items, tool bar buttons and the pop-up menu. An item and its button
// share a case, and false means the id is not one of the window's commands.
bool listwindow::runCommand(unsigned long id) {
  ListContainer& c = *container_;
  corvel::IContainerControl& tree = c.control();
  // Taken once, before the command runs. Commands that clear, reload or remove entries can make
  // this handle stale, so they must not use it afterwards.
  const Object cur = c.cursored();
  switch (id) {
    case 1003:
      if (search_) openSearchDialog(*this);
      return true;
    case 1004: case 1071:
      openEventsFilesDialog(*this);
      return true;
    case 1012: case 1075:
      openFindDialog(*this);
      return true;
    case 1005: case 1072:
      clearList(c);
      setViewText("");
      setStatus("");
      updateCommands(false);
      return true;
    case 1007: case 1080:
      if (!c.eventsFileName.empty()) {
        // A copy, because the container that owns the field is handed to the reader too and may
        // change the field while the name is still in use.
        std::string name = c.eventsFileName;
        readEventsFile(c, name, true);
        setViewText(name);
      }
      setFocus();
      return true;
    case 1008:
      // Closing can destroy this object, so no member may be touched after it.
      close();
      return true;
    case 1011: case 1073:
      if (cur) corvel::IClipboard::setText(corvel::cp1252ToUtf8(c.textOf(cur)));
      return true;
    case 1013: case 1076:
      findInList(c, findText);
      return true;
    case 1021: case 1077: {
      FileNode* f = c.fileOf(cur);
      // A cursored message stands for the file that holds it.
      if (MessageNode* m = c.messageOf(cur)) f = m->file;
      if (f && !f->messages.empty() && tree.isExpanded(f->object)) tree.expand(f->object, false);
      // The cursor moves up to the file, or it would stay on a message that is now hidden.
      if (f && c.messageOf(cur)) c.setCursor(f->object);
      updateEntryCommands(f ? f->object : 0);
      return true;
    }
    case 1022: case 1078: {
      // Acts on file entries only; on a message f is null and just the command states are
      // refreshed.
      FileNode* f = c.fileOf(cur);
      if (f && !f->messages.empty() && !tree.isExpanded(f->object)) tree.expand(f->object, true);
      updateEntryCommands(cur);
      return true;
    }
    case 1023: c.collapseOrExpandAll(false); updateEntryCommands(cur); return true;
    case 1024: c.collapseOrExpandAll(true); updateEntryCommands(cur); return true;
    case 1031: case 1032: case 1033: case 1034: case 1035: toggleSeverity(id); return true;
    // Takes effect only at the next change of a severity, in toggleSeverity.
    case 1036: setChecked(1036, !isChecked(1036)); return true;
    case 1041: case 1042: case 1043:
      // Choosing the current option again must not mark the files as changed.
      if (!isChecked(id)) {
        chooseOne(id, 1041, 1043);
        c.markOptionsChanged();
      }
      return true;
    case 1046:
      setChecked(1046, !isChecked(1046));
      if (isChecked(1046)) toolbar_->show(); else toolbar_->hide();
      return true;
    case 1047:
      if (isChecked(1047)) {
        if (flyAttached_) flyOver_->stopHandlingEventsFor(toolbar_.get());
        flyAttached_ = false;
        setChecked(1047, false);
      } else {
        flyOver_->handleEventsFor(toolbar_.get());
        flyAttached_ = true;
        setChecked(1047, true);
      }
      return true;
    case 1049: case 1050: case 1051:
      if (!isChecked(id)) {
        chooseOne(id, 1049, 1051);
        toolbar_->setButtonView(id == 1049 ? corvel::IToolBar::textView
                                : id == 1050 ? corvel::IToolBar::bitmapView
                                             : corvel::IToolBar::bitmapAndTextView);
      }
      return true;
    case 1052: setChecked(1052, !isChecked(1052)); return true;
    case 1056: setChecked(1056, !isChecked(1056)); return true;
    case 1057: case 1079: qxlist::command("VANT D"); return true;
    case 1061: showHelpPanel(search_ ? 2005 : 2000); return true;
    case 1062: showHelpPanel(search_ ? 17001 : 17000); return true;
    case 1063: showHelpPanel(17027); return true;
    case 1064: showHelpPanel(1064); return true;
    case 1066: return true;
    case 1067: {
      // The product information box of the base library.
      corvel::IMessageBox box(this);
      box.setTitle(corvel::cp1252ToUtf8(listText(1201)));
      box.show(corvel::cp1252ToUtf8(listText(1067)) + " V3R1M0");
      return true;
    }
    case 1091:
      if (MessageNode* m = c.messageOf(cur)) showMessageHelp(*m, *this);
      return true;
    case 1092:
      if (MessageNode* m = c.messageOf(cur); m && !search_) insertOneMessage(c, *m);
      return true;
    case 1093:
      if (MessageNode* m = c.messageOf(cur)) openEntry(c, *m);
      return true;
    case 1094:
      if (MessageNode* m = c.messageOf(cur)) {
        // The file is fetched first, because m is gone after removeMessage.
        FileNode* f = m->file;
        f->changed = true;
        c.removeMessage(m);
        // A file goes with its last message. f must not be used after this; hasEntries is already
        // up to date for the next line.
        if (f->messages.empty()) c.removeFile(f);
        updateCommands(c.hasEntries);
      }
      return true;
    default:
      return false;
  }
}

// Returns 0 when the message was found and made the cursor, otherwise 1. The file name is compared
// without regard to case, the message text exactly, and the start line must match too.
int listwindow::selecterror(const std::string& file, const std::string& line, const std::string& text) {
  setStatus("listwindow::selecterror " + file + " " + line + " " + text);
  ListContainer& c = *container_;
  for (auto& f : c.files()) {
    if (!equalNoCase(f->text, file)) continue;
    if (f->messages.empty()) return 1;
    const long long n = number(line, 0, INT32_MAX, -1);
    for (auto& m : f->messages)
      if (m->text == text && m->startLine == n) {
        c.setCursor(m->object);
        return 0;
      }
    // The first file with a matching name decides; a later one of the same name is not searched.
    return 1;
  }
  return 1;
}

// Called for the right mouse button by the tree's mouse handler, which returns this result as its
// own.
bool listwindow::popUpRequest(corvel::IPoint p) {
  Object o = container_->control().objectAt(p);
  if (!o) return false;  // over the empty tree: no menu
  showPopUp(o);
  return true;
}

void listwindow::showPopUp(Object entry) {
  // Held in a member so that the menu outlives this call; the next request replaces it.
  popup_ = std::make_unique<corvel::IPopUpMenu>(this, 1090);
  loadMenu(*popup_, 1090);
  if (search_)
    for (unsigned long id : {1091ul, 1092ul})
      if (popup_->hasItem(id)) popup_->deleteItem(id);
  // Commands 1091 to 1094 act on the cursored entry, so the cursor has to move to the clicked one
  // before the menu appears.
  container_->setCursor(entry);
  popup_->show(pointerPosition());
}

void listwindow::showHelpPanel(unsigned long panel) {
  // The help panels' texts, in a box.
  corvel::IMessageBox box(this);
  box.setTitle(corvel::cp1252ToUtf8(listText(search_ ? 1265 : 1240)));
  std::string text = listText(panel);
  // A panel number without a text shows text 1240, so the box is not left blank.
  box.show(corvel::cp1252ToUtf8(text.empty() ? listText(1240) : text));
}

void listwindow::showMessage(unsigned long number, const std::string& i1, const std::string& i2) {
  setStatus("");
  MsgInfo m("ZRN", number, "zrnlist", 0, 0x200029, "I " + listText(number), i1, i2);
  m.show(static_cast<corvel::IWindow*>(this), "", 0, kErrorLog);
  // Puts the focus back on this window after the message was shown.
  setFocus();
}

}  // namespace qxlist
