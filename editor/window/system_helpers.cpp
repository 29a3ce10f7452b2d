// Shared blocks, path search, file listing, characters and the small window-side wrappers.
#include "window/system.h"
#include "files/views.h"
#include "files/hooks.h"
#include "commands/hooks.h"

#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "window/view_window.h"

#include "platform/system/paths.h"
#include "platform/system/shared_block.h"

#if __has_include(<corvel/application.h>)
#include <corvel/application.h>
#include <corvel/frame.h>
#include <corvel/graphics.h>
#include <corvel/resources.h>
// Chooses between the two sets of window-side wrappers below: those that use the corvel library
// and those that answer with fixed values.
#define QUL_HAVE_WINDOWS 1
#endif

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" {

// ---- shared blocks ------------------------------------------------------------------------------
void* sharedalloc(const char* name, size_t size) {
  if (!name || !*name) return nullptr;
  return platform::system::createNamedSharedBlock(name, size);
}

void* sharedanon(size_t size) { return platform::system::createSharedBlock(size); }

void* sharedopen(const char* name) {
  if (!name || !*name) return nullptr;
  return platform::system::openSharedBlock(name);
}

void* shareddup(uint32_t handle, uint32_t pid) {
  return platform::system::mapSharedBlockFrom(handle, pid);
}

void sharedfree(void* data) { platform::system::freeSharedBlock(data); }
void sharedfree2(void* data) { platform::system::freeSharedBlock(data); }

uint32_t sharedhandle(const void* data) {
  // None is answered here with 0, so the platform call only ever gets a real address.
  return data ? platform::system::sharedBlockHandle(data) : 0;
}

size_t sharedsize(const void* data) { return data ? platform::system::sharedBlockSize(data) : 0; }

int sharedgrant(void* data, uint32_t pid) {
  // The platform call answers true for success while callers of this function expect 0 for it, so
  // the result is turned round.
  return platform::system::giveSharedBlock(data, pid) ? 0 : 1;
}

// ---- files and paths ------------------------------------------------------------------------------
int findonpath(const char* path, const char* file, char* result, size_t size, int currentDirFirst,
               int isVariable) {
  // Bad arguments give the same 1 as a file that is not found. An empty `path` passes, a null one
  // does not.
  if (!path || !file || !*file || !result || !size) return 1;
  // With `isVariable` set, `path` is the name of an environment variable that holds the list;
  // otherwise it is the list itself, split at semicolons.
  auto found = isVariable
                   ? platform::system::findOnEnvPath(file, path, currentDirFirst != 0)
                   : platform::system::findOnPathList(file, path, ';', currentDirFirst != 0);
  // A name that does not fit is not found: a cut name would name another file.
  if (!found || found->size() >= size) return 1;
  // The extra byte is the terminating null. The test above left room for it: a `size` of 10 takes
  // names of up to 9 characters.
  std::memcpy(result, found->c_str(), found->size() + 1);
  return 0;
}

namespace {
// What the opaque search handle points to. The whole list is read when the search starts, so later
// calls only step through it; `next` is the index of the name to hand out next.
struct FileSearch {
  std::vector<std::string> names;
  size_t next = 0;
};

// Cuts a name that is too long and still ends it with a null: "abcdef" into 4 bytes gives "abc".
// findonpath refuses such a name instead.
bool copyName(const std::string& from, char* name, size_t size) {
  if (!name || !size) return false;
  size_t n = from.size() < size - 1 ? from.size() : size - 1;
  std::memcpy(name, from.data(), n);
  name[n] = 0;
  return true;
}
}  // namespace

void* findfirstfile(const char* pattern, char* name, size_t size) {
  if (!pattern || !*pattern || !name || !size) return nullptr;
  auto* s = new FileSearch{platform::system::listFiles(pattern), 0};
  // Without a match the search is freed at once, so a caller that gets none has nothing to close.
  if (s->names.empty()) {
    delete s;
    return nullptr;
  }
  copyName(s->names[s->next++], name, size);
  return s;
}

int findnextfile(void* search, char* name, size_t size) {
  auto* s = static_cast<FileSearch*>(search);
  if (!s) return 0;
  // The end frees the search, so after a 0 the handle must not be used again or given to
  // findclose. With two files, findfirstfile gives the first, the next call gives the second and
  // 1, and the call after that gives 0.
  if (s->next >= s->names.size()) {
    delete s;
    return 0;
  }
  copyName(s->names[s->next++], name, size);
  return 1;
}

void findclose(void* search) { delete static_cast<FileSearch*>(search); }

