// The script of a test: replies replaced and faults injected per procedure, and stop events sent
// on demand. One directive a line; README.md lists them.
#pragma once

#include "hostsim/wire.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct Action {
  enum Kind { Reply, WrongKind, Message, Failure, Drop, Delay, Silent, Event, Call } kind = Reply;
  // Reply, Call: "SuccessCallback", "FailureCallback" or another export
  std::string callback;
  int number = 0;        // WrongKind: the kind; Delay: milliseconds
  std::string text;      // Message: the text; Failure: message id; Event: its kind word
  std::string detail;    // Failure: message text
  std::vector<Datum> datums;  // Reply, Call: the datums after the callback; Event: its arguments
  std::vector<int> numbers;   // Event: watch number, condition, action
  // Event (execution, watch): the record's statement numbers in place of the one the program
  // stands at, and the text and listing lines in place of the module's (-1: the module's).
  bool ownStatements = false;
  std::vector<int> statements;
  int textLine = -1, listingLine = -1;
  // Whether the action stands in for the usual reply (the others come before it or after).
  bool terminal() const {
    return kind != Message && kind != Delay && kind != Event && kind != Call;
  }
};

struct Rule {
  int times = -1;  // -1: every call
  std::vector<Action> actions;
};

// Parses the datum tokens of a reply: i:5, s:text (%XX escapes a byte), s: (empty text),
// n: (a null text), o:hex (an opaque).
std::optional<Datum> parseDatumToken(const std::string& token, std::string& error);

// Parses an event word and its arguments: "execution [flags [stmt]]", "watch N [condition
// [action]]" (both then optionally "stmts A,B,C" or "stmts none", "text N", "listing N"),
// "exception MSGID text...", "ended", "message text...", "raw PROCEDURE DATUM...".
std::optional<Action> parseEvent(const std::vector<std::string>& words, size_t from,
                                 std::string& error);

class Script {
 public:
  // "on NAME [times N] ACTION args [; ACTION args]..." adds one rule of actions run in order;
  // returns an error text or "".
  std::string addRule(const std::vector<std::string>& words);
  // The actions for the next call of a procedure, or none when no rule names it.
  std::optional<std::vector<Action>> take(const std::string& procedure);

 private:
  std::mutex lock_;
  std::map<std::string, std::deque<Rule>> rules_;
};

std::vector<std::string> splitWords(const std::string& line);

}  // namespace hostsim
