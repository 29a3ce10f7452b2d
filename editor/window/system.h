#pragma once
// The editor's small operating-system services: shared blocks that editor processes hand to each
// other, path search and file listing, single-character upper-casing, the input-method calls,
// the bitmap cache and a few one-line wrappers. They run on whatever thread calls them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DocView;
namespace corvel {
class IImage;
}

extern "C" {
// ---- shared blocks: every call hands out and takes the address of the data -----------------
// A new named block of `size` data bytes (an existing live one of that name is opened instead).
void* sharedalloc(const char* name, size_t size);
// A new unnamed block, handed to another process by its handle and this process's id.
void* sharedanon(size_t size);
// An existing named block; none when there is none.
void* sharedopen(const char* name);
// The unnamed block that process `pid` created with `handle`, mapped into this process.
void* shareddup(uint32_t handle, uint32_t pid);
// Unmaps; the creator also gives up the block's handle. Nothing for none.
void sharedfree(void* data);
void sharedfree2(void* data);
uint32_t sharedhandle(const void* data);
// The data bytes of a block mapped in this process (0 for none).
size_t sharedsize(const void* data);
// The step of a hand-over before the receiver maps the block: nothing to do, 0.
int sharedgrant(void* data, uint32_t pid);

// ---- files and paths -------------------------------------------------------------------------
// 0 found (the full name in `result`), 1 not found, the variable unset or the name too long.
int findonpath(const char* path, const char* file, char* result, size_t size,
               int currentDirFirst, int isVariable);
// The files (no directories, no hidden entries) that match a pattern: a search handle and the
// first name, 0 when nothing matches; the next name and 1, or 0 at the end (the search is then
// closed). Names are copied into `name`, which holds at least `size` bytes.
void* findfirstfile(const char* pattern, char* name, size_t size);
int findnextfile(void* search, char* name, size_t size);
// Ends a search before its end.
void findclose(void* search);

// ---- characters --------------------------------------------------------------------------------
// A double-byte lead byte unchanged, any other character upper-cased.
int charupper(int c);
// Every "~" becomes "&", except a character after "\" and the second byte of a double-byte
// character; in place. Returns the text.
char* menutext(char* text);

// ---- input method: the workstation has none that takes these requests, so they do nothing ----
void imesetpos(void* window, int x, int y);
void imesetfont(void* font);
void imefree();

// ---- window-side helpers -------------------------------------------------------------------
// The bitmap `id` of the resource library `module` ("QUILRES"): loaded once and kept; none when
// the library has no such picture.
corvel::IImage* getbitmap(const char* module, uint32_t id);
void freebitmaps();
// Shows the wait pointer (nonzero) or the arrow again.
void setpointer(int waitPointer);
int caretblinktime();
// Makes `fd` the standard error stream and closes `fd`.
void redirectstderr(int fd);
void dobeep(int frequency, int duration);
void docsavedhook(DocView* view);
// After LOAD: forgets the window data kept with the view's document.
void docloadedhook(DocView* view);
}  // extern "C"

// A text of the editor's resource library "QUILRES" by number; empty when it lacks one. Its
// pictures are those of getbitmap with the library "QUILRES".
std::string quilrestext(unsigned long id);

// One entry of a menu template of the resource library, in template order.
struct MenuTemplateEntry {
  enum Kind { item, submenu, end, separator } kind;
  long id;           // the built-in id of an item or submenu; 0 for end and separator
  std::string text;  // with "~" marking the mnemonic (menutext makes it "&")
};
// The menu template `id` of "QUILRES" (400 the menu bar, 1799 the pop-up menu); false when the
// library has none or it is malformed (an unknown word, a bad id, submenus left open).
bool quilresmenu(unsigned long id, std::vector<MenuTemplateEntry>& entries);
