// The new member and member properties dialogs, and the settings dialogs of source types and
// file pattern associations.
#include "internal.h"

#include "corvel/event.h"
#include "toolset/vantprofile.h"

#include <cstdlib>

namespace hostopen {

using namespace corvel;

namespace {
// A missing field and an empty one both give an empty string, so callers cannot tell them apart.
std::string textOf(IFrameWindow& f, unsigned long id) {
  auto* e = dynamic_cast<IEntryField*>(f.windowWithId(id));
  return e ? e->text() : std::string();
}
bool checkedOf(IFrameWindow& f, unsigned long id) {
  auto* c = dynamic_cast<ICheckBox*>(f.windowWithId(id));
  return c && c->isSelected();
}

// Add and Remove of a list of settings; OK and Cancel end the run.
struct ListEditor : ICommandHandler {
  ListEditor(IListBox& l, unsigned long add, unsigned long remove, std::function<std::string()> item)
      : list(l), addId(add), removeId(remove), newItem(std::move(item)) {}
  // Add and Remove answer true, which keeps the dialog open for more changes. Other commands
  // answer false and go on to the frame, which is how OK and Cancel end the run.
  bool command(ICommandEvent& e) override {
    if (e.commandId() == addId) {
      std::string item = newItem();
      // An empty item means that newItem refused the input; an item already in the list is not
      // added again.
      if (!item.empty() && list.locateText(item) < 0) list.addAsLast(item);
      return true;
    }
    if (e.commandId() == removeId) {
      auto chosen = list.selections();
      // Removing an item shifts those behind it, so the work goes from the last selection back to
      // the first and the indices still to come stay right.
      for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) list.remove(*it);
      return true;
    }
    return false;
  }
  IListBox& list;
  unsigned long addId, removeId;
  std::function<std::string()> newItem;
};

std::vector<std::string> items(IListBox& list) {
  std::vector<std::string> out;
  for (long i = 0; i < list.count(); ++i) out.push_back(list.itemText(i));
  return out;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char may hold.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const char* const kTypesFile = "HOSTOPEN.INI";
const char* const kTypesSection = "Source types";
const char* const kPatternFile = "ZRNCVANT.INI";
const char* const kPatternSection = "LOCAL_PATTERN_ASSOC";
}  // namespace

BsurNewDialog::BsurNewDialog(IWindow* owner, _OpnDlgParms*, const std::string& sourceType, int sequenceNumbers)
    : owner_(owner), sourceType_(sourceType), sequence_(sequenceNumbers != 0) {
  detail::checkCreation("BsurNewDialog");
}

// The fields are read after the run, while the form still holds them. Cancel leaves the source
// type and the sequence flag alone, so the next run starts from the same values.
void BsurNewDialog::showModally() {
  detail::checkShow("BsurNewDialog");
  detail::Form form("New", dialogId, owner_);
  form.entry(sourceTypeId, "Source type:", sourceType_);
  form.check(sequenceId, "Sequence numbers", sequence_);
  ok_ = form.run();
  if (!ok_) return;
  sourceType_ = upper(textOf(form.frame(), sourceTypeId));
  sequence_ = checkedOf(form.frame(), sequenceId);
}

IPropertiesDialog::IPropertiesDialog(IWindow* owner, _OpnDlgParms*, const PropDlgParms& properties)
    : owner_(owner), properties_(properties) {
  detail::checkCreation("IPropertiesDialog");
}

// Server and name are plain texts and cannot be edited. The changes go into the dialog's own copy
// of the properties, not into the object passed to the constructor.
void IPropertiesDialog::showModally() {
  detail::checkShow("IPropertiesDialog");
  detail::Form form("Properties", dialogId, owner_);
  form.label(serverId, "Server:", properties_.server());
  form.label(nameId, "Name:", properties_.name());
  form.entry(sourceTypeId, "Source type:", properties_.sourceType());
  form.entry(descriptionId, "Description:", properties_.description()).setLimit(50);
  form.entry(recordLengthId, "Record length:", std::to_string(properties_.recordLength()));
  ok_ = form.run();
  if (!ok_) return;
  properties_.setSourceType(upper(textOf(form.frame(), sourceTypeId)));
  properties_.setDescription(textOf(form.frame(), descriptionId));
  const std::string length = textOf(form.frame(), recordLengthId);
  char* end = nullptr;
  long n = std::strtol(length.c_str(), &end, 10);
  // The whole text has to be a number from 1 to 65535, the most that the 16-bit field holds;
  // otherwise the old length stays while the other fields are still stored. "132" is taken. "12x"
  // fails because end stops at the "x", and "70000" is too large. A number too big for long comes
  // back from strtol as the largest long and fails the range check too.
  if (!length.empty() && end && *end == '\0' && n >= 1 && n <= 65535)
    properties_.setRecordLength(static_cast<std::uint16_t>(n));
}

BsurSourceTypesDialog::BsurSourceTypesDialog(IWindow* owner, _OpnDlgParms*) : owner_(owner) {
  detail::checkCreation("BsurSourceTypesDialog");
}

// Gives the keys of the stored section if there is one. Without it, or when reading raises an
// exception, the built-in list is the answer.
std::vector<std::string> BsurSourceTypesDialog::sourceTypes() {
  try {
    VANTProfile p("Application settings", kTypesFile);
    if (p.containsApplication(kTypesSection)) {
      std::vector<std::string> out;
      for (const std::string& k : p.keys(kTypesSection)) out.push_back(k);
      return out;
    }
  } catch (const std::exception&) {
  }
  return {"RPGLE", "RPG", "SQLRPGLE", "CBLLE", "CBL", "CLLE", "CLP", "CMD", "C", "DSPF", "PRTF", "PF", "LF", "TXT"};
}

void BsurSourceTypesDialog::showModally() {
  detail::checkShow("BsurSourceTypesDialog");
  detail::Form form("Source types", dialogId, owner_);
  IListBox& list = form.list(listId, true);
  for (const std::string& t : sourceTypes()) list.addAsLast(t);
  form.entry(entryId, "Source type:", "");
  form.button(addId, "Add");
  form.button(removeId, "Remove");
  // The item is put together when Add is pressed, from what the field holds at that moment. The
  // lambda refers to the form, which is declared earlier and so outlives the editor.
  ListEditor editor(list, addId, removeId, [&form] { return upper(textOf(form.frame(), entryId)); });
  editor.handleEventsFor(&form.frame());
  ok_ = form.run();
  editor.stopHandlingEventsFor(&form.frame());
  // Until here only the list box has changed, so Cancel drops every addition and removal.
  if (!ok_) return;
  try {
    VANTProfile p("Application settings", kTypesFile);
    // The old section goes first, since writing the new keys alone would leave removed types in
    // the file.
    if (p.containsApplication(kTypesSection)) p.deleteElementWithApplication(kTypesSection);
    // The source type is the key; the value "1" only fills the entry, as sourceTypes reads nothing
    // but keys.
    for (const std::string& t : items(list)) p.addOrReplaceElementWithKey(t, "1", kTypesSection);
  } catch (const std::exception&) {
  }
}

BsurFilePatternsDialog::BsurFilePatternsDialog(IWindow* owner, _OpnDlgParms*) : owner_(owner) {
  detail::checkCreation("BsurFilePatternsDialog");
}

void BsurFilePatternsDialog::showModally() {
  detail::checkShow("BsurFilePatternsDialog");
  detail::Form form("File patterns", dialogId, owner_);
  IListBox& list = form.list(listId, true);
  try {
    VANTProfile p("Application settings", kPatternFile);
    for (const std::string& k : p.keys(kPatternSection))
      list.addAsLast(k + "=" + p.elementWithKey(k, kPatternSection));
  } catch (const std::exception&) {
  }
  form.entry(patternId, "File pattern:", "");
  form.entry(typeId, "Source type:", "");
  form.button(addId, "Add");
  form.button(removeId, "Remove");
  ListEditor editor(list, addId, removeId, [&form]() -> std::string {
    std::string pattern = textOf(form.frame(), patternId), type = upper(textOf(form.frame(), typeId));
    // A pattern with "=" is refused because saving splits the item at the first "=". The pattern
    // "*.rpgle" with the type "rpgle" gives "*.rpgle=RPGLE", which is later split into the key
    // "*.rpgle" and the value "RPGLE".
    if (pattern.empty() || type.empty() || pattern.find('=') != std::string::npos) return {};
    return pattern + "=" + type;
  });
  editor.handleEventsFor(&form.frame());
  ok_ = form.run();
  editor.stopHandlingEventsFor(&form.frame());
  if (!ok_) return;
  try {
    VANTProfile p("Application settings", kPatternFile);
    // As with the source types, clearing the section makes removals last, and writing the items
    // from top to bottom hands them over in the order of the list.
    if (p.containsApplication(kPatternSection)) p.deleteElementWithApplication(kPatternSection);
    for (const std::string& item : items(list)) {
      auto eq = item.find('=');
      p.addOrReplaceElementWithKey(item.substr(0, eq), item.substr(eq + 1), kPatternSection);
    }
  } catch (const std::exception&) {
  }
}

}  // namespace hostopen
