// FNDSTRZEK and FNDSTRPART: the host's search of source members, and the events member it leaves.
#include "find_commands.h"

#include "host/convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

namespace emulated {
namespace {

// ---- Parsing ------------------------------------------------------------------------------------
// A keyword's value is a list of elements separated by blanks: a bare word (upper-cased), a
// quoted string ('it''s' is it's, case kept) or a parenthesised list of elements.
struct Element {
  enum Kind { Bare, Quoted, List } kind = Bare;
  std::string text;
  std::vector<Element> items;
};

// The keywords keep the order in which they were written. The pointer from value() refers into
// this vector, so it is valid only while the command exists and its keywords do not change.
struct FindCommand {
  std::string word;
  std::vector<std::pair<std::string, std::vector<Element>>> keywords;
  const std::vector<Element>* value(std::string_view key) const {
    for (const auto& [k, v] : keywords)
      if (k == key) return &v;
    return nullptr;
  }
};

// A recursive-descent parser whose cursor i_ only moves forward, so one object parses one command.
// It holds a view, so the text must outlive it.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  std::optional<FindCommand> command() {
    FindCommand c;
    skip();
    while (i_ < s_.size() && s_[i_] != ' ') c.word += s_[i_++];
    c.word = upper(c.word);
    // The word runs to the first blank, so "FNDSTRZEK(X)" is read as one word and refused here, as
    // is an empty text.
    if (!validName(c.word)) return std::nullopt;
    for (skip(); i_ < s_.size(); skip()) {
      std::string key;
      while (i_ < s_.size() && isBare(s_[i_])) key += s_[i_++];
      key = upper(key);
      // Keywords only, each once: a positional value or a repeated keyword is an error.
      if (key.empty() || i_ >= s_.size() || s_[i_] != '(' || c.value(key)) return std::nullopt;
      ++i_;
      auto items = elements(0);
      if (!items) return std::nullopt;
      c.keywords.emplace_back(key, std::move(*items));
      // A keyword must be followed by a blank or the end, so "COL(1 5)CASE(*MATCH)" is an error.
      if (i_ < s_.size() && s_[i_] != ' ') return std::nullopt;
    }
    return c;
  }

