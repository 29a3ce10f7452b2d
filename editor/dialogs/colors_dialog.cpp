// The colours dialog: the sixteen editor colours, changed with three spin buttons, and the
// named palettes of the palettes file. Nothing outside the dialog changes before OK.
#include "dialogs/colors_dialog.h"

#include "commands/handlers.h"
#include "dialogs/dialog_owner.h"
#include "dialogs/entry_dialogs.h"
#include "dialogs/palettes.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "window/dispatch.h"
#include "window/palette.h"
#include "window/system.h"

#include <corvel/color.h>
#include <platform/system/file_write.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {
constexpr unsigned long kPaletteBox = 1976, kButtonSet = 1974, kSampleSet = 1977, kSave = 1979,
                        kDelete = 1978, kRed = 1973, kGreen = 1972, kBlue = 1971, kFirstColour = 1900;

bool sameColours(const PaletteColour* a, const PaletteColour* b) {
  for (int i = 0; i < 16; ++i)
    if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue) return false;
  return true;
}
}  // namespace

class ColorsDialog::Handlers : public corvel::ISelectHandler, public corvel::IEditHandler {
 public:
  explicit Handlers(ColorsDialog* d) : dialog_(d) {}

 protected:
  bool selected(corvel::IControlEvent& e) override {
    if (e.controlId() == kPaletteBox) dialog_->paletteChosen();
    return false;
  }
  bool edit(corvel::IControlEvent& e) override {
    unsigned long id = e.controlId();
    if (id == kRed || id == kGreen || id == kBlue) dialog_->componentChanged(id);
    return false;
  }

 private:
  ColorsDialog* dialog_;
};

ColorsDialog::ColorsDialog(corvel::IWindow* owner, DocView* view)
    : EditorDialog(1970, 1986, owner), view_(view) {
  bindpalette(this, true);
  std::memcpy(colours_, paletteColours, sizeof colours_);
  createControls();
  loadValues();
  prepare();
}

ColorsDialog::~ColorsDialog() {
  if (handlers_) {
    static_cast<corvel::ISelectHandler*>(handlers_.get())->stopHandlingEventsFor(this);
    static_cast<corvel::IEditHandler*>(handlers_.get())->stopHandlingEventsFor(this);
  }
  buttons_.reset();
  for (auto& b : colourButtons_) b.reset();
  red_.reset(); green_.reset(); blue_.reset();
  labels_.clear();
  save_.reset(); delete_.reset(); sample_.reset(); sampleSet_.reset(); buttonSet_.reset();
  box_.reset();
}

void ColorsDialog::createControls() {
  using namespace corvel;
  IMultiCellCanvas* c = clientCanvas();
  box_ = std::make_unique<IComboBox>(kPaletteBox, c, c);
  buttonSet_ = std::make_unique<ISetCanvas>(kButtonSet, c, c);
  for (int i = 0; i < 16; ++i) {
    colourButtons_[i] = std::make_unique<IPushButton>(kFirstColour + i, buttonSet_.get(), buttonSet_.get());
    colourButtons_[i]->setText(std::to_string(i + 1));
  }
  sampleSet_ = std::make_unique<ISetCanvas>(kSampleSet, c, c);
  sample_ = std::make_unique<IStaticText>(kLabelId, sampleSet_.get(), sampleSet_.get());
  save_ = std::make_unique<IPushButton>(kSave, c, c);
  save_->setText(quilrestext(1981));
  delete_ = std::make_unique<IPushButton>(kDelete, c, c);
  delete_->setText(quilrestext(1980));
  const unsigned long spinIds[] = {kRed, kGreen, kBlue};
  const unsigned long labelTexts[] = {1983, 1984, 1985};
  std::unique_ptr<ISpinButton>* spins[] = {&red_, &green_, &blue_};
  for (int i = 0; i < 3; ++i) {
    labels_.push_back(std::make_unique<IStaticText>(kLabelId, c, c));
    labels_.back()->setText(quilrestext(labelTexts[i]));
    *spins[i] = std::make_unique<ISpinButton>(spinIds[i], c, c);
    (*spins[i])->setRange(0, 255);
    c->addToCell(labels_.back().get(), 2, 6 + i);
    c->addToCell(spins[i]->get(), 3, 6 + i);
  }
  buttons_ = std::make_unique<ButtonRow>(c, DLG_STANDARD | 0x20, 50);
  c->addToCell(box_.get(), 2, 2, 3);
  c->addToCell(buttonSet_.get(), 2, 3, 3);
  c->addToCell(sampleSet_.get(), 2, 4, 3);
  c->addToCell(save_.get(), 2, 5);
  c->addToCell(delete_.get(), 3, 5);
  c->addToCell(buttons_.get(), 2, 10, 3);
}

void ColorsDialog::loadValues() {
  file_ = palettesfile(view_, false);
  if (file_.empty()) {
    lexmsgn(view_, 572, 0, nullptr);
    delete_->disable();
  } else {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    PaletteFile read = parsepalettes(text.str());
    for (int i = 0; i < read.badPalettes; ++i) lexmsgn(view_, 576, 0, nullptr);
    for (Palette& p : read.palettes) {
      palettes_.push_back(p);
      box_->addAsLast(p.name);
      boxPalettes_.push_back(palettes_.size() - 1);
      if (sameColours(p.colours, paletteColours)) current_ = p.name;
    }
  }
  if (!current_.empty()) {
    box_->select(box_->locateText(current_));
    save_->disable();
  } else {
    box_->setText("");
  }
  changed_ = false;
  handlers_ = std::make_unique<Handlers>(this);
  static_cast<corvel::ISelectHandler*>(handlers_.get())->handleEventsFor(this);
  static_cast<corvel::IEditHandler*>(handlers_.get())->handleEventsFor(this);
  showButton(0);
  finishLoad(buttons_.get());
}

