#pragma once
// The list window's modal dialogs on their common base: events files (1004), find (1012) and
// the multi-file search (1003), and the progress window of a search run.
#include "search.h"

#include "corvel/canvas.h"
#include "corvel/controls.h"
#include "corvel/event.h"
#include "corvel/frame.h"
#include "corvel/graphics.h"
#include "toolset/infoarea.h"
#include "toolset/progress.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qxlist {

class listwindow;

class ListDialog : public corvel::IFrameWindow {
 public:
  // callerValue: two words of the caller that Cancel writes back (may be null).
  ListDialog(unsigned long id, listwindow* owner, uint32_t* callerValue, unsigned long titleId,
             Style style = dialogStyle);
  ~ListDialog() override;

  virtual void setTitleText(unsigned long id);
  virtual void ok();
  virtual void cancel();
  virtual bool command(unsigned long id);
  virtual bool selected(unsigned long id);
  virtual void chosen(unsigned long id) { selected(id); }
  virtual void updateControls() {}
  virtual void button1005() {}
  virtual void button1006() {}

  // 1 OK, 2 Cancel, 0 until set.
  int dialogResult() const { return result_; }
  void finish(int result);
  listwindow& window() const { return *owner_; }
  // The list window is being destroyed: the dialog ends with 2 and touches the window no more.
  virtual void ownerGone();
  bool isOwnerGone() const { return ownerGone_; }
  myInfoArea& info() { return *info_; }
  corvel::IMultiCellCanvas& canvas() { return *client_; }
  corvel::ISetCanvas& buttons() { return *buttons_; }
  corvel::IPushButton* button(unsigned long id) const;
  bool firstShow = true;

 protected:
  corvel::IPushButton& addOk(unsigned long label = 1261);
  corvel::IPushButton& addCancel();
  corvel::IPushButton& addHelp();
  corvel::IPushButton& addButton(unsigned long id, unsigned long label, Style style = visible | tabStop);
  // Sizes the frame to the canvas's least size plus 100 each way.
  void sizeToCanvas();

 private:
  class Handler;
  listwindow* owner_;
  uint32_t* caller_;
  uint32_t saved_[2] = {0, 0};
  std::unique_ptr<corvel::ITitle> title_;
  corvel::IFont dialogFont_;
  std::unique_ptr<myInfoArea> info_;
  std::unique_ptr<corvel::IMultiCellCanvas> client_;
  std::unique_ptr<corvel::ISetCanvas> buttons_;
  std::vector<std::unique_ptr<corvel::IPushButton>> buttonList_;
  std::unique_ptr<Handler> handler_;
  int result_ = 0;
  bool ownerGone_ = false;
};

class FindInListDialog : public ListDialog {
 public:
  explicit FindInListDialog(listwindow* owner);
  void ok() override;
  void cancel() override;
  void updateControls() override;
  corvel::IEntryField& field() { return *field_; }

 private:
  std::unique_ptr<corvel::IStaticText> label_;
  std::unique_ptr<corvel::IEntryField> field_;
};

class EventsFilesDialog : public ListDialog {
 public:
  explicit EventsFilesDialog(listwindow* owner, uint32_t* callerValue = nullptr);
  void ok() override;
  void cancel() override;
  void updateControls() override;
  bool selected(unsigned long id) override;
  void button1005() override;
  void button1006() override;
  corvel::IComboBox& names() { return *names_; }
  // An events file loaded while the dialog is open joins its list.
  void fileLoaded(const std::string& name);

 private:
  void storeNames();
  std::unique_ptr<corvel::IStaticText> label_;
  std::unique_ptr<corvel::IComboBox> names_;
};

class SearchDialog : public ListDialog {
 public:
  explicit SearchDialog(listwindow* owner);
  ~SearchDialog() override;
  void ok() override;
  void cancel() override;
  bool selected(unsigned long id) override;
  void updateControls() override;
  virtual void serverChanged();
  virtual void columnModeChanged(unsigned long id);
  void ownerGone() override;

  // Fills the controls from the window's search state.
  void fill(const SearchState& s);
  // The controls' values as search state (history and server included).
  SearchState fields() const;
  std::string serverEntry() const;

  SearchFlags flags;
  SearchOutcome outcome;
  SearchState used;  // the fields the last run searched with
  bool ran = false;

 private:
  struct Controls;
  std::unique_ptr<Controls> c_;
};

class SearchProgress : public ProgressIndicator {
 public:
  explicit SearchProgress(const ProgressDescription& d);
  bool buttonEvent(int number) override;
  void timerTick() override;
  static void stopSearch(SearchFlags& flags);

 private:
  SearchFlags* flags_;
};

// The three ways in; each gives an open dialog the focus instead of opening another.
void openSearchDialog(listwindow& w);
void openFindDialog(listwindow& w);
void openEventsFilesDialog(listwindow& w);
void eventsFileLoaded(listwindow& w, const std::string& name);

}  // namespace qxlist
