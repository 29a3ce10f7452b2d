// Host records: the fixed-width fields, the error codes and the records of the replies and
// stop events that the engine sends and receives.
#include "transport/r7ksupp.h"

#include "transport/r7ksupp_io.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace r7ksupp {

int32_t Received::textLength() const {
  if (!data || length <= 0) return 0;
  return static_cast<int32_t>(strnlen(data.get(), static_cast<size_t>(length)));
}

void put_int(sker* c, int32_t v) { c->go()->send_args(c, 0, nullptr, netint_create_by_val(v), nullptr); }

void put_str(sker* c, const char* text) {
  c->go()->send_args(c, 0, nullptr, netstr_create_by_val(text), nullptr);
}

void put_bytes(sker* c, const char* bytes, int n) {
  Text copy(make_string(bytes, n));
  put_str(c, copy.get());
}

void put_text(sker* c, const char* field, int width) {
  put_bytes(c, field, field ? static_cast<int>(strnlen(field, static_cast<size_t>(width))) : 0);
}

void put_opaque(sker* c, const void* bytes, int32_t n) {
  c->go()->send_args(c, 0, nullptr, netopaq_create_by_val(bytes, n), nullptr);
}

int32_t get_int(sker* c) {
  int32_t v = 0;
  c->go()->get_params(c, 0, nullptr, netint_create_by_addr(&v), nullptr);
  return v;
}

namespace {
// One counted datum by address; the received buffer is freed when the value does not come.
template <class Make>
Received get_counted(sker* c, Make make) {
  char* data = nullptr;
  int32_t length = 0;
  try {
    c->go()->get_params(c, 0, nullptr, make(&data, &length), nullptr);
  } catch (...) {
    std::free(data);
    throw;
  }
  Received r;
  r.data.reset(data);
  r.length = data ? length : 0;
  return r;
}
}  // namespace

Received get_str(sker* c) {
  return get_counted(c, [](char** d, int32_t* n) { return netstr_create_by_addr(d, n); });
}

Received get_opaque(sker* c) {
  return get_counted(c, [](char** d, int32_t* n) { return netopaq_create_by_addr(d, n); });
}

void get_field(sker* c, char* field, int width) {
  Received r = get_str(c);
  int32_t n = r.length;
  if (n > 0 && r.get()[n - 1] == '\0') --n;  // the netstr's own terminator
  if (n > width) n = width;
  if (n > 0) std::memcpy(field, r.get(), static_cast<size_t>(n));
  if (n < width) std::memset(field + n, ' ', static_cast<size_t>(width - n));
}

void get_text(sker* c, char* field, int width) {
  Received r = get_str(c);
  int32_t n = r.textLength();
  if (n > width) n = width;
  if (n > 0) std::memcpy(field, r.get(), static_cast<size_t>(n));
  if (n < width) std::memset(field + n, 0, static_cast<size_t>(width - n));
}

bool check(sker* c, const char* method, bool ok, const char* condition) {
  if (ok) return true;
  SEED_ROUTINE;
  std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                "detected failure to satisfy the internal condition %s", condition);
  SEED_RAISE(c, method, 2, seed_exc_descrip_buf);
  return false;
}

char* grow_record(sker* c, const char* method, char** block, int64_t bytes, int64_t least) {
  if (!check(c, method, bytes >= least, "record size covers its counts")) return nullptr;
  if (!check(c, method, bytes <= R7K_MAX_RECORD_BYTES, "record size <= R7K_MAX_RECORD_BYTES"))
    return nullptr;
  size_t n = static_cast<size_t>(bytes > 0 ? bytes : 1);
  char* grown = static_cast<char*>(std::realloc(*block, n));
  if (!check(c, method, grown != nullptr, "record allocated")) return nullptr;
  *block = grown;
  return grown;
}

char* read_counted_list(sker* c, const char* method, int entrySize, int32_t& count) {
  count = get_int(c);
  int32_t total = get_int(c);
  char* block = alloc_record(c, method, total, 4 + entrySize * int64_t(count_of(count)));
  if (block) std::memcpy(block, &count, sizeof count);
  return block;
}

char* alloc_record(sker* c, const char* method, int64_t bytes, int64_t least) {
  char* block = nullptr;
  if (!grow_record(c, method, &block, bytes, least)) return nullptr;
  std::memset(block, 0, static_cast<size_t>(bytes > 0 ? bytes : 1));
  return block;
}

}  // namespace r7ksupp

using namespace r7ksupp;

namespace {
// Reads one fixed field into *field, allocated when empty.
void read_field(sker* c, char** field, int width) {
  if (!*field) {
    *field = static_cast<char*>(std::malloc(static_cast<size_t>(width)));
    if (!check(c, "Read_field", *field != nullptr, "field allocated")) return;
  }
  get_field(c, *field, width);
}

// Takes a received text over as a record's own (null when none came).
char* keep(Received r) { return r.length > 0 ? r.data.release() : nullptr; }
}  // namespace

// ---- utilities ------------------------------------------------------------------------------
char* make_string(const char* bytes, int n) {
  if (!bytes) return nullptr;
  if (n < 0) n = 0;
  char* s = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  if (!s) return nullptr;
  std::memcpy(s, bytes, static_cast<size_t>(n));
  s[n] = '\0';
  return s;
}

