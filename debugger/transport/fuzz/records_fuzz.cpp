// Feeds arbitrary bytes, as a host peer would send them, to the readers of the host records: a
// call of "R" whose first value picks the reader, then whatever the record's values are. Every
// reader must stay within the bytes and sizes it received, and leave its trap stack balanced.
#include "transport/r7ksupp.h"

#include "loopback_server.h"

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

void release(void* p) { std::free(p); }

// A reader of a record it allocates, and the freeing of that record, also when the reader is
// left by a landing (a record being read stays partly filled; its consumer frees it).
template <class T>
std::function<void(sker*)> reading(void (*read)(sker*, T**), void (*free_it)(T*)) {
  return [=](sker* c) {
    T* r = nullptr;
    try {
      read(c, &r);
    } catch (...) {
      free_it(r);
      throw;
    }
    free_it(r);
  };
}
template <class T>
std::function<void(sker*)> reading(void (*read)(sker*, T**)) {
  return reading<T>(read, [](T* r) { release(r); });
}
// Readers whose count travels before the record, as the reply callbacks read it.
template <class T>
std::function<void(sker*)> counted(void (*read)(sker*, T**, int32_t), int factor) {
  return [=](sker* c) {
    int32_t a = 0, b = 1;
    c->go()->get_params(c, 0, nullptr, netint_create_by_addr(&a), nullptr);
    if (factor > 1) c->go()->get_params(c, 0, nullptr, netint_create_by_addr(&b), nullptr);
    int64_t n = int64_t(a) * b;
    if (n < 0 || n > R7K_MAX_RECORD_BYTES + 1) return;
    T* r = nullptr;
    try {
      read(c, &r, static_cast<int32_t>(n));
    } catch (...) {
      release(r);
      throw;
    }
    release(r);
  };
}

void free_hit(OPM_BREAKPOINT_HIT_T* h) {
  if (!h) return;
  std::free(h->StatementId);
  std::free(h->InstructionNumber);
  std::free(h);
}

void read_view_files(sker* c, TE_TEXT_DESCRIPTOR_T** d) {
  TE_FILE_NAME_T* f = nullptr;
  try {
    Read_TE_TEXT_DESCRIPTOR_T(c, d);
    Read_TE_FILE_NAME_T(c, &f);
  } catch (...) {
    std::free(f);
    throw;
  }
  std::free(f);
}

void read_given_position(sker* c, TE_POSITION_INFORMATION_T** p) {
  *p = static_cast<TE_POSITION_INFORMATION_T*>(std::calloc(1, 20));  // a block of one element
  Read_TE_POSITION_INFORMATION_T(c, p);
}

void read_stack_entry(sker* c, StackEntry_T** e) {
  *e = static_cast<StackEntry_T*>(std::calloc(1, sizeof(StackEntry_T)));
  ReadStackEntry_T(c, *e);
}
void free_stack_entry(StackEntry_T* e) {
  if (e) std::free(e->ProcedureName);
  std::free(e);
}

void read_stmt_info(sker* c, StmtViewInfo** s) {
  *s = static_cast<StmtViewInfo*>(std::calloc(1, sizeof(StmtViewInfo)));
  Read_StmtViewInfo(c, *s);
}
void free_stmt_info(StmtViewInfo* s) {
  if (s) std::free(s->Text);
  std::free(s);
}

void read_proc_info(sker* c, StmtViewProcInfo** s) {
  *s = static_cast<StmtViewProcInfo*>(std::calloc(1, sizeof(StmtViewProcInfo)));
  Read_StmtViewProcInfo(c, *s);
}

const std::vector<std::function<void(sker*)>>& readers() {
  static const std::vector<std::function<void(sker*)>> all = {
      reading<char>(Read_TE_NAME_T),
      reading<char>(Read_TE_OBJLIB_T),
      reading<char>(Read_TE_COMPILER_ID_T),
      reading<char>(Read_TE_TIMESTAMP_T),
      reading<_R7K_EXPANDED_ERROR_CODE>(Read_R7K_EXPANDED_ERROR_CODE, Free_R7K_EXPANDED_ERROR_CODE),
      reading<TE_JOBL_T>(Read_TE_JOBL_T),
      reading<ShortMatBPgm_T>(ReadShortMatBPgm_T),
      reading<TE_VEWL0100_T>(Read_TE_VEWL0100_T),
      reading<TE_TEXT_DESCRIPTOR_T>(read_view_files),
      reading<TE_TEXT_BUFFER_T>(Read_TE_TEXT_BUFFER_T),
      counted<TE_RTVL0100_ARRAY_ELEMENT_T>(Read_TE_RTVL0100_ARRAY_ELEMENT_T, 2),
      reading<TE_MAPP0100_T>(Read_TE_MAPP0100_T),
      reading<TE_POSITION_INFORMATION_T>(read_given_position),
      reading<StmtViewProcInfo>(read_proc_info),
      reading<TE_RESULT_BUFFER_T>(Read_TE_RESULT_BUFFER_T),
      counted<_R7K_Expr_Tree_Node_T>(Read_Host_Expression_Tree, 1),
      reading<StackEntry_T>(read_stack_entry, free_stack_entry),
      reading<PROGRAM_STOP_HANDLER_T>(Read_PROGRAM_STOP_HANDLER_T),
      reading<PROGRAM_STOP_HANDLER_FOR_WATCH_T>(Read_PROGRAM_STOP_HANDLER_FOR_WATCH_T),
      reading<PROGRAM_MESSAGE_DATA_T>(Read_PROGRAM_MESSAGE_DATA_T),
      reading<RTV_PGM_VAR_T>(Read_RTV_PGM_VAR_T, Free_RTV_PGM_VAR_T),
      reading<OPM_BREAKPOINT_HIT_T>(Read_OPM_BREAKPOINT_HIT_T, free_hit),
      reading<TE_PGML_T>(Read_TE_PGML_T),
      reading<StmtViewInfo>(read_stmt_info, free_stmt_info),
      counted<int32_t>(Read_Data_Representation_Array, 1),
  };
  return all;
}

int serve_record(void*, sker* s) {
  seed* landed = SEED_TRAPPED({
    int32_t which = 0;
    s->go()->get_params(s, 0, nullptr, netint_create_by_addr(&which), nullptr);
    const auto& all = readers();
    all[static_cast<uint32_t>(which) % all.size()](s);
  });
  return landed ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzserver::start([](sker* server) { server->go()->export_proc(server, "R", serve_record, nullptr); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzserver::feed(data, size);
  return 0;
}
