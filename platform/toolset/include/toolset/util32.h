#pragma once
// toolutil32: the toolset's plain utility functions.
#include <climits>

extern "C" {

// The toolset environment value `name`: the value stored under the application "Environment"
// of the toolset settings file (where the environment dialogs keep it), else the process
// environment variable of that name. 0 when a value was found and copied with its ending NUL;
// nonzero when it is unset (1) or does not fit in `size` bytes (2); the buffer is then empty.
int UtilGetEnv(const char* name, char* buffer, unsigned long size);

// The toolset's temporary directory, without a trailing "/": the toolset environment value
// VANTTMPDIR when it names a directory, else "$XDG_STATE_HOME/vant/tmp" (made when missing,
// owner-only). 0 on success; nonzero when no directory could be had or it does not fit.
int UtilGetTmpDir(char* buffer, unsigned long size = PATH_MAX);
}
