// A project library for the tests, found by name on the test plug-in path: each call appends a
// line to the file that PRJTEST_LOG names, and the project's directories are "/other/" and
// "/proj/src/" (those PRJTEST_DIRS names, when set).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void note(const std::string& line) {
  const char* log = std::getenv("PRJTEST_LOG");
  if (!log) return;
  if (std::FILE* f = std::fopen(log, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}
int g_menus = 0;
}  // namespace

struct PrjRequest {
  char project[128];
  char editor[128];
  char pattern[256];
};

extern "C" {
void setSolutionSupport(const char* text) { note(std::string("setSolutionSupport ") + text); }

void* PrjCreateQUILMenu(void*, std::uint16_t base, const char* pattern, int kind,
                        PrjRequest* r) {
  note("PrjCreateQUILMenu " + std::to_string(base) + " [" + pattern + "] " +
       std::to_string(kind) + " " + r->project + " " + r->editor + " [" + r->pattern + "]");
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(++g_menus));
}
void PrjShowMenu(void*, const char* title, std::uint16_t id) {
  note(std::string("PrjShowMenu ") + title + " " + std::to_string(id));
}
void PrjRefreshActions(void*, const char* pattern) {
  note(std::string("PrjRefreshActions [") + pattern + "]");
}
void PrjDestroyMenu(void*) { note("PrjDestroyMenu"); }
// Knows help for its even items only.
int PrjShowContextHelp(void*, std::uint16_t command) {
  note("PrjShowContextHelp " + std::to_string(command));
  return command % 2 == 0 ? 1 : 0;
}
int PrjQueryDirectories(const char*, char** list) {
  // PRJTEST_DIRS, when set, stands for the project's directories (a test's own).
  const char* dirs = std::getenv("PRJTEST_DIRS");
  *list = strdup(dirs ? dirs : "/other/;/proj/src/");
  return 1;
}
void PrjFreeMemory(char* list) { std::free(list); }
void ProductInformation(const char* a, const char*, const char*, std::uint16_t request, void*) {
  note(std::string("ProductInformation ") + a + " " + std::to_string(request));
}
void* HelpCreateMenu(void*, std::uint16_t base, int, int) {
  note("HelpCreateMenu " + std::to_string(base));
  return nullptr;
}
void HelpShowMenu(void*, std::uint16_t, std::uint16_t) {}
}
