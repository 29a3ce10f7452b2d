/*
 * Lets the user pick host objects from a list and hands the choice back as one string. The objects
 * come from a replaceable source function, called with the types collected in the settings. After
 * a modal run, fileName joins the chosen items, and chosenObjectNames splits such a string into
 * names without their system.
 */
#include "prompters/hostopen.h"

#include "corvel/canvas.h"
#include "corvel/controls.h"
#include "corvel/frame.h"

namespace prompters {

namespace {
HostObjectSource& source() {
  // Built on first use, so a source can be set even during static initialization elsewhere.
  static HostObjectSource s;
  return s;
}
}  // namespace

void setHostObjectSource(HostObjectSource s) { source() = std::move(s); }

// "<SYS>LIB/A <SYS>LIB/B" gives "LIB/A" and "LIB/B". Words without ">" are dropped, including the
// empty ones that doubled blanks produce.
std::vector<std::string> chosenObjectNames(const std::string& fileName) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < fileName.size()) {
    std::size_t end = fileName.find(' ', pos);
    if (end == std::string::npos) end = fileName.size();
    std::string word = fileName.substr(pos, end - pos);
    pos = end + 1;
    if (std::size_t gt = word.find('>'); gt != std::string::npos) names.push_back(word.substr(gt + 1));
  }
  return names;
}

IFileQMWDialog::Settings& IFileQMWDialog::Settings::setObjectListDialog(const std::string& type,
                                                                       const std::string&) {
  // Replaces the types collected so far, so it must come before any addObjectType call.
  types_.assign(1, type);
  return *this;
}

IFileQMWDialog::Settings& IFileQMWDialog::Settings::addObjectType(const std::string& type,
                                                                 const std::string&) {
  types_.push_back(type);
  return *this;
}

IFileQMWDialog::IFileQMWDialog(corvel::IWindow* owner, const Settings& settings, unsigned style,
                               _OpnDlgParms*)
    : owner_(owner), settings_(settings), style_(style) {}

IFileQMWDialog::~IFileQMWDialog() = default;

void IFileQMWDialog::showModally() {
  using namespace corvel;
  // Reset first, so a cancelled second run does not keep the choice of the first.
  ok_ = false;
  chosen_.clear();
  std::vector<HostObject> objects;
  // Without a source the dialog still opens, with an empty list.
  if (source()) objects = source()(settings_.objectTypes());

  std::string title = "Host objects";
  for (const std::string& t : settings_.objectTypes()) title += " " + t;
  // Declared before its children, so it is destroyed after them.
  IFrameWindow frame(title, dialogId, owner_, IRectangle(), IFrameWindow::dialogStyle);
  IMultiCellCanvas client(0x8008, &frame, &frame);
  IListBox list(listId, &client, &client, IRectangle(),
                IWindow::visible | IWindow::tabStop |
                    (style_ & multiSelection ? IListBox::multipleSelect : IWindow::Style(0)));
  for (const HostObject& o : objects) list.addAsLast(o.system + ">" + o.library + "/" + o.name);
  ISetCanvas buttons(2, &client, &client);
  IPushButton ok(1, &buttons, &buttons, IRectangle(), IWindow::visible | IPushButton::defaultButton);
  ok.setText("OK");
  IPushButton cancel(2, &buttons, &buttons);
  cancel.setText("Cancel");
  client.addToCell(&list, 2, 2);
  client.addToCell(&buttons, 2, 4);
  client.setColumnWidth(1, 10);
  client.setColumnWidth(3, 10);
  client.setRowHeight(1, 10);
  client.setRowHeight(3, 5);
  client.setRowHeight(5, 10);
  list.setMinimumSize(ISize(300, 200));
  frame.setClient(&client);
  // The buttons nobody handles end the run with their ids.
  if (frame.showModally() != 1) return;
  ok_ = true;
  // Read while the list still exists. OK with nothing selected leaves chosen_ empty though ok_ is
  // true.
  for (long i : list.selections()) chosen_.push_back(list.itemText(i));
}

std::string IFileQMWDialog::fileName(unsigned int index) const {
  // The whole choice is in entry 0, separated by blanks, so a blank inside an item would split it
  // when the string is read back.
  if (index != 0) return {};
  // Each chosen object opens with "<" before its system's name, as the host library writes
  // it; the RPG prompter reads the system name from behind that opening character.
  std::string names;
  for (const std::string& c : chosen_) {
    if (!names.empty()) names += ' ';
    names += '<';
    names += c;
  }
  return names;
}

}  // namespace prompters
