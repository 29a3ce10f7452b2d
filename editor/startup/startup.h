#pragma once
// The editor as a program: its start (QulMain), the hand-over of a second start's request to
// the running instance of the same name (editor event 4096), and the project library's menus.
#include "quiledit/records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

extern "C" {
// Set while the editor runs its own message loop (window/event_window.cpp).
extern int32_t qulstandalone;
// The instance part of the instance block's name: the instance name ("Editor" by default).
extern char* quil_instance;

int QulMain(int argc, char** argv);
int qulstartup(int argc, char** argv);
// The instance's stderr log, temporary directory + instance name + ".LOG"; the name goes into
// the buffer and the process's standard error stream is sent there when the file opens.
char* qulstderrlog(char* buffer, size_t size);
// Shows message 398 with the code and the step when the code is not 0; returns the code.
int qulinitcheck(int rc, const char* step);
// The product information: the start-up logo (request 1, no view) or the window's action (0).
int showlogo(int request, DocView* view);
int lexcreateeventwindow();
void* lexeventhandle();

// The project library's binding.
int qulsetproject(DocView* view, const char* name);
void qulprjfreemenus(Document* document);
int qulprjmenu(DocView* view);
int qulprjhelpmenu(void* frame);
int qulprjlaunchaction(DocView* view, int command);
int qulprjlaunchhelp(DocView* view, int command);
int qulprjcontexthelp(DocView* view, int command);
int qulprjdestroymenu(void* menu);
int qulprjdestroyhelpmenu(void* menu);
int qulprjindirectories(DocView* view, const char* project);
int qulprjfindfile(const char* file, char* buffer, size_t size, const char* project);
void qulsetsolution(const char* text);
int qulprjproductinfo(int request, void* owner);
}

namespace startup {
inline constexpr unsigned long kEventRequest = 4096;

// True for a start-up command that reads and changes only documents and files, so that a batch
// run of it needs no window: EXIT, QUIT, QQUIT, FILE, SAVE, SORT, CHANGE, TOP and BOTTOM, alone
// or as the commands of a MULT. Such a run makes a view's ring window only when something asks
// for it (files::deferringwindows).
bool windowlessCommand(const std::string& command);

// The names of an instance's lock and block.
std::string lockNameFor(const std::string& instance);
std::string blockNameFor(const std::string& instance);
// temporary directory + instance + ".LOG".
std::string stderrLogName(const std::string& instance);

// Publishes this process in the named instance block: the event window's handle and the
// process id. The handle is cleared when the editor starts to end; endPublication clears it and
// gives the block up.
bool publishInstance(const char* blockName, std::uint32_t window);
void endPublication();

// Event 4096 (p2 the sender's process id, or 0 for a block of this process).
int editrequest(uintptr_t p1, uintptr_t p2);
int performRequest(void* data);
// The start's own request block: the answer of its command is kept when it is performed.
void setOwnRequest(void* block);
// The answer of the own request's command; false when it had none or has not run.
bool ownCommandResult(int& rc);

// The menu frame a view's project menus live in: the window layer fills these for a view that
// has a window in a ring, a menu bar and a frame. The project binding reads and keeps its own
// fields here.
struct ProjectFrame {
  void* windowHandle = nullptr;
  void* projectMenu = nullptr;
  void* helpMenu = nullptr;
  std::string menuProject;
  std::string menuPattern;
  bool hasMenuProject = false;
};
// How the binding finds a view's menu frame; none (the default) until the editor window's
// frames exist, so that the menus answer 0.
void setFrameLookup(std::function<ProjectFrame*(DocView*)> lookup);
// Forgets the library and everything bound (for the tests).
void resetProjectBinding();
}  // namespace startup
