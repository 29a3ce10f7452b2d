// The host APIs every server has in QSYS: system values, object, job and user information, date
// conversion, the library list and user spaces in QTEMP. Each answers within its parameters'
// ranges and reports exceptions through the caller's error-code structure.
#include "system_programs.h"

#include "api_support.h"

#include "host/store.h"

#include <algorithm>
#include <ctime>
#include <set>

namespace emulated {

// The toolset's object list program (object_list.cpp) and record-access programs
// (record_files.cpp).
Outcome objectListProgram(Job& job, std::vector<Parameter>& ps);
Outcome recordFileProgram(Job& job, std::vector<Parameter>& ps);
Outcome recordDisplayProgram(Job& job, std::vector<Parameter>& ps);
Outcome recordProjectProgram(Job& job, std::vector<Parameter>& ps);
Outcome recordTransferProgram(Job& job, std::vector<Parameter>& ps);

// The caller's error structure decides how a failure travels. With none, one under 4 bytes, or a
// leading count of zero, the message goes out as an escape. Otherwise it is written into the
// structure and the call itself ends normally, so a handler must return this result at once and
// must not go on to apiSuccess, which would clear the error again.
Outcome apiError(const Parameter* error, int ccsid, const std::string& id, const std::string& data) {
  if (!error || error->size < 4) return Outcome::escape(id, data);
  std::uint32_t provided = be32(error->data);
  if (provided == 0) return Outcome::escape(id, data);
  // The structure opens with two 4-byte counts, so anything under 8 bytes cannot take the reply
  // and the fault in the structure itself is raised instead.
  if (provided < 8 || error->size < 8) return Outcome::escape("CPF3CF1", {});
  std::string d = data.substr(0, 100);
  // The available count tells the full size of the message, not what fits: 5 bytes of data give 21
  // even if the caller has room for 16. With data cut at 100, it never passes 116.
  putBe32(error->data + 4, static_cast<std::uint32_t>(16 + d.size()));
  // The smaller of the claimed and the actual size bounds the writes, so a caller overstating its
  // structure cannot cause a write past the parameter. Below 16 bytes just the available count is
  // set.
  std::size_t room = std::min<std::size_t>(provided, error->size);
  if (room >= 16) {
    std::string i = toHostText(id.substr(0, 7), ccsid);
    i.resize(7, '\x40');
    std::memcpy(error->data + 8, i.data(), 7);
    error->data[15] = 0;
    std::string hd = toHostText(d, ccsid);
    // Data fills what is left after the 16-byte head: room for 20 takes the first 4 bytes.
    std::size_t n = std::min(room - 16, hd.size());
    std::memcpy(error->data + 16, hd.data(), n);
  }
  return Outcome::normal();
}

// Zero bytes available is how a caller sees that no error occurred. Call it last, after the answer
// is written. A structure that apiError would not fill is left untouched here too.
void apiSuccess(const Parameter* error) {
  if (error && error->size >= 8 && be32(error->data) >= 8) putBe32(error->data + 4, 0);
}

namespace {

// The error structure is the optional last parameter of these APIs, so its absence is passed on as
// null, which apiError and apiSuccess both accept. The pointer refers into the vector and lasts
// only while that is not resized.
const Parameter* errorAt(const std::vector<Parameter>& ps, std::size_t i) {
  return i < ps.size() ? &ps[i] : nullptr;
}

// Fewer parameters than the API needs: the call itself is refused.
Outcome missingParameters() { return Outcome::escape("MCH0802", {}); }

// Fixed-width fields need an exact length, so longer text is cut and shorter text is filled with
// blanks: "QDATE" at width 10 gets five.
std::string pad(std::string_view s, std::size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// Local time, not UTC. The buffer holds 31 characters plus the terminator; the longest format used
// here gives 12, and a new format must stay within that limit.
std::string nowStamp(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// ---- QWCRSVAL --------------------------------------------------------------------------------
struct KnownValue {
  const char* name;
  std::size_t width;  // 0: binary
};
// The widths fix how long each answer is. A name that is not listed can still be answered if the
// server configures it, at the length of its configured text.
const KnownValue kKnownValues[] = {{"QCURSYM", 1}, {"QDECFMT", 1}, {"QIGC", 1},   {"QDATE", 6},
                                   {"QDATFMT", 3}, {"QDATSEP", 1}, {"QTIMSEP", 1}, {"QTIME", 9},
                                   {"QCCSID", 0}};

// Searching from the back lets the last of several settings for the same name win.
std::optional<std::string> configured(const ServerConfig& c, const std::string& name) {
  for (auto it = c.systemValues.rbegin(); it != c.systemValues.rend(); ++it)
    if (it->first == name) return it->second;
  return std::nullopt;
}

// Used for names without a configured value. An unrecognised name gives empty text.
std::string defaultValue(const ServerConfig& c, const std::string& name) {
  if (name == "QCURSYM") return "$";
  if (name == "QDECFMT") return " ";
  if (name == "QIGC") return "0";
  if (name == "QDATFMT") return configured(c, "QDATFMT").value_or("MDY");
  if (name == "QDATSEP") return "/";
  if (name == "QTIMSEP") return ":";
  // The clock is read to the second, so three zeros stand in for the milliseconds and bring the
  // value to its width of 9.
  if (name == "QTIME") return nowStamp("%H%M%S") + "000";
  if (name == "QCCSID") return std::to_string(c.ccsid);
  if (name == "QDATE") {
    // The date follows the configured date format so that the two values agree. 9 March 2024 is
    // 240309 for YMD, 090324 for DMY and 030924 for MDY or any other format.
    std::string f = configured(c, "QDATFMT").value_or("MDY");
    return nowStamp(f == "YMD" ? "%y%m%d" : f == "DMY" ? "%d%m%y" : "%m%d%y");
  }
  return {};
}

// Every entry is built before the receiver is touched, so one unknown name fails the whole request
// without leaving a partial answer.
Outcome retrieveSystemValues(Job& job, std::vector<Parameter>& ps) {
  if (ps.size() < 4) return missingParameters();
  const Parameter* error = errorAt(ps, 4);
  int ccsid = job.ccsid();
  Parameter& receiver = ps[0];
  // A negative length becomes a very large unsigned number, so the minimum then falls back to the
  // receiver's real size. The other handlers with a receiver length use the same step.
  std::size_t length = std::min<std::size_t>(static_cast<std::uint32_t>(binary(ps[1])), receiver.size);
  std::int32_t count = binary(ps[2]);
  // Names lie in 10-byte slots, so a count of 3 needs 30 bytes. Checking this first keeps the loop
  // inside the parameter.
  if (count < 1 || static_cast<std::size_t>(count) * 10 > ps[3].size)
    return apiError(error, ccsid, "CPF1C84", std::to_string(count));
  std::vector<std::string> entries;
  for (std::int32_t i = 0; i < count; ++i) {
    std::string name = text(ps[3], ccsid, static_cast<std::size_t>(i) * 10, 10);
    const KnownValue* known = nullptr;
    for (const auto& k : kKnownValues)
      if (name == k.name) known = &k;
    // Configuration takes precedence over the built-in default, and it also makes a name valid
    // that the table does not list.
    auto value = configured(job.server(), name);
    if (!known && !value) return apiError(error, ccsid, "CPF1028", name);
    std::string v = value ? *value : defaultValue(job.server(), name);
    std::string entry = toHostText(pad(name, 10), ccsid);
    // A binary entry has a 10-byte name, the type and status characters, a length of 4 and the
    // 4-byte number, together 20 bytes when each character takes one.
    if (known && known->width == 0) {
      entry += toHostText("B ", ccsid);
      std::uint8_t b[8];
      putBe32(b, 4);
      putBe32(b + 4, static_cast<std::uint32_t>(std::atol(v.c_str())));
      entry.append(reinterpret_cast<char*>(b), 8);
    } else {
      // Table values are cut or padded to their width; configured extras go out at their own
      // length.
      std::string data = known ? pad(v, known->width) : v;
      entry += toHostText("C ", ccsid);
      std::uint8_t b[4];
      putBe32(b, static_cast<std::uint32_t>(data.size()));
      entry.append(reinterpret_cast<char*>(b), 4);
      entry += toHostText(data, ccsid);
    }
    entries.push_back(std::move(entry));
  }
  // The entries that fit the receiver, after the count and the offset table of those entries.
  std::size_t returned = 0;
  // Entries are dropped from the end until the rest fits. With entries of 20 and 22 bytes, both
  // need 4 + 8 + 42 = 54; a length of 40 fails that, but one entry needs 4 + 4 + 20 = 28 and is
  // returned. If none fits, the answer is a count of zero.
  for (std::size_t n = entries.size(); n > 0; --n) {
    std::size_t need = 4 + 4 * n;
    for (std::size_t i = 0; i < n; ++i) need += entries[i].size();
    if (need <= length) {
      returned = n;
      break;
    }
  }
  if (length < 4) return apiError(error, ccsid, "CPF1C83", std::to_string(length));
  putBe32(receiver.data, static_cast<std::uint32_t>(returned));
  // Offsets count from the start of the receiver. Two entries start after 4 + 8 bytes, so the
  // first is at 12 and, if it is 20 bytes long, the second is at 32.
  std::size_t at = 4 + 4 * returned;
  for (std::size_t i = 0; i < returned; ++i) {
    putBe32(receiver.data + 4 + 4 * i, static_cast<std::uint32_t>(at));
    std::memcpy(receiver.data + at, entries[i].data(), entries[i].size());
    at += entries[i].size();
  }
  apiSuccess(error);
  return Outcome::normal();
}

// ---- QUSROBJD --------------------------------------------------------------------------------
std::string libraryText(std::string_view server, std::string_view lib) {
  // The description is the first line of the library's .LIB file, and counts only if the file
  // begins with "text=". A missing file or another beginning gives an empty description.
  auto t = readWholeFile(serverDirectory(server) + "/" + std::string(lib) + "/.LIB");
  if (!t || t->rfind("text=", 0) != 0) return {};
  std::string s = t->substr(5);
  return s.substr(0, s.find('\n'));
}

// The formats are cumulative: each longer one repeats the shorter one's fields and adds a block.
// The chosen size therefore both sizes the answer and selects the blocks below, and zero marks an
// unknown format.
Outcome objectDescription(Job& job, std::vector<Parameter>& ps) {
  if (ps.size() < 5) return missingParameters();
  const Parameter* error = errorAt(ps, 5);
  int ccsid = job.ccsid();
  std::size_t length = std::min<std::size_t>(static_cast<std::uint32_t>(binary(ps[1])), ps[0].size);
  std::string format = text(ps[2], ccsid, 0, 8);
  std::string name = text(ps[3], ccsid, 0, 10), lib = text(ps[3], ccsid, 10, 10);
  std::string type = text(ps[4], ccsid, 0, 10);
  std::size_t size = format == "OBJD0100"   ? 90
                     : format == "OBJD0200" ? 180
                     : format == "OBJD0300" ? 460
                     : format == "OBJD0400" ? 527
                                            : 0;
  if (!size) return apiError(error, ccsid, "CPF3C21", format);
  if (length < 8) return apiError(error, ccsid, "CPF3C24", std::to_string(length));
  const std::string& server = job.server().name;
  std::string where, attribute, description;
  ObjectDetails details;
  // A library is itself an object in QSYS, so it is looked up by its own name. QTEMP belongs to
  // the job and is accepted without looking for it on the server.
  if (type == "*LIB") {
    if (lib != "QSYS" && lib != "*LIBL") return apiError(error, ccsid, "CPF9810", lib);
    if (name != "QTEMP" && !libraryExists(server, name)) return apiError(error, ccsid, "CPF9801", name);
    where = "QSYS";
    attribute = name == "QTEMP" ? "TEST" : "PROD";
    description = libraryText(server, name);
  } else {
    if (type.size() < 2 || type[0] != '*') return apiError(error, ccsid, "CPF3C31", type);
    // The library is tested before the object so the caller can tell a missing library (CPF9810)
    // from a missing object (CPF9801). The special names and QTEMP are left to the job's own
    // resolution.
    if (lib != "*LIBL" && lib != "*CURLIB" && lib != "QTEMP" && !libraryExists(server, lib))
      return apiError(error, ccsid, "CPF9810", lib);
    where = job.resolve(lib, name, type);
    if (where.empty()) return apiError(error, ccsid, "CPF9801", name);
    // Objects in QTEMP are not looked up on the server, so their attribute, description and
    // details keep their initial values.
    if (where != "QTEMP") {
      auto o = findObject(server, where, name, type);
      if (!o) return apiError(error, ccsid, "CPF9801", name);
      // A source file is reported with the attribute PF, like a data file.
      attribute = type == "*FILE" ? (o->attribute == "SRC" ? "PF" : o->attribute) : o->attribute;
      description = o->text;
      details = objectDetails(server, where, name, type);
    }
  }
  Answer a(size, ccsid);
  a.put(8, 10, name);
  a.put(18, 10, where);
  a.put(28, 10, type);
  a.put(38, 10, where);
  a.put32(48, 1);
  a.put(52, 10, job.server().userProfile);
  a.put(62, 2, "*S");
  // The leading 1 is the century digit for years from 2000, so 9 March 2024 at 10:15:00 reads
  // 1240309101500. Both stamps carry the time of the call.
  a.put(64, 13, "1" + nowStamp("%y%m%d%H%M%S"));
  a.put(77, 13, "1" + nowStamp("%y%m%d%H%M%S"));
  if (size > 90) {
    a.put(90, 10, attribute);
    a.put(100, 50, description);
    a.blanks(150, 30);
  }
  if (size > 180) {
    a.blanks(180, 64);
    a.blanks(252, 208);
  }
  if (size > 460) {
    a.blanks(460, 8);
    a.put32(472, static_cast<std::uint32_t>(details.size));
    a.put32(476, 1);
    a.blanks(480, 37);
    // This must follow the blanking of bytes 480 to 516, which would otherwise wipe the status.
    a.put(480, 1, std::string(1, details.status));
    a.blanks(517, 10);
  }
  a.deliver(ps[0], length);
  apiSuccess(error);
  return Outcome::normal();
}

// ---- QUSRJOBI --------------------------------------------------------------------------------
Outcome jobInformation(Job& job, std::vector<Parameter>& ps) {
  if (ps.size() < 5) return missingParameters();
  const Parameter* error = errorAt(ps, 5);
  int ccsid = job.ccsid();
  std::size_t length = std::min<std::size_t>(static_cast<std::uint32_t>(binary(ps[1])), ps[0].size);
  std::string format = text(ps[2], ccsid, 0, 8);
  std::string jobName = text(ps[3], ccsid, 0, 10), user = text(ps[3], ccsid, 10, 10),
              number = text(ps[3], ccsid, 20, 6);
  const ServerConfig& c = job.server();
  // The job can describe only itself, named either by "*" or by its exact name, user and number
  // together.
  if (jobName != "*" && !(jobName == c.jobName && user == c.userProfile && number == c.jobNumber))
    return apiError(error, ccsid, "CPF3C52", jobName);
  if (format.size() != 8 || format.rfind("JOBI", 0) != 0)
    return apiError(error, ccsid, "CPF3C21", format);
  if (length < 8) return apiError(error, ccsid, "CPF3C24", std::to_string(length));
  const LibraryList& l = job.libraryList;
  // Product and current libraries may be unset. Collecting just the ones that exist keeps the
  // counts below in step with the names written.
  std::vector<std::string> product;
  for (const auto* p : {&l.product1, &l.product2})
    if (!p->empty()) product.push_back(*p);
  std::vector<std::string> current;
  if (!l.current.empty()) current.push_back(l.current);
  bool full = format == "JOBI0700";
  std::size_t entries = l.system.size() + product.size() + current.size() + l.user.size();
  // Each library takes 11 bytes after the 80-byte head: 2 system, 1 current and 3 user libraries
  // make 80 + 66 = 146. Formats other than JOBI0700 get the 64-byte basic part.
  Answer a(full ? 80 + 11 * entries : 64, ccsid);
  a.put(8, 10, c.jobName);
  a.put(18, 10, c.userProfile);
  a.put(28, 6, c.jobNumber);
  a.blanks(34, 16);
  a.put(50, 10, "*ACTIVE");
  a.put(60, 1, "B");
  a.blanks(61, 1);
  if (full) {
    a.put32(64, static_cast<std::uint32_t>(l.system.size()));
    a.put32(68, static_cast<std::uint32_t>(product.size()));
    a.put32(72, static_cast<std::uint32_t>(current.size()));
    a.put32(76, static_cast<std::uint32_t>(l.user.size()));
    // The names carry no marker of their part of the list. A reader splits them by the four
    // counts, so system, product, current and user must be written in the same order as those
    // counts.
    std::size_t at = 80;
    for (const std::vector<std::string>* part :
         std::initializer_list<const std::vector<std::string>*>{&l.system, &product, &current, &l.user})
      for (const auto& lib : *part) {
        a.put(at, 11, lib);
        at += 11;
      }
  }
  a.deliver(ps[0], length);
  apiSuccess(error);
  return Outcome::normal();
}

// ---- QSYRUSRI --------------------------------------------------------------------------------
Outcome userInformation(Job& job, std::vector<Parameter>& ps) {
  if (ps.size() < 4) return missingParameters();
  const Parameter* error = errorAt(ps, 4);
  int ccsid = job.ccsid();
  std::size_t length = std::min<std::size_t>(static_cast<std::uint32_t>(binary(ps[1])), ps[0].size);
  std::string format = text(ps[2], ccsid, 0, 8);
  std::string user = text(ps[3], ccsid, 0, 10);
  const ServerConfig& c = job.server();
  if (user == "*CURRENT") user = c.userProfile;
  std::string description;
  // The job's own profile is valid even if it is not among the configured ones; its description
  // then stays empty.
  bool known = user == c.userProfile;
  for (const auto& [n, t] : c.userProfiles)
    if (n == user) known = true, description = t;
  if (!known) return apiError(error, ccsid, "CPF2204", user);
  if (format.size() != 8 || format.rfind("USRI", 0) != 0)
    return apiError(error, ccsid, "CPF3C21", format);
  if (length < 8) return apiError(error, ccsid, "CPF3C24", std::to_string(length));
  std::string curlib = "*CRTDFT";
  for (const auto& [n, lib] : c.profileLibraries)
    if (n == user && !lib.empty()) curlib = lib;
  // Every other USRI format is answered with the profile name alone.
  if (format != "USRI0300") {
    Answer a(18, ccsid);
    a.put(8, 10, user);
    a.deliver(ps[0], length);
    apiSuccess(error);
    return Outcome::normal();
  }
  std::string home = "/home/" + user;
  std::transform(home.begin(), home.end(), home.begin(),
                 [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; });
  // The home directory varies in length, so it goes behind the 608 fixed bytes and is reached
  // through the offset stored at 600. For "/home/quser", 11 characters, the length at 604 is 43
  // and the whole answer is 651 bytes.
  const std::size_t fixed = 608, path = fixed;
  Answer a(path + 32 + home.size(), ccsid);
  // Blanking covers the whole fixed part after the first 8 bytes, so it has to come before the
  // fields that are laid over it.
  a.blanks(8, 600);
  a.put(8, 10, user);
  a.put32(32, 0);
  a.put(36, 10, "*ENABLED");
  a.put32(56, 0);
  a.put32(68, 0);
  a.put(73, 10, "*USER");
  a.put(98, 10, "*NONE");
  a.put(138, 10, curlib);
  a.put(198, 50, description);
  a.put32(280, 0xFFFFFFFFu);
  a.put32(284, 0);
  a.put32(356, 0);
  a.put32(440, 0);
  a.put32(584, static_cast<std::uint32_t>(fixed));  // no supplemental groups
  a.put32(588, 0);
  a.put32(592, 0);
  a.put32(596, 0);
  a.put32(600, static_cast<std::uint32_t>(path));
  a.put32(604, static_cast<std::uint32_t>(32 + home.size()));
  // The home directory as a path structure: CCSID, country and language, path type, length,
  // delimiter, then the path.
  a.put32(path, static_cast<std::uint32_t>(ccsid));
  a.blanks(path + 4, 8);
  a.put32(path + 12, 0);
  a.put32(path + 16, static_cast<std::uint32_t>(home.size()));
  a.put(path + 20, 2, "/");
  a.blanks(path + 22, 10);
  a.put(path + 32, home.size(), home);
  a.deliver(ps[0], length);
  apiSuccess(error);
  return Outcome::normal();
}

// ---- QWCCVTDT --------------------------------------------------------------------------------
// *YMD, *MDY and *DMY: a century digit, six digits of date, HHMMSS and milliseconds.
Outcome convertDateTime(Job& job, std::vector<Parameter>& ps) {
  if (ps.size() < 4) return missingParameters();
  const Parameter* error = errorAt(ps, 4);
  int ccsid = job.ccsid();
  std::string in = text(ps[0], ccsid, 0, 10), out = text(ps[2], ccsid, 0, 10);
  auto known = [](const std::string& f) { return f == "*YMD" || f == "*MDY" || f == "*DMY"; };
  if (!(known(in) || in == "*CURRENT")) return apiError(error, ccsid, "CPF1060", in);
  if (!known(out)) return apiError(error, ccsid, "CPF1060", out);
  // Exactly 16 bytes are read from the input and written to the output, so both parameters must
  // hold them.
  if (ps[1].size < 16 || ps[3].size < 16) return missingParameters();
  std::string yy, mm, dd, rest;
  if (in == "*CURRENT") {
    // The clock reading is put in *YMD order and treated as such from here on. A filled yy then
    // tells the next step to use it instead of the caller's input parameter.
    std::string s = nowStamp("%y%m%d%H%M%S");
    yy = s.substr(0, 2), mm = s.substr(2, 2), dd = s.substr(4, 2), rest = s.substr(6) + "000";
    in = "*YMD";
  }
  std::string value = in == "*YMD" && !yy.empty()
                          ? "1" + yy + mm + dd + rest
                          : fromHostText(std::string_view(reinterpret_cast<char*>(ps[1].data), 16), ccsid);
  // Insisting on digits first means the fixed cuts and number conversions that follow work on
  // plain numerals.
  if (!std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return apiError(error, ccsid, "CPF1061", value);
  std::string c = value.substr(0, 1), d = value.substr(1, 6);
  rest = value.substr(7);
  if (in == "*YMD") yy = d.substr(0, 2), mm = d.substr(2, 2), dd = d.substr(4, 2);
  if (in == "*MDY") mm = d.substr(0, 2), dd = d.substr(2, 2), yy = d.substr(4, 2);
  if (in == "*DMY") dd = d.substr(0, 2), mm = d.substr(2, 2), yy = d.substr(4, 2);
  int month = std::atoi(mm.c_str()), day = std::atoi(dd.c_str());
  if (month < 1 || month > 12 || day < 1 || day > 31) return apiError(error, ccsid, "CPF1061", value);
  // Century and time pass through unchanged and just the six date digits move. From *MDY to *YMD,
  // 1030924101500000 splits into 1, 030924 and 101500000, and comes out as 1240309101500000.
  std::string result = c + (out == "*YMD" ? yy + mm + dd : out == "*MDY" ? mm + dd + yy : dd + mm + yy) + rest;
  std::string host = toHostText(result, ccsid);
  std::memcpy(ps[3].data, host.data(), 16);
  apiSuccess(error);
  return Outcome::normal();
}

// ---- QLICHGLL --------------------------------------------------------------------------------
Outcome changeLibraryList(Job& job, std::vector<Parameter>& ps) {
  if (ps.size() < 5) return missingParameters();
  const Parameter* error = errorAt(ps, 5);
  int ccsid = job.ccsid();
  const std::string& server = job.server().name;
  // All changes are made to a copy that replaces the job's list after the last check, so a refused
  // call leaves the list as it was.
  LibraryList next = job.libraryList;
  std::string current = text(ps[0], ccsid, 0, 11), p1 = text(ps[1], ccsid, 0, 11),
              p2 = text(ps[2], ccsid, 0, 11);
  // A count of -1 keeps the user part, 0 empties it and 1 to 25 replace it. Names take 11 bytes
  // each, so 3 of them need at least 33.
  std::int32_t n = binary(ps[4]);
  if (n < -1 || n > 25 || (n > 0 && ps[3].size < 11 * static_cast<std::size_t>(n)))
    return apiError(error, ccsid, "CPF2185", std::to_string(n));
  // The name's form is tested before the server is searched for it, so malformed text does not
  // reach that lookup. QTEMP needs neither test.
  auto check = [&](const std::string& lib) {
    return lib == "QTEMP" || (validName(lib) && libraryExists(server, lib));
  };
  // Each given name is paired with the field of the copy that it sets, so the three share one set
  // of rules: *SAME keeps the field, while *NONE, *CRTDFT or blanks clear it.
  for (auto [given, part] : {std::pair{&p1, &next.product1}, std::pair{&p2, &next.product2},
                             std::pair{&current, &next.current}}) {
    if (*given == "*SAME") continue;
    if (*given == "*NONE" || *given == "*CRTDFT" || given->empty()) {
      part->clear();
      continue;
    }
    if (!check(*given)) return apiError(error, ccsid, "CPF2110", *given);
    *part = *given;
  }
  if (n >= 0) {
    next.user.clear();
    for (std::int32_t i = 0; i < n; ++i) {
      std::string lib = text(ps[3], ccsid, 11 * static_cast<std::size_t>(i), 11);
      if (!check(lib)) return apiError(error, ccsid, "CPF2110", lib);
      next.user.push_back(lib);
    }
  }
  // Duplicates are sought over the complete search order, since a new name may clash with a part
  // this call left alone, such as a user library also given as the current one.
  auto order = next.searchOrder();
  std::set<std::string> seen;
  for (const auto& lib : order)
    if (!seen.insert(lib).second) return apiError(error, ccsid, "CPF2103", lib);
  job.libraryList = next;
  apiSuccess(error);
  return Outcome::normal();
}

// ---- User spaces in QTEMP --------------------------------------------------------------------
constexpr std::size_t kMaxSpace = 16 * 1024 * 1024;

// The space named by a 20-byte qualified name; "QTEMP" is the only library that holds spaces.
TempObject* space(Job& job, const Parameter& name, int ccsid, std::string* spaceName = nullptr,
                  std::string* lib = nullptr) {
  // The name and library are handed back before any test, so a caller has them for its error
  // message even when the result is null.
  std::string n = text(name, ccsid, 0, 10), l = text(name, ccsid, 10, 10);
  if (spaceName) *spaceName = n;
  if (lib) *lib = l;
  if (l != "QTEMP" && l != "*LIBL" && l != "*CURLIB") return nullptr;
  // Spaces share the map with other QTEMP objects, and the type in the key keeps them apart.
  // Creating and deleting build the same key, so its form must change in all three places.
  auto it = job.qtemp.find(n + " *USRSPC");
  return it == job.qtemp.end() ? nullptr : &it->second;
}

Outcome createUserSpace(Job& job, std::vector<Parameter>& ps) {
  if (ps.size() < 7) return missingParameters();
  const Parameter* error = errorAt(ps, 7);
  int ccsid = job.ccsid();
  std::string name, lib;
  TempObject* existing = space(job, ps[0], ccsid, &name, &lib);
  // Creation insists on QTEMP by name, although finding an existing space also accepts *LIBL and
  // *CURLIB.
  if (lib != "QTEMP") return apiError(error, ccsid, "CPF2182", lib);
  if (!validName(name)) return apiError(error, ccsid, "CPF3C3B", name);
  std::int32_t size = binary(ps[2]);
  if (size < 1 || static_cast<std::size_t>(size) > kMaxSpace)
    return apiError(error, ccsid, "CPF3C1D", std::to_string(size));
  std::string replace = text(ps[6], ccsid, 0, 10);
  if (existing && replace != "*YES") return apiError(error, ccsid, "CPF9870", name);
  // The fill byte is taken as it is, without character conversion, and an empty parameter means
  // zero bytes.
  char initial = ps[3].size ? static_cast<char>(ps[3].data[0]) : '\0';
  // Assigning through the key also covers replacement: the old content goes entirely, and the
  // space has the new size and fill.
  job.qtemp[name + " *USRSPC"] =
      TempObject{name, "*USRSPC", "QTEMP", std::string(static_cast<std::size_t>(size), initial)};
  apiSuccess(error);
  return Outcome::normal();
}

Outcome deleteUserSpace(Job& job, std::vector<Parameter>& ps) {
  if (ps.empty()) return missingParameters();
  const Parameter* error = errorAt(ps, 1);
  int ccsid = job.ccsid();
  std::string name;
  if (!space(job, ps[0], ccsid, &name)) return apiError(error, ccsid, "CPF2105", name);
  job.qtemp.erase(name + " *USRSPC");
  apiSuccess(error);
  return Outcome::normal();
}

// No address crosses the wire: the pointer is a 16-byte token naming the space.
Outcome pointerToUserSpace(Job& job, std::vector<Parameter>& ps) {
  if (ps.size() < 2) return missingParameters();
  const Parameter* error = errorAt(ps, 2);
  int ccsid = job.ccsid();
  std::string name;
  if (!space(job, ps[0], ccsid, &name)) return apiError(error, ccsid, "CPF2105", name);
  // Ten characters of padded name and six zero bytes make up the token. A shorter parameter
  // receives just its leading part.
  std::string token = toHostText(pad(name, 10), ccsid) + std::string(6, '\0');
  std::memcpy(ps[1].data, token.data(), std::min<std::size_t>(16, ps[1].size));
  apiSuccess(error);
  return Outcome::normal();
}

Outcome retrieveUserSpace(Job& job, std::vector<Parameter>& ps) {
  if (ps.size() < 4) return missingParameters();
  const Parameter* error = errorAt(ps, 4);
  int ccsid = job.ccsid();
  std::string name;
  TempObject* s = space(job, ps[0], ccsid, &name);
  if (!s) return apiError(error, ccsid, "CPF2105", name);
  // 64-bit values keep the sum of start and length below from overflowing, as it could with two
  // large 32-bit numbers.
  std::int64_t start = binary(ps[1]), length = binary(ps[2]);
  // Positions count from 1, so the first byte is 1 and the last equals the size of the space.
  if (start < 1 || static_cast<std::size_t>(start) > s->content.size())
    return apiError(error, ccsid, "CPF3C13", std::to_string(start));
  // The range must end inside the space and fit the receiver. In a space of 100 bytes, start 91
  // with length 10 reaches 100 and passes, while length 11 is refused. A length of zero copies
  // nothing and succeeds.
  if (length < 0 || static_cast<std::size_t>(start - 1 + length) > s->content.size() ||
      static_cast<std::size_t>(length) > ps[3].size)
    return apiError(error, ccsid, "CPF3C14", std::to_string(length));
  std::memcpy(ps[3].data, s->content.data() + start - 1, static_cast<std::size_t>(length));
  apiSuccess(error);
  return Outcome::normal();
}

struct SystemProgram {
  const char* library;
  const char* name;
  Outcome (*handler)(Job&, std::vector<Parameter>&);
};
// Both functions below read this table, so a new program needs one line here and a handler with
// the common signature.
const SystemProgram kPrograms[] = {
    {"QSYS", "QWCRSVAL", retrieveSystemValues}, {"QSYS", "QUSROBJD", objectDescription},
    {"QSYS", "QUSRJOBI", jobInformation},       {"QSYS", "QSYRUSRI", userInformation},
    {"QSYS", "QWCCVTDT", convertDateTime},      {"QSYS", "QLICHGLL", changeLibraryList},
    {"QSYS", "QUSCRTUS", createUserSpace},      {"QSYS", "QUSDLTUS", deleteUserSpace},
    {"QSYS", "QUSPTRUS", pointerToUserSpace},   {"QSYS", "QUSRTVUS", retrieveUserSpace},
    {"QVANT", "QPKWOBJL", objectListProgram},   {"QVANT", "QPKWFILE", recordFileProgram},
    {"QVANT", "QPKWDSPF", recordDisplayProgram}, {"QVANT", "QPKWPAPI", recordProjectProgram},
    {"QVANT", "QPKWSAPI", recordTransferProgram},
};
}  // namespace

// Library and name must both match exactly, with no handling of *LIBL or of lower case.
bool isSystemProgram(std::string_view lib, std::string_view name) {
  for (const auto& p : kPrograms)
    if (lib == p.library && name == p.name) return true;
  return false;
}

// The registry is keyed by program name without its library, so names in the table must be unique
// across QSYS and QVANT. A handler already registered under the same name is replaced.
void addSystemPrograms(std::map<std::string, ProgramHandler, std::less<>>& registry) {
  for (const auto& p : kPrograms)
    registry[p.name] = [h = p.handler](Job& job, std::vector<Parameter>& ps) { return h(job, ps); };
}

}  // namespace emulated
