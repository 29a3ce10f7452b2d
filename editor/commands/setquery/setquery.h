#pragma once
// SET and QUERY: the exported tables and helpers of the parameter machinery, the entries the
// command table and the interpreter use, the window link through which window parameters
// reach the editor window, and the editor's settings store.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quiledit/records.h"

struct QstabEntry {
  const char* name;    // mixed-case parameter name, as the OPTIONS dialog lists it
  int32_t editorWide;  // 1: belongs to the whole editor
  int32_t queryOnly;   // 1: cannot be set
};

// A colour name of FONT. and its colour number.
struct AttEntry {
  const char* name;
  int32_t colour;
};

// The palette: 16 slots of red, green and blue.
struct PaletteColour {
  uint8_t red, green, blue;
};

// The palette's display names, its colours and the colour numbers through which COLOR. and the
// window translate a colour number to a slot.
struct ColsTable {
  const char* names[16];
  PaletteColour colours[16];
  uint8_t order[16];
};

// A numbered overlay of a view: its text and font string, and the fonts of the font characters
// "0" to "9" as they were when its font string was set.
struct Overlay {
  Overlay* next;
  int32_t number;
  uint16_t digitFonts[10];
  char* text;
  char* fonts;
};

// A prefix command of a document (ACTIONPREFIX.): one node of a bucket of the 97-bucket table.
struct PrefixCommandChain {
  PrefixCommandChain* next;
  char* name;  // upper case
  char* command;
};

extern "C" {
extern uint16_t NOFONT;  // the font word of an undefined font position
extern const uint8_t fontval[16];
extern const AttEntry atttab[13];
extern ColsTable cols;
// One byte per row-1 (row-2) name, in row order: 1 when it may be used without a view. Filled
// from the parameters' rows as they register at start, for the hosts that read them.
extern uint8_t sqtab1x[46];
extern uint8_t sqtab2x[186];
extern const char* const equtab[19];
extern const QstabEntry qstab[150];

// Value parsers and reporters of the parameter cases (the running SET call's words are the
// value word and parameter name they report).
int onoffq(const char* word);                             // 1 ON, 2 OFF, 3 INVERSE, 4 other
int onoff(DocView* view, int current, const char* word);  // 1, 0, or -2 (message 175/177)
const char* qonoff(int flag);                             // "ON" or "OFF"
int badparm(DocView* view, const char* expected);         // message 174 or 175, -2
int badsubparm(DocView* view, const char* value, const char* expected);  // -2
int badvalue(DocView* view, const char* value, const char* expected);    // -3
int baditem(const char* item);                                           // -1, silent
int querylist(DocView* view, const char* word, char* work);

// The editor's global set-up (run once by lexinit): the editor path, the macro-log directory and
// the saved settings. 0, or -8 out of storage.
int lexsetup();
// The global set-up's part for the settings store (application "Editor_Settings_V2R1" of the
// store "ZVX"): opens the store and restores the saved settings; and the editor end's part.
int lexsetupstore();
void lextermstore();
// The editor end (after the store's part it frees the editor path and the macro-log directory).
void lexterm();
// What SET keeps for a document or a view beside the model's records (prefix commands,
// overlays, menu and tool bar definitions, frame settings): the end of a document or view
// calls these before it frees the records.
void lexfreesetquery(Document* document);
void lexfreesetqueryview(DocView* view);
}

namespace setquery {
// The entries behind qlset, lexquer and qlquery.
int set(DocView* view, const char* parameters);
std::string query(DocView* view, const char* name);  // "NAME value", or empty
int querycmd(DocView* view, const char* parameters);

// Frees what SET stored in a document's own lists (synonyms, variables, actions, pop-up
// commands, symbols, prefix commands and the texts of this module) when the document ends.
void freeDocumentSettings(Document* document);
void freeViewSettings(DocView* view);
void freeEditorSettings();
}  // namespace setquery

// ---- what the window and the dialogs read ------------------------------------------------------
// Tool bar buttons defined with SET, as the editor window builds its tool bars from them; the
// options of the find, filter, line-entry and file dialogs; the recently opened files; the
// command check of the command line.
namespace setquery {
std::vector<std::pair<long, std::string>> toolBarButtons(const DocView* view);  // TOOLBAR.
// A file dialog option ("FILEDIALOG"; the option's name), or empty.
std::string dialogOption(const char* dialog, const char* name);
// The recently opened files, newest first: file name and the command that reopens it.
std::vector<std::pair<std::string, std::string>> recentFiles();
const std::string& commandCheckText();
}  // namespace setquery

// ---- the window link ------------------------------------------------------------------------
// What SET and QUERY ask of the editor window. Until a window registers itself, the values are
// stored in the view and the editor block and answered from there, and nothing is shown.
class SetQueryWindow {
 public:
  virtual ~SetQueryWindow() = default;
  // Window state 0 hidden, 1 minimized, 2 maximized, 3 visible, 4 activated: 0 or negative.
  virtual int setWindowState(DocView* view, int state) = 0;
  virtual std::string windowState(DocView* view) = 0;
  // Moves and sizes the view's frame; nonzero when refused (off the screen).
  virtual int setWindowPos(DocView* view, int x, int y, int width, int height) = 0;
  virtual bool windowPos(DocView* view, int& x, int& y, int& width, int& height) = 0;
  // Rows and columns that fit the desktop, then desktop and cell sizes in pixels.
  virtual std::string screenMetrics(DocView* view) = 0;
  virtual void applyDisplaySize(DocView* view) = 0;  // after DISPWIDTH or DISPDEPTH
  // SET DISPDEPTH (depth) or DISPWIDTH stored a new size: the window is fitted to it.
  virtual void setDisplaySize(DocView* view, bool depth) { (void)depth, applyDisplaySize(view); }
  // Builds the view font from the point size (0 default) and face name; without a view, the
  // editor's default font, which every view that follows the default then shows.
  virtual void setFontSize(DocView* view, int points, const char* face) = 0;
  // The frame's tool bar, hover help (0 off, 1 on, 2 default) and tool view (0 default, 1-3).
  virtual void setFrameSetting(DocView* view, int which, int value) = 0;
  virtual int frameSetting(DocView* view, int which) = 0;  // -1 without a frame
  virtual void windowPartsChanged(DocView* view) = 0;      // status, format, message, command
  virtual void setRulerText(DocView* view, const char* text) = 0;
  virtual void paletteChanged() = 0;
  virtual unsigned long windowId(DocView* view) = 0;
};
enum SetQueryFrameSetting {
  SQ_TOOLSHOW = 0,
  SQ_HOVERHELP = 1,
  SQ_TOOLVIEW = 2,
  SQ_SPLIT = 3,
  SQ_RINGSELECTOR = 4
};
void setquerywindow(SetQueryWindow* window);  // none: back to storing only
SetQueryWindow* setquerywindow();

extern PaletteColour paletteColours[16];
