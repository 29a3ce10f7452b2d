#pragma once
// SUBMIT jobs: extension commands on threads of their own, under a document lock.
#include "quiledit/records.h"

extern "C" {
// Runs `command` as a job (lock mode 0 WRITE, 1 READ, 0x20 NONE); a synchronous job's result,
// else 0 once the job has started. From a job's own thread the command runs at once.
int SubmitJobRun(int lockMode, int synchronous, int stop, const char* component,
                 const char* command, DocView* view, Element* element);
// Asks the jobs of `document` (every document when none) named `component` to stop.
void setjobstop(Document* document, const char* component);
// The jobs still in the list; and a wait of at most `milliseconds` for the list to empty
// (0 empty, 1 jobs remain).
int lexjobcount();
int lexwaitjobs(int milliseconds);

void EditSetStatus(const char* text);
void EditSetComponent(const char* text);
int32_t EditInitQueryStop(int32_t** address);
void EditSetStop(EditHandle* handle, const char* component);
}
