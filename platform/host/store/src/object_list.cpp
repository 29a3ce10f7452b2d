// QPKWOBJL, the toolset's object list program in QVANT: lists objects by name, type and library
// into a user space in QTEMP and as much of the list as fits into the receiver, both laid out
// alike: a header with the mark "V" and three characters at 68, the first entry's offset at 124,
// the list's size at 128, the number of entries at 132 and the entry length at 136.
#include "api_support.h"

#include "host/store.h"

#include <algorithm>

namespace emulated {
namespace {

constexpr std::size_t kHeader = 140;

struct Item {
  std::string name, library, type, attribute, text, second;
  ObjectDetails details;
};

bool nameMatches(const std::string& pattern, const std::string& name) {
  if (pattern == "*ALL" || pattern == "*ALLUSR") return true;
  if (!pattern.empty() && pattern.back() == '*')
    return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return name == pattern;
}

// The extended attribute of a file and the second attribute of the list ("PF-SRC", "PF-DTA").
void fileAttributes(const std::string& stored, std::string& attribute, std::string& second) {
  attribute = stored == "SRC" ? "PF" : stored;
  second = stored == "SRC" ? "PF-SRC" : stored == "PF" ? "PF-DTA" : stored;
}

std::string libraryText(const std::string& server, const std::string& lib) {
  auto t = readWholeFile(serverDirectory(server) + "/" + lib + "/.LIB");
  if (!t || t->rfind("text=", 0) != 0) return {};
  std::string s = t->substr(5);
  return s.substr(0, s.find('\n'));
}
}  // namespace

Outcome objectListProgram(Job& job, std::vector<Parameter>& ps) {
  if (ps.size() < 6) return Outcome::escape("MCH0802", {});
  const Parameter* error = &ps[4];
  int ccsid = job.ccsid();
  const std::string& server = job.server().name;
  std::string spaceName = text(ps[0], ccsid, 0, 10), spaceLib = text(ps[0], ccsid, 10, 10);
  std::string format = text(ps[1], ccsid, 0, 8);
  std::string name = text(ps[2], ccsid, 0, 10), lib = text(ps[2], ccsid, 10, 10);
  std::string type = text(ps[3], ccsid, 0, 10);
  if (format == "OBJL0201") format = "OBJL0200";
  std::size_t entryLength = format == "OBJL0100"   ? 30
                            : format == "OBJL0200" ? 108
                            : format == "OBJL0300" ? 172
                                                   : 0;
  if (!entryLength) return apiError(error, ccsid, "CPF3C21", format);
  if (spaceLib != "QTEMP" || !validName(spaceName)) return apiError(error, ccsid, "CPF2182", spaceLib);

  // The selection control: select (0) or omit (1) the objects of the given statuses.
  bool select = false;
  std::string statuses;
  if (ps.size() >= 8) {
    const Parameter& a = ps[6];
    const Parameter& s = ps[7];
    if (a.size < 28 || static_cast<std::size_t>(binary(a)) != a.size || s.size < 20 ||
        static_cast<std::size_t>(binary(s)) != s.size)
      return apiError(error, ccsid, "CPF3C1E", "QPKWOBJL");
    Parameter counted{s.data + 12, 4, 3};
    std::int32_t m = binary(counted);
    if (m < 0 || 20 + static_cast<std::size_t>(m) > s.size)
      return apiError(error, ccsid, "CPF3C1E", "QPKWOBJL");
    select = be32(s.data + 4) == 0;
    statuses = fromHostText(std::string_view(reinterpret_cast<char*>(s.data) + 20,
                                             static_cast<std::size_t>(m)), ccsid);
  }

  std::vector<Item> items;
  if (type == "*LIB") {
    if (lib != "QSYS") return apiError(error, ccsid, "CPF9810", lib);
    for (const auto& l : libraries(server))
      if (nameMatches(name, l)) items.push_back({l, "QSYS", "*LIB", "PROD", libraryText(server, l), {}, {}});
  } else {
    std::vector<std::string> libs;
    if (lib == "*LIBL") libs = job.libraryList.searchOrder();
    else if (lib == "*CURLIB") libs = {job.libraryList.current};
    else if (lib == "*ALL" || lib == "*ALLUSR") libs = libraries(server);
    else if (libraryExists(server, lib)) libs = {lib};
    else return apiError(error, ccsid, "CPF9810", lib);
    for (const auto& l : libs)
      for (const auto& o : objects(server, l)) {
        if ((type != "*ALL" && o.type != type) || !nameMatches(name, o.name)) continue;
        Item it{o.name, l, o.type, o.attribute, o.text, {}, objectDetails(server, l, o.name, o.type)};
        if (o.type == "*FILE") fileAttributes(o.attribute, it.attribute, it.second);
        items.push_back(std::move(it));
      }
  }
  if (!statuses.empty())
    std::erase_if(items, [&](const Item& it) {
      bool listed = statuses.find(it.details.status) != std::string::npos;
      return select ? !listed : listed;
    });

  // The whole list, as the user space holds it.
  Answer list(kHeader + entryLength * items.size(), ccsid);
  list.blanks(8, 116);
  list.put(68, 4, "V" + format.substr(5, 3));
  list.put32(124, kHeader);
  list.put32(128, static_cast<std::uint32_t>(entryLength * items.size()));
  list.put32(132, static_cast<std::uint32_t>(items.size()));
  list.put32(136, static_cast<std::uint32_t>(entryLength));
  std::size_t at = kHeader;
  for (const auto& it : items) {
    list.put(at, 10, it.name);
    list.put(at + 10, 10, it.library);
    list.put(at + 20, 10, it.type);
    if (entryLength >= 108) {
      list.put(at + 30, 1, std::string(1, it.details.status));
      list.put(at + 31, 10, it.attribute);
      list.put(at + 41, 50, it.text);
      list.put(at + 91, 10, it.second);
      list.blanks(at + 101, 7);
    }
    if (entryLength >= 172) {
      list.put32(at + 108, static_cast<std::uint32_t>(it.details.size));
      list.put(at + 112, 10, job.server().userProfile);
      list.blanks(at + 122, 50);
    }
    at += entryLength;
  }
  list.put32(0, static_cast<std::uint32_t>(list.bytes().size()));
  const auto& bytes = list.bytes();
  job.qtemp[spaceName + " *USRSPC"] =
      TempObject{spaceName, "*USRSPC", "QTEMP", std::string(bytes.begin(), bytes.end())};

  // The receiver: its own length in its first 4 bytes, which stay as they are.
  Parameter& receiver = ps[5];
  if (receiver.size >= 4) {
    std::size_t length = std::min<std::size_t>(be32(receiver.data), receiver.size);
    if (length > 4)
      std::copy(bytes.begin() + 4, bytes.begin() + static_cast<long>(std::min(length, bytes.size())),
                receiver.data + 4);
  }
  apiSuccess(error);
  return Outcome::normal();
}

}  // namespace emulated
