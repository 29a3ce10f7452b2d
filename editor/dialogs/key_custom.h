#pragma once
// Key customisation: a base key set and what thirteen editing keys do, written as the profile
// macro CUSTOM.QL, which the user profile then runs as its key-set line.
#include "dialogs/dialog_base.h"
#include "quiledit/records.h"

#include <memory>
#include <string>

struct CustomKey {
  const char* name;
  int own;    // the behaviour of the editor's own key set
  int unset;  // the behaviour of a key without an action
};
constexpr int kCustomKeys = 13, kKeyBehaviours = 23, kUserDefined = 21, kNoAccelerator = 13;
extern const CustomKey custkeytab[kCustomKeys];
extern const char* const keyBehaviourCommands[kKeyBehaviours];
extern const char* const baseKeySets[6];

struct KeyCustomisation {
  std::string baseSet;
  int behaviour[kCustomKeys];         // of each key
  int accelerator[kKeyBehaviours];    // the key row of each behaviour's accelerator; 13 none
};

// The text of CUSTOM.QL for a customisation.
std::string customql(const KeyCustomisation& k);
// Where CUSTOM.QL is: found along the editor path, else beside PROFILE.QL, else the bare name.
std::string customqlname(DocView* view);

class KeyCustomizeDialog : public EditorDialog {
 public:
  KeyCustomizeDialog(corvel::IWindow* owner, DocView* view);
  ~KeyCustomizeDialog() override;
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;
  bool command(corvel::ICommandEvent& event) override;

  void keySelected();
  void behaviourSelected();
  void setAccelerator();
  void baseKeySetChanged();

 private:
  class Handlers;
  void readKeys(DocView* view);
  DocView* view_;
  std::string file_;
  KeyCustomisation values_{};
  std::unique_ptr<Handlers> handlers_;
  std::unique_ptr<corvel::IStaticText> setLabel_, keyLabel_, behaviourLabel_, blank1_, blank2_;
  std::unique_ptr<corvel::IComboBox> sets_;
  std::unique_ptr<corvel::IListBox> keys_, behaviours_;
  std::unique_ptr<corvel::IPushButton> accelerator_;
  std::unique_ptr<ButtonRow> buttons_;
};
