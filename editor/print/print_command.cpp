// PRINT: takes its options, resolves the printer, its driver and the font, keeps the settings,
// and hands a copy of them to a print job.
#include "commands/interpreter.h"
#include "commands/tables.h"
#include "print/print.h"
#include "print/print_dialog.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstring>
#include <new>
#include <string>
#include <strings.h>

namespace {
// The next word from `at`: leading blanks skipped; a word that begins with a double quote runs to
// the next one (or the end) and keeps its quotes; others end at a blank. Blanks and quotes are
// never the second byte of a double-byte character, so the bytes can be read one by one.
bool nextword(const std::string& text, size_t& at, std::string& word) {
  while (at < text.size() && text[at] == ' ') ++at;
  if (at >= text.size()) return false;
  size_t start = at;
  if (text[at] == '"') {
    size_t close = text.find('"', at + 1);
    at = close == std::string::npos ? text.size() : close + 1;
  } else {
    while (at < text.size() && text[at] != ' ') ++at;
  }
  word = text.substr(start, at - start);
  return true;
}

std::string unquoted(std::string name) {
  if (!name.empty() && name.front() == '"') name.erase(0, 1);
  if (!name.empty() && name.back() == '"') name.pop_back();
  return name;
}

int badOption(DocView* view, const std::string& insert) {
  const char* ins[] = {insert.c_str()};
  lexmsgn(view, 520, 1, ins);
  return -4;
}

// A number in [low, high] read by atonum; false when the word is none.
bool numberIn(const std::string& word, int low, int high, int32_t& value) {
  if (word.empty()) return false;
  int n = atonum(word.c_str());
  if (numerr || n < low || n > high) return false;
  value = n;
  return true;
}
}  // namespace

extern "C" int qlprint(DocView* view, char* parameters) {
  SavedPrintSettings& saved = savedPrintSettings();
  PrintSettings settings;
  getprintsettings(saved, settings);
  std::string args;
  try {
    args = parameters ? parameters : "";
  } catch (const std::bad_alloc&) {
    const char* ins[] = {"PRINT"};
    lexmsgn(view, 321, 1, ins);
    return -8;
  }

  bool printerGiven = false, driverGiven = false, noPrint = false;
  int32_t fontSize = 0;
  size_t at = 0;
  std::string word;
  bool pending = false;  // `word` holds the next option already
  while (pending || nextword(args, at, word)) {
    pending = false;
    const char* w = word.c_str();
    auto flagOption = [&](int32_t& flag) {
      flag = 1;
      std::string next;
      size_t after = at;
      if (!nextword(args, after, next)) return;
      if (strcasecmp(next.c_str(), "OFF") == 0) {
        flag = 0;
        at = after;
      } else {
        word = next;
        at = after;
        pending = true;
      }
    };
    if (strcasecmp(w, "PROMPT") == 0) {
      if (rp) ++rp->dialogUpCount;
      int answer = 0;
      try {
        answer = showprintdialog(view, settings);
      } catch (const std::exception& e) {
        if (rp) --rp->dialogUpCount;
        const char* ins[] = {e.what()};
        QulShowMsg(view, 554, 1, ins, QUL_MB_OK, nullptr);
        return 1;
      }
      if (rp) --rp->dialogUpCount;
      if (answer != 1) return 1;
      // The dialog's printer replaces one named before PROMPT.
      printerGiven = driverGiven = false;
    } else if (strcasecmp(w, "PRINTER") == 0 || strcasecmp(w, "DRIVER") == 0) {
      const bool printer = strcasecmp(w, "PRINTER") == 0;
      std::string name;
      if (!nextword(args, at, name)) name.clear();
      (printer ? settings.printerName : settings.driverName) = unquoted(name);
      (printer ? printerGiven : driverGiven) = true;
    } else if (strcasecmp(w, "VISIBLE") == 0) {
      flagOption(settings.visibleOnly);
    } else if (strcasecmp(w, "SELECTED") == 0) {
      flagOption(settings.selectedOnly);
    } else if (strcasecmp(w, "TOKENIZED") == 0) {
      flagOption(settings.tokenized);
    } else if (strcasecmp(w, "LINENUMBERS") == 0) {
      flagOption(settings.lineNumbers);
    } else if (strcasecmp(w, "FONTSIZE") == 0 || strcasecmp(w, "STARTMARGIN") == 0 ||
               strcasecmp(w, "COPIES") == 0) {
      const std::string option = UpStrNls(word.data());
      std::string value;
      if (!nextword(args, at, value)) value.clear();
      bool ok = option == "FONTSIZE"      ? numberIn(value, 1, 100, fontSize)
                : option == "STARTMARGIN" ? numberIn(value, 0, 99, settings.startMargin)
                                          : numberIn(value, 1, 99, settings.copies);
      if (!ok) return badOption(view, option + " " + value);
    } else if (strcasecmp(w, "NOPRINT") == 0) {
      noPrint = true;
    } else {
      return badOption(view, word);
    }
  }

  if (printerGiven && !driverGiven) settings.driverName.clear();
  if (driverGiven && !printerGiven) settings.printerName.clear();
  if (settings.printerName.empty() || settings.driverName.empty()) {
    PrinterList printers(settings.printerName);
    settings.printerName = printers.printername(-2);
    settings.driverName = printers.drivername(-2);
    if (settings.printerName.empty() || settings.driverName.empty()) {
      QulShowMsg(view, 540, 0, nullptr, QUL_MB_OK, nullptr);
      return 2;
    }
  }
  if (settings.font.face.empty()) settings.font = findprinterfont(saved, settings.printerName);
  if (fontSize) settings.font.pointSize = fontSize;

  putprintsettings(saved, settings);
  if (noPrint) return 0;
  if (!view) {
    QulShowMsg(view, 409, 0, nullptr, QUL_MB_OK, nullptr);
    return 3;
  }
  Document* d = view->document;
  if (!d || d->top == d->bottom) return 0;
  settings.documentName = d->name ? d->name : "";
  return startprintjob(view, settings);
}

// PRINT is this layer's command: its row of the command table.
namespace {
const bool g_installed = installcommands({{"PRINT", qlprint, 1, -1}});
}  // namespace
