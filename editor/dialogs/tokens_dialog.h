#pragma once
// The tokens dialog: the colours and attributes of each font class of the view's document,
// shown on a sample, applied to every view of documents of the same type at OK and kept as the
// SET FONT lines of the type's user profile.
#include "dialogs/dialog_base.h"
#include "quiledit/records.h"

#include <memory>

struct ViewWindow;
#include <string>
#include <vector>

class TokensDialog : public EditorDialog {
 public:
  TokensDialog(corvel::IWindow* owner, DocView* view);
  ~TokensDialog() override;
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;
  bool cancel() override;
  bool command(corvel::ICommandEvent& event) override;

  void showClass();       // a class chosen
  void storeFont();       // an attribute or a colour changed
  void colourPressed(int index);
  void defaults();
  void undo();
  int editedClass() const { return class_; }
  bool resetFlag() const { return reset_; }
  // The sample view in the embedded editor window; none when the type has no sample file.
  DocView* sampleView() const { return sampleView_; }
  ViewWindow* sampleWindow() const { return sampleWindow_.get(); }
  // A plain click in the sample: the class under the cursor it set becomes the edited one.
  void sampleClicked();

 private:
  class Handlers;
  class SampleMouse;
  void loadSample();
  void endSample();
  void toSample();  // the sample document and view become the current ones
  void toDialogView();
  void selectClass(int c);
  void applyToSample();
  void markColourButtons();
  DocView* view_;
  int class_ = 12, partner_ = 12;
  bool changed_[256] = {};
  uint16_t edited_[256] = {};
  int foreground_ = 0, background_ = 0;
  bool reset_ = false;
  std::vector<int> classes_;  // the class of each class box item
  std::unique_ptr<Handlers> handlers_;
  std::unique_ptr<corvel::IStaticText> typeLabel_, sample_, tokenLabel_, attrLabel_, colourLabel_;
  std::unique_ptr<corvel::IComboBox> classBox_;
  std::unique_ptr<corvel::ISetCanvas> colourSet_;
  std::unique_ptr<corvel::IRadioButton> foregroundChoice_, backgroundChoice_;
  std::unique_ptr<corvel::IStaticText> colourSample_;
  std::unique_ptr<corvel::IPushButton> colourButtons_[16];
  std::unique_ptr<corvel::ICheckBox> underline_, bold_, italic_, reverse_;
  std::unique_ptr<ButtonRow> buttons_;
  DocView* sampleView_ = nullptr;
  std::unique_ptr<ViewWindow> sampleWindow_;
  std::unique_ptr<SampleMouse> sampleMouse_;
};
