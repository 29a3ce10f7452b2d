// The host's debug records as sequences of datums, in the order the debug server sends them.
#pragma once

#include "hostsim/program.h"
#include "hostsim/wire.h"

#include <string>
#include <vector>

namespace hostsim {

using Datums = std::vector<Datum>;

// Kinds of FailureCallback that carry an expanded error code.
bool failureCarriesErrorCode(int kind);

// `_R7K_EXPANDED_ERROR_CODE`: the error code part, then the message text and a second text.
void appendErrorCode(Datums& out, const std::string& messageId, const std::string& text);

struct Job {
  std::string name, user, number, status;
};
// `TE_JOBL_T`: count, total length 4 + 36 n, then per job name, user, number, status.
void appendJobList(Datums& out, const std::vector<Job>& jobs);

// `ShortMatBPgm_T` of a program.
void appendProgramInfo(Datums& out, const Program& p);

// `TE_TEXT_DESCRIPTOR_T` and `TE_FILE_NAME_T` of one view of a module.
void appendViewFile(Datums& out, const Module& m, int view);

// Narrows a window of `count` lines from `first` (a negative count: to the end) to the lines a
// view of `lines` lines has.
void clampWindow(int lines, int& first, int& count);

// `TE_TEXT_BUFFER_T`: `count` lines from `start`, each cut or padded to `length` characters.
void appendViewText(Datums& out, const Module& m, int view, int start, int count, int length);

// One result entry of a submitted debug command.
struct Result {
  int kind = 0;
  int first = 0;
  int second = 0;
};
// `TE_RESULT_BUFFER_T`: header, the entries with the values of their kinds, the string space.
void appendResults(Datums& out, const std::vector<Result>& results, const std::string& strings);

// `TE_MAPP0100_T` of (line, column) pairs.
void appendPositions(Datums& out, const std::vector<std::pair<int, int>>& pairs);

struct StackRow {
  int level = 0, hostKey = 0, entryId = 0, statement = 0;
  std::string program, library, module;
  int programKind = 0;
  std::string procedure;
};
// The stack of an event or a CallStack reply: count, then each `StackEntry_T`.
void appendStack(Datums& out, const std::vector<StackRow>& rows);

// `PROGRAM_STOP_HANDLER_T`: names, stop-reason flags, count and always three lines.
void appendStopRecord(Datums& out, const Program& p, const Module& m, const std::string& flags,
                      const std::vector<int>& lines);
// `PROGRAM_STOP_HANDLER_FOR_WATCH_T`.
void appendWatchRecord(Datums& out, const Program& p, const Module& m, int watch, int condition,
                       int action, const std::vector<int>& lines);
// `PROGRAM_MESSAGE_DATA_T`.
void appendMessageData(Datums& out, const std::string& messageId, const std::string& data,
                       const std::string& text);

}  // namespace hostsim
