#pragma once
// The compiler message extension EMSG: marks compiler messages in a compile output shown in the
// editor and inserts them as MESSAGE show lines after the source lines they name. It drives the
// editor only through the Quil* functions and editor commands sent as text.
#include "messages.h"

#include <climits>
#include <cstddef>
#include <string>

// One editor parameter and its value, for the save-and-restore pattern: `query` it, change it
// with a plain SET, and `set()` sends the saved value back.
class QUILValue {
 public:
  QUILValue();
  QUILValue(int value, const char* name);
  QUILValue(const char* value, const char* name);
  QUILValue(const std::string& value, const char* name);
  QUILValue(const QUILValue& other);
  ~QUILValue();

  QUILValue& operator=(int value);
  QUILValue& operator=(const char* value);
  QUILValue& operator=(const std::string& value);
  QUILValue& operator=(const QUILValue& other);

  void setParm(const char* name);
  // Asks the editor for the held (or given) item; the value is the answer less the echoed item.
  QUILValue& query(const char* name = nullptr);
  // Sends "SET name value" and keeps its result in rc.
  QUILValue& set(const char* name = nullptr, const char* value = nullptr);

  std::string value;
  int rc = 0;
  char* parm = nullptr;
};

// The severity menu ids of one document (EMSG I), in a list headed by pTop.
class SevIds {
 public:
  explicit SevIds(const char* parms);
  ~SevIds();
  SevIds(const SevIds&) = delete;
  SevIds& operator=(const SevIds&) = delete;

  static SevIds* current();
  static void deleteAll();
  // The id of slot 0 to 5; none for any other slot.
  const char* menuId(int slot) const;

  static SevIds* pTop;

  int docnum = 0;
  char ids[6][11] = {};
  SevIds* next = nullptr;
};

// The full path of the last help book found; long enough for any path the system takes.
constexpr size_t kResultSize = PATH_MAX > 2500 ? PATH_MAX : 2500;

extern "C" {
extern int fSelect;
extern int lastElement;
extern char result[kResultSize];

int QuilEntry(char* parms);
int QuilExit(char* parms);
void QuilDocExit(unsigned int docNum);

int isMessage();
int emnext(int backward);
int emquery();
int emdel();
int DeleteMsgRange(int first, int last);
int emhelp(const char* arg);
int helpFileExists(const char* book);

int eminit(const char* parms);
int emsevopt(const char* parms);
int emall(int all);
int emselect();
int emdrag();
int emclear();

int emprocess();
}

namespace qxemsg {
// The process-wide line reference F leaves for P; empty when none.
extern std::string pendingLine;

// Small helpers over the Quil* functions, on the current view.
std::string queryValue(const char* item);
int queryInt(const char* item);
// The value without the blanks the editor leaves after it.
std::string queryWord(const char* item);
std::string lineText();
std::string lineClass();
bool isMessageLine();  // its class holds MESSAGE
int command(const std::string& line);
// While the extension edits the document: recording off, errors past the limit ignored and
// read-only off; restore() sets the three back as they were.
class EditingSettings {
 public:
  EditingSettings();
  void restore();

 private:
  QUILValue recording_, limit_, readonly_;
};
// The text of editor message `number`, with its insert.
std::string messageText(int number, const std::string& insert = {});
// Shows editor message `number` on the message line.
void showMessage(int number);
// Makes sure the document's class list holds MESSAGE, so that SET CLASS can name it.
void ensureMessageClass();
void addMessageClass();     // to the current line
void removeMessageClass();  // from the current line
}  // namespace qxemsg
