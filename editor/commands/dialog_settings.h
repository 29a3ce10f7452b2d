#pragma once
// What the find, filter and line-entry dialogs keep between their showings, and the SET and
// QUERY items that read and change it: FIND., FINDOPTIONS, FILTER. and LINEREAD. The find
// record itself is `FindSettings` (quiledit/find.h); its stored part lives in the settings
// store, application "Editor_Settings_V2R1".
#include "quiledit/find.h"

#include <string>

// Item indexes of FIND., in keyword order.
enum FindItem {
  FINDITEM_CANCEL, FINDITEM_CASE, FINDITEM_COLUMNNUMS, FINDITEM_COLUMNS, FINDITEM_FINDSTRING,
  FINDITEM_FORWARD, FINDITEM_HISTORY, FINDITEM_HISTORYSIZE, FINDITEM_MARK, FINDITEM_MATCH,
  FINDITEM_PROMPT, FINDITEM_REPLACESTRING, FINDITEM_SCOPE, FINDITEM_SHIFT, FINDITEM_WRAP,
};
// Item indexes of FILTER.
enum FilterItem { FILTERITEM_CASE, FILTERITEM_HISTORYSIZE, FILTERITEM_MATCH };

// Where a find-settings read that the store failed is reported (message 555) is the hook table's
// findSettingsView (commands/hooks.h), which the dialogs fill in.

// Every stored field of the find settings back to its default.
void findsettingsdefaults(FindSettings& settings);
std::string queryFindOption(int item);
std::string queryFindOptions();
// SET FIND.<item>: 0, or the negative result of the value check (message shown).
int setFindOption(DocView* view, int item, const std::string& parameters);

// The open find/change dialog, told of a changed setting (the item) and of a smaller history.
class FindDialogLink {
 public:
  virtual ~FindDialogLink() = default;
  virtual void refreshFindControl(int item) = 0;
  virtual void trimFindHistory() = 0;
};
void setfinddialoglink(FindDialogLink* link);  // none while no dialog is open
FindDialogLink* finddialoglink();

// The filter settings: exact case and MATCH for the run only; the history size and the last
// filter text outlast it in the store.
struct FilterSettings {
  int caseSensitive = 0;
  int match = 0;
  int historySize = 10;
  std::string text;
};
FilterSettings& filtersettings();
std::string queryFilterOption(int item);
int setFilterOption(DocView* view, int item, const std::string& parameters);
// "ALL FIND [MATCH ]ASIS|ANY <text>" without the command word: the filter command's parameters.
std::string filterparameters(const std::string& text);

// The title and prompt of the line-entry dialog (SET LINEREAD.TITLE and .PROMPT). Read while
// empty, the title becomes the resource text 2511 and the prompt one blank.
std::string entryTitle();
std::string entryPrompt();
void setEntryTitle(const std::string& text);
void setEntryPrompt(const std::string& text);