 private:
  static bool isBare(char c) { return c != ' ' && c != '(' && c != ')' && c != '\''; }
  void skip() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  // The elements up to the ")" that closes the list (consumed).
  std::optional<std::vector<Element>> elements(int depth) {
    // The keyword's own list is depth 0, and two further levels may nest inside it. The limit also
    // bounds the recursion on a long run of opening parentheses.
    if (depth > 2) return std::nullopt;
    std::vector<Element> out;
    for (;;) {
      skip();
      // The text ended before the closing parenthesis.
      if (i_ >= s_.size()) return std::nullopt;
      const char c = s_[i_];
      if (c == ')') {
        ++i_;
        return out;
      }
      Element e;
      if (c == '(') {
        ++i_;
        auto inner = elements(depth + 1);
        if (!inner) return std::nullopt;
        e.kind = Element::List;
        e.items = std::move(*inner);
      } else if (c == '\'') {
        e.kind = Element::Quoted;
        // The loop starts behind the opening quote. In 'it''s' the first inner quote sees another
        // one after it, adds a single quote and skips its twin; the last quote has no twin and
        // ends the string.
        for (++i_;; ++i_) {
          if (i_ >= s_.size()) return std::nullopt;
          if (s_[i_] == '\'') {
            if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
              e.text += '\'';
              ++i_;
              continue;
            }
            ++i_;
            break;
          }
          e.text += s_[i_];
        }
      } else {
        while (i_ < s_.size() && isBare(s_[i_])) e.text += s_[i_++];
        e.text = upper(e.text);
      }
      // Elements need a blank or the closing parenthesis between them, so 'A'B is refused rather
      // than read as two elements.
      if (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != ')') return std::nullopt;
      out.push_back(std::move(e));
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

Outcome syntaxError(const std::string& word) { return Outcome::escape("CPF0006", word); }

// At most five digits are taken, which keeps std::stol within range. On failure n is left as it
// was.
bool isNumber(const std::string& s, long& n) {
  if (s.empty() || s.size() > 5 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  n = std::stol(s);
  return true;
}

// A single bare element of a keyword, or nothing.
std::optional<std::string> single(const FindCommand& c, std::string_view key, bool quotedToo = false) {
  // A missing keyword and a malformed one both give nothing, so callers check value() first when
  // the keyword is optional.
  const auto* v = c.value(key);
  if (!v || v->size() != 1) return std::nullopt;
  const Element& e = (*v)[0];
  if (e.kind == Element::List || (e.kind == Element::Quoted && !quotedToo)) return std::nullopt;
  return e.text;
}

// "*ALL", a name, or a generic name "AB*".
bool nameSelection(const std::string& s) {
  if (s == "*ALL") return true;
  // The part before the asterisk must itself be a valid name, so "AB*" passes.
  if (s.size() > 1 && s.back() == '*') return validName(s.substr(0, s.size() - 1));
  return validName(s);
}
// The selection must have passed nameSelection, because back() needs a non-empty string. With
// "AB*" the name "ABC" is selected, while "A" is not, as it is shorter than the prefix.
bool selects(const std::string& selection, const std::string& name) {
  if (selection == "*ALL") return true;
  if (selection.back() == '*') return name.compare(0, selection.size() - 1, selection, 0, selection.size() - 1) == 0;
  return name == selection;
}

// What both commands share: the string, the columns, the case and the output options.
struct Options {
  std::string string;   // workstation text
  long from = 1;        // data columns, 1-based
  // The last column is included in the range.
  long to = 0;          // 0: to the end of the record
  bool matchCase = false;
  bool events = false;  // PARM(*EVENTF)
};

// Yields nothing as soon as one shared keyword is malformed, which both commands report as a
// syntax error. A keyword that is absent leaves the default in Options.
std::optional<Options> commonOptions(const FindCommand& c) {
  Options o;
  auto s = single(c, "STRING", true);
  // An empty string is refused because the search relies on a pattern of at least one byte.
  if (!s || s->empty()) return std::nullopt;
  o.string = *s;
  if (const auto* option = c.value("OPTION"))
    if (option->size() != 1 || (*option)[0].kind != Element::Bare || (*option)[0].text != "*NONE")
      return std::nullopt;
  if (const auto* col = c.value("COL")) {
    if (col->size() != 2 || (*col)[0].kind != Element::Bare || (*col)[1].kind != Element::Bare) return std::nullopt;
    if (!isNumber((*col)[0].text, o.from) || o.from < 1) return std::nullopt;
    // *RCDLEN leaves o.to at 0, the mark for the end of the record. COL(5 10) gives 5 and 10, and
    // COL(5 4) is refused.
    if ((*col)[1].text != "*RCDLEN" && (!isNumber((*col)[1].text, o.to) || o.to < o.from)) return std::nullopt;
  }
  if (c.value("CASE")) {
    auto v = single(c, "CASE");
    if (!v || (*v != "*MATCH" && *v != "*IGNORE")) return std::nullopt;
    o.matchCase = *v == "*MATCH";
  }
  // Only the form of this keyword is checked; its values are not carried into Options.
  if (const auto* p = c.value("PRTRCDS")) {
    long n = 0;
    if (p->empty() || p->size() > 2) return std::nullopt;
    for (const auto& e : *p)
      if (e.kind != Element::Bare) return std::nullopt;
    const std::string& first = (*p)[0].text;
    if (first != "*ALL" && first != "*NONE" && !isNumber(first, n)) return std::nullopt;
    if (p->size() == 2 && (*p)[1].text != "*CHAR" && (*p)[1].text != "*HEX") return std::nullopt;
  }
  if (c.value("PARM")) {
    auto v = single(c, "PARM");
    if (!v || (*v != "*EVENTF" && *v != "*NONE")) return std::nullopt;
    o.events = *v == "*EVENTF";
  }
  return o;
}

// A keyword can parse well and still be unknown to the command, so each command passes its own
// list here.
bool onlyKeywords(const FindCommand& c, std::initializer_list<std::string_view> known) {
  for (const auto& [k, v] : c.keywords)
    if (std::find(known.begin(), known.end(), k) == known.end()) return false;
  return true;
}

// ---- Searching ------------------------------------------------------------------------------------
// The string in the host's code page, compared with the records' bytes as they are stored; without
// *MATCH both sides go through a table that upper-cases the letters a-z (a Horspool search over
// the folded bytes, which skips most of them unread).
class RecordSearch {
 public:
  RecordSearch(const Options& o, int ccsid) : from_(o.from), to_(o.to), fold_(!o.matchCase), ccsid_(ccsid) {
    const ConversionTables* t = conversionTables(ccsid);
    // The fold works on host bytes by way of the workstation form: with CCSID 37 the host "a" 0x81
    // becomes "a", then "A", then 0xC1. Records can then be compared without converting them.
    for (int b = 0; b < 256; ++b) {
      unsigned char ws = t ? t->fromHost[b] : static_cast<unsigned char>(b);
      if (ws >= 'a' && ws <= 'z') ws = static_cast<unsigned char>(ws - 'a' + 'A');
      upper_[b] = t ? t->toHost[ws] : ws;
    }
    pattern_ = toHostText(o.string, ccsid);
    if (fold_)
      for (char& c : pattern_) c = static_cast<char>(upper_[static_cast<unsigned char>(c)]);
    const std::size_t m = pattern_.size();
    // A byte that does not occur in the pattern lets the window jump its whole length.
    shift_.fill(m);
    // Each raw byte that folds to a pattern byte gets its distance to the pattern's end, so the
    // search can index by unfolded record bytes. Later positions overwrite earlier ones, keeping
    // the smallest distance. The last position is left out, or its shift would be 0 and the search
    // would stand still. "ABA" gives A 2, B 1 and other letters 3.
    for (std::size_t i = 0; i + 1 < m; ++i)
      for (int b = 0; b < 256; ++b)
        if (upper_[b] == static_cast<unsigned char>(pattern_[i])) shift_[b] = m - 1 - i;
  }

  // The first match in [from, n), or null.
  const char* next(const char* data, std::size_t n, std::size_t from) const {
    const std::size_t m = pattern_.size();
    // Checking from against n first keeps the unsigned subtraction from wrapping.
    if (from >= n || n - from < m) return nullptr;
    if (!fold_) return static_cast<const char*>(::memmem(data + from, n - from, pattern_.data(), m));
    const auto* p = reinterpret_cast<const unsigned char*>(pattern_.data());
    const auto* h = reinterpret_cast<const unsigned char*>(data);
    // The window's last byte decides the jump. For "ABA" in "XABA" the first window ends in B,
    // which shifts by 1, and the second window matches.
    for (std::size_t i = from; i + m <= n; i += shift_[h[i + m - 1]]) {
      if (upper_[h[i + m - 1]] != p[m - 1]) continue;
      std::size_t k = 0;
      while (k + 1 < m && upper_[h[i + k]] == p[k]) ++k;
      // The last byte was compared first, so m - 1 equal bytes before it complete the match.
      if (k + 1 >= m) return data + i;
    }
    return nullptr;
  }
  // The 1-based data column of the first match wholly inside the columns of one record's data,
  // or 0.
  std::size_t find(const char* data, std::size_t size) const {
    // COL(5 10) becomes the half-open range 4 to 10. A three-byte string must then start in
    // columns 5 to 8 to fit wholly inside.
    const std::size_t lo = static_cast<std::size_t>(from_ - 1);
    const std::size_t hi = to_ > 0 ? std::min(size, static_cast<std::size_t>(to_)) : size;
    const char* at = lo < hi ? next(data, hi, lo) : nullptr;
    return at ? static_cast<std::size_t>(at - data) + 1 : 0;
  }
  std::size_t length() const { return pattern_.size(); }
  int ccsid() const { return ccsid_; }

 private:
  long from_, to_;
  bool fold_;
  int ccsid_;
  std::array<unsigned char, 256> upper_{};
  std::array<std::size_t, 256> shift_{};
  std::string pattern_;
};

// The events file the hits make: a new processor block every 99 files, since readers keep the
// file numbers of a block below 100.
class EventsWriter {
 public:
  // The time stamp and the first processor line come before any file, so a search without hits
  // still yields these two lines.
  EventsWriter() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &t);
    lines_.push_back(std::string("TIMESTAMP 0 ") + stamp);
    lines_.push_back("PROCESSOR 0 0 1");
  }
  void beginFile(const std::string& name) {
    // The 100th file with hits opens a new block and is number 1 again.
    if (number_ == 99) {
      lines_.push_back("PROCESSOR 0 0 1");
      number_ = 0;
    }
    ++number_;
    lines_.push_back("FILEID  0 " + std::to_string(number_) + " 0 " + std::to_string(name.size()) + " " + name);
  }
  void hit(std::size_t line, std::size_t column, std::size_t length, const std::string& text) {
    const std::string l = std::to_string(line);
    lines_.push_back("ERROR   0 " + std::to_string(number_) + " 1 " + l + " " + l + " " + std::to_string(column) +
                     " " + l + " " + std::to_string(column + length - 1) + " VANTFIND I 0 " +
                     std::to_string(text.size()) + " " + text);
  }
  void endFile() { lines_.push_back("FILEEND 0 " + std::to_string(number_) + " 000000"); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  int number_ = 0;
};

bool readBytes(const std::string& path, std::string& out) {
  out.clear();
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, and the check below accepts
  // regular files only.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // The size came from fstat, so a file that became shorter since then leaves fewer bytes, and the
  // unread tail is cut off.
  out.resize(got);
  ::close(fd);
  return true;
}

// Searches one member's records; the hits go to the events file under `name`.
void searchMember(const std::string& server, const std::string& lib, const std::string& file,
                  const std::string& member, int recordLength, const std::string& name,
                  RecordSearch& search, EventsWriter& events, std::string& bytes) {
  // Each record starts with 12 bytes of sequence number and date. Without this check the unsigned
  // data length below could wrap.
  if (recordLength <= 12) return;
  const std::string path = serverDirectory(server) + "/" + lib + "/" + file + "/" + member + ".MBR";
  // A member that cannot be read is passed over, and the search goes on with the next one.
  if (!readBytes(path, bytes)) return;
  const std::size_t length = static_cast<std::size_t>(recordLength), data = length - 12;
  // An incomplete last record is dropped: with a length of 92, 200 bytes become 184. The column
  // check below can then read whole records.
  bytes.resize(bytes.size() / length * length);
  // The whole member is searched at once; only a record that holds a match somewhere is looked
  // at again with its columns.
  const char* compared = bytes.data();
  bool any = false;
  for (const char* at = search.next(compared, bytes.size(), 0); at;) {
    // A match in the whole buffer may lie in the sequence digits or run across two records, so it
    // only points to a record to check. With a length of 92, offset 200 lies in record 2, which
    // starts at 184, and a match there is at data column 5.
    const std::size_t record = static_cast<std::size_t>(at - compared) / length, start = record * length;
    const std::size_t column = search.find(compared + start + 12, data);
    if (column) {
      std::string text = fromHostText(std::string_view(bytes).substr(start + 12, data), search.ccsid());
      // For a record of blanks find_last_not_of gives npos, and adding 1 wraps to 0, so the whole
      // text is erased.
      text.erase(text.find_last_not_of(' ') + 1);
      // A line end inside the data would break the one-line ERROR record. Replacing it one for one
      // keeps the text's length.
      std::replace_if(text.begin(), text.end(), [](char ch) { return ch == '\n' || ch == '\r'; }, ' ');
      // A record of blanks has no text to list, and a reader stops at an ERROR record
      // without one (it strips blanks and tabs from its lines).
      if (text.find_first_not_of(" \t") != std::string::npos) {
        // The file is announced at its first listed hit, so members without one use up no file
        // number.
        if (!any) events.beginFile(name);
        any = true;
        events.hit(record + 1, column, search.length(), text);
      }
    }
    // The search resumes at the next record, so a record is listed at most once, with its first
    // match inside the columns.
    at = search.next(compared, bytes.size(), start + length);
  }
  if (any) events.endFile();
}

// The events member: ZRNEVENT(ZRNEVENT) in the job's current library, its records as long as the
// file holds (a new file holds 320 characters, an ERROR record whole).
std::optional<Outcome> writeEvents(Job& job, const EventsWriter& events) {
  const std::string& server = job.server().name;
  const std::string lib = job.libraryList.current;
  // The events go to the current library only; the rest of the library list is not tried.
  if (lib.empty() || !libraryExists(server, lib)) return Outcome::escape("CPF9810", "*CURLIB");
  if (!fileExists(server, lib, "ZRNEVENT")) {
    FileDescription d;
    d.recordLength = 12 + 320;
    d.text = "Events of the find commands";
    if (!createFile(server, lib, "ZRNEVENT", d)) return Outcome::escape("CPF9898", "ZRNEVENT");
  }
  auto d = fileDescription(server, lib, "ZRNEVENT");
  // An existing ZRNEVENT is used with its own record length, but it must be a source file.
  if (!d || d->attribute != "SRC") return Outcome::escape("CPF9812", "ZRNEVENT");
  const std::string date = todayDate();
  std::vector<SourceRecord> records;
  records.reserve(events.lines().size());
  std::size_t number = 0;
  for (const std::string& l : events.lines()) {
    ++number;
    char sequence[8];
    // The remainder keeps the number within the six digits of the sequence field; record 1000000
    // gets 000000.
    std::snprintf(sequence, sizeof sequence, "%06zu", number % 1000000);
    // A line longer than the file's data part is cut, so a narrower existing file loses the end of
    // the text.
    records.push_back({sequence, date, toHostText(l.substr(0, static_cast<std::size_t>(d->recordLength) - 12), job.ccsid())});
  }
  if (!writeMember(server, lib, "ZRNEVENT", "ZRNEVENT", records)) return Outcome::escape("CPF9898", "ZRNEVENT");
  // Starting from the stored information keeps the member's description while the type is set.
  MemberInfo info = memberInfo(server, lib, "ZRNEVENT", "ZRNEVENT").value_or(MemberInfo{});
  info.sourceType = "EVFEVENT";
  setMemberInfo(server, lib, "ZRNEVENT", "ZRNEVENT", info);
  // Nothing returned means success; a value is the escape the command must end with.
  return std::nullopt;
}

// FNDSTRZEK STRING() FILE(LIB/FILE) [MBR()] [OPTION(*NONE)] [COL()] [CASE()] [PRTRCDS()] [PARM()]
Outcome findInFile(Job& job, const FindCommand& c) {
  if (!onlyKeywords(c, {"STRING", "FILE", "MBR", "OPTION", "COL", "CASE", "PRTRCDS", "PARM"})) return syntaxError(c.word);
  auto options = commonOptions(c);
  auto file = single(c, "FILE");
  std::string mbr = "*ALL";
  if (c.value("MBR")) {
    auto m = single(c, "MBR");
    if (!m) return syntaxError(c.word);
    mbr = *m;
  }
  // The form of the command is checked before the store is searched, so a malformed command gives
  // CPF0006 whether or not the file exists.
  if (!options || !file || !nameSelection(mbr)) return syntaxError(c.word);
  // A file name without a library is looked up through the job's library list.
  std::string lib = "*LIBL", name = *file;
  if (auto slash = file->find('/'); slash != std::string::npos) {
    lib = file->substr(0, slash);
    name = file->substr(slash + 1);
  }
  if (!validName(name) || !(validName(lib) || lib == "*LIBL" || lib == "*CURLIB")) return syntaxError(c.word);
  const std::string& server = job.server().name;
  std::string where;
  if (lib[0] == '*') {
    where = job.resolve(lib, name, "*FILE");
    if (where.empty()) return Outcome::escape("CPF9812", name);
  } else {
    // With an explicit library the two cases are told apart: CPF9810 for a missing library,
    // CPF9812 for a missing file.
    if (!libraryExists(server, lib)) return Outcome::escape("CPF9810", lib);
    if (!fileExists(server, lib, name)) return Outcome::escape("CPF9812", name);
    where = lib;
  }
  auto d = fileDescription(server, where, name);
  if (!d || d->attribute != "SRC") return Outcome::escape("CPF9812", name);
  std::vector<std::string> chosen;
  for (const auto& m : members(server, where, name))
    if (selects(mbr, m)) chosen.push_back(m);
  // Only a member asked for by its full name must exist. A generic name or *ALL that selects
  // nothing ends normally without hits.
  if (chosen.empty() && mbr != "*ALL" && mbr.back() != '*') return Outcome::escape("CPF9815", mbr);

  // One search object serves all chosen members, so the fold and shift tables are built once. The
  // byte buffer is also passed along for reuse.
  RecordSearch search(*options, job.ccsid());
  EventsWriter events;
  std::string bytes;
  for (const auto& m : chosen)
    searchMember(server, where, name, m, d->recordLength, where + "/" + name + "(" + m + ")", search, events, bytes);
  // The events member is replaced even when nothing was found, so hits of an earlier search do not
  // remain in it.
  if (options->events)
    if (auto failed = writeEvents(job, events)) return *failed;
  return Outcome::normal();
}

// FNDSTRPART STRING() PRJ() GRP() [PART((name type) ...)] [OPTION()] [COL()] [CASE()] [PRTRCDS()] [PARM()]
// The parts of a group are the library parts named "PRJ/GRP/TYPE/PART"; each is searched in the
// member it names.
Outcome findInParts(Job& job, const FindCommand& c) {
  if (!onlyKeywords(c, {"STRING", "PRJ", "GRP", "PART", "OPTION", "COL", "CASE", "PRTRCDS", "PARM"}))
    return syntaxError(c.word);
  auto options = commonOptions(c);
  auto project = single(c, "PRJ"), group = single(c, "GRP");
  // Project and group names may have up to 32 characters and start with a digit, so validName does
  // not fit them.
  auto managerName = [](const std::optional<std::string>& n) {
    return n && !n->empty() && n->size() <= 32 &&
           std::all_of(n->begin(), n->end(), [](char ch) {
             return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '$' || ch == '#' || ch == '@' || ch == '_';
           });
  };
  if (!options || !managerName(project) || !managerName(group)) return syntaxError(c.word);
  std::vector<std::pair<std::string, std::string>> pairs;
  if (const auto* p = c.value("PART")) {
    for (const auto& e : *p) {
      if (e.kind != Element::List || e.items.size() != 2) return syntaxError(c.word);
      // The parser keeps the case of quoted elements, so they are upper-cased here to compare with
      // the upper-cased words of the part names.
      std::string part = upper(e.items[0].text), type = upper(e.items[1].text);
      if (e.items[0].kind == Element::List || e.items[1].kind == Element::List || !nameSelection(part) ||
          !(type == "*ALL" || validName(type)))
        return syntaxError(c.word);
      pairs.emplace_back(part, type);
    }
    // PART() with no pairs is an error, unlike leaving PART out, which selects all parts of the
    // group.
    if (pairs.empty()) return syntaxError(c.word);
  } else {
    pairs.emplace_back("*ALL", "*ALL");
  }

  const std::string& server = job.server().name;
  bool knownProject = false, knownGroup = false;
  std::vector<LibraryPart> chosen;
  for (const auto& lp : libraryParts(server)) {
    std::vector<std::string> words;
    std::size_t from = 0;
    for (std::size_t slash; (slash = lp.name.find('/', from)) != std::string::npos; from = slash + 1)
      words.push_back(upper(lp.name.substr(from, slash - from)));
    words.push_back(upper(lp.name.substr(from)));
    // Part names that do not have exactly four words belong to no group and are passed over.
    if (words.size() != 4 || words[0] != *project) continue;
    knownProject = true;
    if (words[1] != *group) continue;
    knownGroup = true;
    for (const auto& [part, type] : pairs)
      if (selects(part, words[3]) && (type == "*ALL" || type == words[2])) {
        chosen.push_back(lp);
        // A part that fits several pairs is searched only once.
        break;
      }
  }
  // These flags separate an unknown project from an unknown group. A known group in which no part
  // fits the pairs ends normally.
  if (!knownProject) return Outcome::escape("KVD1001", *project);
  if (!knownGroup) return Outcome::escape("KVD1002", *group);
  // Sorting by part name makes the order of the events independent of the order in which the store
  // lists the parts.
  std::sort(chosen.begin(), chosen.end(), [](const LibraryPart& a, const LibraryPart& b) { return a.name < b.name; });

  RecordSearch search(*options, job.ccsid());
  EventsWriter events;
  std::string bytes;
  for (const auto& lp : chosen) {
    // The part's member, "LIB/FILE(MBR)".
    const std::string& h = lp.hostName;
    auto slash = h.find('/'), open = h.find('(');
    if (slash == std::string::npos || open == std::string::npos || open < slash || h.back() != ')') continue;
    // In "LIB/FILE(MBR)" the slash is at 3 and the parenthesis at 8 of 13 characters, so the file
    // takes 4 characters from 4 and the member 3 from 9.
    std::string lib = upper(h.substr(0, slash)), file = upper(h.substr(slash + 1, open - slash - 1)),
                mbr = upper(h.substr(open + 1, h.size() - open - 2));
    // When no library in the list has the file, resolve gives an empty name, which the next check
    // refuses, and the part is skipped.
    if (lib[0] == '*') lib = job.resolve(lib, file, "*FILE");
    if (!validName(lib) || !validName(file) || !validName(mbr) || !memberExists(server, lib, file, mbr)) continue;
    auto d = fileDescription(server, lib, file);
    if (!d || d->attribute != "SRC") continue;
    // The hits are filed under the part's name, not under the member that holds it.
    searchMember(server, lib, file, mbr, d->recordLength, lp.name, search, events, bytes);
  }
  if (options->events)
    if (auto failed = writeEvents(job, events)) return *failed;
  return Outcome::normal();
}

}  // namespace

// Unlike the parser, this also stops at an opening parenthesis, so a command that does not parse
// can still be named in its error message.
std::string commandWord(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t end = i;
  while (end < text.size() && text[end] != ' ' && text[end] != '(') ++end;
  return upper(text.substr(i, end - i));
}

// The comparison is exact, so the word must already be in upper case, as commandWord returns it.
bool isFindCommand(std::string_view word) { return word == "FNDSTRZEK" || word == "FNDSTRPART"; }

// Tests the form only: unknown keywords, wrong values and even other command words pass if the
// text parses.
bool parsesAsFindCommand(std::string_view text) { return Parser(text).command().has_value(); }

Outcome runFindCommand(Job& job, std::string_view text) {
  auto c = Parser(text).command();
  if (!c) return syntaxError(commandWord(text));
  // A word other than FNDSTRZEK is run as FNDSTRPART, so callers must first check it with
  // isFindCommand.
  return c->word == "FNDSTRZEK" ? findInFile(job, *c) : findInParts(job, *c);
}

}  // namespace emulated
