// QPKWFILE and QPKWDSPF, the toolset's record-access programs in QVANT: the record formats of a
// database file (request 1), the fields (4) and key fields (25) of a record format, and the
// record formats of a display file (QPKWDSPF request 1). Both take the 356-byte request block
// and a receiver. The receiver: a 140-byte header (entry count at 0, item count at 4, the
// qualified file name at 8, bytes returned 104, information area 108, item area 116, first
// entry 124, entry bytes in the continuation space 128, entry size 136), the information area,
// the item area, and the entries last.
#include "api_support.h"

#include "host/store.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

namespace emulated {
namespace {

constexpr std::size_t kBlock = 356;
constexpr std::size_t kHeader = 140;
constexpr std::size_t kFieldEntry = 256;
constexpr std::size_t kFormatInfo = 416;
constexpr std::size_t kFieldInfo = 160;
constexpr std::size_t kLargest = 28316;

struct ValueEntry {
  unsigned code = 0;
  std::vector<std::string> texts;
};
struct Field {
  std::string name, second, alternative, heading[3], text, edit, extra;
  int type = 4, digits = 0, decimals = 0, length = 0;
  int ccsid[3] = {0, 0, 0};
  std::map<int, unsigned> chars;
  std::vector<ValueEntry> values;
};
struct Format {
  std::string name;
  char type = ' ';
  std::string text;
  std::vector<Field> fields;
  std::vector<std::string> keys;
};
struct File {
  bool copy = false;
  std::string text;
  std::vector<Format> formats;
};

int number(const std::string& s) {
  if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return std::atoi(s.c_str());
}

std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == by) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

// The text form of "hostctl describe" (README.md); unknown lines are skipped.
File parse(const std::string& text) {
  File f;
  std::istringstream in(text);
  std::string line;
  Format* format = nullptr;
  Field* field = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t sp = line.find(' ');
    std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (key == "copy") f.copy = true;
    else if (key == "format") {
      auto w = split(value, ' ');
      f.formats.push_back({});
      format = &f.formats.back();
      field = nullptr;
      format->name = w[0] == "*BLANK" ? "" : w[0];
      if (w.size() > 1 && !w[1].empty()) format->type = w[1][0];
    } else if (key == "text") {
      (field ? field->text : format ? format->text : f.text) = value;
    } else if (key == "key" && format) {
      format->keys.push_back(value);
    } else if (key == "field" && format) {
      format->fields.push_back({});
      field = &format->fields.back();
      field->name = value;
    } else if (field) {
      if (key == "type") field->type = number(value);
      else if (key == "digits") field->digits = number(value);
      else if (key == "decimals") field->decimals = number(value);
      else if (key == "length") field->length = number(value);
      else if (key == "second") field->second = value;
      else if (key == "alt") field->alternative = value;
      else if (key == "heading1") field->heading[0] = value;
      else if (key == "heading2") field->heading[1] = value;
      else if (key == "heading3") field->heading[2] = value;
      else if (key == "edit") field->edit = value;
      else if (key == "extra") field->extra = value;
      else if (key == "ccsid") {
        auto w = split(value, ' ');
        for (std::size_t i = 0; i < 3 && i < w.size(); ++i) field->ccsid[i] = number(w[i]);
      } else if (key == "char") {
        auto w = split(value, ' ');
        if (w.size() == 2 && number(w[0]) >= 238 && number(w[0]) <= 254)
          field->chars[number(w[0])] = static_cast<unsigned>(number(w[1])) & 0xFF;
      } else if (key == "value") {
        auto w = value.find(' ');
        ValueEntry v;
        v.code = static_cast<unsigned>(number(value.substr(0, w))) & 0xFF;
        if (w != std::string::npos) v.texts = split(value.substr(w + 1), '|');
        field->values.push_back(std::move(v));
      }
    }
  }
  return f;
}