char* new_string(const char* field, int n) {
  if (!field) return nullptr;
  while (n > 0 && field[n - 1] == ' ') --n;
  return make_string(field, n);
}

void Printn(const char* text, int n) {
  if (text) std::printf("%.*s", n, text);
}

int IC_strcmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = std::tolower(static_cast<unsigned char>(*a));
    int y = std::tolower(static_cast<unsigned char>(*b));
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
}

// ---- fixed-width fields ---------------------------------------------------------------------
#define R7K_FIELD(T, WIDTH)                                                   \
  void Write_##T(sker* c, const char* field) { put_bytes(c, field, WIDTH); } \
  void Read_##T(sker* c, char** field) { read_field(c, field, WIDTH); }
R7K_FIELD(TE_NAME_T, TE_NAME_LEN)
R7K_FIELD(TE_JOB_NUM, TE_JOB_NUM_LEN)
R7K_FIELD(JOB_NAME, JOB_NAME_LEN)
R7K_FIELD(TE_TIMESTAMP_T, TE_TIMESTAMP_LEN)
R7K_FIELD(TE_FORMAT_T, TE_FORMAT_LEN)
R7K_FIELD(TE_TEXTDESC_T, TE_TEXTDESC_LEN)
R7K_FIELD(TE_PROCESSOR_ID_T, TE_PROCESSOR_ID_LEN)
#undef R7K_FIELD

void Write_TE_OBJLIB_T(sker* c, const char* field) {
  Write_TE_NAME_T(c, field);
  Write_TE_NAME_T(c, field + TE_NAME_LEN);
}

void Read_TE_OBJLIB_T(sker* c, char** field) {
  if (!*field) {
    *field = static_cast<char*>(std::malloc(TE_OBJLIB_LEN));
    if (!check(c, "Read_TE_OBJLIB_T", *field != nullptr, "field allocated")) return;
  }
  get_field(c, *field, TE_NAME_LEN);
  get_field(c, *field + TE_NAME_LEN, TE_NAME_LEN);
}

void Write_TE_COMPILER_ID_T(sker* c, const char* id) { put_opaque(c, id, TE_COMPILER_ID_LEN); }

void Read_TE_COMPILER_ID_T(sker* c, char** id) {
  if (!*id) {
    *id = static_cast<char*>(std::malloc(TE_COMPILER_ID_LEN));
    if (!check(c, "Read_TE_COMPILER_ID_T", *id != nullptr, "field allocated")) return;
  }
  Received r = get_opaque(c);
  int32_t n = r.length < TE_COMPILER_ID_LEN ? r.length : TE_COMPILER_ID_LEN;
  if (n > 0) std::memcpy(*id, r.get(), static_cast<size_t>(n));
  if (n < TE_COMPILER_ID_LEN) std::memset(*id + n, 0, static_cast<size_t>(TE_COMPILER_ID_LEN - n));
}

namespace {
void put_name(sker* c, const char* f) { put_bytes(c, f, TE_NAME_LEN); }
void get_name(sker* c, char* f) { get_field(c, f, TE_NAME_LEN); }
void put_id(sker* c, const char* f) { Write_TE_COMPILER_ID_T(c, f); }
void get_id(sker* c, char* f) {
  char* p = f;
  Read_TE_COMPILER_ID_T(c, &p);
}
}  // namespace

// ---- error codes ----------------------------------------------------------------------------
void Write_TE_ERROR_CODE_T(sker* c, const TE_ERROR_CODE_T* e) {
  put_int(c, e->BytesProvided);
  if (e->BytesAvailable >= 7) {
    put_bytes(c, e->MessageId, 7);
    put_text(c, e->ReplacementData, 64);
  }
}

void Read_TE_ERROR_CODE_T(sker* c, TE_ERROR_CODE_T** code) {
  if (!*code) {
    *code = static_cast<TE_ERROR_CODE_T*>(std::calloc(1, sizeof(TE_ERROR_CODE_T)));
    if (!check(c, "Read_TE_ERROR_CODE_T", *code != nullptr, "record allocated")) return;
  }
  TE_ERROR_CODE_T* e = *code;
  int32_t provided = get_int(c);
  if (!check(c, "Read_TE_ERROR_CODE_T", provided <= TE_ERROR_CODE_MAX_PROVIDED,
             "BytesProvided <= 71"))
    return;
  e->BytesProvided = e->BytesAvailable = provided;
  if (provided >= 7) {
    Received id = get_str(c);
    Received data = get_str(c);
    int32_t n = id.length < 7 ? id.length : 7;
    std::memset(e->MessageId, 0, 7);
    if (n > 0) std::memcpy(e->MessageId, id.get(), static_cast<size_t>(n));
    int32_t want = provided - 7;
    n = data.length < want ? data.length : want;
    std::memset(e->ReplacementData, 0, sizeof e->ReplacementData);
    if (n > 0) std::memcpy(e->ReplacementData, data.get(), static_cast<size_t>(n));
  }
}

void Write_R7K_EXPANDED_ERROR_CODE(sker* c, const _R7K_EXPANDED_ERROR_CODE* b) {
  Write_TE_ERROR_CODE_T(c, &b->ErrorCode);
  put_str(c, b->MessageText);
  put_str(c, b->SecondText);
}

