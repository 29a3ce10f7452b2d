// The find, filter and line-entry settings and their SET and QUERY items. The find settings
// come from the settings store on first use; the filter's history size and text are read and
// written by the filter dialog and SET FILTER.HISTORYSIZE; the line-entry texts live for the run.
#include "commands/dialog_settings.h"

#include "commands/hooks.h"
#include "commands/setquery/settings_store.h"
#include "commands/setquery/setquery_internal.h"
#include "commands/tables.h"
#include "platform/system/profile_store.h"
#include "quiledit/model.h"

#include <corvel/resources.h>

#include <algorithm>
#include <cstdlib>

namespace {

FindDialogLink* dialogLink = nullptr;
FindSettings* findRecord = nullptr;

struct IntKey {
  const char* key;
  int32_t FindSettings::*field;
  int32_t fallback;
};
// In the order the record is read.
constexpr IntKey kIntKeys[] = {
    {"FIND_HISTORYSIZE", &FindSettings::historySize, 10}, {"FIND_HISTORY", &FindSettings::history, 1},
    {"FIND_CANCEL", &FindSettings::cancel, 1},           {"FIND_CASE", &FindSettings::caseSensitive, 0},
    {"FIND_WRAP", &FindSettings::wrap, 1},               {"FIND_COLUMNS", &FindSettings::columns, 0},
    {"FIND_FORWARD", &FindSettings::forward, 1},         {"FIND_SHIFT", &FindSettings::shift, 1},
    {"FIND_MARK", &FindSettings::mark, 0},               {"FIND_SCOPE", &FindSettings::scope, 1},
    {"FIND_RANGE1", &FindSettings::columnFrom, 1},       {"FIND_RANGE2", &FindSettings::columnTo, 80},
};

void load(FindSettings& s) {
  findsettingsdefaults(s);
  if (auto* store = editorsettings::store()) {
    const char* app = editorsettings::kApplication;
    // After a failed read no value read is trusted.
    store->clearLastError();
    if (auto v = store->getText(app, "FIND_REPLACE")) s.replaceString = *v;
    for (const IntKey& k : kIntKeys)
      if (auto v = store->getInteger(app, k.key)) s.*k.field = static_cast<int32_t>(*v);
    if (!store->lastError().empty()) {
      if (DocView* v = commandhooks.findSettingsView ? commandhooks.findSettingsView() : nullptr)
        lexmsgn(v, 555, 0, nullptr);
      findsettingsdefaults(s);
    }
  }
  s.findString.clear();
  s.prompt = 0;
  s.match = 0;
  s.loaded = 1;
}

int32_t FindSettings::*onOffField(int item) {
  switch (item) {
    case FINDITEM_CANCEL: return &FindSettings::cancel;
    case FINDITEM_CASE: return &FindSettings::caseSensitive;
    case FINDITEM_COLUMNS: return &FindSettings::columns;
    case FINDITEM_FORWARD: return &FindSettings::forward;
    case FINDITEM_HISTORY: return &FindSettings::history;
    case FINDITEM_MARK: return &FindSettings::mark;
    case FINDITEM_MATCH: return &FindSettings::match;
    case FINDITEM_PROMPT: return &FindSettings::prompt;
    case FINDITEM_SHIFT: return &FindSettings::shift;
    case FINDITEM_WRAP: return &FindSettings::wrap;
    default: return nullptr;
  }
}

bool digits(const std::string& s) {
  return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string strip(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void refresh(int item) {
  if (dialogLink) dialogLink->refreshFindControl(item);
}

std::string editorResource(unsigned long id) {
  return corvel::IResourceLibrary::loadString(id, "QUILRES");
}

std::string& storedTitle() {
  static std::string s;
  return s;
}
std::string& storedPrompt() {
  static std::string s;
  return s;
}

// ---- the SET and QUERY items -----------------------------------------------------------------
using setquery::QueryCall;
using setquery::SetCall;

// What follows the parameter word, as given.
std::string parametersOf(const SetCall& c) {
  size_t blank = c.given.find(' ');
  if (blank == std::string::npos) return "";
  return setquery::trimmedLeft(c.given.substr(blank));
}

int itemOf(int row, const std::string& qualifier) {
  std::string q = setquery::upper(qualifier);
  return keywordlookup(row, q.c_str(), kKeywordCounts[row]);
}

// SET and QUERY of an item of a keyword row (FIND., FILTER.): the item's index to the setting.
template <int Row, int (*Set)(DocView*, int, const std::string&)>
int setItem(SetCall& c) {
  int item = itemOf(Row, c.qualifier);
  if (item < 0) return setquery::badsubparm(c, c.qualifier, "");
  return Set(c.view, item, parametersOf(c));
}
template <int Row, std::string (*Query)(int)>
bool queryItem(QueryCall& q) {
  int item = itemOf(Row, q.qualifier);
  if (item < 0) return false;
  q.value = Query(item);
  return true;
}
bool queryOptions(QueryCall& q) {
  q.value = queryFindOptions();
  return true;
}
int setLineRead(SetCall& c) {
  std::string q = setquery::upper(c.qualifier);
  if (q != "TITLE" && q != "PROMPT") return setquery::badparmText(c, 512);
  std::string v = parametersOf(c);
  if (setquery::blank(v)) v.clear();
  if (q == "TITLE")
    setEntryTitle(v);
  else
    setEntryPrompt(v);
  return 0;
}
bool queryLineRead(QueryCall& q) {
  std::string n = setquery::upper(q.qualifier);
  if (n != "TITLE" && n != "PROMPT") return false;
  q.value = n == "TITLE" ? entryTitle() : entryPrompt();
  return true;
}

const setquery::Param kParams[] = {
    {"FIND.", true, setItem<KW_FIND, setFindOption>, queryItem<KW_FIND, queryFindOption>},
    {"FILTER.", true, setItem<KW_FILTER, setFilterOption>, queryItem<KW_FILTER, queryFilterOption>},
    {"FINDOPTIONS", true, nullptr, queryOptions},
    {"LINEREAD.", true, setLineRead, queryLineRead},
};
const setquery::Registrar registrar(kParams, sizeof kParams / sizeof *kParams);

}  // namespace

FindSettings& findsettings() {
  if (!findRecord) {
    findRecord = new FindSettings();
    findRecord->scope = 1;
  }
  if (!findRecord->loaded) load(*findRecord);
  return *findRecord;
}

void findsettingsforget() {
  if (findRecord) findRecord->loaded = 0;
}


void findsettingsdefaults(FindSettings& s) {
  s.replaceString.clear();
  for (const IntKey& k : kIntKeys) s.*k.field = k.fallback;
}

void setfinddialoglink(FindDialogLink* link) { dialogLink = link; }
FindDialogLink* finddialoglink() { return dialogLink; }

std::string queryFindOption(int item) {
  const FindSettings& s = findsettings();
  if (auto f = onOffField(item)) return setquery::qonoff(s.*f);
  switch (item) {
    case FINDITEM_COLUMNNUMS:
      return std::to_string(s.columnFrom) + " " + std::to_string(s.columnTo);
    case FINDITEM_HISTORYSIZE: return std::to_string(s.historySize);
    case FINDITEM_FINDSTRING: return s.findString;
    case FINDITEM_REPLACESTRING: return s.replaceString;
    case FINDITEM_SCOPE:
      switch (s.scope) {
        case 0: return "ALL";
        case 1: return "CURRENT";
        case 2: return "SELECTION";
        default: return "";
      }
    default: return "";
  }
}

std::string queryFindOptions() {
  const FindSettings& s = findsettings();
  static const std::pair<int, const char*> kWords[] = {
      {FINDITEM_CANCEL, "CANCEL "}, {FINDITEM_CASE, "CASE "},       {FINDITEM_COLUMNS, "COLUMNS "},
      {FINDITEM_FORWARD, "FORWARD "}, {FINDITEM_HISTORY, "HISTORY "}, {FINDITEM_MARK, "MARK "},
      {FINDITEM_MATCH, "MATCH "},   {FINDITEM_PROMPT, "PROMPT "},   {FINDITEM_SHIFT, "SHIFT "},
      {FINDITEM_WRAP, "WRAP "},
  };
  std::string out;
  for (const auto& [item, word] : kWords)
    if (s.*onOffField(item)) out += word;
  switch (s.scope) {
    case 0: out += "SCOPE=ALL"; break;
    case 1: out += "SCOPE=CURRENT"; break;
    case 2: out += "SCOPE=SELECTION"; break;
    default: break;
  }
  return out;
}

int setFindOption(DocView* view, int item, const std::string& parameters) {
  FindSettings& s = findsettings();
  if (auto f = onOffField(item)) {
    std::string word = setquery::upper(setquery::firstWord(parameters));
    int v = onoff(view, s.*f, word.c_str());
    if (v < 0) return v;
    s.*f = v;
  } else {
    switch (item) {
      case FINDITEM_COLUMNNUMS: {
        std::string rest;
        std::string a = setquery::firstWord(parameters, &rest);
        std::string b = setquery::firstWord(rest);
        long from = 0, to = 0;
        if (!digits(a) || !digits(b) || (from = std::atol(a.c_str())) < 1 || from > 2499 ||
            (to = std::atol(b.c_str())) < 1 || to > 2499)
          return badvalue(view, parameters.c_str(), "");
        s.columnFrom = static_cast<int32_t>(std::min(from, to));
        s.columnTo = static_cast<int32_t>(std::max(from, to));
        break;
      }
      case FINDITEM_HISTORYSIZE: {
        std::string v = strip(parameters);
        if (!digits(v) || std::atol(v.c_str()) > 25) return badvalue(view, parameters.c_str(), "");
        s.historySize = static_cast<int32_t>(std::atol(v.c_str()));
        if (dialogLink) dialogLink->trimFindHistory();
        break;
      }
      case FINDITEM_FINDSTRING: s.findString = parameters; break;
      case FINDITEM_REPLACESTRING: s.replaceString = parameters; break;
      case FINDITEM_SCOPE: {
        std::string v = strip(parameters);
        if (v == "ALL") s.scope = 0;
        else if (v == "CURRENT") s.scope = 1;
        else if (v == "SELECTION") s.scope = 2;
        else return badvalue(view, parameters.c_str(), "");
        break;
      }
      default: return badvalue(view, parameters.c_str(), "");
    }
  }
  switch (item) {
    case FINDITEM_CASE: case FINDITEM_FINDSTRING: case FINDITEM_MATCH: case FINDITEM_PROMPT:
    case FINDITEM_REPLACESTRING: case FINDITEM_WRAP:
      refresh(item);
      break;
    default: break;
  }
  return 0;
}

FilterSettings& filtersettings() {
  static FilterSettings s;
  return s;
}

std::string queryFilterOption(int item) {
  FilterSettings& s = filtersettings();
  switch (item) {
    case FILTERITEM_CASE: return setquery::qonoff(s.caseSensitive);
    case FILTERITEM_HISTORYSIZE:
      if (s.historySize == 0)
        if (auto* store = editorsettings::store()) {
          auto v = store->getInteger(editorsettings::kApplication, "FILTER_HISTORYSIZE");
          s.historySize = v ? static_cast<int>(*v) : 10;
        }
      return std::to_string(s.historySize);
    case FILTERITEM_MATCH: return s.match ? "1" : "0";
    default: return "";
  }
}

int setFilterOption(DocView* view, int item, const std::string& parameters) {
  FilterSettings& s = filtersettings();
  switch (item) {
    case FILTERITEM_CASE:
    case FILTERITEM_MATCH: {
      int& field = item == FILTERITEM_CASE ? s.caseSensitive : s.match;
      std::string word = setquery::upper(setquery::firstWord(parameters));
      int v = onoff(view, field, word.c_str());
      if (v < 0) return v;
      field = v;
      return 0;
    }
    case FILTERITEM_HISTORYSIZE: {
      std::string v = strip(parameters);
      if (!digits(v) || std::atol(v.c_str()) > 25) return badvalue(view, parameters.c_str(), "");
      s.historySize = static_cast<int>(std::atol(v.c_str()));
      if (auto* store = editorsettings::store())
        store->setInteger(editorsettings::kApplication, "FILTER_HISTORYSIZE", s.historySize);
      return 0;
    }
    default: return badvalue(view, parameters.c_str(), "");
  }
}

std::string filterparameters(const std::string& text) {
  const FilterSettings& s = filtersettings();
  return std::string("FIND ") + (s.match ? "MATCH " : "") + (s.caseSensitive ? "ASIS " : "ANY ") +
         text;
}

std::string entryTitle() {
  if (storedTitle().empty()) storedTitle() = editorResource(2511);
  return storedTitle();
}
std::string entryPrompt() {
  if (storedPrompt().empty()) storedPrompt() = " ";
  return storedPrompt();
}
void setEntryTitle(const std::string& text) { storedTitle() = text; }
void setEntryPrompt(const std::string& text) { storedPrompt() = text; }