// A file without a description of its own: its formats and fields as the store keeps them.
File fromStore(const FileDescription& d) {
  File f;
  f.text = d.text;
  for (const auto& rf : d.formats) {
    Format fmt;
    fmt.name = rf.name;
    fmt.keys = rf.keys;
    for (const auto& fd : rf.fields) {
      Field fl;
      fl.name = fd.name;
      fl.type = fd.type == 'P' ? 3 : fd.type == 'S' ? 2 : fd.type == 'B' ? 0 : 4;
      fl.digits = fl.type == 4 ? 0 : fd.length;
      fl.decimals = fd.decimals;
      fl.length = fl.type == 3 ? fd.length / 2 + 1 : fl.type == 0 ? (fd.length < 5 ? 2 : 4) : fd.length;
      fmt.fields.push_back(std::move(fl));
    }
    f.formats.push_back(std::move(fmt));
  }
  return f;
}

void put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  putBe32(reinterpret_cast<std::uint8_t*>(s.data()) + at, v);
}
void putText(std::string& s, std::size_t at, std::size_t width, const std::string& t, int ccsid) {
  std::string f = t.substr(0, width);
  f.resize(width, ' ');
  s.replace(at, width, toHostText(f, ccsid));
}
std::string item(const std::string& body) {
  std::string i(2, '\0');
  put16(i, 0, static_cast<unsigned>(body.size()));
  return i + body;
}

// The request block's message: status, then the id at 246 and its data at 253.
void status(std::uint8_t* block, unsigned st, const std::string& id, const std::string& data, int ccsid) {
  block[100] = static_cast<std::uint8_t>(st >> 8);
  block[101] = static_cast<std::uint8_t>(st);
  block[102] = block[103] = 0xFF;
  if (!id.empty()) {
    std::string i = toHostText(id.substr(0, 7), ccsid), d = data.substr(0, 100);
    d.resize(100, ' ');
    d = toHostText(d, ccsid);
    std::memcpy(block + 246, i.data(), std::min<std::size_t>(7, i.size()));
    std::memcpy(block + 253, d.data(), 100);
  }
}

struct Request {
  unsigned code;
  std::size_t length;
  std::string format, library, file;
};

Request readRequest(const Parameter& block, const Parameter& receiver, int ccsid) {
  Request r;
  r.code = (unsigned(block.data[0]) << 8) | block.data[1];
  r.length = std::min<std::size_t>(be32(block.data + 4), receiver.size);
  r.format = text(block, ccsid, 20, 10);
  r.library = text(block, ccsid, 30, 10);
  r.file = text(block, ccsid, 40, 10);
  return r;
}

// Where the file is and what it holds; a message id when it cannot be read. `copyNeeded` for a
// file marked "copy" asked for outside QTEMP.
std::string locate(Job& job, const Request& r, std::string& where, File& file, bool& copyNeeded,
                   std::string* attribute = nullptr) {
  const std::string& server = job.server().name;
  copyNeeded = false;
  if (r.library != "*LIBL" && r.library != "*CURLIB" && r.library != "QTEMP" &&
      !libraryExists(server, r.library))
    return "CPF9810";
  where = job.resolve(r.library, r.file, "*FILE");
  if (where.empty()) return "CPF9812";
  std::string from = where;
  if (where == "QTEMP") from = job.qtemp[r.file + " *FILE"].fromLibrary;
  auto d = fileDescription(server, from, r.file);
  if (!d) return "CPF9812";
  if (attribute) *attribute = d->attribute;
  auto t = fileDescriptionText(server, from, r.file);
  file = t ? parse(*t) : fromStore(*d);
  if (file.copy && where != "QTEMP") copyNeeded = true;
  return {};
}

// The receiver, as much of it as the receiver holds; the header's counts and offsets first.
struct Answer {
  std::string info, items, entries;
  std::size_t count = 0, itemCount = 0, entrySize = 0;
};