void Read_R7K_EXPANDED_ERROR_CODE(sker* c, _R7K_EXPANDED_ERROR_CODE** block) {
  if (!*block) {
    *block = static_cast<_R7K_EXPANDED_ERROR_CODE*>(std::calloc(1, sizeof(_R7K_EXPANDED_ERROR_CODE)));
    if (!check(c, "Read_R7K_EXPANDED_ERROR_CODE", *block != nullptr, "record allocated")) return;
  } else {
    std::free((*block)->MessageText);
    std::free((*block)->SecondText);
    (*block)->MessageText = (*block)->SecondText = nullptr;
  }
  TE_ERROR_CODE_T* e = &(*block)->ErrorCode;
  Read_TE_ERROR_CODE_T(c, &e);
  (*block)->MessageText = keep(get_str(c));
  (*block)->SecondText = keep(get_str(c));
}

void Build_TE_ERROR_CODE(TE_ERROR_CODE_T** code, const char* messageId, const char* text) {
  if (!*code) {
    *code = static_cast<TE_ERROR_CODE_T*>(std::calloc(1, sizeof(TE_ERROR_CODE_T)));
    if (!*code) return;
  }
  TE_ERROR_CODE_T* e = *code;
  if (!messageId) messageId = "";
  if (!text) text = "";
  std::strncpy(e->MessageId, messageId, sizeof e->MessageId);
  std::strncpy(e->ReplacementData, text, sizeof e->ReplacementData);
  size_t provided = std::strlen(messageId) + std::strlen(text) + 1;
  e->BytesProvided = static_cast<int32_t>(provided < size_t(TE_ERROR_CODE_MAX_PROVIDED) ? provided : size_t(TE_ERROR_CODE_MAX_PROVIDED));
}

void Build_R7K_EXPANDED_ERROR_CODE(_R7K_EXPANDED_ERROR_CODE** block) {
  if (!*block) {
    *block = static_cast<_R7K_EXPANDED_ERROR_CODE*>(std::calloc(1, sizeof(_R7K_EXPANDED_ERROR_CODE)));
    if (!*block) return;
  }
  _R7K_EXPANDED_ERROR_CODE* b = *block;
  b->ErrorCode.BytesAvailable = 7;
  std::free(b->MessageText);
  b->MessageText = make_string(b->ErrorCode.ReplacementData, sizeof b->ErrorCode.ReplacementData);
}

void Free_R7K_EXPANDED_ERROR_CODE(_R7K_EXPANDED_ERROR_CODE* b) {
  if (!b) return;
  std::free(b->MessageText);
  std::free(b->SecondText);
  std::free(b);
}

// ---- jobs -----------------------------------------------------------------------------------
void Write_TE_JOBL_T(sker* c, const TE_JOBL_T* jobs) {
  int32_t n = count_of(jobs->NumberOfJobs);
  put_int(c, jobs->NumberOfJobs);
  put_int(c, 4 + 36 * n);
  for (int i = 0; i < n; ++i) {
    const TE_JOBL_ENTRY_T* j = TE_JOBL_entry(const_cast<TE_JOBL_T*>(jobs), i);
    put_name(c, j->JobName);
    put_name(c, j->UserName);
    put_bytes(c, j->JobNumber, TE_JOB_NUM_LEN);
    put_name(c, j->JobStatus);
  }
}

void Read_TE_JOBL_T(sker* c, TE_JOBL_T** jobs) {
  int32_t n = 0;
  auto* l = reinterpret_cast<TE_JOBL_T*>(read_counted_list(c, "Read_TE_JOBL_T", 36, n));
  if (!l) return;
  *jobs = l;
  for (int i = 0; i < n; ++i) {
    TE_JOBL_ENTRY_T* j = TE_JOBL_entry(l, i);
    get_name(c, j->JobName);
    get_name(c, j->UserName);
    get_field(c, j->JobNumber, TE_JOB_NUM_LEN);
    get_name(c, j->JobStatus);
  }
}

// ---- program information --------------------------------------------------------------------
void WriteShortMatBPgm_T(sker* c, ShortMatBPgm_T* pgm) {
  const ShortMatBPgm_Header_T& h = pgm->Header;
  put_int(c, h.TotalLength);
  put_int(c, h.NumModules);
  put_int(c, h.NumProcedures);
  put_int(c, h.NumViews);
  put_int(c, h.NameAreaLength);
  for (int i = 0; i < count_of(h.NumModules); ++i) {
    const ShortMatBPgm_Module_T& m = pgm->modules()[i];
    for (int32_t v : {m.NumProcedures, m.FirstProcedure, m.NumViews, m.FirstView, m.MainFlag,
                      m.DebuggableFlag})
      put_int(c, v);
    put_name(c, m.ModuleName);
  }
  for (int i = 0; i < count_of(h.NumProcedures); ++i) {
    const ShortMatBPgm_Procedure_T& p = pgm->procedures()[i];
    put_int(c, p.NameOffset);
    put_int(c, p.NameLength);
    put_int(c, p.ProcedureNumber);
  }
  for (int i = 0; i < count_of(h.NumViews); ++i) {
    const ShortMatBPgm_View_T& v = pgm->views()[i];
    put_int(c, v.ViewNumber);
    put_name(c, v.ViewName);
    put_id(c, v.CompilerId);
    put_bytes(c, v.TimeStamp, TE_TIMESTAMP_LEN);
  }
  put_bytes(c, pgm->nameArea(), count_of(h.NameAreaLength));
}

