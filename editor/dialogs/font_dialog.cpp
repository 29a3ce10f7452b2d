// The FONTS dialog and the screen and printer font choosers.
#include "dialogs/font_dialog.h"

#include "commands/handlers.h"
#include "dialogs/dialog_base.h"
#include "dialogs/dialog_owner.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "window/dispatch.h"

#include <corvel/application.h>
#include <corvel/dialogs.h>

#include <string>

namespace {
// The dialog's window id for help: screen 1960, printer 1961 (only with a help window).
bool choose(corvel::IWindow* owner, DocView* view, corvel::IFont& font, bool screen) {
  corvel::IFontDialog::Settings settings;
  settings.font = font;
  settings.fixedOnly = screen;
  try {
    corvel::IFont chosen = font;
    if (!corvel::IFontDialog::show(owner, settings, chosen)) return false;
    font = chosen;
    return true;
  } catch (const std::exception& e) {
    const char* ins[] = {e.what()};
    lexmsgn(view && lexviewalive(view) ? view : nullptr, 554, 1, ins);
    return false;
  }
}

void runSet(DocView* view, const std::string& operand) {
  std::string copy = operand;
  qlset(view, copy.data());
}
}  // namespace

bool chooseScreenFont(corvel::IWindow* owner, DocView* view, corvel::IFont& font) {
  return choose(owner, view, font, true);
}

int choosePrinterFont(corvel::IWindow* owner, DocView* view, corvel::IFont& font, void*) {
  return choose(owner, view, font, false) ? 1 : 0;
}

void showFontDialog(corvel::IWindow* owner, DocView* view) {
  if (view && !lexviewalive(view)) view = nullptr;
  bool own = view && view->pointSize != 0;
  std::string face = own ? view->fontSlots[0].face : rp ? rp->fontFace : "";
  int size = own ? view->pointSize : rp ? static_cast<int>(rp->fontSize) : 0;
  corvel::IFont font(face, size);
  if (!chooseScreenFont(owner, view, font)) return;
  // The view gives up its own font, so that the new default is what it shows.
  if (own) runSet(view, "FONTSIZE DEFAULT");
  runSet(view && lexviewalive(view) ? view : nullptr,
         "DEFAULT.FONTSIZE " + std::to_string(font.pointSize()) + " " + font.name());
}

namespace {
int fontsDialog(DocView* v, void*) {
  showFontDialog(dialogowner(v && lexviewalive(v) ? v : nullptr).window, v);
  return 0;
}
const bool g_registered = [] {
  setdialogfunction(4185, fontsDialog);
  return true;
}();
}  // namespace