void deliver(const Answer& a, Parameter& receiver, std::size_t length, const std::string& qualified,
             int ccsid, std::size_t entryBytesKept = 0, std::size_t entriesHeld = SIZE_MAX) {
  std::string head(kHeader, '\0');
  put16(head, 0, static_cast<unsigned>(a.count));
  put16(head, 4, static_cast<unsigned>(a.itemCount));
  putText(head, 8, 20, qualified, ccsid);
  std::size_t info = kHeader, items = info + a.info.size(), first = items + a.items.size();
  std::size_t held = std::min(entriesHeld, a.count) * a.entrySize;
  put32(head, 104, static_cast<std::uint32_t>(first + held));
  put32(head, 108, static_cast<std::uint32_t>(info));
  put32(head, 116, static_cast<std::uint32_t>(items));
  put32(head, 124, static_cast<std::uint32_t>(first));
  put32(head, 128, static_cast<std::uint32_t>(entryBytesKept));
  put32(head, 136, static_cast<std::uint32_t>(a.entrySize));
  std::string all = head + a.info + a.items + a.entries.substr(0, held);
  std::memcpy(receiver.data, all.data(), std::min(all.size(), length));
}

// What every program does first: the request block checked and read, and the fault the server
// is set to give for this program answered. Empty: the program goes on with the request.
std::optional<Outcome> opening(Job& job, std::vector<Parameter>& ps, const char* program, Request& r) {
  if (ps.size() < 2 || ps[0].size < kBlock) return Outcome::escape("MCH0802", {});
  int ccsid = job.ccsid();
  r = readRequest(ps[0], ps[1], ccsid);
  std::string faultId;
  if (auto st = statusFault(job.server().name, program, r.code, &faultId)) {
    status(ps[0].data, *st, *st ? faultId : "", program, ccsid);
    return Outcome::normal();
  }
  return std::nullopt;
}

std::string fieldEntry(const Field& f, int ccsid, std::string& items, std::size_t& itemCount) {
  std::string e(kFieldEntry, '\0');
  put16(e, 2, static_cast<unsigned>(f.type));
  put16(e, 8, static_cast<unsigned>(f.digits));
  put16(e, 10, static_cast<unsigned>(f.decimals));
  if (!f.edit.empty()) {
    std::string body(2 + 17, '\0');
    put16(body, 0, static_cast<unsigned>(19 + f.edit.size()));
    body += toHostText(f.edit, ccsid);
    put16(e, 12, 1);
    put16(e, 14, static_cast<unsigned>(itemCount++));
    items += item(body);
  }
  if (!f.values.empty()) {
    std::string body(2 + 14, '\0');
    put16(body, 0, static_cast<unsigned>(f.values.size()));
    for (const auto& v : f.values) {
      std::string entry(16, '\0');
      entry[0] = static_cast<char>(v.code);
      put16(entry, 1, static_cast<unsigned>(v.texts.size()));
      for (const auto& t : v.texts) {
        std::string tx(16, '\0');
        put16(tx, 0, static_cast<unsigned>(t.size()));
        entry += tx + toHostText(t, ccsid);
      }
      put16(entry, 3, static_cast<unsigned>(entry.size()));
      body += entry;
    }
    put16(e, 16, 1);
    put16(e, 18, static_cast<unsigned>(itemCount++));
    items += item(body);
  }
  if (!f.extra.empty()) {
    put16(e, 20, static_cast<unsigned>(itemCount++));
    put16(e, 22, static_cast<unsigned>(f.extra.size()));
    items += item(toHostText(f.extra, ccsid));
  }
  put16(e, 24, static_cast<unsigned>(std::min<std::size_t>(f.alternative.size(), 30)));
  put16(e, 26, static_cast<unsigned>(f.length));
  for (int i = 0; i < 3; ++i) put16(e, 28 + 2 * static_cast<std::size_t>(i), static_cast<unsigned>(f.ccsid[i]));
  putText(e, 38, 30, f.name, ccsid);
  putText(e, 68, 30, f.second, ccsid);
  putText(e, 98, 30, f.alternative, ccsid);
  for (int i = 0; i < 3; ++i) putText(e, 128 + 20 * static_cast<std::size_t>(i), 20, f.heading[i], ccsid);
  putText(e, 188, 50, f.text, ccsid);
  for (int c : {238, 240, 241, 242, 246, 254}) putText(e, static_cast<std::size_t>(c), 1, " ", ccsid);
  for (const auto& [at, v] : f.chars) {
    char b = static_cast<char>(v);
    // The characters the reader converts are kept in the host's code page.
    bool converted = at == 238 || at == 240 || at == 241 || at == 242 || at == 254 ||
                     (at == 247 && v != 0 && v != 238);
    e[static_cast<std::size_t>(at)] = converted ? toHostText(std::string(1, b), ccsid)[0] : b;
  }
  return e;
}

