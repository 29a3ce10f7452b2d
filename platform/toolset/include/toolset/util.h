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
