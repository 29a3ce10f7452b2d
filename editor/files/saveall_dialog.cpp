// The Save All dialog: the changed documents by name, all of them selected; OK saves the ones
// still selected, Cancel none.
#include "files/save.h"

#include "quiledit/model.h"

#include <corvel/application.h>
#include <corvel/canvas.h>
#include <corvel/controls.h>
#include <corvel/frame.h>

#include <stdexcept>

// Builds a modal list of the names on the window thread, then turns what is left selected into
// indexes into names. The lambda only fills the three locals, which it captures by reference, so
// runOnWindowThread has to come back after run has finished. The return code is worked out from
// them afterwards. chosen is cleared only on OK and keeps the caller's contents on 1 and -1.
int files::asksaveall(const std::vector<std::string>& names, std::vector<size_t>& chosen) {
  using namespace corvel;
  unsigned long answer = 0;
  std::vector<long> selected;
  bool failed = false;
  auto run = [&] {
    try {
      IFrameWindow frame("Save All", kSaveAllDialog, nullptr, IRectangle(100, 100, 520, 400),
                         IFrameWindow::dialogStyle);
      ICanvas client(kSaveAllDialog + 1, &frame, &frame, IRectangle(0, 0, 420, 300));
      frame.setClient(&client);
      IStaticText prompt(kSaveAllDialog + 2, &client, &client, IRectangle(10, 10, 410, 30));
      prompt.setText("Save the selected documents:");
      IListBox list(kSaveAllList, &client, &client, IRectangle(10, 35, 410, 240),
                    IWindow::visible | IWindow::tabStop | IListBox::multipleSelect);
      for (const std::string& n : names) list.addAsLast(n);
      for (long i = 0; i < list.count(); ++i) list.select(i);
      IPushButton ok(kSaveAllOk, &client, &client, IRectangle(10, 255, 100, 285));
      ok.setText("OK");
      ok.setDefault();
      IPushButton cancel(kSaveAllCancel, &client, &client, IRectangle(110, 255, 200, 285));
      cancel.setText("Cancel");
      answer = frame.showModally();
      // Read inside the block, because the list is destroyed when it ends.
      selected = list.selections();
    } catch (const std::exception&) {
      failed = true;
    }
  };
  IApplication::runOnWindowThread(run);
  // Comes before the test of answer, which may still be 0 after an exception and would pass for a
  // cancel.
  if (failed) return -1;
  if (answer != kSaveAllOk) return 1;
  chosen.clear();
  for (long i : selected)
    if (i >= 0 && static_cast<size_t>(i) < names.size()) chosen.push_back(static_cast<size_t>(i));
  return 0;
}