void ReadShortMatBPgm_T(sker* c, ShortMatBPgm_T** pgm) {
  ShortMatBPgm_Header_T h{};
  h.TotalLength = get_int(c);
  h.NumModules = get_int(c);
  h.NumProcedures = get_int(c);
  h.NumViews = get_int(c);
  h.NameAreaLength = get_int(c);
  int64_t need = 32 + 48 * int64_t(count_of(h.NumModules)) + 16 * int64_t(count_of(h.NumProcedures)) +
                 48 * int64_t(count_of(h.NumViews)) + count_of(h.NameAreaLength);
  auto* p = reinterpret_cast<ShortMatBPgm_T*>(alloc_record(c, "ReadShortMatBPgm_T", h.TotalLength, need));
  if (!p) return;
  *pgm = p;
  p->Header = h;
  for (int i = 0; i < count_of(h.NumModules); ++i) {
    ShortMatBPgm_Module_T& m = p->modules()[i];
    m.NumProcedures = get_int(c);
    m.FirstProcedure = get_int(c);
    m.NumViews = get_int(c);
    m.FirstView = get_int(c);
    m.MainFlag = get_int(c);
    m.DebuggableFlag = get_int(c);
    get_name(c, m.ModuleName);
  }
  for (int i = 0; i < count_of(h.NumProcedures); ++i) {
    ShortMatBPgm_Procedure_T& q = p->procedures()[i];
    q.NameOffset = get_int(c);
    q.NameLength = get_int(c);
    q.ProcedureNumber = get_int(c);
  }
  for (int i = 0; i < count_of(h.NumViews); ++i) {
    ShortMatBPgm_View_T& v = p->views()[i];
    v.ViewNumber = get_int(c);
    get_name(c, v.ViewName);
    get_id(c, v.CompilerId);
    get_field(c, v.TimeStamp, TE_TIMESTAMP_LEN);
  }
  Received names = get_str(c);
  int32_t n = names.length < count_of(h.NameAreaLength) ? names.length : count_of(h.NameAreaLength);
  if (n > 0) std::memcpy(p->nameArea(), names.get(), static_cast<size_t>(n));
}

// ---- module views ---------------------------------------------------------------------------
namespace {
void put_header(sker* c, const TE_OUTPUT_BUFFER_HDR_T& h) {
  put_int(c, h.BytesReturned);
  put_int(c, h.BytesAvailable);
  put_int(c, h.EntryCount);
}
TE_OUTPUT_BUFFER_HDR_T get_header(sker* c) {
  TE_OUTPUT_BUFFER_HDR_T h;
  h.BytesReturned = get_int(c);
  h.BytesAvailable = get_int(c);
  h.EntryCount = get_int(c);
  return h;
}
int64_t entries_end(const TE_OUTPUT_BUFFER_HDR_T& h, int entrySize) {
  return 12 + int64_t(entrySize) * count_of(h.EntryCount);
}
}  // namespace

void Write_TE_VEWL0100_T(sker* c, TE_VEWL0100_T* views) {
  put_header(c, views->Header);
  for (int i = 0; i < count_of(views->Header.EntryCount); ++i) {
    const TE_VEWL0100_ELEMENT_T& e = views->elements()[i];
    put_name(c, e.Name1);
    put_name(c, e.Name2);
    put_id(c, e.CompilerId);
    put_name(c, e.Name3);
    put_bytes(c, e.TimeStamp, TE_TIMESTAMP_LEN);
    put_bytes(c, e.TextDescription, TE_TEXTDESC_LEN);
    put_int(c, e.ViewNumber);
    put_int(c, e.NumViews);
  }
}

void Read_TE_VEWL0100_T(sker* c, TE_VEWL0100_T** views) {
  TE_OUTPUT_BUFFER_HDR_T h = get_header(c);
  auto* v = reinterpret_cast<TE_VEWL0100_T*>(
      alloc_record(c, "Read_TE_VEWL0100_T", h.BytesAvailable, entries_end(h, 124)));
  if (!v) return;
  *views = v;
  v->Header = h;
  for (int i = 0; i < count_of(h.EntryCount); ++i) {
    TE_VEWL0100_ELEMENT_T& e = v->elements()[i];
    get_name(c, e.Name1);
    get_name(c, e.Name2);
    get_id(c, e.CompilerId);
    get_name(c, e.Name3);
    get_field(c, e.TimeStamp, TE_TIMESTAMP_LEN);
    get_field(c, e.TextDescription, TE_TEXTDESC_LEN);
    e.ViewNumber = get_int(c);
    e.NumViews = get_int(c);
  }
}

// ---- view files -----------------------------------------------------------------------------
namespace {
// The block a header needs: the least size, grown to BytesAvailable when more is returned.
char* header_block(sker* c, const char* method, char** block, const TE_OUTPUT_BUFFER_HDR_T& h,
                   int32_t least, int64_t need) {
  int64_t size = h.BytesReturned > least ? h.BytesAvailable : least;
  bool fresh = *block == nullptr;
  char* b = grow_record(c, method, block, size, need);
  if (b && fresh) std::memset(b, 0, static_cast<size_t>(size));
  return b;
}
}  // namespace