void ColorsDialog::prepare() { box_->setFocus(); }

void ColorsDialog::paint() {
  for (int i = 0; i < 16; ++i)
    colourButtons_[i]->setBackgroundColor(
        corvel::IColor(colours_[i].red, colours_[i].green, colours_[i].blue));
  const PaletteColour& c = colours_[button_];
  sampleSet_->setBackgroundColor(corvel::IColor(c.red, c.green, c.blue));
}

void ColorsDialog::showButton(int index) {
  button_ = index;
  suppress_ = true;
  red_->spinTo(colours_[index].red);
  green_->spinTo(colours_[index].green);
  blue_->spinTo(colours_[index].blue);
  suppress_ = false;
  paint();
}

void ColorsDialog::componentChanged(unsigned long id) {
  if (suppress_) return;
  PaletteColour& c = colours_[button_];
  uint8_t v = static_cast<uint8_t>((id == kRed ? red_ : id == kGreen ? green_ : blue_)->value());
  (id == kRed ? c.red : id == kGreen ? c.green : c.blue) = v;
  paint();
  box_->setText("");
  save_->enable();
  delete_->disable();
  changed_ = true;
}

void ColorsDialog::paletteChosen() {
  long at = box_->selection();
  if (at < 0 || static_cast<size_t>(at) >= boxPalettes_.size()) return;
  std::memcpy(colours_, palettes_[boxPalettes_[at]].colours, sizeof colours_);
  showButton(button_);
  changed_ = true;
  save_->disable();
  delete_->enable();
}

void ColorsDialog::deletePalette() {
  long at = box_->selection();
  if (at < 0 || static_cast<size_t>(at) >= boxPalettes_.size()) return;
  palettes_[boxPalettes_[at]].deleted = true;
  boxPalettes_.erase(boxPalettes_.begin() + at);
  box_->remove(at);
  deleted_ = true;
  box_->setText("");
  save_->enable();
  delete_->disable();
}

void ColorsDialog::savePalette() {
  EntryRequest request;
  request.title = lexgetm(573);
  request.prompt = lexgetm(574);
  request.windowId = 1987;
  request.textLimit = 256;
  unsigned long answer;
  try {
    EntryDialog entry(this, request);
    answer = entry.showModally();
  } catch (const std::exception& e) {
    const char* ins[] = {e.what()};
    lexmsgn(view_, 554, 1, ins);
    return;
  }
  if (answer != 1 || request.result.empty()) return;
  Palette p;
  p.name = request.result;
  std::memcpy(p.colours, colours_, sizeof colours_);
  palettes_.push_back(p);
  boxPalettes_.push_back(palettes_.size() - 1);
  box_->select(box_->addAsLast(p.name));
  delete_->enable();
  added_ = true;
}

void ColorsDialog::reset() {
  // Deleted palettes come back at their places in the list.
  box_->removeAll();
  boxPalettes_.clear();
  for (size_t i = 0; i < palettes_.size(); ++i) {
    palettes_[i].deleted = false;
    box_->addAsLast(palettes_[i].name);
    boxPalettes_.push_back(i);
  }
  long at = current_.empty() ? corvel::IComboBox::notFound : box_->locateText(current_);
  if (at != corvel::IComboBox::notFound) {
    box_->select(at);
    save_->disable();
    delete_->enable();
  } else if (changed_) {
    std::memcpy(colours_, paletteColours, sizeof colours_);
    showButton(button_);
    changed_ = false;
  }
  if (ButtonRow* row = buttons_.get())
    if (corvel::IPushButton* b = row->button(13)) b->setFocus();
}

bool ColorsDialog::ok(corvel::ICommandEvent&) {
  if (changed_) {
    std::memcpy(paletteColours, colours_, sizeof colours_);
    std::memcpy(cols.colours, colours_, sizeof colours_);
    // One SET takes over the whole table and repaints.
    char operand[64];
    std::snprintf(operand, sizeof operand, "COLOR.%u R %u G %u B %u", 16u, colours_[15].red,
                  colours_[15].green, colours_[15].blue);
    qlset(view_ && lexviewalive(view_) ? view_ : nullptr, operand);
  }
  if (added_ || deleted_) {
    std::string target = palettesfile(view_, true);
    if (!target.empty()) platform::system::replaceFile(target, palettestext(palettes_));
  }
  dismiss(1);
  return true;
}

bool ColorsDialog::command(corvel::ICommandEvent& e) {
  unsigned long id = e.commandId();
  if (id >= kFirstColour && id < kFirstColour + 16) {
    showButton(static_cast<int>(id - kFirstColour));
    return true;
  }
  switch (id) {
    case 1: return ok(e);
    case 13: reset(); return true;
    case kDelete: deletePalette(); return true;
    case kSave: savePalette(); return true;
    default: return EditorDialog::command(e);
  }
}

namespace {
const bool g_registered = [] {
  setdialogfunction(4188, showowneddialog<ColorsDialog>);
  return true;
}();
}  // namespace
