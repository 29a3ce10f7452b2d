// The dialog that edits one list of qualified object names of a bind command (BNDSRVPGM,
// BNDDIR): leave the keyword out, *NONE, or a list of up to 50 names typed, chosen from the
// host's object list, removed, and reset to the last saved list. The instances differ only in
// their values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "corvel/controls.h"
#include "prompters/dialog.h"
#include "prompters/record.h"

namespace prompters {

struct ObjectListValues {
  unsigned long dialogId, titleId;
  unsigned long promptId, promptString;
  unsigned long omitId, noneId, listId;
  unsigned long omitString, noneString, listString;
  unsigned long entryId, listBoxId;
  unsigned long browseId, addId, removeId;
  unsigned long resetId, helpId;
  // Record: selector, and the packed list (count, length, entries) of kEntriesArea bytes.
  std::size_t selectorOffset, listOffset;
  ValueTable libraries;  // special values of the library part
  int generic;           // 1: the name part may end in "*"
  // Layout: the gap rows after the prompt and the choices; the entry field and list box span
  // columns 5 to lastColumn, the right margin is the column after it.
  unsigned long gapHeight, lastColumn;
  const char* objectType;
  const char* addedType;  // or null
  uint32_t badNameMessage, badNameHelp;
  uint32_t badLibraryMessage, badLibraryHelp;
  uint32_t listedMessage, listedHelp;
  uint32_t invalidHelp;  // of message 143, a browsed name that fails the check
};

// What a prompter gives for its two list dialogs: where the lists lie in its record, its help
// panels and the dialogs' layout; the rest (ids, texts, messages, checks) is the same in both.
struct ObjectListPlace {
  std::size_t selectorOffset, listOffset;
  uint32_t badNameHelp, badLibraryHelp, listedHelp, invalidHelp;
  unsigned long gapHeight, lastColumn;
};
// The BNDSRVPGM list (*SRVPGM, library *SRCLIB or *LIBL, generic names) and the BNDDIR list
// (*BNDDIR and *SRVPGM, four library values, no generic names).
ObjectListValues serviceProgramList(const ObjectListPlace& place);
ObjectListValues bindingDirectoryList(const ObjectListPlace& place);

// Where the dialog finds the call's records.
struct ObjectListRecords {
  const char* objectInfo;
  unsigned char* working;
  unsigned char* saved;
  std::size_t recordSize;
};

class ObjectListDialog : public PromptDialog {
 public:
  static constexpr std::size_t kEntriesArea = 1100;
  static constexpr long kMaxItems = 50;
  using List = PackedList<kEntriesArea>;

  ObjectListDialog(const ObjectListValues& values, const ObjectListRecords& records,
                   corvel::IWindow* owner, const DialogLibrary& library, void* context,
                   std::size_t contextSize);
  ~ObjectListDialog() override;

  void onOk(corvel::ICommandEvent& event) override;
  bool onCommand(corvel::ICommandEvent& event) override;
  bool onEdit(corvel::IControlEvent& event) override;
  bool onSelected(corvel::IControlEvent& event) override;
  bool onEnter(corvel::IControlEvent& event) override;

  void loadListControls();
  void restoreListFields();
  void browseObjects();
  void commitList();

 private:
  int16_t& selector(unsigned char* record) const;
  List& list(unsigned char* record) const;
  int16_t check(const std::string& entry) const;
  void makeOkDefault();

  const ObjectListValues& v_;
  ObjectListRecords records_;
  std::unique_ptr<corvel::IStaticText> prompt_;
  std::unique_ptr<PromptGridCanvas> choices_;
  std::unique_ptr<corvel::IRadioButton> omit_, none_, listChoice_;
  std::unique_ptr<PromptGridCanvas> side_;
  std::unique_ptr<corvel::IPushButton> browse_, add_, remove_;
  std::unique_ptr<corvel::IEntryField> entry_;
  std::unique_ptr<corvel::IListBox> listBox_;
  std::unique_ptr<PromptButtonRow> buttons_;
  corvel::IPushButton* ok_ = nullptr;
};

}  // namespace prompters
