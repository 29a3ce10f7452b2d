#pragma once
// The colours dialog: edits the sixteen editor colours and manages the named palettes.
#include "commands/setquery/setquery.h"
#include "dialogs/dialog_base.h"
#include "dialogs/palettes.h"
#include "quiledit/records.h"

#include <memory>
#include <string>
#include <vector>

class ColorsDialog : public EditorDialog {
 public:
  ColorsDialog(corvel::IWindow* owner, DocView* view);
  ~ColorsDialog() override;
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;
  bool command(corvel::ICommandEvent& event) override;

  // The steps behind the controls.
  void showButton(int index);  // a colour button pressed
  void componentChanged(unsigned long spinId);
  void paletteChosen();
  void deletePalette();
  void savePalette();
  void reset();

 private:
  class Handlers;
  DocView* view_;
  PaletteColour colours_[16];
  int button_ = 0;
  bool suppress_ = false, changed_ = false, added_ = false, deleted_ = false;
  std::vector<Palette> palettes_;
  std::vector<size_t> boxPalettes_;  // the palette of each box item
  std::string current_;              // the palette equal to the editor colours at load
  std::string file_;
  std::unique_ptr<Handlers> handlers_;
  std::unique_ptr<corvel::IComboBox> box_;
  std::unique_ptr<corvel::ISetCanvas> buttonSet_, sampleSet_;
  std::unique_ptr<corvel::IPushButton> colourButtons_[16];
  std::unique_ptr<corvel::IStaticText> sample_;
  std::unique_ptr<corvel::IPushButton> save_, delete_;
  std::unique_ptr<corvel::ISpinButton> red_, green_, blue_;
  std::vector<std::unique_ptr<corvel::IStaticText>> labels_;
  std::unique_ptr<ButtonRow> buttons_;
};
