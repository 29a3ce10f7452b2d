/*
 * Turns the simulator's data into the flat runs of typed datums that make up its records, appended
 * to a list the caller owns. Nothing in a run marks where an entry begins, so a reader depends on
 * the order and on the counts sent ahead of the entries. Several records also state a size in
 * bytes, worked out by formula rather than from the datums written, so a change to a record's
 * entries must be carried into its formula by hand. The windowed view text is first brought within
 * the view's bounds.
 */
#include "hostsim/records.h"

namespace hostsim {

// The gaps matter as much as the ranges: 6, 8, 21, 30 to 47 and 49 to 59 answer false, as does
// anything below 2 or above 66.
bool failureCarriesErrorCode(int k) {
  return (k >= 2 && k <= 5) || k == 7 || (k >= 9 && k <= 20) || (k >= 22 && k <= 29) || k == 48 ||
         (k >= 60 && k <= 66);
}

void appendErrorCode(Datums& out, const std::string& messageId, const std::string& text) {
  // The replacement data holds at most 64 bytes with its NUL; BytesProvided counts the id, the
  // data and that NUL.
  std::string data = text.substr(0, 63);
  // A seven-character id with ten bytes of data gives 7 + 10 + 1 = 18. The uncut text sent further
  // down is not counted.
  int provided = static_cast<int>(std::min<size_t>(7, messageId.size()) + data.size() + 1);
  out.push_back(Datum::integer(provided));
  out.push_back(Datum::field(messageId, 7));
  out.push_back(Datum::text(data));
  out.push_back(Datum::text(text));
  out.push_back(Datum::text(""));
}

void appendJobList(Datums& out, const std::vector<Job>& jobs) {
  out.push_back(Datum::integer(static_cast<int32_t>(jobs.size())));
  // Four bytes for the count and 10 + 10 + 6 + 10 = 36 for each job, so two jobs give 76.
  out.push_back(Datum::integer(static_cast<int32_t>(4 + 36 * jobs.size())));
  for (const Job& j : jobs) {
    out.push_back(Datum::field(j.name, 10));
    out.push_back(Datum::field(j.user, 10));
    out.push_back(Datum::field(j.number, 6));
    out.push_back(Datum::field(j.status, 10));
  }
}

namespace {
const char* viewTypeName(int view) {
  switch (view) {
    case kTextView: return "*TEXT";
    case kListingView: return "*LISTING";
    default: return "*STATEMENT";
  }
}
}  // namespace

// Writes the totals, then all modules, all procedures, all views and last the pool of procedure
// names. Modules refer to their procedures and views by position, so each loop must go through the
// modules in the same order.
void appendProgramInfo(Datums& out, const Program& p) {
  int M = static_cast<int>(p.modules.size()), P = 0, V = 0;
  std::string pool;
  for (const Module& m : p.modules) {
    P += static_cast<int>(m.procedures.size());
    V += static_cast<int>(m.views().size());
    for (const Procedure& pr : m.procedures) pool += pr.name;
  }
  // One module with two views and the procedures MAIN and CALC gives 32 + 48 + 32 + 96 + 8 = 216.
  int total = 32 + 48 * M + 16 * P + 48 * V + static_cast<int>(pool.size());
  for (int v : {total, M, P, V, static_cast<int>(pool.size())}) out.push_back(Datum::integer(v));
  int firstProc = 0, firstView = 0;
  for (const Module& m : p.modules) {
    int np = static_cast<int>(m.procedures.size()), nv = static_cast<int>(m.views().size());
    // Where a module's entries start, counted from 0 over the whole program: if the first module
    // has two procedures, the second module's begin at 2.
    for (int v : {np, firstProc, nv, firstView, m.main ? 1 : 0, m.debuggable ? 1 : 0})
      out.push_back(Datum::integer(v));
    out.push_back(Datum::field(m.name, 10));
    firstProc += np;
    firstView += nv;
  }
  // The pool has no separators, so a name is found only by its offset and length: MAIN is at 0 and
  // CALC, behind it, at 4.
  int offset = 0;
  for (const Module& m : p.modules)
    for (const Procedure& pr : m.procedures) {
      out.push_back(Datum::integer(offset));
      out.push_back(Datum::integer(static_cast<int32_t>(pr.name.size())));
      out.push_back(Datum::integer(pr.dictId));
      offset += static_cast<int>(pr.name.size());
    }
  for (const Module& m : p.modules)
    for (int v : m.views()) {
      out.push_back(Datum::integer(v));
      out.push_back(Datum::field(viewTypeName(v), 10));
      out.push_back(Datum::opaque(m.compilerId));
      out.push_back(Datum::field(p.timestamp, 13));
    }
  out.push_back(Datum::text(pool));
}

void appendViewFile(Datums& out, const Module& m, int view) {
  // One descriptor: the whole view is one run of the module's one file.
  int lines = m.lineCount(view);
  out.push_back(Datum::integer(24));
  out.push_back(Datum::integer(24));
  out.push_back(Datum::integer(1));
  out.push_back(Datum::integer(0));
  out.push_back(Datum::integer(1));
  out.push_back(Datum::integer(lines));
  const std::string& name = m.fileName;
  // A seven-character file name gives 12 + 32 + 7 = 51. The name itself goes last, after its
  // length.
  int returned = 12 + 32 + static_cast<int>(name.size());
  out.push_back(Datum::integer(returned));
  out.push_back(Datum::integer(returned));
  out.push_back(Datum::integer(1));
  out.push_back(Datum::integer(0));
  out.push_back(Datum::integer(static_cast<int32_t>(name.size())));
  out.push_back(Datum::field(m.fileFormat, 8));
  out.push_back(Datum::integer(1));
  out.push_back(Datum::integer(37));
  out.push_back(Datum::field("US", 2));
  out.push_back(Datum::field("ENU", 3));
  out.push_back(Datum::text(name));
}

// Fits a window of lines into 1 to lines, changing both values in place. A negative count means up
// to the end.
void clampWindow(int lines, int& first, int& count) {
  if (first < 1) first = 1;
  // In 64 bits: a peer's first line and count may each be near the top of their range.
  long long last = static_cast<long long>(first) + count - 1;
  // Of 10 lines, a window from 8 with a count of 5 would end at 12, so the count becomes 3. A
  // first line past the end gives 0 instead of a negative count.
  if (count < 0 || last > lines) count = static_cast<int>(std::max(0LL, static_cast<long long>(lines) - first + 1));
}

void appendViewText(Datums& out, const Module& m, int view, int start, int count, int length) {
  clampWindow(m.lineCount(view), start, count);
  if (length < 0) length = 0;
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string l = m.viewLine(view, start + i).substr(0, static_cast<size_t>(length));
    // Each line is cut or padded to exactly the asked length, because the lines are joined without
    // separators and can only be told apart by position.
    l.resize(static_cast<size_t>(length), ' ');
    text += l;
  }
  int bytes = 16 + static_cast<int>(text.size());
  // The count sent is the clamped one, so it matches the text even if the peer asked for more
  // lines than there are.
  for (int v : {bytes, bytes, count, length}) out.push_back(Datum::integer(v));
  out.push_back(Datum::text(text));
}

