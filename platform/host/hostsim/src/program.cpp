/*
 * Holds the debug model of a program, reads it from a line-by-line text and finds that text in a
 * directory of libraries. A module shows the same code as source text, as an optional listing and
 * as statements, and the statements tie these together by naming a source line and possibly a
 * listing line. Parsing checks those links once the whole text is read, and the look-ups rely on
 * them afterwards. Lines and statements count from 1, and 0 stands for none.
 */
#include "hostsim/program.h"

#include <cstdio>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hostsim {

// Only the end is trimmed, so a name padded with blanks compares equal to its bare form while
// leading blanks still count.
std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

std::string upper(std::string s) {
  // toupper is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The order matters: the program record counts its views and writes their entries by walking this
// list.
std::vector<int> Module::views() const {
  std::vector<int> v{kTextView};
  if (hasView(kListingView)) v.push_back(kListingView);
  v.push_back(kStatementView);
  return v;
}

int Module::lineCount(int kind) const {
  switch (kind) {
    case kTextView: return static_cast<int>(source.size());
    case kListingView: return static_cast<int>(listing.size());
    case kStatementView: return static_cast<int>(statements.size());
  }
  return 0;
}

// A line outside the view gives an empty text. In the statement view the line is itself the
// statement number.
std::string Module::lineText(int kind, int line) const {
  if (line < 1 || line > lineCount(kind)) return {};
  if (kind == kTextView) return source[line - 1];
  if (kind == kListingView) return listing[line - 1];
  // The statement view shows each statement's source line.
  return lineText(kTextView, statements[line - 1].textLine);
}

// The line as a peer sees it, with the prefix its view calls for; a listing line goes out bare.
std::string Module::viewLine(int kind, int line) const {
  if (line < 1 || line > lineCount(kind)) return {};
  char head[24];
  if (kind == kTextView) {
    std::snprintf(head, sizeof head, "%06d000000", (line * 100) % 1000000);
    return head + source[line - 1];
  }
  if (kind == kStatementView) {
    const Procedure* p = procedureOf(line);
    // Two columns of ten: the dictionary id of the statement's procedure, 0 if the module has
    // none, and the statement number.
    std::snprintf(head, sizeof head, "%10d%10d", p ? p->dictId : 0, line);
    return head;
  }
  return lineText(kind, line);
}

// Gives 0 for a statement that doesn't exist, and in the listing view also for one whose listing
// line is 0.
int Module::lineOf(int kind, int stmt) const {
  if (stmt < 1 || stmt > static_cast<int>(statements.size())) return 0;
  if (kind == kStatementView) return stmt;
  return kind == kTextView ? statements[stmt - 1].textLine : statements[stmt - 1].listingLine;
}

int Module::statementAt(int kind, int line) const {
  if (line < 1) return 0;
  if (kind == kStatementView) return line <= static_cast<int>(statements.size()) ? line : 0;
  for (size_t i = 0; i < statements.size(); ++i)
    if (lineOf(kind, static_cast<int>(i + 1)) == line) return static_cast<int>(i + 1);
  return 0;
}

bool Module::executable(int kind, int line) const { return statementAt(kind, line) != 0; }

const Procedure* Module::procedureOf(int stmt) const {
  for (const Procedure& p : procedures)
    if (stmt >= p.firstStmt && stmt <= p.lastStmt) return &p;
  // A statement outside all ranges falls to the first procedure; the result is null only for a
  // module without procedures.
  return procedures.empty() ? nullptr : &procedures.front();
}

Variable* Module::variable(const std::string& path) {
  return const_cast<Variable*>(static_cast<const Module*>(this)->variable(path));
}

// Walks a dotted path one level at a time, without regard to case. "ORDER.QTY" finds ORDER at the
// top, then looks for QTY among its members. Null means that some part has no match.
const Variable* Module::variable(const std::string& path) const {
  const std::vector<Variable>* level = &variables;
  const Variable* found = nullptr;
  std::string rest = upper(trimRight(path));
  while (level) {
    std::string part = rest.substr(0, rest.find('.'));
    found = nullptr;
    // The loop runs on after a match, so of two variables with the same name on one level the
    // later one is found.
    for (const Variable& v : *level)
      if (upper(v.name) == part) found = &v;
    if (!found || part.size() == rest.size()) return found;
    rest = rest.substr(part.size() + 1);
    level = &found->members;
  }
  return nullptr;
}

const Module* Program::module(const std::string& n) const {
  std::string want = upper(trimRight(n));
  for (const Module& m : modules)
    if (upper(m.name) == want) return &m;
  return nullptr;
}

// Without a module marked main, the first one stands in; null means the program has no modules.
const Module* Program::mainModule() const {
  for (const Module& m : modules)
    if (m.main) return &m;
  return modules.empty() ? nullptr : &modules.front();
}

namespace {
bool parseHexId(const std::string& hex, std::string& out) {
  if (hex.size() % 2 || hex.size() > 40) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    // Both digits are checked first because stoi would accept a sign or a blank and throws on text
    // it can't read.
    if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
      return false;
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  // The id is always 20 bytes long: eight digits give four bytes and sixteen NULs behind them.
  out.resize(20, '\0');
  return true;
}

// The rest of a line after its keyword and one blank, kept as it stands.
std::string restOf(const std::string& line, const std::string& word) {
  // A keyword with nothing behind it gives an empty text, which still counts as a line of the
  // source or listing.
  return line.size() > word.size() + 1 ? line.substr(word.size() + 1) : std::string();
}
}  // namespace

// Stops at the first error and returns nothing, with the line number and the reason in error. The
// program's name and library come from the caller, not from the text.
std::optional<Program> parseProgram(const std::string& text, const std::string& name,
                                    const std::string& library, std::string& error) {
  Program p;
  // The structures, arrays and pointers whose members are still being read.
  std::vector<Variable> open;
  p.name = upper(name);
  p.library = upper(library);
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::istringstream words(raw);
    std::string word;
    if (!(words >> word) || word[0] == '#') continue;
    // Fetched anew for each line, since adding a module may move the others in memory.
    Module* m = p.modules.empty() ? nullptr : &p.modules.back();
    auto addVariable = [&](Variable v) {
      if (open.empty())
        m->variables.push_back(std::move(v));
      else
        open.back().members.push_back(std::move(v));
    };
    // A variable is attached only at its "end", so one left open here would land in the next
    // module.
    if (!open.empty() && word == "module") return fail(open.back().name + " has no end");
    if (word == "type") {
      if (!(words >> p.type) || (p.type != "*PGM" && p.type != "*SRVPGM"))
        return fail("type must be *PGM or *SRVPGM");
    } else if (word == "timestamp") {
      if (!(words >> p.timestamp) || p.timestamp.size() != 13)
        return fail("a time stamp has 13 characters");
    } else if (word == "module") {
      Module nm;
      if (!(words >> nm.name) || nm.name.size() > 10) return fail("a module needs a name of at most 10 characters");
      nm.name = upper(nm.name);
      nm.fileName = nm.name;
      parseHexId("00050000", nm.compilerId);
      std::string opt;
      while (words >> opt) {
        if (opt == "main") {
          nm.main = true;
        } else if (opt == "nodebug") {
          nm.debuggable = false;
        } else if (opt == "compiler") {
          std::string hex;
          if (!(words >> hex) || !parseHexId(hex, nm.compilerId))
            return fail("compiler takes up to 20 bytes in hexadecimal");
        } else {
          return fail("unknown module option \"" + opt + "\"");
        }
      }
      p.modules.push_back(std::move(nm));
    } else if (!m) {
      // The keywords below all work on the last module, so this test also keeps them from using a
      // null pointer.
      return fail("\"" + word + "\" before the first module");
    } else if (word == "proc") {
      Procedure pr;
      if (!(words >> pr.name >> pr.dictId >> pr.firstStmt >> pr.lastStmt))
        return fail("proc takes a name, a dictionary id and its first and last statement");
      m->procedures.push_back(pr);
    } else if (word == "file") {
      if (!(words >> m->fileName)) return fail("file takes a name");
      std::string fmt;
      if (words >> fmt) {
        if (fmt.size() != 8) return fail("a file format has 8 characters");
        m->fileFormat = fmt;
      }
    } else if (word == "source") {
      // The line is cut at the keyword first, so its own indentation is dropped while the
      // indentation of the text behind it stays.
      m->source.push_back(restOf(raw.substr(raw.find(word)), word));
    } else if (word == "listing") {
      m->listing.push_back(restOf(raw.substr(raw.find(word)), word));
    } else if (word == "stmt") {
      Statement s;
      if (!(words >> s.textLine)) return fail("stmt takes its text line");
      // The result of this read is not tested: a statement may leave out its listing line.
      words >> s.listingLine;
      m->statements.push_back(s);
    } else if (word == "var") {
      Variable v;
      if (!(words >> v.name >> v.dataType)) return fail("var takes a name, a data type and a value");
      std::string value;
      // Takes the rest of the line, so a value may contain blanks; those in front of it are
      // skipped.
      std::getline(words >> std::ws, value);
      v.value = value;
      addVariable(std::move(v));
    } else if (word == "struct" || word == "array" || word == "pointer") {
      Variable v;
      v.kind = word == "struct" ? Variable::structure : word == "array" ? Variable::array : Variable::pointer;
      if (!(words >> v.name >> v.dataType)) return fail(word + " takes a name and a data type");
      if (v.kind == Variable::array && !(words >> v.items)) return fail("array takes its number of items");
      if (v.kind == Variable::pointer) {
        std::string value;
        std::getline(words >> std::ws, value);
        v.value = value;
      }
      open.push_back(std::move(v));
    } else if (word == "end") {
      if (open.empty()) return fail("end without struct, array or pointer");
      Variable v = std::move(open.back());
      // Popped before it is added, because addVariable looks at the top of the stack: that is now
      // the enclosing variable, or none for one at module level.
      open.pop_back();
      addVariable(std::move(v));
    } else {
      return fail("unknown keyword \"" + word + "\"");
    }
  }
  if (!open.empty()) return fail(open.back().name + " has no end");
  // Checked only now because a statement may stand before the source and listing lines it names.
  // Errors from here on carry the number of the last line read.
  for (const Module& m : p.modules) {
    for (const Statement& s : m.statements) {
      if (s.textLine < 1 || s.textLine > static_cast<int>(m.source.size()))
        return fail("module " + m.name + ": a statement names text line " +
                    std::to_string(s.textLine) + ", which the source does not have");
      if (s.listingLine < 0 || s.listingLine > static_cast<int>(m.listing.size()))
        return fail("module " + m.name + ": a statement names listing line " +
                    std::to_string(s.listingLine) + ", which the listing does not have");
    }
  }
  if (p.modules.empty()) return fail("a program needs at least one module");
  return p;
}