// Puts the answer in the receiver with its status: whole when it fits; nothing when not even the
// header fits; else, where `mayContinue` and the receiver is the largest, the whole list in the
// continuation space and what fits in the receiver; else the header alone.
void answer(Job& job, const Answer& a, std::vector<Parameter>& ps, const Request& r,
            const std::string& qualified, int ccsid, bool mayContinue) {
  std::uint8_t* block = ps[0].data;
  std::size_t fixed = kHeader + a.info.size() + a.items.size();
  if (fixed + a.entries.size() <= r.length) {
    status(block, 0, {}, {}, ccsid);
    deliver(a, ps[1], r.length, qualified, ccsid);
  } else if (r.length < kHeader) {
    if (r.length >= 2) ps[1].data[0] = ps[1].data[1] = 0;
    status(block, 7, {}, {}, ccsid);
  } else if (mayContinue && r.length >= kLargest) {
    std::size_t fit = fixed > r.length ? 0 : (r.length - fixed) / a.entrySize;
    job.qtemp["QPKWFLKX *USRSPC"] = TempObject{"QPKWFLKX", "*USRSPC", "QTEMP", a.entries};
    deliver(a, ps[1], r.length, qualified, ccsid, a.entries.size(), fit);
    status(block, 10, {}, {}, ccsid);
  } else {
    deliver(a, ps[1], r.length, qualified, ccsid, 0, 0);
    status(block, 6, {}, {}, ccsid);
  }
}

// The list-size rule of the faults file: a field list that fits its receiver is reported as a
// list of more entries, its rest said to be in the continuation space, which holds no more than
// the real ones. False when no rule applies.
bool answerLargerList(Job& job, Answer a, std::vector<Parameter>& ps, const Request& r,
                      const std::string& qualified, int ccsid) {
  auto entries = platform::host::entriesFault(job.server().name, "QPKWFILE", r.code);
  std::size_t fixed = kHeader + a.info.size() + a.items.size();
  if (!entries || *entries <= a.count || fixed + a.entries.size() > r.length) return false;
  std::size_t real = a.count;
  a.count = *entries;
  job.qtemp["QPKWFLKX *USRSPC"] = TempObject{"QPKWFLKX", "*USRSPC", "QTEMP", a.entries};
  deliver(a, ps[1], r.length, qualified, ccsid, a.entries.size(), real);
  status(ps[0].data, 10, {}, {}, ccsid);
  return true;
}

