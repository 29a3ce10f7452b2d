#pragma once
// The files' one table of calls upward. The editor window and the start-up's projects fill
// their entries from their own source files at start (a static initializer); an entry left
// empty gives the fallback stated beside it, which is what a program without that layer sees.
#include <cstddef>
#include <string>

struct FileHooks {
  // ---- the editor window (editor/window) ----------------------------------------------------
  // A resource text of the editor by id (quilrestext). None: empty, so the built-in text serves.
  std::string (*resourceText)(unsigned long id);

  // ---- the start-up (editor/startup) --------------------------------------------------------
  // Looks a file up in the project's directories (qulprjfindfile): 1 with the full name in
  // `buffer` when found. None: no project finds a file.
  int (*projectFindFile)(const char* file, char* buffer, std::size_t size, const char* project);
};

extern FileHooks filehooks;
