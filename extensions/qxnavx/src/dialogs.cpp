// The navigator's dialogs: printing the graph, and naming and choosing document groups, which
// the editor's settings profile keeps.
#include "dialogs.h"
#include "window.h"

#include "quiledit/extension.h"

#include "platform/system/profile_store.h"

#include <corvel/dialogs.h>

namespace qxnavx {
namespace {
// This application of the profile is the index of groups. A group "abc" has the key "Group: abc"
// here, with its member count as value, and an application "abc" of its own with the members'
// names under the keys 1, 2 and so on. Both parts must be written and deleted together.
const char* const kGroups = "Navigator_Group";
const std::string kGroupKey = "Group: ";

platform::system::ProfileStore profile() { return platform::system::ProfileStore::open(QuilProfile()); }

// Cuts blanks at both ends but keeps inner ones: "  ab c " has its first other character at 2 and
// its last at 5, so four characters, "ab c", remain. A text of blanks alone gives an empty string.
std::string strip(const std::string& s) {
  auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
}  // namespace

// ---- printing ---------------------------------------------------------------------------------
NPrintDialog::NPrintDialog(corvel::IWindow* owner, const std::vector<std::string>& printers)
    : EditorDialog(3600, text(3600), owner) {
  auto* page = clientCanvas();
  label_ = std::make_unique<corvel::IStaticText>(3601, page, page);
  label_->setText(text(3601));
  list_ = std::make_unique<corvel::IListBox>(kPrinters, page, page);
  for (const auto& p : printers) list_->addAsLast(p);
  // With the first printer selected, OK works without a choice.
  if (!printers.empty()) list_->select(0);
  multi_ = std::make_unique<corvel::ICheckBox>(kMultiPage, page, page);
  multi_->setText(text(kMultiPage));
  buttons_ = std::make_unique<ButtonRow>(page, DLG_OK | DLG_CANCEL, 50);
  page->addToCell(label_.get(), 1, 1);
  page->addToCell(list_.get(), 1, 2);
  page->addToCell(multi_.get(), 1, 3);
  page->addToCell(buttons_.get(), 1, 4);
  page->setColumnWidth(1, 260, true);
  page->setRowHeight(2, 120, true);
  finishLoad(buttons_.get());
}

// Copies the choices into the public fields before dismissing, since print() reads them once
// showModally() has returned 1. Without a selection the printer stays empty, and print() then
// prints nothing.
bool NPrintDialog::ok(corvel::ICommandEvent&) {
  long i = list_->selection();
  printer = i == corvel::IListBox::notFound ? std::string() : list_->itemText(i);
  multiPage = multi_->isSelected();
  dismiss(1);
  return true;
}

// Asks for a printer and prints the graph on it. Without installed printers it shows a warning and
// opens no dialog. The calls of QuilDialogUp() with 1 and 0 must stay paired, and the inner block
// ends the dialog before the second.
void NNavigatorWindow::print() {
  std::vector<std::string> names;
  for (const auto& p : corvel::IPrinter::installed()) names.push_back(p.name);
  if (names.empty()) {
    corvel::IMessageBox(frame_.get()).show(text(3052), corvel::IMessageBox::okButton | corvel::IMessageBox::warningIcon);
    return;
  }
  QuilDialogUp(1);
  {
    NPrintDialog dialog(frame_.get(), names);
    if (dialog.showModally() == 1 && !dialog.printer.empty() && graph_) {
      navwidget::IGraphPrintJob job(*graph_, dialog.printer, corvel::IRectangle(),
                                    corvel::IRectangle(50, 50, 750, 1000), navwidget::lowEnglish,
                                    corvel::IFont());
      if (dialog.multiPage) {
        job.setMultiPage(true);
        corvel::IRectangle r = job.printFromRegion();
        // A page covers half the region's width and height, so a region of 800 by 600 is printed
        // in parts of 400 by 300, which overlap by 5 each way.
        job.setPrintFromPageSize({r.width() / 2, r.height() / 2});
        job.setPageOverlapSize({5, 5});
      }
      job.print();
    }
  }
  QuilDialogUp(0);
}

// ---- groups -----------------------------------------------------------------------------------
NGroupDialog::NGroupDialog(corvel::IWindow* owner, NGroup& group, NDocList& docs)
    : EditorDialog(3610, text(3610), owner), group_(group), docs_(docs) {
  auto* page = clientCanvas();
  nameLabel_ = std::make_unique<corvel::IStaticText>(3611, page, page);
  nameLabel_->setText(text(3611));
  names_ = std::make_unique<corvel::IComboBox>(kName, page, page);
  docLabel_ = std::make_unique<corvel::IStaticText>(3613, page, page);
  docLabel_->setText(text(3613));
  documents_ = std::make_unique<corvel::IListBox>(kDocuments, page, page, corvel::IRectangle(),
                                                  corvel::IWindow::visible | corvel::IWindow::tabStop |
                                                      corvel::IListBox::multipleSelect);
  delete_ = std::make_unique<corvel::IPushButton>(kDelete, page, page);
  delete_->setText(text(kDelete));
  buttons_ = std::make_unique<ButtonRow>(page, DLG_OK | DLG_CANCEL, 50);
  page->addToCell(nameLabel_.get(), 1, 1);
  page->addToCell(names_.get(), 1, 2);
  page->addToCell(delete_.get(), 2, 2);
  page->addToCell(docLabel_.get(), 1, 3);
  page->addToCell(documents_.get(), 1, 4, 2);
  page->addToCell(buttons_.get(), 1, 5, 2);
  page->setColumnWidth(1, 260, true);
  page->setRowHeight(4, 140, true);

  // The navigable documents, from the current one round the ring back to it.
  int startDoc = queryNumber("DOCNUM");
  // The bound ends the loop even if the ring never returns to the starting document. In the normal
  // case the break comes when that document is current again, so the walk leaves the editor where
  // it was.
  for (int guard = 0; guard < 100000; ++guard) {
    // A document whose parser has no family cannot be navigated and is left out.
    if (familyFor(query("PARSER"))) documents_->addAsLast(query("NAME"));
    qxnavx::command("GODOC NOACT NEXT");
    if (queryNumber("DOCNUM") == startDoc) break;
  }
  for (const std::string& key : profile().keys(kGroups))
    if (key.compare(0, kGroupKey.size(), kGroupKey) == 0) names_->addAsLast(key.substr(kGroupKey.size()));
  finishLoad(buttons_.get());
}

// Handles the delete button and passes other commands to the base class. Without a selected group
// there is nothing to delete, and the command still counts as handled.
bool NGroupDialog::command(corvel::ICommandEvent& e) {
  if (e.commandId() != kDelete) return EditorDialog::command(e);
  long i = names_->selection();
  if (i == corvel::IComboBox::notFound) return true;
  std::string name = names_->itemText(i);
  auto store = profile();
  // The index key and the members go in one update. If the application stayed behind without its
  // key, ok() would take the name for one used by another part of the profile and refuse it.
  store.update([&](platform::system::ProfileStore::Batch& b) {
    b.deleteKey(kGroups, kGroupKey + name);
    b.deleteApplication(name);
    return true;
  });
  names_->remove(i);
  return true;
}

// Fills the caller's group in one of two ways: with documents selected it saves them under the
// name, replacing a group of that name; with none selected it loads the stored group. Returning
// without dismiss() keeps the dialog open for another try.
bool NGroupDialog::ok(corvel::ICommandEvent&) {
  std::string name = strip(names_->text());
  if (name.empty()) return true;  // the dialog stays open
  auto store = profile();
  // A group's members live in an application of its name: a name that another part of the
  // profile uses, or that the profile cannot hold, is refused.
  bool known = store.hasKey(kGroups, kGroupKey + name);
  // The save below deletes the whole application called name. The index's own name would therefore
  // wipe out the list of groups, and an application that is no known group would lose its
  // settings.
  if (!platform::system::ProfileStore::validApplication(name) ||
      !platform::system::ProfileStore::validKey(kGroupKey + name) || equalNoCase(name, kGroups) ||
      (!known && store.hasApplication(name))) {
    corvel::IMessageBox(this).show(text(3053), corvel::IMessageBox::okButton | corvel::IMessageBox::warningIcon);
    return true;
  }
  try {
    if (names_->locateText(name) == corvel::IComboBox::notFound) names_->addAsLast(name);
    group_.name = name;
    std::vector<long> chosen = documents_->selections();
    if (chosen.empty()) {
      // A stored group: every key of its application, in the profile's order.
      for (const auto& [key, doc] : store.entries(name)) {
        (void)key;
        // A document already in the list brings its number and family along.
        if (NDocEntry* e = docs_.findByName(doc)) {
          group_.members.add(e->name, e->docNum, e->family);
        } else {
          // The others are entered with number 0 and no family, and load tells group() in
          // entry.cpp to load them before the navigator is built.
          group_.load = 1;
          group_.members.add(doc, 0, nullptr);
        }
      }
    } else {
      // The texts are copied first, so the list box is not read while getOrAdd() sends the editor
      // from document to document.
      std::vector<std::string> names;
      for (long i : chosen) names.push_back(documents_->itemText(i));
      for (const std::string& doc : names)
        if (NDocEntry* e = getOrAdd(doc)) group_.members.add(e->name, e->docNum, e->family);
      // The members stand newest first; key i holds the i-th of them. A save replaces every key
      // of the group, so that a smaller group brings back none of a larger one's members.
      store.update([&](platform::system::ProfileStore::Batch& b) {
        b.setInteger(kGroups, kGroupKey + name, static_cast<std::int64_t>(group_.members.entries.size()));
        // Must come before the setText() calls, as it would delete the new keys too. Choosing A,
        // B, C gives the members C, B, A, stored as 1=C, 2=B, 3=A with the count 3 in the index.
        b.deleteApplication(name);
        int i = 0;
        for (auto& m : group_.members.entries) b.setText(name, std::to_string(++i), m->name);
        return true;
      });
    }
  } catch (const std::exception&) {
    // The members taken so far make the group.
  }
  dismiss(1);
  return true;
}

// Runs the dialog over the editor's window. After anything but OK the group comes back empty,
// which the caller takes as nothing to do.
void runGroupDialog(NGroup& group) {
  corvel::IWindow* owner = corvel::IWindow::windowWithHandle(static_cast<corvel::IWindow::Handle>(queryNumber("WINDOWID")));
  QuilDialogUp(1);
  {
    NGroupDialog dialog(owner, group, state().docs);
    if (dialog.showModally() != 1) {
      group.name.clear();
      group.members.entries.clear();
      group.load = 0;
    }
  }
  QuilDialogUp(0);
}

// Builds a navigator for the group and empties the caller's group. If the current document has a
// navigator of its own, the result is null and the group is left as it was.
NNavigator* openGroupNavigator(NDocEntry* current, NGroup& group) {
  if (current && navigatorOf(current->name)) return nullptr;
  auto nav = std::make_unique<NNavigator>();
  nav->groupFlag = 1;
  nav->group = std::make_unique<NGroup>();
  nav->group->name = group.name;
  nav->group->load = group.load;
  // The copy turns the newest-first members back into their order of choice.
  nav->group->members.copy(group.members);
  group.name.clear();
  group.load = 0;
  group.members.entries.clear();
  // The list of navigators takes over ownership on the next line, so the plain pointer is fetched
  // before the move.
  NNavigator* n = nav.get();
  state().navigators.insert(state().navigators.begin(), std::move(nav));
  buildGroupOutline(n);
  command("SSHOW");
  createAndDraw(n);
  if (n->window && !n->window->isShown()) n->window->bringForward();
  return n;
}

}  // namespace qxnavx