void appendResults(Datums& out, const std::vector<Result>& results, const std::string& strings) {
  // Twelve bytes are counted for each result, whatever its kind, though the loop below writes
  // between one and three integers for it.
  int bytes = 12 + 12 * static_cast<int>(results.size()) + static_cast<int>(strings.size());
  out.push_back(Datum::integer(bytes));
  out.push_back(Datum::integer(bytes));
  out.push_back(Datum::integer(static_cast<int32_t>(results.size())));
  for (const Result& r : results) {
    out.push_back(Datum::integer(r.kind));
    // The kind alone tells the reader how many values follow: none for 0, 4 and those above 10,
    // two for 7 and 8, one for the rest.
    if (r.kind == 0 || r.kind == 4 || r.kind > 10) continue;
    out.push_back(Datum::integer(r.first));
    if (r.kind == 7 || r.kind == 8) out.push_back(Datum::integer(r.second));
  }
  // The string space travels as one text: each NUL inside it as the byte 1.
  std::string space = strings;
  // One byte replaces one byte, so positions in the string space and the size counted above still
  // hold.
  for (char& c : space)
    if (c == '\0') c = '\1';
  out.push_back(Datum::text(space));
}

void appendPositions(Datums& out, const std::vector<std::pair<int, int>>& pairs) {
  // Two pairs give 12 + 16 = 28.
  int bytes = 12 + 8 * static_cast<int>(pairs.size());
  out.push_back(Datum::integer(bytes));
  out.push_back(Datum::integer(bytes));
  out.push_back(Datum::integer(static_cast<int32_t>(pairs.size())));
  for (const auto& [line, column] : pairs) {
    out.push_back(Datum::integer(line));
    out.push_back(Datum::integer(column));
  }
}