void Write_TE_TEXT_DESCRIPTOR_T(sker* c, TE_TEXT_DESCRIPTOR_T* d) {
  put_header(c, d->Header);
  for (int i = 0; i < count_of(d->Header.EntryCount); ++i) {
    const TE_TEXT_DESCRIPTOR_ENTRY_T& e = d->entries()[i];
    put_int(c, e.FileNameIndex);
    put_int(c, e.LineNumber);
    put_int(c, e.NumberOfLines);
  }
}

void Read_TE_TEXT_DESCRIPTOR_T(sker* c, TE_TEXT_DESCRIPTOR_T** d) {
  TE_OUTPUT_BUFFER_HDR_T h = get_header(c);
  char* block = reinterpret_cast<char*>(*d);
  char* b = header_block(c, "Read_TE_TEXT_DESCRIPTOR_T", &block, h, 24, entries_end(h, 12));
  *d = reinterpret_cast<TE_TEXT_DESCRIPTOR_T*>(block);
  if (!b) return;
  (*d)->Header = h;
  for (int i = 0; i < count_of(h.EntryCount); ++i) {
    TE_TEXT_DESCRIPTOR_ENTRY_T& e = (*d)->entries()[i];
    e.FileNameIndex = get_int(c);
    e.LineNumber = get_int(c);
    e.NumberOfLines = get_int(c);
  }
}

void Write_TE_FILE_NAME_T(sker* c, TE_FILE_NAME_T* f) {
  put_header(c, f->Header);
  for (int i = 0; i < count_of(f->Header.EntryCount); ++i) {
    const TE_FILE_NAME_ENTRY_T& e = f->entries()[i];
    put_int(c, e.FileNameOffset);
    put_int(c, e.FileNameLength);
    put_bytes(c, e.FileFormat, TE_FORMAT_LEN);
    put_int(c, e.ReadFlag);
    put_int(c, e.CCSID);
    put_bytes(c, e.CountryID, 2);
    put_bytes(c, e.LanguageID, 3);
  }
  int64_t n = f->Header.BytesReturned - entries_end(f->Header, 32);
  put_bytes(c, f->buffer(), n > 0 ? static_cast<int>(n) : 0);
}

void Read_TE_FILE_NAME_T(sker* c, TE_FILE_NAME_T** f) {
  TE_OUTPUT_BUFFER_HDR_T h = get_header(c);
  int64_t bufferLength = h.BytesReturned - entries_end(h, 32);
  if (!check(c, "Read_TE_FILE_NAME_T", bufferLength >= 0,
             "BytesReturned >= 12 + 32 * NumFileEntries"))
    return;
  char* block = reinterpret_cast<char*>(*f);
  char* b = header_block(c, "Read_TE_FILE_NAME_T", &block, h, 44, h.BytesReturned);
  *f = reinterpret_cast<TE_FILE_NAME_T*>(block);
  if (!b) return;
  (*f)->Header = h;
  for (int i = 0; i < count_of(h.EntryCount); ++i) {
    TE_FILE_NAME_ENTRY_T& e = (*f)->entries()[i];
    e.FileNameOffset = get_int(c);
    e.FileNameLength = get_int(c);
    get_field(c, e.FileFormat, TE_FORMAT_LEN);
    e.ReadFlag = get_int(c);
    e.CCSID = get_int(c);
    get_field(c, e.CountryID, 2);
    get_field(c, e.LanguageID, 3);
  }
  Received names = get_str(c);
  int64_t n = names.length < bufferLength ? names.length : bufferLength;
  char* to = (*f)->buffer();
  if (n > 0) std::memcpy(to, names.get(), static_cast<size_t>(n));
  if (n < bufferLength) std::memset(to + n, 0, static_cast<size_t>(bufferLength - n));
}

// ---- view text ------------------------------------------------------------------------------
void Write_TE_TEXT_BUFFER_T(sker* c, TE_TEXT_BUFFER_T* t) {
  put_int(c, t->BytesReturned);
  put_int(c, t->BytesAvailable);
  put_int(c, t->NumLines);
  put_int(c, t->LineLength);
  int64_t n = int64_t(count_of(t->NumLines)) * count_of(t->LineLength);
  put_bytes(c, t->text(), static_cast<int>(n < R7K_MAX_RECORD_BYTES ? n : R7K_MAX_RECORD_BYTES));
}

void Read_TE_TEXT_BUFFER_T(sker* c, TE_TEXT_BUFFER_T** t) {
  TE_TEXT_BUFFER_T h;
  h.BytesReturned = get_int(c);
  h.BytesAvailable = get_int(c);
  h.NumLines = get_int(c);
  h.LineLength = get_int(c);
  int64_t lines = int64_t(count_of(h.NumLines)) * count_of(h.LineLength);
  auto* b = reinterpret_cast<TE_TEXT_BUFFER_T*>(
      alloc_record(c, "Read_TE_TEXT_BUFFER_T", int64_t(h.BytesAvailable) + 1, 16 + lines + 1));
  if (!b) return;
  *t = b;
  *b = h;
  Received text = get_str(c);
  int64_t room = int64_t(h.BytesAvailable) + 1 - 16;
  if (!check(c, "Read_TE_TEXT_BUFFER_T", text.length <= room, "text fits the buffer")) return;
  if (text.length > 0) std::memcpy(b->text(), text.get(), static_cast<size_t>(text.length));
  b->text()[room - 1] = '\0';
}

