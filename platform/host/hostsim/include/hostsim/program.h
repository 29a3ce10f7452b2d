// The debuggable programs of the emulated host, read from the fixture files of the host
// directory (README.md gives the format): modules with their procedures, views, statements,
// source and listing lines, and variables.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct Procedure {
  std::string name;
  int dictId = 0;
  int firstStmt = 0;
  int lastStmt = 0;
};

struct Statement {
  int textLine = 0;
  int listingLine = 0;
};

// A variable of a module: a scalar, or a structure, array or pointer with its members, items
// or the item it points to. The host answers an evaluation with the variable's nodes.
struct Variable {
  enum Kind { scalar = 0, structure = 1, array = 2, pointer = 3 };
  std::string name;
  int dataType = 0;
  std::string value;  // a scalar's or pointer's
  int kind = scalar;
  int items = 0;  // an array's number of items
  std::vector<Variable> members;
};

// View numbers of a module: text 1, listing 2, statement 3.
enum ViewKind { kTextView = 1, kListingView = 2, kStatementView = 3 };

struct Module {
  std::string name;
  bool main = false;
  bool debuggable = true;
  std::string compilerId;  // 20 bytes
  std::string fileName;
  std::string fileFormat = "RTVF0100";
  std::vector<Procedure> procedures;
  std::vector<std::string> source;
  std::vector<std::string> listing;
  std::vector<Statement> statements;
  std::vector<Variable> variables;

  // A variable by name, or a member by its dotted path ("s.a"); names compare without regard
  // to case.
  const Variable* variable(const std::string& path) const;
  Variable* variable(const std::string& path);
  bool hasView(int kind) const { return kind != kListingView || !listing.empty(); }
  std::vector<int> views() const;
  int lineCount(int kind) const;
  std::string lineText(int kind, int line) const;
  // A line as "QteRetrieveViewText" sends it: a text line after its 6-digit sequence number
  // (the line times 100) and 6-digit date ("000000"), as the member store keeps records; a
  // statement line as the dictionary id in characters 1-10 and the statement number in 11-20,
  // blank-filled; a listing line as it stands.
  std::string viewLine(int kind, int line) const;
  bool executable(int kind, int line) const;
  // Statement number (from 1) of a view line, 0 for none; and the line of a statement in a view.
  int statementAt(int kind, int line) const;
  int lineOf(int kind, int stmt) const;
  const Procedure* procedureOf(int stmt) const;
};

struct Program {
  std::string name;
  std::string library;
  std::string type = "*PGM";
  std::string timestamp = "1261226120000";
  std::vector<Module> modules;

  const Module* module(const std::string& name) const;
  const Module* mainModule() const;
};

// Reads one fixture; returns nothing and sets the error (with its line number) on a bad file.
std::optional<Program> parseProgram(const std::string& text, const std::string& name,
                                    const std::string& library, std::string& error);

// The programs of a host directory: <dir>/<LIBRARY>/<PROGRAM>.dbgpgm. Names compare without
// regard to case, as host names do.
class ProgramStore {
 public:
  explicit ProgramStore(std::string dir) : dir_(std::move(dir)) {}
  // A library of "*LIBL", "*CURLIB" or blank searches every library in name order.
  std::optional<Program> find(const std::string& library, const std::string& name,
                              std::string& error) const;
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

std::string trimRight(std::string s);
std::string upper(std::string s);

}  // namespace hostsim
