// The RPG compile prompter's main dialog: program, library, text, generation level, debug
// choice and replace, the buttons of the option dialogs and the command preview.
#include <cstring>

#include "corvel/color.h"
#include "corvel/text.h"
#include "prompters/fields.h"
#include "prompters/hostopen.h"
#include "prompters/rpg/dialogs.h"

namespace prompters::rpg {

using namespace corvel;

namespace {
constexpr unsigned long kOk = 1234, kCancel = 1235, kReset = 1220, kDefaults = 1221;
constexpr unsigned long kDebugIds[4] = {1228, 1211, 1212, 1213};
constexpr unsigned long kDebugStrings[4] = {647, 650, 651, 652};

}  // namespace

RpgPromptDialog::RpgPromptDialog(IWindow* owner, RpgContext* context)
    : PromptDialog(context->helpPanelId, owner, dialogLibrary, context, sizeof *context,
                   context->titleId),
      CallRecords(context) {
  IMultiCellCanvas& c = clientCanvas();

  names_ = std::make_unique<PromptGridCanvas>(805, this, &c);
  auto label = [&](IMultiCellCanvas& on, unsigned long id, unsigned long string, unsigned long row) {
    auto l = std::make_unique<IStaticText>(id, &on, &on);
    l->setText(text(string));
    on.addToCell(l.get(), 1, row);
    return l;
  };
  auto combo = [&](unsigned long id, unsigned long limit, unsigned long row) {
    auto b = std::make_unique<IComboBox>(id, names_.get(), names_.get());
    b->setLimit(limit);
    names_->addToCell(b.get(), 3, row);
    return b;
  };
  nameLabel_ = label(*names_, 1201, 642, 1);
  name_ = combo(1202, 10, 1);
  libraryLabel_ = label(*names_, 1203, 643, 2);
  padWithBlanks(*libraryLabel_, 3);
  library_ = combo(1204, 10, 2);
  pick_ = std::make_unique<IPushButton>(1232, names_.get(), names_.get());
  pick_->setText(text(644));
  names_->addToCell(pick_.get(), 5, 2);
  textLabel_ = label(*names_, 1208, 645, 3);
  text_ = combo(1209, 50, 3);
  names_->setColumnWidth(2, 10);
  names_->setColumnWidth(4, 10);
  c.addToCell(names_.get(), 2, 2, 6, 1);
  c.setRowHeight(3, 7);

  genlvlLabel_ = std::make_unique<IStaticText>(1205, &c, &c);
  genlvlLabel_->setText(text(646));
  c.addToCell(genlvlLabel_.get(), 2, 4);
  genlvlChoice_ = std::make_unique<PromptGridCanvas>(806, this, &c);
  genlvlOmit_ = std::make_unique<IRadioButton>(1230, genlvlChoice_.get(), genlvlChoice_.get(), IRectangle(),
                                               IWindow::visible | IWindow::group | IWindow::tabStop);
  genlvlGiven_ = std::make_unique<IRadioButton>(1231, genlvlChoice_.get(), genlvlChoice_.get());
  genlvlOmit_->setText(text(647));
  genlvlGiven_->setText(text(648));
  genlvlChoice_->addToCell(genlvlOmit_.get(), 1, 1);
  genlvlChoice_->addToCell(genlvlGiven_.get(), 3, 1);
  c.addToCell(genlvlChoice_.get(), 5, 4);
  spinRow_ = std::make_unique<PromptButtonCanvas>(800, this, &c);
  genlvl_ = std::make_unique<ISpinButton>(1206, spinRow_.get(), spinRow_.get());
  genlvl_->setRange(0, 50);
  c.addToCell(spinRow_.get(), 7, 4);
  c.setRowHeight(5, 5);

  debugLabel_ = std::make_unique<IStaticText>(1210, &c, &c);
  debugLabel_->setText(text(649));
  c.addToCell(debugLabel_.get(), 2, 6);
  debugChoice_ = std::make_unique<PromptGridCanvas>(814, this, &c);
  for (int i = 0; i < 4; ++i) {
    debug_[i] = std::make_unique<IRadioButton>(
        kDebugIds[i], debugChoice_.get(), debugChoice_.get(), IRectangle(),
        i == 0 ? IWindow::visible | IWindow::group | IWindow::tabStop : IWindow::visible);
    debug_[i]->setText(text(kDebugStrings[i]));
    debugChoice_->addToCell(debug_[i].get(), static_cast<unsigned long>(2 * i + 1), 1);
  }
  c.addToCell(debugChoice_.get(), 5, 6, 3, 1);
  c.setRowHeight(7, 5);

  replace_ = std::make_unique<ThreeStateCheckBox>(this, 1214, &c, &c);
  replace_->setText(text(653));
  adapter().setFlyOverText(1214, "", "REPLACE(*YES)");
  c.addToCell(replace_.get(), 2, 8, 2, 1);
  replaceValue_ = std::make_unique<IStaticText>(1229, &c, &c);
  c.addToCell(replaceValue_.get(), 5, 8);
  c.setRowHeight(9, 7);

  optionButtons_ = std::make_unique<PromptGridCanvas>(812, this, &c);
  compileOptions_ = std::make_unique<IPushButton>(1216, optionButtons_.get(), optionButtons_.get());
  generationOptions_ = std::make_unique<IPushButton>(1224, optionButtons_.get(), optionButtons_.get());
  furtherOptions_ = std::make_unique<IPushButton>(1217, optionButtons_.get(), optionButtons_.get());
  compileOptions_->setText(text(654));
  generationOptions_->setText(text(655));
  furtherOptions_->setText(text(656));
  optionButtons_->addToCell(compileOptions_.get(), 1, 1);
  optionButtons_->addToCell(generationOptions_.get(), 3, 1);
  optionButtons_->addToCell(furtherOptions_.get(), 5, 1);
  c.addToCell(optionButtons_.get(), 2, 10, 6, 1);
  c.setRowHeight(11, 10);

  buttons_ = std::make_unique<PromptButtonRow>(
      this, &c, 813, PromptButtonRow::Button{kOk, 657},
      std::initializer_list<PromptButtonRow::Button>{{kReset, 658}, {kDefaults, 659}},
      PromptButtonRow::Button{kCancel, 660}, PromptButtonRow::Button{1223, 661}, false);
  c.addToCell(&buttons_->canvas(), 2, 12, 6, 1);
  c.setRowHeight(13, 5);

  preview_ = std::make_unique<IMultiLineEdit>(
      1233, &c, &c, IRectangle(), IWindow::visible | IMultiLineEdit::readOnly | IMultiLineEdit::wordWrap);
  preview_->setBackgroundColor(IColor::paleGray);
  preview_->setMinimumSize(ISize(420, 60));
  c.addToCell(preview_.get(), 2, 14, 6, 1);

  refreshControls();
  finishLayout(7, 14);
  refreshPreview();
}

RpgPromptDialog::~RpgPromptDialog() = default;

void RpgPromptDialog::refreshPreview() {
  std::string& t = previewTemplate();
  if (buildCommand(state_, previewRecord(), t, state_->flagWord) != 1) return;
  std::string s = t;
  if (s.compare(0, 2, "&C") == 0) s.replace(0, 2, "CRTRPGPGM");
  preview_->setText(cp1252ToUtf8(s));
}

void RpgPromptDialog::refreshControls() {
  RpgRecord& w = *working_;
  fillComboBox(*name_, programNameValues, w.pgmNameSelector, w.pgmName);
  fillComboBox(*library_, programLibraryValues, w.pgmLibrarySelector, w.pgmLibrary);
  fillComboBox(*text_, textValues, w.textSelector, w.text);
  genlvl_->spinTo(w.genlvlValue);
  if (w.genlvlFlag) genlvlGiven_->select(); else genlvlOmit_->select();
  genlvl_->enable(w.genlvlFlag != 0);
  int chosen = 3;
  for (int i = 0; i < 3; ++i)
    if (w.debugChoice[i]) {
      chosen = i;
      break;
    }
  debug_[chosen]->select();
  replaceValue_->setText(std::string(tableValue(replaceValues, w.replace)));
  setThreeState(*replace_, w.replace);
}

void RpgPromptDialog::storeGenerationLevel() {
  working_->genlvlValue = static_cast<int32_t>(genlvl_->value());
  working_->genlvlFlag = genlvlGiven_->isSelected() ? 1 : 0;
}

bool RpgPromptDialog::onSelected(IControlEvent& e) {
  const unsigned long id = e.controlId();
  auto index = [](const IComboBox& b) { return static_cast<int16_t>(b.selection()); };
  bool handled = true;
  if (id == 1202) {
    working_->pgmNameSelector = index(*name_);
  } else if (id == 1204) {
    working_->pgmLibrarySelector = index(*library_);
  } else if (id == 1209) {
    working_->textSelector = index(*text_);
  } else if (id == 1230 || id == 1231) {
    genlvl_->enable(genlvlGiven_->isSelected());
    storeGenerationLevel();
  } else if (id == 1228 || id == 1211 || id == 1212 || id == 1213) {
    for (int i = 0; i < 4; ++i) working_->debugChoice[i] = kDebugIds[i] == id ? 1 : 0;
  } else {
    handled = false;
  }
  if (handled) refreshPreview();
  return handled;
}

// The spin button's changes.
bool RpgPromptDialog::onEdit(IControlEvent& e) {
  if (e.controlId() != 1206) return false;
  storeGenerationLevel();
  refreshPreview();
  return true;
}

void RpgPromptDialog::onThreeState(IControlEvent& e) {
  if (e.controlId() != 1214) return;
  working_->replace = readThreeState(*replace_);
  replaceValue_->setText(std::string(tableValue(replaceValues, working_->replace)));
  refreshPreview();
}

void RpgPromptDialog::accept() {
  RpgRecord& w = *working_;
  std::string name, library;
  ComboName nameBox(*name_), libraryBox(*library_);
  int16_t n = checkObjectName(&nameBox, state_->objectInfo, name, programNameValues, 3);
  if (n == kInvalid) {
    message(123, 17563);
    name_->setFocus();
    return;
  }
  int16_t l = checkObjectName(&libraryBox, state_->objectInfo, library, programLibraryValues, 2);
  if (l == kInvalid) {
    message(124, 17564);
    library_->setFocus();
    return;
  }
  if (n == kEmptyName && l != kEmptyName) {
    message(163, 11607);
    name_->setFocus();
    return;
  }
  if (n == kEmptyName) n = 0;
  if (l == kEmptyName) {
    l = kTypedText;
    library.clear();
  }
  w.pgmNameSelector = n;
  w.pgmLibrarySelector = l;
  if (n == kTypedText) setFieldText(w.pgmName, name);
  if (l == kTypedText) setFieldText(w.pgmLibrary, library);

  const std::string typed = trimText(utf8ToCp1252(text_->text()));
  if (typed.empty()) {
    if (long blank = text_->locateText("*BLANK"); blank >= 0) w.textSelector = static_cast<int16_t>(blank);
  } else {
    long match = -1;
    for (long i = 0; i < text_->count() && match < 0; ++i)
      if (equalsIgnoringCase(text_->itemText(i), typed)) match = i;
    if (match >= 0) {
      w.textSelector = static_cast<int16_t>(match);
    } else {
      w.textSelector = kTypedText;
      setFieldText(w.text, std::string_view(typed).substr(0, 50));
    }
  }
  w.genlvlValue = static_cast<int32_t>(genlvl_->value());
  w.replace = readThreeState(*replace_);
  state_->cancelFlag = 0;
  dismiss(kOk);
}

void RpgPromptDialog::onOk(ICommandEvent&) { accept(); }

void RpgPromptDialog::onCancel(ICommandEvent&) {
  dismiss(2);
  state_->cancelFlag = 1;
}

bool RpgPromptDialog::onCommand(ICommandEvent& e) {
  switch (e.commandId()) {
    case kOk:
      accept();
      return true;
    case kCancel:
      onCancel(e);
      return true;
    case kReset: {
      RpgRecord& w = *working_;
      const RpgRecord& s = *saved_;
      copySelection(w.pgmNameSelector, w.pgmName, s.pgmNameSelector, s.pgmName);
      copySelection(w.pgmLibrarySelector, w.pgmLibrary, s.pgmLibrarySelector, s.pgmLibrary);
      copySelection(w.textSelector, w.text, s.textSelector, s.text);
      w.reserved82 = s.reserved82;
      w.genlvlFlag = s.genlvlFlag;
      w.genlvlValue = s.genlvlValue;
      w.replace = s.replace;
      refreshControls();
      refreshPreview();
      return true;
    }
    case kDefaults:
      *working_ = *defaults_;
      refreshControls();
      refreshPreview();
      return true;
    case 1216:
    case 1224:
    case 1217: {
      std::unique_ptr<PromptDialog> dialog;
      if (e.commandId() == 1224)
        dialog = std::make_unique<GenerationOptionsDialog>(this, callContext_);
      else if (e.commandId() == 1216)
        dialog = std::make_unique<CompileOptionsDialog>(this, callContext_);
      else
        dialog = makeFurtherOptionsDialog(this, callContext_);
      if (dialog) {
        IPoint at = position();
        dialog->moveTo(IPoint(at.x + 20, at.y + 20));
        dialog->showModally();
        setFocus();
      }
      refreshPreview();
      return true;
    }
    case 1232:
      pickProgram();
      return true;
    default:
      return false;
  }
}

// The first chosen name is an opening character, the system name, ">" and the qualified name.
void RpgPromptDialog::pickProgram() {
  IFileQMWDialog::Settings settings;
  settings.setObjectListDialog("*PGM", "");
  _OpnDlgParms parms{};
  parms.set(0, 1601);  // the help table of the RPG prompter
  for (;;) {
    IFileQMWDialog host(this, settings, IFileQMWDialog::defaultStyle(), &parms);
    host.showModally();
    setFocus();
    if (!host.pressedOK()) return;
    std::string chosen = host.fileName(0);
    if (std::size_t blank = chosen.find(' '); blank != std::string::npos) chosen.resize(blank);
    const std::size_t gt = chosen.find('>');
    if (gt == std::string::npos || gt == 0) return;
    const std::string system = chosen.substr(1, gt - 1);
    if (!equalsIgnoringCase(system, state_->objectInfo ? state_->objectInfo : "")) {
      message(126, 17566, kStyleNotice);
      continue;
    }
    const std::string qualified = chosen.substr(gt + 1);
    const std::size_t slash = qualified.find('/');
    std::string name = slash == std::string::npos ? qualified : qualified.substr(slash + 1);
    // The names go into the command as they stand: only host object names are taken, so that
    // a longer name is not cut into another one and no character ends the value early.
    auto hostName = [&](std::string text) {
      return checkObjectName(nullptr, state_->objectInfo, text, {}, 0) == kTypedName;
    };
    if (!hostName(name)) {
      message(123, 17563);
      return;
    }
    if (slash != std::string::npos) {
      std::string lib = qualified.substr(0, slash);
      if (!hostName(lib)) {
        message(124, 17564);
        return;
      }
      setFieldText(working_->pgmLibrary, lib);
      library_->setText(lib);
    }
    setFieldText(working_->pgmName, name);
    name_->setText(name);
    working_->pgmNameSelector = kTypedText;
    working_->pgmLibrarySelector = kTypedText;
    refreshPreview();
    return;
  }
}

}  // namespace prompters::rpg