// ---- line information -----------------------------------------------------------------------
void Write_TE_RTVL0100_ARRAY_ELEMENT_T(sker* c, const TE_RTVL0100_ARRAY_ELEMENT_T* block,
                                       int32_t bytes) {
  if (bytes <= 0) return;
  put_bytes(c, block, bytes);
}

void Read_TE_RTVL0100_ARRAY_ELEMENT_T(sker* c, TE_RTVL0100_ARRAY_ELEMENT_T** block,
                                      int32_t bytes) {
  if (bytes <= 0) return;
  if (!*block) {
    *block = alloc_record(c, "Read_TE_RTVL0100_ARRAY_ELEMENT_T", bytes, bytes);
    if (!*block) return;
  }
  Received r = get_str(c);
  int32_t n = r.length < bytes ? r.length : bytes;
  if (n > 0) std::memcpy(*block, r.get(), static_cast<size_t>(n));
  if (n < bytes) std::memset(*block + n, 0, static_cast<size_t>(bytes - n));
}

// ---- positions ------------------------------------------------------------------------------
namespace {
void write_positions(sker* c, TE_MAPP0100_T* m) {
  put_header(c, m->Header);
  for (int i = 0; i < count_of(m->Header.EntryCount); ++i) {
    put_int(c, m->elements()[i].LineNumber);
    put_int(c, m->elements()[i].ColumnNumber);
  }
}
// Both position readers allocate, or grow a given block to, BytesReturned bytes.
void read_positions(sker* c, const char* method, TE_MAPP0100_T** m, int32_t least) {
  TE_OUTPUT_BUFFER_HDR_T h = get_header(c);
  char* block = reinterpret_cast<char*>(*m);
  bool fresh = block == nullptr;
  int64_t size = h.BytesReturned > least || fresh ? h.BytesReturned : least;
  char* b = grow_record(c, method, &block, size, entries_end(h, 8));
  *m = reinterpret_cast<TE_MAPP0100_T*>(block);
  if (!b) return;
  if (fresh) std::memset(b, 0, static_cast<size_t>(size));
  (*m)->Header = h;
  for (int i = 0; i < count_of(h.EntryCount); ++i) {
    (*m)->elements()[i].LineNumber = get_int(c);
    (*m)->elements()[i].ColumnNumber = get_int(c);
  }
}
}  // namespace

void Write_TE_MAPP0100_T(sker* c, TE_MAPP0100_T* m) { write_positions(c, m); }
void Read_TE_MAPP0100_T(sker* c, TE_MAPP0100_T** m) {
  read_positions(c, "Read_TE_MAPP0100_T", m, 12);
}
void Write_TE_POSITION_INFORMATION_T(sker* c, TE_POSITION_INFORMATION_T* p) { write_positions(c, p); }
void Read_TE_POSITION_INFORMATION_T(sker* c, TE_POSITION_INFORMATION_T** p) {
  read_positions(c, "Read_TE_POSITION_INFORMATION_T", p, 20);
}

// ---- statement view -------------------------------------------------------------------------
void Write_StmtViewProcInfo(sker* c, const StmtViewProcInfo* s) {
  put_int(c, s->ProcID);
  put_int(c, s->StartStmtViewLine);
  put_int(c, s->EndStmtViewLine);
}

void Read_StmtViewProcInfo(sker* c, StmtViewProcInfo* s) {
  s->ProcID = get_int(c);
  s->StartStmtViewLine = get_int(c);
  s->EndStmtViewLine = get_int(c);
}

// ---- results of submitted debug commands ----------------------------------------------------
namespace {
int values_of_kind(unsigned char kind) {
  switch (kind) {
    case _TE_kStepR: case _TE_kBreakR: case _TE_kClearBreakpointR: case _TE_kBreakPositionR:
    case _TE_kEvaluateR: case _TE_kExpressionTypeR: case _TE_kQualifyR:
      return 1;
    case _TE_kExpressionTextR: case _TE_kExpressionValueR:
      return 2;
    default:
      return 0;
  }
}
int64_t string_space(const TE_OUTPUT_BUFFER_HDR_T& h) {
  int64_t n = h.BytesReturned - entries_end(h, 12);
  return n > 0 ? n : 0;
}
}  // namespace

void Write_TE_RESULTS_T(sker* c, const TE_RESULTS_T* r) {
  put_int(c, r->Kind);
  int n = values_of_kind(r->Kind);
  if (r->Kind == _TE_kExpressionTypeR) {
    put_int(c, static_cast<unsigned char>(reinterpret_cast<const char*>(&r->Value1)[0]));
    return;
  }
  if (n >= 1) put_int(c, r->Value1);
  if (n >= 2) put_int(c, r->Value2);
}

