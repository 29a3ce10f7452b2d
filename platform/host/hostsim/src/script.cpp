/*
 * Turns script words into rules and stop events, and hands out a rule's actions when its procedure
 * is called. addRule cuts a rule at its ";" words and gives each part to parseAction, which relies
 * on parseDatumToken for values and on parseEvent for stop events. The rules wait in one queue per
 * procedure, from which take serves the front one. Problems come back as text: an empty string
 * from addRule means success, while the parsers returning an optional fill in error. Parsing works
 * on local data, and lock_ is held only while the queues are touched.
 */
#include "hostsim/script.h"

#include <cctype>
#include <sstream>

namespace hostsim {

// Quotes have no meaning and runs of white space count as one break, so a text put together again
// by joinFrom has single spaces.
std::vector<std::string> splitWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

namespace {
// The whole string must be a number: "12x" leaves end at the "x" and is refused. On failure out
// keeps its old value, or stays unset if it had none.
bool toInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// Decodes %XX, so that a text datum can hold a space ("a%20b") although words are split at white
// space. On a bad escape ok is false and the result is only the part before it.
std::string unescape(const std::string& s, bool& ok) {
  std::string out;
  ok = true;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // Both digits must exist: in "a%4" i is 1 and i + 2 equals the size, 3. Checking them here
    // also keeps std::stoi from throwing.
    if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      ok = false;
      return out;
    }
    out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

std::string joinFrom(const std::vector<std::string>& words, size_t from) {
  std::string s;
  for (size_t i = from; i < words.size(); ++i) s += (i > from ? " " : "") + words[i];
  return s;
}
}  // namespace

std::optional<Datum> parseDatumToken(const std::string& token, std::string& error) {
  size_t colon = token.find(':');
  std::string tag = token.substr(0, colon);
  std::string body = colon == std::string::npos ? std::string() : token.substr(colon + 1);
  bool ok = true;
  if (colon != std::string::npos) {
    if (tag == "i") {
      int v;
      if (toInt(body, v)) return Datum::integer(v);
    } else if (tag == "s") {
      std::string t = unescape(body, ok);
      // A bad escape falls through to the common error at the end, as other malformed bodies do.
      if (ok) return Datum::text(t);
    } else if (tag == "n" && body.empty()) {
      return Datum::nullText();
    } else if (tag == "o" && body.size() % 2 == 0) {
      std::string hex;
      for (size_t i = 0; i < body.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(body[i])) ||
            !std::isxdigit(static_cast<unsigned char>(body[i + 1])))
          break;
        hex.push_back(static_cast<char>(std::stoi(body.substr(i, 2), nullptr, 16)));
      }
      // A non-hex pair ends the loop early and shows here as a short result: "o:41zz" gives one
      // byte for four digits. A bare "o:" passes as an empty value.
      if (hex.size() * 2 == body.size()) return Datum::opaque(hex);
    }
  }
  error = "bad datum \"" + token + "\" (i:N, s:TEXT, n:, o:HEX)";
  return std::nullopt;
}