// Unlike the records above, this one starts with the number of rows alone and states no size in
// bytes.
void appendStack(Datums& out, const std::vector<StackRow>& rows) {
  out.push_back(Datum::integer(static_cast<int32_t>(rows.size())));
  for (const StackRow& r : rows) {
    for (int v : {r.level, r.hostKey, r.entryId, r.statement}) out.push_back(Datum::integer(v));
    out.push_back(Datum::field(r.program, 10));
    out.push_back(Datum::field(r.library, 10));
    out.push_back(Datum::field(r.module, 10));
    out.push_back(Datum::opaque(std::string(1, static_cast<char>(r.programKind))));
    out.push_back(Datum::integer(0));
    out.push_back(Datum::text(r.procedure));
  }
}

namespace {
// The four names that open both the stop and the watch record, kept in one place so that the two
// can't drift apart.
void appendNames(Datums& out, const Program& p, const Module& m) {
  out.push_back(Datum::field(p.name, 10));
  out.push_back(Datum::field(p.library, 10));
  out.push_back(Datum::field(p.type, 10));
  out.push_back(Datum::field(m.name, 10));
}

void appendLines(Datums& out, const std::vector<int>& lines) {
  size_t n = std::min<size_t>(lines.size(), 3);
  out.push_back(Datum::integer(static_cast<int32_t>(n)));
  for (size_t i = 0; i < 3; ++i) out.push_back(Datum::integer(i < n ? lines[i] : 0));
}
}  // namespace

void appendStopRecord(Datums& out, const Program& p, const Module& m, const std::string& flags,
                      const std::vector<int>& lines) {
  appendNames(out, p, m);
  out.push_back(Datum::field(flags, 10));
  appendLines(out, lines);
}

void appendWatchRecord(Datums& out, const Program& p, const Module& m, int watch, int condition,
                       int action, const std::vector<int>& lines) {
  appendNames(out, p, m);
  out.push_back(Datum::integer(watch));
  out.push_back(Datum::integer(condition));
  out.push_back(Datum::integer(action));
  appendLines(out, lines);
}

void appendMessageData(Datums& out, const std::string& messageId, const std::string& data,
                       const std::string& text) {
  // Cut before it is counted, so the length sent is that of the data that follows: 600 bytes go
  // out as 512.
  std::string d = data.substr(0, 512);
  out.push_back(Datum::integer(static_cast<int32_t>(d.size())));
  out.push_back(Datum::field(messageId, 7));
  out.push_back(Datum::field("QCPFMSG", 10));
  out.push_back(Datum::field("QSYS", 10));
  out.push_back(Datum::field("", 1));
  out.push_back(Datum::text(d));
  out.push_back(Datum::text(text.substr(0, 999)));
}

}  // namespace hostsim
