#pragma once
// Printing: the PRINT command, the print settings it keeps while the editor runs and across
// runs (settings store keys "Print_Task" and "Print_Fonts"), the list of installed printers and
// the print jobs, each printing a view's document on a thread of its own.
#include "model/hooks.h"
#include "quiledit/records.h"

#include <cstdint>
#include <string>
#include <vector>

// The font to print with; an empty face means the printer's default font. The seven flags:
// (1) and (2) choices given to the platform when the font is made, (3) bold, (4) italic,
// (5) a further style, (6) underline, (7) a further style.
struct PrintFont {
  std::string face;
  int32_t pointSize = 0;
  int32_t flags[7] = {};
};

struct PrintSettings {
  std::string documentName;  // the print job's title
  int32_t visibleOnly = 0;
  int32_t selectedOnly = 0;
  int32_t tokenized = 0;
  int32_t lineNumbers = 0;
  int32_t startMargin = 0;  // in character widths
  int32_t copies = 1;
  std::string printerName;
  std::string driverName;
  PrintFont font;
};

struct PrinterFont {
  std::string printerName;
  PrintFont font;
};

// The settings of the last PRINT and the font chosen for each printer (newest first, one entry
// a printer name), read from the store on first use.
struct SavedPrintSettings {
  int32_t loaded = 0;
  PrintSettings settings;
  std::vector<PrinterFont> printerFonts;
};
SavedPrintSettings& savedPrintSettings();

void loadprintsettings(SavedPrintSettings& saved);
void getprintsettings(SavedPrintSettings& saved, PrintSettings& settings);
void putprintsettings(SavedPrintSettings& saved, const PrintSettings& settings);
PrintFont findprinterfont(const SavedPrintSettings& saved, const std::string& printerName);
void rememberprinterfont(SavedPrintSettings& saved, const std::string& printerName,
                         const PrintFont& font);
// Writes "Print_Fonts" from the first four entries.
void writeprinterfonts(const SavedPrintSettings& saved);

// The printers installed; `current` is the one named (else the default printer, the first one
// listed), -1 when there is none. Index -2 means `current`; -1 (or any other index out of the
// list) yields empty texts.
class PrinterList {
 public:
  explicit PrinterList(const std::string& printerName);
  std::string printername(int index) const;
  std::string drivername(int index) const;
  uint32_t count = 0;
  int32_t current = -1;

 private:
  struct Entry {
    std::string name, driver;
  };
  const Entry* at(int index) const;
  std::vector<Entry> buffer_;
};

// PRINT: 0 printing started, nothing to print, or NOPRINT; 1 the dialog was cancelled or could
// not be shown; 2 no printer; 3 no view; -1 the print job could not be created; -4 a bad option
// or value; -8 out of storage.
extern "C" int qlprint(DocView* view, char* parameters);

// Creates a print job for the view's document with its own copy of the settings and starts it:
// 0, or -1 when it could not be created.
int startprintjob(DocView* view, const PrintSettings& settings);

// The print jobs that have not been deleted yet, and a wait of at most `milliseconds` for all of
// them to end (0 none left, 1 jobs remain).
int printjobcount();
int waitprintjobs(int milliseconds);
// What the status window of each print job shows; and the Stop button of each pressed.
struct PrintJobShown {
  std::string component;
  bool stopEnabled;
  bool stopped;
};
std::vector<PrintJobShown> printjobwindows();
void stopprintjobs();
// Called on a job's thread each time it begins a page after the first (its number); none: no
// call. Lets a watcher see the pages as the spooler gets them.
void setprintpagewatch(void (*watch)(uint32_t page));

