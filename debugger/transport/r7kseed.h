// The transport's own small object model: class descriptors, method tables, two-word objects,
// numbered exceptions raised onto one process-wide stack of trap frames, and the transport log.
//
// Objects are {go, pdata}: the method table of the class and the private record. Tables and
// records of a class begin with those of its parent (C++ single inheritance of plain structs
// stands for "the parent's words first"), so a table or record may be viewed as its parent's.
// Each object type offers go() and pdata() typed for its own class.
//
// Traps: a routine pushes a frame (SEED_TRY), and an exception raised below it lands there
// (SEED_LANDED) with the object that raised it. The landing is carried by a C++ exception of
// type seed_landing that only the targeted frame takes; any other exception passing through a
// trap drops that routine's frame and goes on, so the stack stays balanced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct seed;
struct seed_go;

struct seed_pd {
  const char* marker;  // the fixed marker text that every object of the model shares
};

// Class descriptor: the parent's descriptor and the class's method table.
struct seed_classdesc_t {
  const seed_classdesc_t* parent;
  seed_go* methods;
};

struct seed_go {
  const char* class_name;
  int last_exc_num;
  char* last_exc_text;
  int (*is_a)(seed* self, const char* class_name);
  int (*equal)(seed* self, seed* other);
  seed* (*shallow_copy)(seed* self);
  void (*shallow_free)(seed* self);
  void (*destroy)(seed* self);
  void (*raise)(seed* self, const void* marker, const char* file, int line, const char* method,
                int number, const char* text);
  // Bookkeeping of the model itself: size of the class's private record and its finalizer.
  size_t pdata_size;
  int (*finalizeobj)(seed* self);
};

struct seed {
  seed_go* go_;
  seed_pd* pdata_;
  seed_go* go() const { return go_; }
  seed_pd* pdata() const { return pdata_; }
};

extern seed_classdesc_t seed_classdesc;

seed* seed_new();
int seed_initclass();
int seed_initobj(seed* self);
int seed_finalizeobj(seed* self);

// Shared method implementations of the root, for the classes that keep them.
int seed_is_a(seed* self, const char* class_name);
int seed_equal(seed* self, seed* other);
seed* seed_shallow_copy(seed* self);
void seed_shallow_free(seed* self);
void seed_destroy(seed* self);
void seed_raise(seed* self, const void* marker, const char* file, int line, const char* method,
                int number, const char* text);

// Equal of the classes that do not implement it: 0 for null, else ends the process.
int seed_unimplemented_equal(const char* module, seed* self, seed* other);

// Creation shared by every class's new function: allocates object and record of the table's
// size, logging "<newfn>: malloc error - ..." and setting errno 3 or 4 on failure.
seed* seed_alloc_object(seed_go* table, const char* new_name);

// Copies the parent's table into the child's (the parent's words first) and clears the child's
// exception fields; the caller then stores its name and its own methods.
void seed_inherit_table(seed_go* child, const seed_go* parent, size_t parent_size);

// ---- trap stack --------------------------------------------------------------------------
enum { SEED_TRAP_FRAMES = 1024 };

struct seed_trap_frame {
  const char* file;
  int line;
  const void* marker;
};

struct seed_trap_stack_t {
  int top;  // index of the top frame; 0 is the bottom frame, which holds no trap
  seed_trap_frame frames[SEED_TRAP_FRAMES];
};

extern seed_trap_stack_t seed_exc_trap_stack;
extern seed* seed_obj_that_raised_last_exc;
extern char seed_exc_descrip_buf[512];
extern FILE* seed_log_stream;
extern const char* pname;

// What a raise throws to the frame it lands in.
struct seed_landing {
  int depth;
  const void* marker;
  seed* obj;
};

// Pushes a frame for the routine whose activation `marker` identifies; returns its depth.
int seed_push_trap(const char* file, int line, const void* marker);
// Pops the routine's frame; a frame left above it by a callee is fatal.
void seed_pop_trap(const char* file, int line, const void* marker);
// Inside a catch (...) of a trapped routine: the raising object when the landing is for this
// frame; otherwise drops the routine's frame if it is still pushed and rethrows.
seed* seed_landed(int depth, const void* marker);
// Formats "internal error - unable to recover from trapped CLASS ..." for a landed object into
// seed_exc_descrip_buf and returns the buffer.
const char* seed_describe_landing(seed* landed);
[[noreturn]] void seed_fatal_log_traps_above(int frame, const char* file, int line);
[[noreturn]] void seed_fatal_trap_overflow();

#ifdef __FILE_NAME__
#define SEED_FILE __FILE_NAME__
#else
#define SEED_FILE __FILE__
#endif

// C-style use inside the transport (the routine must pop on every way out but a raise):
//   SEED_ROUTINE;
//   SEED_TRY { ...; SEED_POP; return r; } SEED_LANDED(obj) { ... } SEED_END
#define SEED_ROUTINE char seed_marker_ = 0
#define SEED_TRY                                                                   \
  {                                                                                \
    const int seed_depth_ = seed_push_trap(SEED_FILE, __LINE__, &seed_marker_);    \
    try {
#define SEED_LANDED(obj)                                  \
  }                                                       \
  catch (...) {                                           \
    seed* obj = seed_landed(seed_depth_, &seed_marker_);
#define SEED_END \
  }              \
  }
#define SEED_POP seed_pop_trap(SEED_FILE, __LINE__, &seed_marker_)
#define SEED_RAISE(obj, method, number, text)                                                 \
  ((seed*)(obj))->go_->raise((seed*)(obj), &seed_marker_, SEED_FILE, __LINE__, method, number, \
                             text)

// C++ use by the back end: runs `body` under a trap frame that is pushed and popped here.
// Returns null when the body completed, else the object whose exception landed (the frame is
// popped then too). Exceptions of other kinds pass through with the frame popped.
template <class F>
seed* seed_trapped(const char* file, int line, F&& body) {
  char marker = 0;
  const int depth = seed_push_trap(file, line, &marker);
  try {
    body();
  } catch (...) {
    seed* obj = seed_landed(depth, &marker);
    seed_pop_trap(file, line, &marker);
    return obj;
  }
  seed_pop_trap(file, line, &marker);
  return nullptr;
}
#define SEED_TRAPPED(...) seed_trapped(SEED_FILE, __LINE__, [&] __VA_ARGS__)

// ---- log -----------------------------------------------------------------------------------
void seed_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void seed_set_log_to_stream(FILE* stream);
int seed_set_log_to_file_with_name(const char* path);