Outcome fileProgram(Job& job, std::vector<Parameter>& ps) {
  Request r{};
  if (auto answered = opening(job, ps, "QPKWFILE", r)) return *answered;
  int ccsid = job.ccsid();
  std::uint8_t* block = ps[0].data;
  if (r.code != 1 && r.code != 4 && r.code != 25) {
    status(block, 9, "CPF9899", "QPKWFILE " + std::to_string(r.code), ccsid);
    return Outcome::normal();
  }
  std::string where;
  File file;
  bool copyNeeded = false;
  std::string id = locate(job, r, where, file, copyNeeded);
  if (!id.empty()) {
    status(block, 1, id, (r.file + std::string(10, ' ')).substr(0, 10) + r.library, ccsid);
    return Outcome::normal();
  }
  if (copyNeeded) {
    status(block, 5, "CPF9899", r.file, ccsid);
    return Outcome::normal();
  }
  Answer a;
  std::string qualified = (r.file + std::string(10, ' ')).substr(0, 10) + where;
  const Format* fmt = nullptr;
  if (r.code == 1) {
    a.entrySize = 11;
    a.info.assign(kFormatInfo, '\0');
    putText(a.info, 0, 10, r.file, ccsid);
    putText(a.info, 10, 10, where, ccsid);
    putText(a.info, 20, 50, file.text, ccsid);
    for (const auto& f : file.formats) {
      std::string e(11, ' ');
      e.replace(0, std::min<std::size_t>(10, f.name.size()), f.name.substr(0, 10));
      e[10] = f.type;
      a.entries += toHostText(e, ccsid);
      ++a.count;
    }
  } else {
    for (const auto& f : file.formats)
      if (f.name == r.format) fmt = &f;
    if (!fmt) {
      status(block, 1, "CPF9801", r.format, ccsid);
      return Outcome::normal();
    }
    a.entrySize = kFieldEntry;
    a.info.assign(kFieldInfo, '\0');
    std::uint32_t length = 0;
    for (const auto& f : fmt->fields) length += static_cast<std::uint32_t>(f.length);
    put32(a.info, 66, length);
    putText(a.info, 70, 10, fmt->name, ccsid);
    putText(a.info, 80, 13, "LVL" + fmt->name, ccsid);
    putText(a.info, 93, 50, fmt->text, ccsid);
    put16(a.info, 143, static_cast<unsigned>(fmt->fields.size()));
    std::vector<const Field*> chosen;
    if (r.code == 4) {
      for (const auto& f : fmt->fields) chosen.push_back(&f);
    } else {
      for (const auto& k : fmt->keys)
        for (const auto& f : fmt->fields)
          if (f.name == k) chosen.push_back(&f);
    }
    for (const Field* f : chosen) {
      a.entries += fieldEntry(*f, ccsid, a.items, a.itemCount);
      ++a.count;
    }
  }
  if (r.code == 1 || !answerLargerList(job, a, ps, r, qualified, ccsid))
    answer(job, a, ps, r, qualified, ccsid, r.code != 1);
  return Outcome::normal();
}