// ---- characters -----------------------------------------------------------------------------------
int charupper(int c) {
  // Only 0 to 255 may index the tables; a negative or larger value comes back unchanged.
  if (c >= 0 && c < 256) {
    if (DBCStab[c]) return c;
    return lexuppertab[c];
  }
  return c;
}

char* menutext(char* text) {
  if (!text) return text;
  // The bytes are read as unsigned because they index DBCStab; a plain char above 127 could be a
  // negative index. For example, "a\~b~c" becomes "a\~b&c", with the backslash kept.
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
    if (*p == '\\') {
      // A backslash at the very end stops the loop; skipping a character here would carry `p` past
      // the terminating null.
      if (!p[1]) break;
      ++p;  // the character after a backslash stays as it is
    } else if (lexisdbcs() && DBCStab[*p]) {
      if (!p[1]) break;
      ++p;  // the second byte of a double-byte character
    } else if (*p == '~') {
      *p = '&';
    }
  }
  return text;
}

// ---- input method ---------------------------------------------------------------------------------
void imesetpos(void*, int, int) {}
void imesetfont(void*) {}
void imefree() {}

// ---- window-side helpers ----------------------------------------------------------------------------
#ifdef QUL_HAVE_WINDOWS
namespace {
// One picture of the cache, or one remembered miss when `image` is null. Nodes stay where they are
// until freebitmaps, so the image addresses getbitmap hands out hold until then.
struct BitmapNode {
  BitmapNode* next;
  std::string module;
  uint32_t id;
  corvel::IImage image;
};
BitmapNode* bitmapCache = nullptr;

// The freedesktop names of the editor's own pictures (the built-in tool bar buttons), which the
// desktop's icon theme draws in its own style; the rest have no standard name.
const char* themeName(uint32_t id) {
  static const std::pair<uint32_t, const char*> names[] = {
      {1, "document-new"},     {2, "document-open"},        {3, "document-save"},
      {4, "document-print"},   {5, "edit-undo"},            {6, "edit-redo"},
      {7, "edit-cut"},         {8, "edit-copy"},            {9, "edit-paste"},
      {10, "edit-select-all"}, {11, "edit-clear"},          {12, "edit-find"},
      {13, "media-record"},    {14, "media-playback-stop"}, {15, "media-playback-start"},
      {16, "preferences-desktop-font"},                     {19, "go-next"},
      {20, "go-previous"},     {21, "go-down"},             {22, "go-up"},
      {23, "help-contents"},   {24, "help-faq"},            {25, "help-about"}};
  for (const auto& [n, name] : names)
    if (n == id) return name;
  return nullptr;
}

// A bitmap of a resource library is the picture "<LIBRARY>-<id>.png" beside the libraries; on a
// display the editor's own pictures come from the desktop's icon theme where it has one.
corvel::IImage loadBitmap(const std::string& module, uint32_t id) {
  if (module == "QUILRES" && !corvel::IApplication::isHeadless())
    if (const char* name = themeName(id)) {
      corvel::IImage themed = corvel::IImage::fromTheme(name, 16);
      // A theme without this picture is no failure: the search goes on to the library's own file.
      if (!themed.isNull()) return themed;
    }
  std::string file = module + "-" + std::to_string(id) + ".png";
  // The first directory that has the file decides. If that file does not load, later directories
  // are not tried.
  for (const std::string& dir : platform::system::libraryDirectories())
    if (auto path = platform::system::findFileNoCase(dir, file)) return corvel::IImage::load(*path);
  return corvel::IImage();
}
}  // namespace

corvel::IImage* getbitmap(const char* module, uint32_t id) {
  std::string m = module ? module : "";
  // Changes the local copy, not the caller's text. The result is both the cache key and the name
  // loadBitmap compares with "QUILRES".
  UpStrNls(m.data());
  for (BitmapNode* n = bitmapCache; n; n = n->next)
    if (n->id == id && n->module == m) return n->image.isNull() ? nullptr : &n->image;
  // A miss is kept too: a picture the library lacks is not looked for again.
  auto* n = new BitmapNode{bitmapCache, m, id, loadBitmap(m, id)};
  bitmapCache = n;
  return n->image.isNull() ? nullptr : &n->image;
}

// Every pointer getbitmap gave out is invalid after this. Remembered misses go too, so the next
// request looks for the file again.
void freebitmaps() {
  while (BitmapNode* n = bitmapCache) {
    // The head moves on before the delete, because the link to the rest of the list is in the node
    // being deleted.
    bitmapCache = n->next;
    delete n;
  }
}

int caretblinktime() { return corvel::IApplication::cursorFlashTime(); }

