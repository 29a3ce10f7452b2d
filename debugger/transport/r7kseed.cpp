// Root class of the transport's object model, the trap stack and the transport log.
#include "transport/r7kseed.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

seed_trap_stack_t seed_exc_trap_stack;
seed* seed_obj_that_raised_last_exc = nullptr;
char seed_exc_descrip_buf[512];
FILE* seed_log_stream = nullptr;
const char* pname = nullptr;

namespace {
const char kMarker[] = "seed object marker";
seed_go seed_table;
bool seed_table_ready = false;
}  // namespace

seed_classdesc_t seed_classdesc = {&seed_classdesc, &seed_table};

// ---- log -----------------------------------------------------------------------------------
void seed_log(const char* format, ...) {
  if (!seed_log_stream) seed_log_stream = stderr;
  if (pname) std::fprintf(seed_log_stream, "%s: ", pname);
  va_list ap;
  va_start(ap, format);
  std::vfprintf(seed_log_stream, format, ap);
  va_end(ap);
  std::fflush(seed_log_stream);
}

void seed_set_log_to_stream(FILE* stream) { seed_log_stream = stream; }

int seed_set_log_to_file_with_name(const char* path) {
  FILE* f = std::fopen(path, "a");
  if (!f) {
    seed_log("seed_set_log_to_file_with_name: unable to open log file with pathname %s - %s.\n",
             path, std::strerror(errno));
    errno = 2;
    return -1;
  }
  seed_log_stream = f;
  return 0;
}

// ---- root methods --------------------------------------------------------------------------
int seed_is_a(seed* self, const char* class_name) {
  return class_name && std::strcmp(self->go_->class_name, class_name) == 0 ? 1 : 0;
}

int seed_equal(seed* self, seed* other) {
  if (!other) return 0;
  return self->pdata_->marker == other->pdata_->marker ? 1 : 0;
}

int seed_unimplemented_equal(const char* module, seed*, seed* other) {
  if (!other) return 0;
  std::fprintf(stderr,
               "%s: program terminated due to requested invocation \t\tof unimplemented method "
               "\"equal\".\n",
               module);
  std::fflush(stderr);
  std::exit(1);
}

seed* seed_shallow_copy(seed* self) {
  SEED_ROUTINE;
  auto* copy = static_cast<seed*>(std::malloc(sizeof(seed)));
  if (!copy) {
    std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                  "malloc error - can't allocate object structure: %s", std::strerror(errno));
    SEED_RAISE(self, "shallow_copy", 3, seed_exc_descrip_buf);
    return nullptr;
  }
  size_t size = self->go_->pdata_size;
  void* record = std::malloc(size);
  if (!record) {
    std::free(copy);
    std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                  "malloc error - can't allocate structure for object's private data: %s",
                  std::strerror(errno));
    SEED_RAISE(self, "shallow_copy", 4, seed_exc_descrip_buf);
    return nullptr;
  }
  std::memcpy(record, self->pdata_, size);
  copy->go_ = self->go_;
  copy->pdata_ = static_cast<seed_pd*>(record);
  return copy;
}

void seed_shallow_free(seed* self) {
  if (!self) return;
  std::free(self->pdata_);
  std::free(self);
}

void seed_destroy(seed* self) {
  if (!self) return;
  if (self->go_->finalizeobj) self->go_->finalizeobj(self);
  std::free(self->pdata_);
  std::free(self);
}

void seed_raise(seed* self, const void* marker, const char* file, int line, const char* method,
                int number, const char* text) {
  char desc[512];
  std::snprintf(desc, sizeof desc,
                "EXCEPTION %d RAISED by METHOD \"%s\" of CLASS \"%s\" at line %d of file \"%s\": %s",
                number, method, self->go_->class_name, line, file, text ? text : "");
  std::free(self->go_->last_exc_text);
  self->go_->last_exc_text = strdup(desc);
  self->go_->last_exc_num = number;
  seed_obj_that_raised_last_exc = self;
  seed_log(">> %s. ", desc);
  seed_trap_stack_t& st = seed_exc_trap_stack;
  if (st.top == 0) {
    seed_log(" <<\n\n");
    return;
  }
  if (marker && st.frames[st.top].marker == marker) {
    --st.top;
    if (st.top == 0) {
      seed_log(" <<\n\n");
      return;
    }
  }
  const seed_trap_frame& f = st.frames[st.top];
  seed_log("Branching to trap pushed at line %d of file %s. <<\n\n", f.line, f.file);
  throw seed_landing{st.top, f.marker, self};
}

// ---- class and object creation --------------------------------------------------------------
void seed_inherit_table(seed_go* child, const seed_go* parent, size_t parent_size) {
  std::memcpy(static_cast<void*>(child), parent, parent_size);
  child->last_exc_num = 0;
  child->last_exc_text = nullptr;
}

