// Resource libraries as string table files beside the libraries; where no string table has the
// name, a module's message file of that name (the id, the severity letter and the text) serves.
#include "corvel/resources.h"

#include "platform/system/paths.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace corvel {

namespace {
using Table = std::map<unsigned long, std::string>;

std::mutex g_mutex;
std::string g_current;

// The string table of a library, read once per process; null when no file has that name.
const Table* tableOf(const std::string& name) {
  static std::map<std::string, std::unique_ptr<Table>> tables;
  if (name.empty() || name.find('/') != std::string::npos) return nullptr;
  auto it = tables.find(name);
  if (it != tables.end()) return it->second.get();
  std::unique_ptr<Table> table;
  // A string table "NAME.STR"; else a module's message file "NAME.MSG" (the number, the
  // severity letter and the text), whose texts serve as the library's strings.
  for (const char* kind : {".STR", ".MSG"}) {
    const bool messages = kind[1] == 'M';
    for (const std::string& dir : platform::system::libraryDirectories()) {
      auto path = platform::system::findFileNoCase(dir, name + kind);
      if (!path) continue;
      std::ifstream in(*path);
      if (!in) continue;
      table = std::make_unique<Table>();
      std::string line;
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::size_t i = 0;
        unsigned long id = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9' && id < 100000000) id = id * 10 + (line[i++] - '0');
        if (i == 0 || i >= line.size() || line[i] != ' ') continue;
        if (messages) {
          if (i + 2 >= line.size() || line[i + 2] != ' ') continue;
          i += 2;
        }
        (*table)[id] = line.substr(i + 1);
      }
      break;
    }
    if (table) break;
  }
  const Table* result = table.get();
  tables.emplace(name, std::move(table));
  return result;
}
}  // namespace

std::string IResourceLibrary::userResourceLibrary() {
  std::lock_guard<std::mutex> l(g_mutex);
  return g_current;
}

bool IResourceLibrary::setUserResourceLibrary(const std::string& name) {
  std::lock_guard<std::mutex> l(g_mutex);
  if (!name.empty() && !tableOf(name)) return false;
  g_current = name;
  return true;
}

std::string IResourceLibrary::loadString(unsigned long id, const std::string& library) {
  std::lock_guard<std::mutex> l(g_mutex);
  const Table* t = tableOf(library.empty() ? g_current : library);
  if (!t) return {};
  auto it = t->find(id);
  return it == t->end() ? std::string() : it->second;
}

bool IResourceLibrary::hasString(unsigned long id, const std::string& library) {
  std::lock_guard<std::mutex> l(g_mutex);
  const Table* t = tableOf(library.empty() ? g_current : library);
  return t && t->count(id) != 0;
}

}  // namespace corvel