void setpointer(int waitPointer) { corvel::IApplication::setWaitPointer(waitPointer != 0); }

}  // extern "C"
// Stands outside the C linkage block because it returns a std::string, as the header declares it.
std::string quilrestext(unsigned long id) {
  return corvel::IResourceLibrary::loadString(id, "QUILRES");
}
extern "C" {

void dobeep(int, int) {
  // Frequency and duration are ignored, and nothing sounds before the application is initialized.
  if (corvel::IApplication::isInitialized()) corvel::IApplication::beep();
}
#else
corvel::IImage* getbitmap(const char*, uint32_t) { return nullptr; }
void freebitmaps() {}
int caretblinktime() { return 500; }
void setpointer(int) {}
void dobeep(int, int) {}
}  // extern "C"
std::string quilrestext(unsigned long) { return {}; }
extern "C" {
#endif

void redirectstderr(int fd) {
  if (fd < 0) return;
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
}

void docsavedhook(DocView*) {}
// What the window side kept with the document belongs to the file it had before LOAD.
void docloadedhook(DocView* view) {
  if (!view || !view->document) return;
  view->document->windowData = nullptr;
  view->document->windowDataSet = 0;
}
}  // extern "C"

// Reads one entry a line and counts open submenus in `depth`. "SUBMENU 4000 ~File", "ITEM 4006
// ~Save", "END" gives three entries and takes `depth` from 0 to 1 and back to 0.
bool quilresmenu(unsigned long id, std::vector<MenuTemplateEntry>& entries) {
  entries.clear();
  const std::string file = "QUILRES-" + std::to_string(id) + ".MNU";
  std::optional<std::string> path;
  for (const std::string& dir : platform::system::libraryDirectories())
    if ((path = platform::system::findFileNoCase(dir, file))) break;
  if (!path) return false;
  std::ifstream in(*path);
  std::string line;
  int depth = 0;
  while (std::getline(in, line)) {
    // getline removes only the line feed, so a file with CR LF line ends would otherwise leave
    // "END" with a stray character and be refused.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t blank = line.find(' ');
    // Without a blank the whole line is the word. A line that starts with a blank has an empty
    // word and is refused below.
    const std::string word = line.substr(0, blank);
    MenuTemplateEntry e{MenuTemplateEntry::item, 0, {}};
    if (word == "END" || word == "SEPARATOR") {
      e.kind = word == "END" ? MenuTemplateEntry::end : MenuTemplateEntry::separator;
      // One END too many makes `depth` -1 and leaves the loop; the test after the loop then
      // refuses the template.
      if (e.kind == MenuTemplateEntry::end && --depth < 0) break;
    } else if (word == "ITEM" || word == "SUBMENU") {
      e.kind = word == "ITEM" ? MenuTemplateEntry::item : MenuTemplateEntry::submenu;
      char* rest = nullptr;
      const char* number = blank == std::string::npos ? "" : line.c_str() + blank + 1;
      e.id = std::strtol(number, &rest, 10);
      // Refuses a missing number, one below 1, and digits followed by anything but a blank, such
      // as "12x". The entries read so far are dropped, so a caller never gets half a menu.
      if (rest == number || e.id <= 0 || (*rest && *rest != ' ')) return entries.clear(), false;
      // Skips just the one blank after the number; further blanks belong to the text. An entry
      // without a text gets an empty one.
      e.text = *rest ? rest + 1 : "";
      if (e.kind == MenuTemplateEntry::submenu) ++depth;
    } else {
      return entries.clear(), false;
    }
    entries.push_back(std::move(e));
  }
  // A positive `depth` means a submenu without its END, -1 a surplus END.
  if (depth != 0) return entries.clear(), false;
  return true;
}

// The pictures and texts of the window's resources, for the layers below.
namespace {
// The value itself does not matter: initializing it runs the function during static
// initialization, which fills in the hooks.
const bool g_hooked = [] {
  commandhooks.bitmap = getbitmap;
  commandhooks.frameState = [](DocView* v) -> int {
    files::ensureringwindows();
    corvel::IWindow* w = v && v->window ? v->window->frame() : nullptr;
    // The cast of a null pointer is null, so no view, no window and a window of another kind all
    // end in the 0 below.
    auto* frame = dynamic_cast<corvel::IFrameWindow*>(w);
    if (!frame) return 0;
    // 1 is minimized, 2 maximized, 0 neither; minimized is tested first and wins if both hold.
    return frame->isMinimized() ? 1 : frame->isMaximized() ? 2 : 0;
  };
  filehooks.resourceText = quilrestext;
  return true;
}();
}  // namespace
