// The help window: a frame with the contents of its help libraries, a search field and the text
// of one panel, whose links lead to other panels. The libraries are the toolset's help files
// (platform/system/helplib.h), found by name along HELP.
//
//   corvel::IHelpWindow help({"Editor - Help", "ZRNWLH21.HLP"});
//   if (help.librariesFound()) help.show(16150);
//
// Made and used on the window thread. A panel that no library holds shows the contents with a
// line that says so; a library that is missing or unreadable adds no panels.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace corvel {

class IWindow;

class IHelpWindow {
 public:
  struct Settings {
    std::string title;
    std::string libraries;  // blank-separated help file names
  };
  explicit IHelpWindow(const Settings& settings, IWindow* owner = nullptr);
  ~IHelpWindow();
  IHelpWindow(const IHelpWindow&) = delete;
  IHelpWindow& operator=(const IHelpWindow&) = delete;

  // Replaces the libraries (blank-separated names); answers how many of them were found.
  int setLibraries(const std::string& names);
  // 1 when every library named was found (an empty list counts as found).
  bool librariesFound() const;

  // The panel general help and the keys help show.
  IHelpWindow& setGeneralPanel(int panel);
  IHelpWindow& setKeysPanel(int panel);
  int generalPanel() const;

  // Shows the window on the panel; false when no library holds it (the contents show instead).
  bool show(int panel);
  void showGeneral();
  void showKeys();
  void showContents();  // the panels in library order
  void showIndex();     // the panels by title
  void showUsingHelp(); // how to use this window
  // Runs a search as the search field does: the panels whose title or text holds every word
  // (without regard to case), listed in the contents; their numbers.
  std::vector<int> search(const std::string& words);
  void hide();

  bool isShown() const;
  int currentPanel() const;  // 0 while a list or the help on help is shown
  std::string currentTitle() const;
  std::string currentText() const;  // as it reads, links by their texts
  bool hasPanel(int panel) const;
  std::string panelTitle(int panel) const;
  std::vector<int> panels() const;
  // The entries the contents list shows now.
  std::vector<std::string> listed() const;
  // Follows the link of the current panel to `panel`, as a click on it does; false when the
  // current panel has no such link.
  bool followLink(int panel);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvel
