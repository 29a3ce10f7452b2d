#pragma once
// What the working dialogs share: the view of the current view window, issuing a command as
// typed, messages on the message line and in a box, and the text of the current block that the
// find-selection and filter-on-selection actions search for.
#include "quiledit/records.h"
#include "window/system.h"

#include <corvel/event.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace corvel {
class IWindow;
}


// A control of a dialog page (its owner too) showing resource text `text`.
template <class Control>
std::unique_ptr<Control> dialogcontrol(unsigned long id, corvel::IWindow* page, unsigned long text) {
  auto control = std::make_unique<Control>(id, page, page);
  control->setText(quilrestext(text));
  return control;
}

// Makes the control at least `characters` average character widths of its font wide.
void dialogwidth(corvel::IWindow& control, int characters);

// The view of the current view window, or none when no view window exists.
DocView* dialogcurrentview();
// Tests stand in for the window layer's current view window with their own answer.
void setdialogcurrentviewsource(DocView* (*source)());

// Closes the view's open typing unit before a dialog acts on the view, so that what the
// dialog changes is a step of its own: CHECK first when the document takes automatic
// checkpoints.
void dialogclosetypingunit(DocView* view);

// Runs "word parameters" for the view as if typed (it enters the command recall).
int dialogissue(DocView* view, const char* word, const std::string& parameters);
void dialogmessage(DocView* view, int number, std::initializer_list<std::string> inserts = {});
// Editor message `number` in a box; the button pressed (QUL_ID_...).
int dialogbox(DocView* view, int number, unsigned style,
              std::initializer_list<std::string> inserts = {});

// The text of the first element of the block, when a block exists in the view's document: the
// whole element for an element block, from the start column to the end column for a rectangle
// and for a character or stream block within one element (the end included for a character
// block, not for a stream block), otherwise from the start column to the element's end. At most
// 205 characters; columns past the text read as blanks. False when there is no such block.
bool blockfindtext(DocView* view, std::string& text);

constexpr size_t kFindTextMax = 205;

// A handler of a dialog page's choices (select) and edits (change) together, attached to the
// page for the dialog's life.
class ChoiceEditHandler : public corvel::ISelectHandler, public corvel::IEditHandler {
 public:
  bool dispatchHandlerEvent(corvel::IEvent& e) override;
  void attach(corvel::IWindow* page);
  void detach(corvel::IWindow* page);

 protected:
  bool selected(corvel::IControlEvent&) override { return false; }
  bool edit(corvel::IControlEvent&) override { return false; }
};
