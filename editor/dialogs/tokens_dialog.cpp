// The tokens dialog. The sample is the type's sample file in an embedded editor view, or,
// without one, the sample text shown in the chosen colours and attributes.
#include "dialogs/tokens_dialog.h"

#include "commands/handlers.h"
#include "commands/setquery/setquery.h"
#include "dialogs/dialog_common.h"
#include "dialogs/dialog_owner.h"
#include "dialogs/type_profile.h"
#include "files/typed.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "screen/screen.h"
#include "window/dispatch.h"
#include "window/system.h"
#include "window/view_window.h"

#include <corvel/color.h>
#include <corvel/graphics.h>
#include <platform/system/file_write.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {
// Lets the user edit one font class at a time on a private copy, edited_, of the view's 256 class
// values. Choosing a class runs showClass, which fills the boxes and colours from the copy; a box
// or colour button runs storeFont, which packs them back into it, and both redraw through
// applyToSample. The sample view is a document of its own, so steps that need it current are
// bracketed by toSample and toDialogView. The dialog writes the view's own values only in ok,
// which also rewrites the type's profile.
constexpr unsigned long kUnderline = 1923, kBold = 1924, kItalic = 1925, kReverse = 1926,
                        kBackgroundChoice = 1928, kForegroundChoice = 1929, kClassBox = 1930,
                        kColourSet = 1954, kFirstColour = 1900, kDefaults = 10, kUndo = 13;

