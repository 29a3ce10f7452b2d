// The print dialog (8020): copies, selected only, visible only, line numbers, tokenized, the
// printer, and the font button, whose font dialog keeps the chosen font for that printer.
#include "print/print_dialog.h"

#include "dialogs/dialog_owner.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "window/system.h"

#include <corvel/application.h>
#include <corvel/dialogs.h>
#include <corvel/graphics.h>

#include <cstdlib>

namespace {
// Builds the print dialog over the caller's PrintSettings, fills it from them and writes the
// choices back when OK is pressed. Until then the controls hold the user's changes, except for the
// font: choosing one saves it for its printer at once, so it stays saved even if the dialog is
// then cancelled. The printer drop-down and two parallel lists of names and drivers share one
// order, so a selected position indexes all three.
constexpr unsigned long kCopiesLabel = 8030, kGroup = 8029, kPrinterLabel = 8027;

// True only when a block is marked and lies in this view's document; a block in another document
// doesn't count. The print job makes the same test before it prints a block.
bool blockInDocument(const DocView* v) {
  return v && v->document && rp && rp->blockType != 0 && rp->blockDocument == v->document;
}
}  // namespace

// Keeps a reference to the settings, so the caller's object must outlive the dialog. The controls
// must exist before they are filled, and the focus is set last.
PrintDialog::PrintDialog(corvel::IWindow* owner, PrintSettings& settings, DocView* view)
    : EditorDialog(8020, 8033, owner), settings_(settings), view_(view) {
  createControls();
  loadValues();
  prepare();
}

// The digit handler is a member declared after the entry field, so it is destroyed first; it is
// detached here while both still exist.
PrintDialog::~PrintDialog() {
  if (copies_) digits_.stopHandlingEventsFor(copies_.get());
}

void PrintDialog::createControls() {
  corvel::IMultiCellCanvas* page = clientCanvas();
  copiesLabel_ = std::make_unique<corvel::IStaticText>(kCopiesLabel, page, page);
  copiesLabel_->setText(quilrestext(8030));
  copies_ = std::make_unique<corvel::IEntryField>(kCopies, page, page);
  copies_->setLimit(4);
  group_ = std::make_unique<corvel::ISetCanvas>(kGroup, page, page);
  group_->setDeckOrientation(corvel::ISetCanvas::verticalDecks);
  selected_ = std::make_unique<corvel::ICheckBox>(kSelected, group_.get(), group_.get());
  selected_->setText(quilrestext(8031));
  visible_ = std::make_unique<corvel::ICheckBox>(kVisible, group_.get(), group_.get());
  visible_->setText(quilrestext(8028));
  lineNumbers_ = std::make_unique<corvel::ICheckBox>(kLineNumbers, group_.get(), group_.get());
  lineNumbers_->setText(quilrestext(8037));
  tokenized_ = std::make_unique<corvel::ICheckBox>(kTokenized, group_.get(), group_.get());
  tokenized_->setText(quilrestext(8036));
  printerLabel_ = std::make_unique<corvel::IStaticText>(kPrinterLabel, page, page);
  printerLabel_->setText(quilrestext(8027));
  // Read-only, so the user can pick only a listed printer and can't type a name that has no entry
  // in names_.
  printers_ = std::make_unique<corvel::IComboBox>(
      kPrinters, page, page, corvel::IRectangle(),
      corvel::IWindow::visible | corvel::IWindow::tabStop | corvel::IComboBox::readOnlyDropDownType);
  buttons_ = std::make_unique<ButtonRow>(page, DLG_STANDARD | 0x4, 50);
  page->addToCell(copiesLabel_.get(), 1, 1);
  page->addToCell(copies_.get(), 2, 1);
  page->addToCell(group_.get(), 1, 2, 2);
  page->addToCell(printerLabel_.get(), 1, 3);
  page->addToCell(printers_.get(), 2, 3);
  page->addToCell(buttons_.get(), 1, 4, 2);
}

void PrintDialog::loadValues() {
  copies_->setText(std::to_string(settings_.copies));
  digits_.handleEventsFor(copies_.get());
  selected_->select(settings_.selectedOnly != 0);
  visible_->select(settings_.visibleOnly != 0);
  lineNumbers_->select(settings_.lineNumbers != 0);
  tokenized_->select(settings_.tokenized != 0);
  // Disabling leaves the tick as it was; ok() therefore also asks whether the box is enabled, and
  // a SELECTED kept from an earlier PRINT becomes 0 when there is no block.
  if (!blockInDocument(view_)) selected_->disable();
  PrinterList list(settings_.printerName);
  for (uint32_t i = 0; i < list.count; ++i) {
    names_.push_back(list.printername(static_cast<int>(i)));
    drivers_.push_back(list.drivername(static_cast<int>(i)));
    printers_->addAsLast(names_.back());
  }
  // current is -1 when no printer is installed; nothing is selected then and both buttons below
  // are disabled.
  const bool printer = list.current >= 0;
  if (printer) printers_->select(list.current);
  // OK and the font button need a printer; OK also something to print.
  const bool nothing = !view_ || !view_->document || view_->document->top == view_->document->bottom;
  if (corvel::IPushButton* okButton = buttons_->button(1)) okButton->enable(printer && !nothing);
  if (corvel::IPushButton* font = buttons_->button(kFontButton)) font->enable(printer);
  finishLoad(buttons_.get());
}