int seed_initclass() {
  if (seed_table_ready) return 0;
  seed_table.class_name = "seed";
  seed_table.last_exc_num = 0;
  seed_table.last_exc_text = nullptr;
  seed_table.is_a = seed_is_a;
  seed_table.equal = seed_equal;
  seed_table.shallow_copy = seed_shallow_copy;
  seed_table.shallow_free = seed_shallow_free;
  seed_table.destroy = seed_destroy;
  seed_table.raise = seed_raise;
  seed_table.pdata_size = sizeof(seed_pd);
  seed_table.finalizeobj = seed_finalizeobj;
  seed_table_ready = true;
  return 0;
}

seed* seed_alloc_object(seed_go* table, const char* new_name) {
  auto* obj = static_cast<seed*>(std::malloc(sizeof(seed)));
  if (!obj) {
    seed_log("%s: malloc error - can't allocate object structure: %s\n", new_name,
             std::strerror(errno));
    errno = 3;
    return nullptr;
  }
  obj->go_ = table;
  obj->pdata_ = static_cast<seed_pd*>(std::calloc(1, table->pdata_size));
  if (!obj->pdata_) {
    std::free(obj);
    seed_log("%s: malloc error - can't allocate structure for object's private data: %s\n",
             new_name, std::strerror(errno));
    errno = 4;
    return nullptr;
  }
  return obj;
}

int seed_initobj(seed* self) {
  self->pdata_->marker = kMarker;
  return 0;
}

int seed_finalizeobj(seed*) { return 0; }

seed* seed_new() {
  seed_initclass();
  seed* obj = seed_alloc_object(&seed_table, "seed_new");
  if (!obj) return nullptr;
  seed_initobj(obj);
  return obj;
}

// ---- trap stack ----------------------------------------------------------------------------
int seed_push_trap(const char* file, int line, const void* marker) {
  seed_trap_stack_t& st = seed_exc_trap_stack;
  if (st.top >= SEED_TRAP_FRAMES - 1) seed_fatal_trap_overflow();
  ++st.top;
  st.frames[st.top] = {file, line, marker};
  return st.top;
}

void seed_pop_trap(const char* file, int line, const void* marker) {
  seed_trap_stack_t& st = seed_exc_trap_stack;
  int own = st.top;
  while (own > 0 && st.frames[own].marker != marker) --own;
  // No frame of this routine: a raise without an outer trap has popped it already.
  if (own == 0) return;
  if (st.top > own) seed_fatal_log_traps_above(own, file, line);
  st.top = own - 1;
}

seed* seed_landed(int depth, const void* marker) {
  seed_trap_stack_t& st = seed_exc_trap_stack;
  try {
    throw;
  } catch (const seed_landing& l) {
    if (l.depth == depth && l.marker == marker) return l.obj;
    if (st.top >= depth && st.frames[depth].marker == marker) st.top = depth - 1;
    throw;
  } catch (...) {
    if (st.top >= depth && st.frames[depth].marker == marker) st.top = depth - 1;
    throw;
  }
}

const char* seed_describe_landing(seed* landed) {
  std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                "internal error - unable to recover from trapped CLASS \"%s\" exception %d",
                landed ? landed->go_->class_name : "", landed ? landed->go_->last_exc_num : 0);
  return seed_exc_descrip_buf;
}

void seed_fatal_log_traps_above(int frame, const char* file, int line) {
  seed_log(
      ">> FATAL ERROR: EXCEPTION TRAP CONVENTION VIOLATION DETECTED ON POP AT LINE %d of FILE %s."
      "      For each of the following exception traps, the routine that pushed that trap returned "
      "without popping     that trap:\n\n",
      line, file);
  const seed_trap_stack_t& st = seed_exc_trap_stack;
  for (int i = frame + 1; i <= st.top; ++i)
    seed_log("Trap pushed at line %d of file %s was not popped on return.\n", st.frames[i].line,
             st.frames[i].file);
  seed_log("\n\n");
  std::exit(1);
}

void seed_fatal_trap_overflow() {
  seed_log("\n\n");
  seed_log(
      "FATAL ERROR: The exception trap stack has overflowed.  It's likely that a routine that "
      "pushed an     exception trap neglected to pop that trap prior to returning.  The following "
      "list is to be interpreted as a     traceback of exception trap push calls (from last pushed "
      "to first pushed).  It should be useful in finding the     erroneous routine.\n\n<<BEGIN "
      "EXCEPTION TRAP TRACEBACK>>\n\n");
  const seed_trap_stack_t& st = seed_exc_trap_stack;
  for (int i = st.top; i >= 1; --i)
    seed_log("Trap pushed at line %d of file %s.\n", st.frames[i].line, st.frames[i].file);
  seed_log("\n\n<<END EXCEPTION TRAP TRACEBACK>>\n\n");
  std::exit(1);
}
