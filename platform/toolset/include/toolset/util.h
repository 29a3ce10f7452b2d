#pragma once
// toolutil's plain functions.
#include <string>

// Starts `program` with the words of `arguments` (split as CmdLine splits a text: blanks
// separate, double quotes keep blanks) and does not wait for it. A program named without a
// '/' is looked for in the running program's own directory, then along PATH. No shell is
// involved. 0 when started; nonzero (the errno) when not.
int UtilStartProcess(const std::string& program, const std::string& arguments);

// The name in upper case (ASCII letters), for names that the toolset compares without case;
// local file names keep their case wherever they name a file.
std::string upperCaseFileName(const std::string& name);

// Checks a host member name "LIB/FILE(MBR)" for `server` and splits it: `library`, `file` and
// `member` (each at least 11 bytes) receive the upper-cased parts. A part is 1-10 characters of
// A-Z, 0-9, $ # @ _, not beginning with a digit or "_"; the library may also be *LIBL, *CURLIB or
// *ALLLIBL. Nothing else passes, so no part can be "..", hold a "/" or reach outside a directory.
// 0 when the name is valid; 1 when it is not (the parts are then empty). The last two arguments
// are the callers' flags and change nothing here.
extern "C" int UtilVfyKOSNativeFileSpec(const char* server, const char* hostName, char* library,
                                        char* file, char* member, int flag1, int flag2);