// Maps an upper-case letter to its lower-case one and any other class to itself, so storing to
// both class and partner is harmless when there is no pair.
int partnerOf(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

void sshow(DocView* v) {
  if (!v || !lexviewalive(v)) return;
  // qlsshow takes a writable buffer, so the empty parameter text is a local array and not a
  // literal.
  char none[1] = "";
  qlsshow(v, none);
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value of a QUERY item without its name.
std::string answerOf(DocView* v, const char* item) {
  std::string a = setquery::query(v, item);
  // The answer repeats the item and a blank before the value: for "CURSORPOS 12" n is 9 and the
  // value starts at 10. An answer no longer than the item itself gives an empty string.
  const size_t n = std::strlen(item);
  return a.size() > n ? a.substr(n + 1) : std::string();
}

// A null or closed view is passed over silently, so callers learn of a failed command only by
// testing the view again.
void issue(DocView* v, const char* word, const std::string& parameters) {
  if (v && lexviewalive(v)) qulissuecmd(v, word, parameters.c_str());
}

corvel::IColor colourOf(int index) {
  // The mask keeps the index within 0 to 15, the range of a four-bit colour field.
  const PaletteColour& p = paletteColours[index & 0x0F];
  return corvel::IColor(p.red, p.green, p.blue);
}
}  // namespace

class TokensDialog::Handlers : public corvel::ISelectHandler {
 public:
  explicit Handlers(TokensDialog* d) : dialog_(d) {}

 protected:
  // Attribute boxes change the stored value, while the two radio buttons only change which colour
  // the buttons show and set. Returning false leaves other controls to further handlers.
  bool selected(corvel::IControlEvent& e) override {
    switch (e.controlId()) {
      case kUnderline: case kBold: case kItalic: case kReverse:
        dialog_->storeFont();
        return true;
      case kBackgroundChoice: case kForegroundChoice:
        dialog_->markColourButtons();
        return true;
      case kClassBox:
        dialog_->showClass();
        return true;
      default:
        return false;
    }
  }

 private:
  TokensDialog* dialog_;
};

// A plain click in the sample view, after the text window has taken it.
class TokensDialog::SampleMouse : public corvel::IMouseHandler {
 public:
  explicit SampleMouse(TokensDialog* d) : dialog_(d) {}

 protected:
  // Only the release of an unmodified button 1 click counts. The result is false even then, so the
  // click is not consumed here.
  bool mouseClicked(corvel::IMouseClickEvent& e) override {
    if (e.mouseButton() == 1 && e.mouseAction() == corvel::IMouseClickEvent::up && !e.isShiftDown() &&
        !e.isCtrlDown() && !e.isAltDown())
      dialog_->sampleClicked();
    return false;
  }

 private:
  TokensDialog* dialog_;
};

// The order matters: loadValues fills controls that createControls makes, and needs to know
// whether a sample window exists.
TokensDialog::TokensDialog(corvel::IWindow* owner, DocView* view)
    : EditorDialog(1920, 1957, owner), view_(view) {
  createControls();
  loadValues();
  prepare();
}

TokensDialog::~TokensDialog() {
  if (handlers_) handlers_->stopHandlingEventsFor(this);
  // The sample is closed while the controls still exist, and the colour buttons and choices go
  // before colourSet_, the canvas that is their parent.
  endSample();
  buttons_.reset();
  underline_.reset(); bold_.reset(); italic_.reset(); reverse_.reset();
  for (auto& b : colourButtons_) b.reset();
  colourSample_.reset(); foregroundChoice_.reset(); backgroundChoice_.reset(); colourSet_.reset();
  classBox_.reset();
  typeLabel_.reset(); sample_.reset(); tokenLabel_.reset(); attrLabel_.reset(); colourLabel_.reset();
}

void TokensDialog::createControls() {
  using namespace corvel;
  IMultiCellCanvas* c = clientCanvas();
  auto label = [&](unsigned long text) { return dialogcontrol<IStaticText>(kLabelId, c, text); };
  typeLabel_ = label(1955);
  sample_ = label(1939);
  tokenLabel_ = label(1952);
  attrLabel_ = label(1951);
  colourLabel_ = label(1950);
  classBox_ = std::make_unique<IComboBox>(kClassBox, c, c, IRectangle(),
                                          IWindow::visible | IWindow::tabStop |
                                              IComboBox::readOnlyDropDownType);
  colourSet_ = std::make_unique<ISetCanvas>(kColourSet, c, c);
  foregroundChoice_ = std::make_unique<IRadioButton>(kForegroundChoice, colourSet_.get(), colourSet_.get());
  foregroundChoice_->setText(quilrestext(1947));
  backgroundChoice_ = std::make_unique<IRadioButton>(kBackgroundChoice, colourSet_.get(), colourSet_.get());
  backgroundChoice_->setText(quilrestext(1946));
  colourSample_ = std::make_unique<IStaticText>(kLabelId, colourSet_.get(), colourSet_.get());
  for (int i = 0; i < 16; ++i) {
    // Button i has the id 1900 + i and shows i + 1, so colour index 0 is the button marked 1;
    // command subtracts 1900 to get the index back.
    colourButtons_[i] = std::make_unique<IPushButton>(kFirstColour + i, colourSet_.get(), colourSet_.get());
    colourButtons_[i]->setText(std::to_string(i + 1));
  }
  auto box = [&](unsigned long id, unsigned long text) { return dialogcontrol<ICheckBox>(id, c, text); };
  underline_ = box(kUnderline, 1941);
  bold_ = box(kBold, 1942);
  italic_ = box(kItalic, 1943);
  reverse_ = box(kReverse, 1944);
  buttons_ = std::make_unique<ButtonRow>(c, DLG_STANDARD | 0x100 | 0x20, 50);
  // The sample must be loaded before the cells are filled, because sampleWindow_ decides whether
  // the window or the static text takes the cell.
  loadSample();
  c->addToCell(typeLabel_.get(), 2, 2, 4);
  if (sampleWindow_) {
    sample_->hide();
    c->addToCell(sampleWindow_.get(), 2, 3, 4);
  } else {
    c->addToCell(sample_.get(), 2, 3, 4);
  }
  c->addToCell(tokenLabel_.get(), 2, 5);
  c->addToCell(classBox_.get(), 3, 5);
  c->addToCell(colourLabel_.get(), 2, 6);
  c->addToCell(colourSet_.get(), 3, 6, 3);
  c->addToCell(attrLabel_.get(), 2, 7);
  c->addToCell(underline_.get(), 3, 7);
  c->addToCell(bold_.get(), 4, 7);
  c->addToCell(italic_.get(), 3, 8);
  c->addToCell(reverse_.get(), 4, 8);
  c->addToCell(buttons_.get(), 2, 10, 4);
}

void TokensDialog::loadValues() {
  Document* d = view_->document;
  // Edits go to this copy, which is why cancel has no values to put back.
  std::memcpy(edited_, view_->classAttributes, sizeof edited_);
  std::memset(changed_, 0, sizeof changed_);
  if (d->docType && !allblnk(d->docType))
    typeLabel_->setText(quilrestext(1956) + " " + d->docType);
  // Classes without a font are left out, and lower-case letters too, since they are edited through
  // their capitals. Each push to classes_ is paired with one box item, so an item's index finds
  // its class.
  for (int c = 20; c < 256; ++c) {
    if (view_->classAttributes[c] == NOFONT || (c >= 'a' && c <= 'z')) continue;
    classes_.push_back(c);
    classBox_->addAsLast(c == '!' ? std::string("DEFAULT") : std::string(1, static_cast<char>(c)));
  }
  // Class 12 lies below the loop's start at 20, so it is added by hand, as the last item.
  classes_.push_back(12);
  classBox_->addAsLast("SPACE");

  handlers_ = std::make_unique<Handlers>(this);
  handlers_->handleEventsFor(this);
  if (sampleWindow_ && sampleWindow_->text()) {
    sampleMouse_ = std::make_unique<SampleMouse>(this);
    sampleMouse_->handleEventsFor(sampleWindow_->text());
  }
  foregroundChoice_->select();

  // The class under the cursor comes first.
  int first = 12;
  if (Element* e = view_->currentElement; e && !(e->flags & ELEM_TOP)) {
    // The cursor position counts from 1, so position 1 reads fonts.data[0]. A position past the
    // stored fonts falls back to the element's default font, if the text is longer than the fonts.
    // Either is raised to upper case, because the box lists no lower-case letters.
    int pos = view_->cursorPosition;
    if (pos >= 1 && static_cast<uint32_t>(pos) <= e->fonts.length && e->fonts.data)
      first = std::toupper(static_cast<unsigned char>(e->fonts.data[pos - 1]));
    else if (e->fonts.length < e->text.length && e->defaultFont)
      first = std::toupper(static_cast<unsigned char>(e->defaultFont));
  }
  // Item 0 stays chosen when the class under the cursor is not in the box.
  long item = 0;
  for (size_t i = 0; i < classes_.size(); ++i)
    if (classes_[i] == first) item = static_cast<long>(i);
  classBox_->select(item);
  showClass();
  finishLoad(buttons_.get());
}

void TokensDialog::prepare() { clientCanvas()->setFocus(); }

void TokensDialog::loadSample() {
  Document* d = view_->document;
  // Without a type or a sample file sampleView_ stays null, and that is what sends applyToSample
  // to the static text.
  if (!d->docType || allblnk(d->docType)) return;
  char found[PATH_MAX];
  if (!findfile(view_, (std::string(d->docType) + ".smp").c_str(), found, -1)) return;
  const std::string sample = found;
  // A view of a document of its own, shown in the embedded window and in no ring.
  if (lexnewdoc("", 0, nullptr, 0) < 0 || !rp->currentDocument) return;
  // lexnewdoc leaves the new document current, so its view is picked up from there.
  sampleView_ = rp->currentDocument->views;
  sampleWindow_ = std::make_unique<ViewWindow>(1922, clientCanvas(), ViewWindow::Bars());
  sampleWindow_->setView(sampleView_);
  // Room for a few lines of the sample: the grid gives a window no more than it asks for.
  if (PlainTextWindow* text = sampleWindow_->text())
    sampleWindow_->setMinimumSize(corvel::ISize(48 * text->cellWidth(), 6 * text->cellHeight()));
  // The sample is read as a document of the dialog's type, so that its parser marks its classes.
  lexstrset(&sampleView_->document->docType, d->docType);
  issue(sampleView_, "LOAD", sample);
  // LOAD can close the view. Clearing both members then makes createControls place the static
  // text.
  if (!lexviewalive(sampleView_)) {
    sampleView_ = nullptr;
    sampleWindow_.reset();
    return;
  }
  // The new document is still current after the load, so the dialog's view is made current again.
  // The settings below name the sample view explicitly.
  toDialogView();
  for (const char* line : {"COMMANDLINE OFF", "STATUSLINE OFF", "MESSAGELINE OFF", "RULER OFF",
                           "ACTIONS OFF", "BEEP OFF", "READONLY ON"})
    issue(sampleView_, "SET", line);
  sshow(sampleView_);
}

void TokensDialog::endSample() {
  // The mouse handler is detached while the text window it listens to still exists.
  if (sampleMouse_ && sampleWindow_ && sampleWindow_->text())
    sampleMouse_->stopHandlingEventsFor(sampleWindow_->text());
  sampleMouse_.reset();
  if (!sampleView_) return;
  if (lexviewalive(sampleView_)) {
    // Turns back on what loadSample switched off, then parts the window from the view before QQUIT
    // closes the view.
    issue(sampleView_, "SET", "ACTIONS ON");
    issue(sampleView_, "SET", "BEEP ON");
    if (sampleWindow_) sampleWindow_->detachView(nullptr);
    // The sample goes with the dialog, unchanged, and the dialog's view is current again.
    issue(sampleView_, "QQUIT", "");
  }
  // The null pointer makes a second call return early.
  sampleView_ = nullptr;
  sampleWindow_.reset();
  toDialogView();
}

// Callers must have checked that sampleView_ is alive, as it is dereferenced here. NOACT makes the
// document switch without activating a view.
void TokensDialog::toSample() {
  issue(sampleView_, "GODOC", "NOACT DOCNUM " + std::to_string(sampleView_->document->docNum));
  issue(sampleView_, "GOVIEW", "VIEWNUM " + std::to_string(sampleView_->viewNum));
}

void TokensDialog::toDialogView() {
  if (!lexviewalive(view_)) return;
  issue(view_, "GODOC", "NOACT DOCNUM " + std::to_string(view_->document->docNum));
  issue(view_, "GOVIEW", "VIEWNUM " + std::to_string(view_->viewNum));
}

void TokensDialog::selectClass(int c) {
  // A class that is not listed, such as the -1 from a click beyond the fonts, chooses the first
  // item.
  long item = 0;
  for (size_t i = 0; i < classes_.size(); ++i)
    if (classes_[i] == c) {
      item = static_cast<long>(i);
      break;
    }
  classBox_->select(item);
  showClass();
}

void TokensDialog::sampleClicked() {
  if (!sampleView_ || !lexviewalive(sampleView_) || classes_.empty()) return;
  // The refresh that places the cursor is the current view's.
  toSample();
  issue(sampleView_, "PRIMITIVE", "SETCURSOR");
  sshow(sampleView_);
  // The element and position under the cell the cursor went to.
  if (lexviewalive(sampleView_)) updateposition(sampleView_);
  issue(sampleView_, "SET", "FOCUS.TOP 0");
  issue(sampleView_, "SET", "FOCUS.BOTTOM 0");
  const std::string fonts = answerOf(sampleView_, "FONTS");
  const int pos = std::atoi(answerOf(sampleView_, "CURSORPOS").c_str());
  toDialogView();
  int c = -1;
  // CURSORPOS counts from 1, so position 3 reads fonts[2]. Beyond the end c stays -1.
  if (pos >= 1 && static_cast<size_t>(pos) <= fonts.size())
    c = std::toupper(static_cast<unsigned char>(fonts[pos - 1]));
  selectClass(c);
}

void TokensDialog::showClass() {
  // With no valid selection the previous class stays the edited one.
  long item = classBox_->selection();
  if (item >= 0 && static_cast<size_t>(item) < classes_.size()) {
    class_ = classes_[item];
    partner_ = partnerOf(class_);
  }
  // The value packs colours in the low byte and attributes in the top bits: 0x8021 is underlined,
  // with foreground 1 and background 2, shown on the buttons as 2 and 3.
  uint16_t v = edited_[class_];
  underline_->select(v & FONT_UNDERLINE);
  bold_->select(v & FONT_BOLD);
  italic_->select(v & FONT_ITALIC);
  reverse_->select(v & FONT_REVERSE);
  foreground_ = v & FONT_FOREGROUND;
  background_ = (v & FONT_BACKGROUND) >> 4;
  markColourButtons();
  applyToSample();
  // Showing a class clears the flag, so defaults has to set it after its own call to showClass.
  reset_ = false;
}

void TokensDialog::markColourButtons() {
  // One row of buttons serves both colours; the brackets mark the colour of whichever radio button
  // is chosen.
  int marked = backgroundChoice_->isSelected() ? background_ : foreground_;
  for (int i = 0; i < 16; ++i)
    colourButtons_[i]->setText(i == marked ? "[" + std::to_string(i + 1) + "]" : std::to_string(i + 1));
}

void TokensDialog::storeFont() {
  // The border has no box here: the class keeps what it had.
  uint16_t v = static_cast<uint16_t>((edited_[class_] & FONT_BORDER) |
                                     (underline_->isSelected() ? FONT_UNDERLINE : 0) |
                                     (reverse_->isSelected() ? FONT_REVERSE : 0) |
                                     (italic_->isSelected() ? FONT_ITALIC : 0) |
                                     (bold_->isSelected() ? FONT_BOLD : 0) | (background_ << 4) |
                                     foreground_);
  // A capital and its small letter share one value, so both entries are written together.
  edited_[class_] = edited_[partner_] = v;
  changed_[class_] = changed_[partner_] = true;
  applyToSample();
}

void TokensDialog::colourPressed(int index) {
  if (backgroundChoice_->isSelected())
    background_ = index;
  else
    foreground_ = index;
  // storeFont packs foreground_ and background_, so the new index has to be in place first.
  storeFont();
  markColourButtons();
}

void TokensDialog::applyToSample() {
  if (sampleView_ && lexviewalive(sampleView_)) {
    std::string line = "FONT." + (class_ == 12 ? std::string("SPACE") : std::string(1, static_cast<char>(class_))) + " ";
    if (bold_->isSelected()) line += "BOLD ";
    if (italic_->isSelected()) line += "ITALIC ";
    if (underline_->isSelected()) line += "UNDERLINE ";
    if (reverse_->isSelected()) line += "REVERSE ";
    line += std::to_string(foreground_ + 1) + "//" + std::to_string(background_ + 1);
    issue(sampleView_, "SET", line);
    sshow(sampleView_);
    return;
  }
  // The static text is given no reverse attribute, so reversing is shown by swapping the two
  // colours.
  bool reverse = reverse_->isSelected();
  sample_->setForegroundColor(colourOf(reverse ? background_ : foreground_));
  sample_->setBackgroundColor(colourOf(reverse ? foreground_ : background_));
  corvel::IFont font = sample_->font();
  font.setUnderscore(underline_->isSelected());
  font.setItalic(italic_->isSelected());
  font.setBold(bold_->isSelected());
  sample_->setFont(font);
}

void TokensDialog::defaults() {
  std::memcpy(edited_, view_->document->fontSnapshot, sizeof edited_);
  std::memset(changed_, 0, sizeof changed_);
  // showClass sends the sample only the chosen class; the copy below brings over all 256 values.
  showClass();
  if (sampleView_ && lexviewalive(sampleView_)) {
    toSample();
    std::memcpy(sampleView_->classAttributes, edited_, sizeof edited_);
    lexraise(sampleView_, REFRESH_VIEW);
    sshow(sampleView_);
    toDialogView();
  }
  reset_ = true;
  if (corvel::IPushButton* b = buttons_->button(kDefaults)) b->setFocus();
}

void TokensDialog::undo() {
  // The view's values are what the dialog started from, so this drops every edit made since.
  std::memcpy(edited_, view_->classAttributes, sizeof edited_);
  std::memset(changed_, 0, sizeof changed_);
  showClass();
  if (sampleView_ && lexviewalive(sampleView_)) {
    toSample();
    std::memcpy(sampleView_->classAttributes, view_->classAttributes, sizeof edited_);
    lexraise(sampleView_, REFRESH_VIEW);
    sshow(sampleView_);
    toDialogView();
  }
  if (corvel::IPushButton* b = buttons_->button(kUndo)) b->setFocus();
}

bool TokensDialog::ok(corvel::ICommandEvent&) {
  Document* d = view_->document;
  std::string docType = d->docType ? d->docType : "";
  for (Document* other : lexdocuments()) {
    // The type is compared exactly, and a missing one counts as empty, so documents without a type
    // match one another.
    if (!lexdocalive(other) || std::string(other->docType ? other->docType : "") != docType) continue;
    for (DocView* w = other->views; w; w = w->next) {
      std::memcpy(w->classAttributes, edited_, sizeof edited_);
      lexraise(w, REFRESH_VIEW);
      sshow(w);
    }
  }
  std::string type = fonttype(d);
  // With no type name there is no profile to write: the message is shown, but the open views keep
  // the new fonts and the dialog still closes.
  if (type.empty()) {
    lexmsgn(view_, 577, 0, nullptr);
  } else {
    bool made = false;
    std::string name = typeprofilename(view_, type, made);
    // The file is replaced whole; when it cannot be, it stays as it was.
    if (reset_) {
      // A profile that was not found has no font lines to remove, so no file is created for the
      // defaults.
      if (!made) platform::system::replaceFile(name, withoutfontlines(readAll(name)));
    } else {
      std::string text = made ? std::string() : readAll(name);
      // A class drawn in a face of its own keeps it in its line.
      std::vector<std::string> faces(256);
      for (int c = 0; c < 256; ++c)
        if (int slot = view_->fontFaces[c]; slot >= 1 && slot <= 3 && view_->fontSlots[slot].face[0])
          faces[c] = view_->fontSlots[slot].face;
      platform::system::replaceFile(
          name, withfontlines(text, made, edited_, d->fontSnapshot, changed_, faces.data()));
    }
  }
  sshow(view_);
  dismiss(1);
  return true;
}

bool TokensDialog::cancel() {
  // Only the edited copy and the sample have changed, so a refresh of the view is enough.
  lexraise(view_, REFRESH_VIEW);
  sshow(view_);
  dismiss(2);
  return true;
}

bool TokensDialog::command(corvel::ICommandEvent& e) {
  unsigned long id = e.commandId();
  // Ids 1900 to 1915 are the colour buttons: 1903 gives index 3.
  if (id >= kFirstColour && id < kFirstColour + 16) {
    colourPressed(static_cast<int>(id - kFirstColour));
    return true;
  }
  switch (id) {
    case 1: return ok(e);
    case kDefaults: defaults(); return true;
    case kUndo: undo(); return true;
    default: return EditorDialog::command(e);
  }
}

namespace {
int tokensDialog(DocView* v, void*) {
  // The dialog uses the view without a null test, so a missing or closed one ends here. The dialog
  // object lives on the stack, and its destructor closes the sample on return.
  if (!v || !lexviewalive(v)) return 0;
  TokensDialog d(dialogowner(v).window, v);
  d.showModally();
  return 0;
}
// Runs during static initialisation, so the dialog is registered without an explicit call.
const bool g_registered = [] {
  setdialogfunction(4186, tokensDialog);
  return true;
}();
}  // namespace