Outcome displayFileProgram(Job& job, std::vector<Parameter>& ps) {
  Request r{};
  if (auto answered = opening(job, ps, "QPKWDSPF", r)) return *answered;
  int ccsid = job.ccsid();
  std::uint8_t* block = ps[0].data;
  std::string where, attribute;
  File file;
  bool copyNeeded = false;
  std::string id = locate(job, r, where, file, copyNeeded, &attribute);
  if (id == "CPF9810") return status(block, 3, id, r.library, ccsid), Outcome::normal();
  if (!id.empty()) return status(block, 1, id, r.file, ccsid), Outcome::normal();
  if (attribute != "DSPF") return status(block, 4, "CPF9899", r.file, ccsid), Outcome::normal();
  if (copyNeeded) return status(block, 5, "CPF9899", r.file, ccsid), Outcome::normal();
  Answer a;
  a.entrySize = 11;
  for (const auto& f : file.formats) {
    std::string e(11, ' ');
    e.replace(0, std::min<std::size_t>(10, f.name.size()), f.name.substr(0, 10));
    e[10] = f.type;
    a.entries += toHostText(e, ccsid);
    ++a.count;
  }
  std::string qualified = (r.file + std::string(10, ' ')).substr(0, 10) + where;
  answer(job, a, ps, r, qualified, ccsid, false);
  return Outcome::normal();
}
// QPKWPAPI: projects (21; 24 those the user may use, which here are all: the store keeps no
// authorities), groups of a project (22), parts of a group (23; part type "*DFT" any type).
Outcome projectProgram(Job& job, std::vector<Parameter>& ps) {
  Request r{};  // a fault answered keeps no header in the receiver: no "V"
  if (auto answered = opening(job, ps, "QPKWPAPI", r)) return *answered;
  int ccsid = job.ccsid();
  std::uint8_t* block = ps[0].data;
  std::string format = text(ps[0], ccsid, 116, 10), project = text(ps[0], ccsid, 136, 32),
              group = text(ps[0], ccsid, 169, 32), type = text(ps[0], ccsid, 235, 10);
  bool parts = format == "PARL0100";
  std::size_t size = parts ? 20 : 64, half = size / 2;
  auto all = projectEntries(job.server().name);
  auto has = [&](const std::string& prj, const std::string& grp) {
    return std::any_of(all.begin(), all.end(), [&](const ProjectEntry& e) {
      return e.project == prj && (grp.empty() || e.group == grp);
    });
  };
  if ((r.code == 22 || r.code == 23) && !has(project, "")) {
    status(block, 1, "KVD1001", project, ccsid);
    return Outcome::normal();
  }
  if (r.code == 23 && !has(project, group)) {
    status(block, 1, "KVD1002", group, ccsid);
    return Outcome::normal();
  }
  std::string entries;
  std::size_t count = 0;
  for (const auto& e : all) {
    std::string name, kind = e.type;
    if ((r.code == 21 || r.code == 24) && e.group.empty() && e.part.empty()) name = e.project;
    else if (r.code == 22 && e.project == project && !e.group.empty() && e.part.empty()) name = e.group;
    else if (r.code == 23 && e.project == project && e.group == group && !e.part.empty() &&
             (type == "*DFT" || type == e.type))
      name = e.part;
    else continue;
    std::string entry(size, ' ');
    entry.replace(0, std::min(half, name.size()), name.substr(0, half));
    entry.replace(half, std::min(half, kind.size()), kind.substr(0, half));
    entries += toHostText(entry, ccsid);
    ++count;
  }
  if (r.code < 21 || r.code > 24) {
    status(block, 9, "CPF9899", "QPKWPAPI " + std::to_string(r.code), ccsid);
    return Outcome::normal();
  }
  std::string head(kHeader, '\0');
  putText(head, 8, 60, "", ccsid);
  putText(head, 68, 4, "V" + format.substr(5, 3), ccsid);
  std::size_t fit = r.length >= kHeader ? std::min(count, (r.length - kHeader) / size) : 0;
  put32(head, 124, kHeader);
  put32(head, 128, static_cast<std::uint32_t>(fit * size));
  put32(head, 132, static_cast<std::uint32_t>(fit));
  put32(head, 136, static_cast<std::uint32_t>(size));
  std::string all2 = head + entries.substr(0, fit * size);
  std::memcpy(ps[1].data, all2.data(), std::min(all2.size(), r.length));
  status(block, fit < count ? 6 : 0, {}, {}, ccsid);
  return Outcome::normal();
}
// Text save pieces (6 first, 7 the next): records end at FF FF and at the end of the piece (a
// lone FF there ends its record too). Each is cut to `width`; `cut` tells whether one was longer.
std::vector<std::string> textRecords(std::string_view data, std::size_t width, bool& cut) {
  std::vector<std::string> out;
  cut = false;
  auto add = [&](std::string_view r) {
    if (r.size() > width) cut = true;
    out.emplace_back(r.substr(0, width));
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < data.size();) {
    if (data[i] == '\xFF' && data[i + 1] == '\xFF') {
      add(data.substr(start, i - start));
      i += 2;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < data.size()) {
    std::string_view tail = data.substr(start);
    if (tail.back() == '\xFF') tail.remove_suffix(1);
    add(tail);
  }
  return out;
}

// A member as restore text: each record with its trailing blanks trimmed (an empty one keeps
// one blank) and the host record end FF after it.
std::string restoreText(const std::vector<std::string>& records) {
  std::string out;
  for (const auto& r : records) {
    std::size_t n = r.size();
    while (n > 0 && r[n - 1] == '\x40') --n;
    out.append(r, 0, n);
    if (n == 0) out += '\x40';
    out += '\xFF';
  }
  return out;
}

// QPKWSAPI: text saves (6 first piece, 7 the next) into a member and text restores (10, 11)
// from it; binary saves (8, 9) into a data member and binary restores (12, 13) from it; and
// request 20, the record's data length of a file at 104 (a source file's record length less
// its 12 bytes of sequence number and date).
Outcome transferProgram(Job& job, std::vector<Parameter>& ps) {
  Request r{};
  if (auto answered = opening(job, ps, "QPKWSAPI", r)) return *answered;
  int ccsid = job.ccsid();
  std::uint8_t* block = ps[0].data;
  bool binary = r.code == 8 || r.code == 9 || r.code == 12 || r.code == 13;
  bool text = r.code == 6 || r.code == 7 || r.code == 10 || r.code == 11;
  if (r.code != 20 && !binary && !text) {
    status(block, 9, "CPF9899", "QPKWSAPI " + std::to_string(r.code), ccsid);
    return Outcome::normal();
  }
  std::string where;
  File file;
  bool copyNeeded = false;
  std::string id = locate(job, r, where, file, copyNeeded);
  if (!id.empty()) {
    status(block, id == "CPF9810" ? 3 : 1, id, r.file, ccsid);
    return Outcome::normal();
  }
  std::string from = where == "QTEMP" ? job.qtemp[r.file + " *FILE"].fromLibrary : where;
  const std::string& server = job.server().name;
  if (r.code == 8 || r.code == 9) {
    // The first S bytes are kept (S, the size hint); request 8 with no data creates the member.
    std::size_t keep = be32(block + 8);
    bool ok = writeDataMember(server, from, r.file, r.format,
                              std::string_view(reinterpret_cast<char*>(ps[1].data), r.length),
                              r.code == 9, keep);
    // S = 0 is an empty file: nothing is kept (the store's 0 would keep everything).
    if (ok && keep == 0) ok = writeDataMember(server, from, r.file, r.format, {}, false);
    if (!ok) return status(block, 1, "CPF9815", r.format, ccsid), Outcome::normal();
    status(block, 0, {}, {}, ccsid);
    return Outcome::normal();
  }
  if (r.code == 6 || r.code == 7) {
    auto d = fileDescription(server, from, r.file);
    if (!d || d->recordLength <= (d->attribute == "SRC" ? 12 : 0))
      return status(block, 1, "CPF9815", r.format, ccsid), Outcome::normal();
    bool source = d->attribute == "SRC";
    std::size_t width = static_cast<std::size_t>(d->recordLength) - (source ? 12 : 0);
    bool cut = false;
    auto records = textRecords(std::string_view(reinterpret_cast<char*>(ps[1].data), r.length), width, cut);
    bool ok;
    if (source) {
      // Sequence numbers go on from the last piece of this save.
      TempObject& next = job.qtemp["QPKWSAPI *SAVE"];
      unsigned long sequence = r.code == 6 || next.content.empty() ? 0 : std::stoul(next.content);
      std::string date = todayDate();
      std::vector<SourceRecord> rs;
      rs.reserve(records.size());
      for (auto& data : records) {
        sequence = std::min(sequence + 100, 999999ul);
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06lu", sequence);
        rs.push_back({digits, date, std::move(data)});
      }
      next.content = std::to_string(sequence);
      ok = r.code == 6 ? writeMember(server, from, r.file, r.format, rs)
                       : appendMember(server, from, r.file, r.format, rs);
    } else {
      std::string bytes;
      for (auto& data : records) {
        data.resize(width, '\x40');
        bytes += data;
      }
      ok = writeDataMember(server, from, r.file, r.format, bytes, r.code == 7);
    }
    if (!ok) return status(block, 1, "CPF9815", r.format, ccsid), Outcome::normal();
    status(block, cut ? 3003 : 0, {}, {}, ccsid);
    return Outcome::normal();
  }
  if (r.code == 10 || r.code == 11) {
    // The member's text is made once, at the first piece; each piece holds whole records.
    TempObject& kept = job.qtemp["QPKWSAPI *TEXT"];
    TempObject& at = job.qtemp["QPKWSAPI *RESTORE"];
    std::size_t pos = at.content.empty() ? 0 : std::stoul(at.content);
    if (r.code == 10) {
      auto d = fileDescription(server, from, r.file);
      std::vector<std::string> records;
      if (d && d->attribute == "SRC") {
        auto rs = readMember(server, from, r.file, r.format);
        if (!rs) return status(block, 1, "CPF9815", r.format, ccsid), Outcome::normal();
        for (auto& one : *rs) records.push_back(std::move(one.data));
      } else {
        auto bytes = readDataMember(server, from, r.file, r.format);
        if (!d || !bytes || d->recordLength <= 0)
          return status(block, 1, "CPF9815", r.format, ccsid), Outcome::normal();
        for (std::size_t at = 0; at < bytes->size(); at += static_cast<std::size_t>(d->recordLength))
          records.push_back(bytes->substr(at, static_cast<std::size_t>(d->recordLength)));
      }
      kept.content = restoreText(records);
      pos = 0;
    }
    const std::string& all = kept.content;
    pos = std::min(pos, all.size());
    std::size_t n = std::min(all.size() - pos, r.length);
    if (pos + n < all.size()) {
      std::size_t end = n == 0 ? std::string::npos : all.rfind('\xFF', pos + n - 1);
      if (end != std::string::npos && end >= pos) n = end + 1 - pos;
    }
    std::memcpy(ps[1].data, all.data() + pos, n);
    putBe32(block + 96, static_cast<std::uint32_t>(n));
    pos += n;
    at.content = std::to_string(pos);
    bool more = pos < all.size();
    if (!more) kept.content.clear();
    status(block, more ? 6 : 0, {}, {}, ccsid);
    return Outcome::normal();
  }
  if (r.code == 12 || r.code == 13) {
    // Pieces of at most the receiver, the position of the job's restore kept between them.
    auto bytes = readDataMember(server, from, r.file, r.format);
    if (!bytes) return status(block, 1, "CPF9815", r.format, ccsid), Outcome::normal();
    TempObject& at = job.qtemp["QPKWSAPI *RESTORE"];
    std::size_t pos = r.code == 12 || at.content.empty() ? 0 : std::stoul(at.content);
    pos = std::min(pos, bytes->size());
    std::size_t n = std::min(bytes->size() - pos, r.length);
    std::memcpy(ps[1].data, bytes->data() + pos, n);
    putBe32(block + 96, static_cast<std::uint32_t>(n));
    at.content = std::to_string(pos + n);
    status(block, pos + n < bytes->size() ? 6 : 0, {}, {}, ccsid);
    return Outcome::normal();
  }
  auto d = fileDescription(job.server().name, from, r.file);
  std::uint32_t length = d ? static_cast<std::uint32_t>(d->attribute == "SRC" ? d->recordLength - 12 : d->recordLength) : 0;
  putBe32(block + 104, length);
  status(block, 0, {}, {}, ccsid);
  return Outcome::normal();
}
}  // namespace

Outcome recordTransferProgram(Job& job, std::vector<Parameter>& ps) { return transferProgram(job, ps); }
Outcome recordProjectProgram(Job& job, std::vector<Parameter>& ps) { return projectProgram(job, ps); }
Outcome recordFileProgram(Job& job, std::vector<Parameter>& ps) { return fileProgram(job, ps); }
Outcome recordDisplayProgram(Job& job, std::vector<Parameter>& ps) {
  return displayFileProgram(job, ps);
}

}  // namespace emulated