// Searches the libraries for NAME.DBGPGM, without regard to case, and parses the first match. An
// empty library name or one of the special names below searches them all.
std::optional<Program> ProgramStore::find(const std::string& library, const std::string& name,
                                          std::string& error) const {
  namespace fs = std::filesystem;
  std::string lib = upper(trimRight(library));
  std::string want = upper(trimRight(name)) + ".DBGPGM";
  std::error_code ec;
  std::vector<fs::path> libs;
  // With an error code a missing directory gives an empty loop rather than an exception, and the
  // search ends in "not found".
  for (const auto& e : fs::directory_iterator(dir_, ec))
    if (e.is_directory(ec)) libs.push_back(e.path());
  // Directory order is unspecified; sorting makes the same library win each time when two hold the
  // same program.
  std::sort(libs.begin(), libs.end());
  bool anyLibrary = lib.empty() || lib == "*LIBL" || lib == "*CURLIB" || lib == "*ALL";
  for (const fs::path& l : libs) {
    if (!anyLibrary && upper(l.filename().string()) != lib) continue;
    for (const auto& f : fs::directory_iterator(l, ec)) {
      if (upper(f.path().filename().string()) != want || !f.is_regular_file(ec)) continue;
      std::ifstream in(f.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      std::string why;
      auto p = parseProgram(text.str(), trimRight(name), l.filename().string(), why);
      if (!p) error = f.path().string() + ": " + why;
      // A match that doesn't parse ends the search too: the error names that file and no later
      // library is tried.
      return p;
    }
  }
  error = "program " + upper(trimRight(name)) + " not found in " + (anyLibrary ? "any library" : lib);
  return std::nullopt;
}

}  // namespace hostsim