void Read_TE_RESULTS_T(sker* c, TE_RESULTS_T** r) {
  if (!*r) {
    *r = static_cast<TE_RESULTS_T*>(std::calloc(1, sizeof(TE_RESULTS_T)));
    if (!check(c, "Read_TE_RESULTS_T", *r != nullptr, "record allocated")) return;
  }
  TE_RESULTS_T* e = *r;
  e->Kind = static_cast<unsigned char>(get_int(c));
  int n = values_of_kind(e->Kind);
  if (e->Kind == _TE_kExpressionTypeR) {
    reinterpret_cast<char*>(&e->Value1)[0] = static_cast<char>(get_int(c));
    return;
  }
  if (n >= 1) e->Value1 = get_int(c);
  if (n >= 2) e->Value2 = get_int(c);
}

void Write_TE_RESULT_BUFFER_T(sker* c, TE_RESULT_BUFFER_T* b) {
  put_header(c, b->Header);
  for (int i = 0; i < count_of(b->Header.EntryCount); ++i) Write_TE_RESULTS_T(c, &b->results()[i]);
  int64_t n = string_space(b->Header);
  if (n > R7K_MAX_RECORD_BYTES) n = R7K_MAX_RECORD_BYTES;
  Text copy(make_string(reinterpret_cast<const char*>(b->results() + count_of(b->Header.EntryCount)),
                        static_cast<int>(n)));
  if (copy)
    for (int64_t i = 0; i < n; ++i)
      if (copy.get()[i] == '\0') copy.get()[i] = '\1';
  put_str(c, copy.get());
}

void Read_TE_RESULT_BUFFER_T(sker* c, TE_RESULT_BUFFER_T** b) {
  std::free(*b);
  *b = nullptr;
  TE_OUTPUT_BUFFER_HDR_T h = get_header(c);
  // One byte past BytesAvailable stays NUL, so the last text ends inside the block.
  auto* block = reinterpret_cast<TE_RESULT_BUFFER_T*>(
      alloc_record(c, "Read_TE_RESULT_BUFFER_T", int64_t(h.BytesAvailable) + 1, entries_end(h, 12) + 1));
  if (!block) return;
  *b = block;
  block->Header = h;
  for (int i = 0; i < count_of(h.EntryCount); ++i) {
    TE_RESULTS_T* e = &block->results()[i];
    Read_TE_RESULTS_T(c, &e);
  }
  Received space = get_str(c);
  char* to = reinterpret_cast<char*>(block->results() + count_of(h.EntryCount));
  int64_t room = int64_t(h.BytesAvailable) - entries_end(h, 12);
  int64_t n = space.textLength();
  if (n > room) n = room;
  for (int64_t i = 0; i < n; ++i) to[i] = space.get()[i] == '\1' ? '\0' : space.get()[i];
}

// ---- expression evaluation ------------------------------------------------------------------
void Write_Data_Representation_Array(sker* c, const int32_t* reps, int32_t count) {
  for (int i = 0; i < count; ++i) put_int(c, reps[i]);
}

void Read_Data_Representation_Array(sker* c, int32_t** reps, int32_t count) {
  if (count <= 0) return;
  *reps = reinterpret_cast<int32_t*>(
      alloc_record(c, "Read_Data_Representation_Array", 4 * int64_t(count), 4 * int64_t(count)));
  if (!*reps) return;
  for (int i = 0; i < count; ++i) (*reps)[i] = get_int(c);
}

void Write_Host_Expression_Tree(sker* c, const _R7K_Expr_Tree_Node_T* nodes, int32_t count) {
  for (int i = 0; i < count; ++i) {
    const _R7K_Expr_Tree_Node_T& n = nodes[i];
    for (int32_t v : {n.FirstChild, n.NextSibling, n.NameOffset, n.NameLength, n.DataType,
                      n.NodeKind, n.ValueOffset, n.ValueLength, n.Unused})
      put_int(c, v);
  }
}

void Read_Host_Expression_Tree(sker* c, _R7K_Expr_Tree_Node_T** nodes, int32_t count) {
  if (count <= 0) return;
  if (!*nodes) {
    *nodes = reinterpret_cast<_R7K_Expr_Tree_Node_T*>(
        alloc_record(c, "Read_Host_Expression_Tree", 36 * int64_t(count), 36 * int64_t(count)));
    if (!*nodes) return;
  }
  for (int i = 0; i < count; ++i) {
    _R7K_Expr_Tree_Node_T& n = (*nodes)[i];
    for (int32_t* v : {&n.FirstChild, &n.NextSibling, &n.NameOffset, &n.NameLength, &n.DataType,
                       &n.NodeKind, &n.ValueOffset, &n.ValueLength, &n.Unused})
      *v = get_int(c);
  }
}

// ---- call stack -----------------------------------------------------------------------------
void WriteStackEntry_T(sker* c, const StackEntry_T* e) {
  for (int32_t v : e->Numbers) put_int(c, v);
  put_name(c, e->ProgramName);
  put_name(c, e->LibraryName);
  put_name(c, e->ModuleName);
  put_opaque(c, &e->ProgramKind, 1);
  put_int(c, e->Number56);
  put_str(c, e->ProcedureName);
}