namespace {
// The options of a stop event from words[i] on: "stmts A,B,C" (at most 3, "none" for none),
// "text N", "listing N".
bool parseStopOptions(const std::vector<std::string>& words, size_t i, Action& a, std::string& error) {
  for (; i < words.size(); i += 2) {
    const std::string& key = words[i];
    if (i + 1 >= words.size()) {
      error = key + " takes a value";
      return false;
    }
    const std::string& value = words[i + 1];
    if (key == "stmts") {
      // Set for "none" too, since buildEvent must tell an empty list from no list, for which it
      // sends the stop's own statement.
      a.ownStatements = true;
      a.statements.clear();
      if (value == "none") continue;
      size_t at = 0;
      // With "<=", a trailing comma yields one more, empty part, which toInt refuses: "1," ends
      // with at and the size both 2.
      while (at <= value.size()) {
        size_t comma = value.find(',', at);
        std::string part = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        int v;
        if (!toInt(part, v) || a.statements.size() == 3) {
          error = "stmts takes up to three numbers separated by commas, or none";
          return false;
        }
        a.statements.push_back(v);
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
    } else if (key == "text" || key == "listing") {
      int v;
      // Negative numbers are refused because buildEvent reads one as "not given" and works out the
      // line from the statement.
      if (!toInt(value, v) || v < 0) {
        error = key + " takes a line number";
        return false;
      }
      (key == "text" ? a.textLine : a.listingLine) = v;
    } else {
      error = "unknown stop option \"" + key + "\" (stmts, text, listing)";
      return false;
    }
  }
  return true;
}
}  // namespace

std::optional<Action> parseEvent(const std::vector<std::string>& words, size_t from,
                                 std::string& error) {
  Action a;
  a.kind = Action::Event;
  if (from >= words.size()) {
    error = "event needs a kind: execution, watch, exception, ended or message";
    return std::nullopt;
  }
  a.text = words[from];
  if (a.text == "execution") {
    // flags (the ten stop-reason characters) and a statement
    a.detail = from + 1 < words.size() ? words[from + 1] : "0100000000";
    int stmt = 0;
    // Without flags this lies past the end, which the test below and parseStopOptions both accept.
    // The statement can only follow flags; if absent it stays 0, and buildEvent stops where the
    // program stands.
    size_t next = from + 2;
    if (next < words.size() && toInt(words[next], stmt)) ++next;
    a.numbers = {stmt};
    if (!parseStopOptions(words, next, a, error)) return std::nullopt;
  } else if (a.text == "watch") {
    size_t i = from + 1;
    // Stops at the first word that is not a number, leaving i at the stop options.
    for (int v; i < words.size() && i < from + 4 && toInt(words[i], v); ++i) a.numbers.push_back(v);
    if (a.numbers.empty()) {
      error = "watch takes a watch number";
      return std::nullopt;
    }
    // buildEvent reads all three numbers, so missing ones are filled in: "watch 4" becomes 4, 0,
    // 1.
    a.numbers.resize(3, 0);
    if (a.numbers[2] == 0) a.numbers[2] = 1;
    if (!parseStopOptions(words, i, a, error)) return std::nullopt;
  } else if (a.text == "raw") {
    if (from + 1 >= words.size()) {
      error = "raw takes a procedure of the interrupt line and its datums";
      return std::nullopt;
    }
    a.callback = words[from + 1];
    for (size_t k = from + 2; k < words.size(); ++k) {
      auto d = parseDatumToken(words[k], error);
      if (!d) return std::nullopt;
      a.datums.push_back(*d);
    }
  } else if (a.text == "exception") {
    if (from + 1 >= words.size() || words[from + 1].size() != 7) {
      error = "exception takes a 7-character message id and a text";
      return std::nullopt;
    }
    a.detail = words[from + 1];
    a.datums = {Datum::text(joinFrom(words, from + 2))};
  } else if (a.text == "message") {
    a.datums = {Datum::text(joinFrom(words, from + 1))};
  } else if (a.text != "ended") {
    error = "unknown event \"" + a.text + "\"";
    return std::nullopt;
  }
  return a;
}

namespace {
// Parses one action from w[i] on (the words of the rule up to its ";") into the rule.
std::string parseAction(const std::vector<std::string>& w, size_t i, Rule& rule) {
  if (i >= w.size()) return "a rule needs an action";
  Action a;
  const std::string& verb = w[i];
  std::string error;
  // Both send a callback, but answer lets "reply" replace the usual reply, while "call" comes in
  // addition to it.
  if (verb == "reply" || verb == "call") {
    if (i + 1 >= w.size()) return verb + " takes a callback and its datums";
    a.kind = verb == "reply" ? Action::Reply : Action::Call;
    a.callback = w[i + 1];
    for (size_t k = i + 2; k < w.size(); ++k) {
      auto d = parseDatumToken(w[k], error);
      if (!d) return error;
      a.datums.push_back(*d);
    }
  } else if (verb == "wrongkind") {
    a.kind = Action::WrongKind;
    if (i + 1 >= w.size() || !toInt(w[i + 1], a.number)) return "wrongkind takes a kind";
  } else if (verb == "message") {
    a.kind = Action::Message;
    a.text = joinFrom(w, i + 1);
  } else if (verb == "failure") {
    a.kind = Action::Failure;
    a.text = i + 1 < w.size() ? w[i + 1] : "HSM0001";
    if (a.text.size() != 7) return "a message id has 7 characters";
    a.detail = i + 2 < w.size() ? joinFrom(w, i + 2) : "Request refused by the script";
  } else if (verb == "drop") {
    a.kind = Action::Drop;
  } else if (verb == "silent") {
    // The request stays unanswered with the line open, whereas "drop" shuts the line down.
    a.kind = Action::Silent;
  } else if (verb == "delay") {
    a.kind = Action::Delay;
    if (i + 1 >= w.size() || !toInt(w[i + 1], a.number) || a.number < 0 || a.number > 60000)
      return "delay takes milliseconds, at most 60000";
  } else if (verb == "event") {
    auto e = parseEvent(w, i + 1, error);
    if (!e) return error;
    a = *e;
  } else {
    return "unknown action \"" + verb + "\"";
  }
  // Reached only by a complete action, so a failed parse adds nothing to the rule.
  rule.actions.push_back(a);
  return "";
}
}  // namespace

std::string Script::addRule(const std::vector<std::string>& w) {
  if (w.size() < 3 || w[0] != "on") return "a rule reads: on PROCEDURE [times N] ACTION ...";
  Rule rule;
  size_t i = 2;
  if (w[i] == "times") {
    // In "on Ping times 2 drop" i is 2 and the size 5, which leaves room for the action at index
    // 4.
    if (i + 2 >= w.size() || !toInt(w[i + 1], rule.times) || rule.times < 1)
      return "times takes a count of at least 1 and an action";
    i += 2;
  }
  // The actions are separated by a ";" word; each is parsed from its own words.
  while (i < w.size()) {
    size_t stop = i;
    while (stop < w.size() && w[stop] != ";") ++stop;
    // The copy starts at the first word, not at i, so that i stays a valid index in it; its end
    // marks the end of the action.
    std::vector<std::string> part(w.begin(), w.begin() + static_cast<long>(stop));
    std::string error = parseAction(part, i, rule);
    if (!error.empty()) return error;
    i = stop + 1;
  }
  if (rule.actions.empty()) return "a rule needs an action";
  std::lock_guard<std::mutex> hold(lock_);
  rules_[w[1]].push_back(rule);
  return "";
}

std::optional<std::vector<Action>> Script::take(const std::string& procedure) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = rules_.find(procedure);
  // A used-up queue stays in the map, hence the test for an empty one.
  if (it == rules_.end() || it->second.empty()) return std::nullopt;
  Rule& r = it->second.front();
  // Copied because pop_front may destroy the rule, and the caller uses the actions after the lock
  // is released.
  std::vector<Action> actions = r.actions;
  // A count of 2 serves two calls and then uncovers the next rule. A rule whose count is not
  // positive stays in front, so later rules for that procedure are not reached.
  if (r.times > 0 && --r.times == 0) it->second.pop_front();
  return actions;
}

}  // namespace hostsim
