#pragma once
// SUBMIT jobs: extension commands on threads of their own, under a document lock.
#include "quiledit/records.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
// Runs `command` as a job (lock mode 0 WRITE, 1 READ, 0x20 NONE); a synchronous job's result,
// else 0 once the job has started. From a job's own thread the command runs at once.
int SubmitJobRun(int lockMode, int synchronous, int stop, const char* component,
                 const char* command, DocView* view, Element* element);
// Asks the jobs of `document` (every document when none) named `component` to stop.
void setjobstop(Document* document, const char* component);
// The jobs still in the list; and a wait of at most `milliseconds` for every job to end, those
// closealljobs took off the list too (0 none left, 1 jobs remain).
int lexjobcount();
int lexwaitjobs(int milliseconds);

// The event window's job events: 4109 deletes a finished job, 4110 starts a synchronous job's
// thread; `serial` (the event's second word) tells the job from a later one at its address.
void lexjobevent(unsigned long id, void* job, uint64_t serial);
// How long the end of the editor or of a frame waits for the threads of the jobs it ended.
constexpr int kJobEndWait = 10000;
// Asked when the editor frame closes: 1 when no job is left or the user agreed to end them
// (message 478), 0 to keep the frame open.
int closealljobs();

void EditSetStatus(const char* text);
void EditSetComponent(const char* text);
int32_t EditInitQueryStop(int32_t** address);
void EditSetStop(EditHandle* handle, const char* component);
}

// Whether a job submitted for a view of `document` has not finished: its thread may still use
// the document's views.
bool lexjobrunsfor(const Document* document);

// What the status window of each job in the list shows, newest first.
struct JobStatusShown {
  std::string component;
  std::string status;
  std::string elapsed;  // the time since the job was submitted, "%X"
  bool stopEnabled;     // its stop button: the command was submitted with STOP
  bool stopped;         // its stop flag
};
std::vector<JobStatusShown> lexjobwindows();