void ReadStackEntry_T(sker* c, StackEntry_T* e) {
  for (int32_t& v : e->Numbers) v = get_int(c);
  get_name(c, e->ProgramName);
  get_name(c, e->LibraryName);
  get_name(c, e->ModuleName);
  Received kind = get_opaque(c);
  e->ProgramKind = kind.length > 0 ? static_cast<unsigned char>(kind.get()[0]) : 0;
  e->Number56 = get_int(c);
  e->ProcedureName = keep(get_str(c));
}

// ---- stop records ---------------------------------------------------------------------------
namespace {
template <class T>
T* fixed_record(sker* c, const char* method, T** r) {
  if (!*r) {
    *r = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (!check(c, method, *r != nullptr, "record allocated")) return nullptr;
  }
  return *r;
}
bool line_entries_fit(sker* c, const char* method, int32_t n) {
  return check(c, method, n >= 0 && n <= STOP_LINE_ENTRIES, "0 <= number of entries <= 3");
}
}  // namespace

void Write_PROGRAM_STOP_HANDLER_T(sker* c, const PROGRAM_STOP_HANDLER_T* s) {
  Write_TE_OBJLIB_T(c, s->ProgramName);
  put_name(c, s->ModuleType);
  put_name(c, s->ModuleName);
  put_name(c, s->StopReason);
  put_int(c, s->NumberOfEntries);
  for (int32_t v : s->LineNumbers) put_int(c, v);
}

void Read_PROGRAM_STOP_HANDLER_T(sker* c, PROGRAM_STOP_HANDLER_T** r) {
  const char* method = "Read_PROGRAM_STOP_HANDLER_T";
  PROGRAM_STOP_HANDLER_T* s = fixed_record(c, method, r);
  if (!s) return;
  char* objlib = s->ProgramName;
  Read_TE_OBJLIB_T(c, &objlib);
  get_name(c, s->ModuleType);
  get_name(c, s->ModuleName);
  get_name(c, s->StopReason);
  int32_t n = get_int(c);
  for (int32_t& v : s->LineNumbers) v = get_int(c);
  if (!line_entries_fit(c, method, n)) return;
  s->NumberOfEntries = n;
}

void Write_PROGRAM_STOP_HANDLER_FOR_WATCH_T(sker* c, const PROGRAM_STOP_HANDLER_FOR_WATCH_T* s) {
  Write_TE_OBJLIB_T(c, s->ProgramName);
  put_name(c, s->ModuleType);
  put_name(c, s->ModuleName);
  for (int32_t v : {s->WatchNumber, s->WatchKind, s->Action, s->NumberOfEntries, s->LineNumbers[0],
                    s->LineNumbers[1], s->LineNumbers[2]})
    put_int(c, v);
}

void Read_PROGRAM_STOP_HANDLER_FOR_WATCH_T(sker* c, PROGRAM_STOP_HANDLER_FOR_WATCH_T** r) {
  const char* method = "Read_PROGRAM_STOP_HANDLER_FOR_WATCH_T";
  PROGRAM_STOP_HANDLER_FOR_WATCH_T* s = fixed_record(c, method, r);
  if (!s) return;
  char* objlib = s->ProgramName;
  Read_TE_OBJLIB_T(c, &objlib);
  get_name(c, s->ModuleType);
  get_name(c, s->ModuleName);
  s->WatchNumber = get_int(c);
  s->WatchKind = get_int(c);
  s->Action = get_int(c);
  int32_t n = get_int(c);
  for (int32_t& v : s->LineNumbers) v = get_int(c);
  if (!line_entries_fit(c, method, n)) return;
  s->NumberOfEntries = n;
}

void Write_PROGRAM_MESSAGE_DATA_T(sker* c, const PROGRAM_MESSAGE_DATA_T* m) {
  int32_t n = m->MessageDataLength;
  if (n < 0) n = 0;
  if (n > int32_t(sizeof m->MessageData)) n = sizeof m->MessageData;
  put_int(c, m->MessageDataLength);
  put_bytes(c, m->MessageId, 7);
  Write_TE_OBJLIB_T(c, m->MessageFile);
  put_bytes(c, &m->Reserved, 1);
  put_bytes(c, m->MessageData, n);
  put_text(c, m->MessageText, sizeof m->MessageText);
}

void Read_PROGRAM_MESSAGE_DATA_T(sker* c, PROGRAM_MESSAGE_DATA_T** r) {
  const char* method = "Read_PROGRAM_MESSAGE_DATA_T";
  PROGRAM_MESSAGE_DATA_T* m = fixed_record(c, method, r);
  if (!m) return;
  int32_t length = get_int(c);
  if (!check(c, method, length >= 0 && length <= int32_t(sizeof m->MessageData),
             "0 <= length of the message data <= 512"))
    return;
  m->MessageDataLength = length;
  get_text(c, m->MessageId, 7);
  char* objlib = m->MessageFile;
  Read_TE_OBJLIB_T(c, &objlib);
  get_text(c, &m->Reserved, 1);
  Received data = get_str(c);
  int32_t n = data.length < length ? data.length : length;
  std::memset(m->MessageData, 0, sizeof m->MessageData);
  if (n > 0) std::memcpy(m->MessageData, data.get(), static_cast<size_t>(n));
  get_text(c, m->MessageText, sizeof m->MessageText - 1);
  m->MessageText[sizeof m->MessageText - 1] = '\0';
}