void PrintDialog::prepare() { copies_->setFocus(); }

bool PrintDialog::command(corvel::ICommandEvent& event) {
  if (event.commandId() == kFontButton) {
    chooseFont();
    return true;
  }
  return EditorDialog::command(event);
}

bool PrintDialog::ok(corvel::ICommandEvent&) {
  const std::string text = copies_->text();
  char* end = nullptr;
  // Empty text skips strtol and leaves end null, giving 0. For "12" end stops at the terminator
  // and 12 is kept; a leftover character also gives 0.
  long n = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
  if (end && *end) n = 0;
  settings_.copies = static_cast<int32_t>(n);
  if (settings_.copies != 0) {
    settings_.selectedOnly = selected_->isSelected() && selected_->isEnabled() ? 1 : 0;
    settings_.visibleOnly = visible_->isSelected() ? 1 : 0;
    settings_.lineNumbers = lineNumbers_->isSelected() ? 1 : 0;
    settings_.tokenized = tokenized_->isSelected() ? 1 : 0;
    long i = printers_->selection();
    if (i >= 0 && static_cast<size_t>(i) < names_.size()) {
      settings_.printerName = names_[static_cast<size_t>(i)];
      settings_.driverName = drivers_[static_cast<size_t>(i)];
      // Reads back what chooseFont() stored for this printer, so a font picked for a printer other
      // than the one in the settings takes effect here.
      settings_.font = findprinterfont(savedPrintSettings(), settings_.printerName);
    }
  }
  dismiss(1);
  return true;
}

// Picks a font for the printer selected in the list, which may differ from the one in the settings
// until OK is pressed.
void PrintDialog::chooseFont() {
  long i = printers_->selection();
  if (i < 0 || static_cast<size_t>(i) >= names_.size()) return;
  const std::string printer = names_[static_cast<size_t>(i)];
  SavedPrintSettings& saved = savedPrintSettings();
  // With no printer named in the settings, the list still shows the default one; the names then
  // differ and the font remembered for that printer is the starting point.
  PrintFont start = printer == settings_.printerName && !settings_.font.face.empty()
                        ? settings_.font
                        : findprinterfont(saved, printer);
  // The printer's context, as a print job opens it; abandoned afterwards, the spooler gets no
  // pages.
  std::unique_ptr<corvel::IPrinter> context = corvel::IPrinter::open(printer, 1);
  corvel::IFont font = start.face.empty() ? corvel::IFont() : corvel::IFont(start.face, start.pointSize);
  if (!start.face.empty()) {
    font.setBold(start.flags[2] != 0).setItalic(start.flags[3] != 0).setUnderscore(start.flags[5] != 0);
  }
  corvel::IFontDialog::Settings settings;
  settings.title = quilrestext(8033);
  settings.font = font;
  corvel::IFont chosen;
  bool picked = false;
  // A failure is reported and leaves picked false, so the printer context is still abandoned below
  // and the print dialog stays open.
  try {
    picked = corvel::IFontDialog::show(this, settings, chosen);
  } catch (const corvel::IException& e) {
    const char* ins[] = {e.what()};
    lexmsgn(view_ && lexviewalive(view_) ? view_ : nullptr, 554, 1, ins);
  }
  if (context) context->abortDocument();
  if (!picked || chosen.pointSize() == 0) return;
  PrintFont f;
  f.face = chosen.name();
  f.pointSize = chosen.pointSize();
  f.flags[2] = chosen.isBold() ? 1 : 0;
  f.flags[3] = chosen.isItalic() ? 1 : 0;
  f.flags[5] = chosen.isUnderscore() ? 1 : 0;
  // The settings' font changes only if it belongs to their printer; otherwise the choice is just
  // remembered.
  if (printer == settings_.printerName) settings_.font = f;
  // Must come before the write, which stores only the first entries of the list.
  rememberprinterfont(saved, printer, f);
  writeprinterfonts(saved);
}

int showprintdialog(DocView* view, PrintSettings& settings) {
  // A view that has ended is treated as none, which disables OK and the selected-only box.
  if (view && !lexviewalive(view)) view = nullptr;
  PrintDialog dialog(dialogowner(view).window, settings, view);
  return static_cast<int>(dialog.showModally()) == 1 ? 1 : 2;
}
