// Connection-and-call object: named procedures and methods over a TCP line.
#include "transport/r7ksker.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {
sker_go sker_table;
bool sker_ready = false;

#define PRE "detected failure to satisfy the entrypoint precondition "
#define COND "detected failure to satisfy the internal condition "

const char kMethodTree[] = "method enumeration tree";
const char kObjectTree[] = "object enumeration tree";

netopaq* empty_opaque() { return netopaq_create_by_val(nullptr, 0, SKER_TYPE_OPAQUE); }

const char* text_or_empty(const char* s) { return s ? s : ""; }

const char* holder_text(netstr* s) { return text_or_empty(s->go()->data(s)); }

// A fresh 4-byte handle, unique among this object's records.
netopaq* new_handle(sker* self) {
  uint32_t wire = htonl(++self->pdata()->next_handle);
  return netopaq_create_by_val(&wire, 4, SKER_TYPE_OPAQUE);
}

bool same_bytes(netopaq* a, netopaq* b) {
  int32_t la = a->go()->length(a), lb = b->go()->length(b);
  if (la != lb || la <= 0) return false;
  const char* da = a->go()->data(a);
  const char* db = b->go()->data(b);
  return da && db && std::memcmp(da, db, static_cast<size_t>(la)) == 0;
}

bool is_empty_opaque(netopaq* o) { return o->go()->length(o) <= 0; }

// Calls still pass while this side is closing, but its writing is closed then: a call by name
// runs without the binding, which the end of the conversation would forget anyway.
bool may_answer(sker* self) { return (self->pdata()->line->pdata()->perms & CTN_W) != 0; }

// Walks the elements of a table without moving its cursor.
template <class F>
void each_element(list* table, F&& fn) {
  for (list* e = table->go()->first_element(table); e; e = e->go()->next_element(e)) fn(e);
}

void* record_of(list* element) { return element->go()->own_ref(element); }

// Finds the record titled `name` (the table's cursor ends on it), or null.
void* find_titled(list* table, const char* name) {
  if (table->go()->is_leaf(table)) return nullptr;
  table->go()->search(table, 1, name, 1);
  if (table->go()->offright(table)) return nullptr;
  return table->go()->ref(table);
}

// Appends a record titled `name`; returns its element.
list* append_titled(list* table, void* record, const char* title) {
  if (!table->go()->is_leaf(table)) table->go()->moveto(table, table->go()->count(table) + 1);
  table->go()->insert_left(table, record, title, nullptr);
  return table->go()->last_element(table);
}

list* method_table_of(list* class_element) { return class_element->go()->first_element(class_element); }
list* object_table_of(list* class_element) { return class_element->go()->last_element(class_element); }

// Passes a landed exception on from this object. Takes the landed object's class, since the
// object itself may be a datum that the landing routine has destroyed meanwhile.
void convert_landing(sker* self, const void* marker, const char* method, const seed_go* landed,
                     bool sker_drop_too, const char* internal_method = nullptr) {
  bool dropped = landed && landed->last_exc_num == 101 &&
                 (std::strcmp(landed->class_name, "ctn") == 0 ||
                  (sker_drop_too && std::strcmp(landed->class_name, "sker") == 0));
  if (dropped) {
    self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 101, "skerrow collapsed");
    return;
  }
  std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                "internal error - unable to recover from trapped CLASS \"%s\" exception %d",
                landed ? landed->class_name : "", landed ? landed->last_exc_num : 0);
  self->go_->raise(self, marker, SEED_FILE, __LINE__, internal_method ? internal_method : method, 2,
                   seed_exc_descrip_buf);
}

bool alloc_failed(sker* self, const void* marker, const char* method, const char* what) {
  std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf, "can't allocate struct %s - %s",
                what, std::strerror(errno));
  self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 2, seed_exc_descrip_buf);
  return false;
}

// The record titled `name` in `table`, or a new zero-filled one: titled with a copy of the name,
// filled by `fill`, then added to the table by `add`. Null when memory runs out, after
// exception 2 has been raised from `method`.
template <class R, class Fill>
R* find_or_add(sker* self, const void* marker, list* table, const char* name, const char* method,
               const char* what, Fill&& fill,
               list* (*add)(list*, void*, const char*) = append_titled) {
  auto* rec = static_cast<R*>(find_titled(table, name));
  if (rec) return rec;
  rec = static_cast<R*>(std::calloc(1, sizeof(R)));
  char* title = rec ? strdup(name) : nullptr;
  if (!rec || !title) {
    std::free(rec);
    alloc_failed(self, marker, method, what);
    return nullptr;
  }
  rec->title = title;
  fill(rec);
  rec->element = add(table, rec, title);
  return rec;
}

// Runs `body`, which finds or adds a record, under a trap of its own whose marker it is handed;
// an exception that lands there is passed on from `method`. A null record means the body has
// raised already, from the trap's own frame, which that raise removed: it is not popped again.
template <class F>
auto find_or_add_trapped(sker* self, const char* method, F&& body) -> decltype(body(nullptr)) {
  SEED_ROUTINE;
  SEED_TRY {
    auto* rec = body(&seed_marker_);
    if (!rec) return nullptr;  // the allocation failure was raised already
    SEED_POP;
    return rec;
  }
  SEED_LANDED(obj) {
    const seed_go* landed_class = obj ? obj->go_ : nullptr;
    convert_landing(self, &seed_marker_, method, landed_class, false);
    return nullptr;
  }
  SEED_END
  return nullptr;
}

std::vector<netdatum*> collect(va_list ap) {
  std::vector<netdatum*> out;
  while (netdatum* d = va_arg(ap, netdatum*)) out.push_back(d);
  return out;
}

void destroy_from(std::vector<netdatum*>& ds, size_t from, const netdatum* keep = nullptr) {
  for (size_t i = from; i < ds.size(); ++i)
    if (ds[i] && ds[i] != keep) netdatum_destroy(ds[i]);
  ds.clear();
}

// Writes one header datum completely, in waiting mode.
void write_header(sker* self, const void* marker, const char* method, netdatum* d) {
  if (d->go()->write(d, 0, self->pdata()->line) != 0)
    self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 2, COND "bytes_outstanding == 0");
}

// Reads one header datum into its holder, checking its identifier.
void read_header(sker* self, const void* marker, netopaq* holder, int16_t expected) {
  ctn* line = self->pdata()->line;
  int16_t fetched = netdatum_read_typeid(line);
  if (fetched != expected) {
    self->go_->raise(self, marker, SEED_FILE, __LINE__, "service_exports", 2,
                     expected == SKER_TYPE_OPAQUE ? COND "fetched_typeid == SKER_TYPE_OPAQUE"
                                                  : COND "fetched_typeid == SKER_TYPE_STRING");
    return;
  }
  if (holder->go()->read(holder, 0, line) != 0)
    self->go_->raise(self, marker, SEED_FILE, __LINE__, "service_exports", 2,
                     COND "bytes_outstanding == 0");
}

// Sending the arguments: the step shared by the three send_* operations.
int send_arg_list(sker* self, int nowait, netdatum** pending, std::vector<netdatum*>& args) {
  SEED_ROUTINE;
  sker_pd* p = self->pdata();
  size_t next = 0;
  SEED_TRY {
    if (!args.empty() && p->outstanding_arg) {
      if (args[0] != p->outstanding_arg) {
        std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                      "expected outstanding arg of type \"%s\" not received on va_send_args() call.",
                      netdatum_typeid_text(p->outstanding_arg->go()->get_typeid(p->outstanding_arg)));
        destroy_from(args, 0, p->outstanding_arg);
        SEED_RAISE(self, "va_send_args", 105, seed_exc_descrip_buf);
        return 0;
      }
      p->outstanding_arg = nullptr;
    }
    int count = 0;
    for (; next < args.size(); ++next) {
      netdatum* d = args[next];
      if (d->go()->write(d, nowait, p->line) != 0) {
        // The rest are not consumed: the caller passes them again behind this one.
        if (pending) *pending = d;
        p->outstanding_arg = d;
        args.clear();
        SEED_POP;
        return count;
      }
      ++count;
      args[next] = nullptr;
      netdatum_destroy(d);
    }
    SEED_POP;
    return count;
  }
  SEED_LANDED(obj) {
    const seed_go* landed_class = obj ? obj->go_ : nullptr;
    destroy_from(args, next);
    convert_landing(self, &seed_marker_, "va_send_args", landed_class, true, "vs_send_args");
    return 0;
  }
  SEED_END
  return 0;
}

// ---- methods -------------------------------------------------------------------------------
const char* s_typeid_interpretation(sker*, int type_id) { return netdatum_typeid_text(type_id); }

void reset_handle(netopaq** handle) {
  netdatum_destroy(*handle);
  *handle = empty_opaque();
}

void s_flush_bindings(sker* self) {
  sker_pd* p = self->pdata();
  each_element(p->proc_imports, [](list* e) {
    reset_handle(&static_cast<sker_proc_import*>(record_of(e))->export_handle);
  });
  each_element(p->class_imports, [](list* ce) {
    each_element(object_table_of(ce), [](list* e) {
      reset_handle(&static_cast<sker_object_import*>(record_of(e))->export_handle);
    });
    each_element(method_table_of(ce), [](list* e) {
      reset_handle(&static_cast<sker_method_import*>(record_of(e))->export_handle);
    });
  });
}

void s_flush_netdatum(sker* self, int type_id) {
  SEED_ROUTINE;
  netdatum* d = nullptr;
  switch (type_id) {
    case SKER_TYPE_INTEGER: d = netint_new(); break;
    case SKER_TYPE_STRING: d = netstr_new(); break;
    case SKER_TYPE_OPAQUE: d = netopaq_new(); break;
    default: return;
  }
  if (!d) return;
  SEED_TRY {
    d->go()->read(d, 0, self->pdata()->line);
    netdatum_destroy(d);
    SEED_POP;
    return;
  }
  SEED_LANDED(obj) {
    const seed_go* landed_class = obj ? obj->go_ : nullptr;
    netdatum_destroy(d);
    convert_landing(self, &seed_marker_, "flush_netdatum", landed_class, false);
    return;
  }
  SEED_END
}

const char* s_location(sker* self) {
  SEED_ROUTINE;
  sker_pd* p = self->pdata();
  if (!p->line) {
    SEED_RAISE(self, "location", 2, "connection not made");
    return nullptr;
  }
  if (!p->location_text) {
    const char* protocol = nullptr;
    const char* processor = nullptr;
    const char* terminus = nullptr;
    p->line->go()->terminus_ids(p->line, &protocol, &processor, &terminus);
    p->location_text = static_cast<char*>(std::malloc(256));
    if (!p->location_text) {
      SEED_RAISE(self, "location", 2, COND "location_text != NULL");
      return nullptr;
    }
    std::snprintf(p->location_text, 256, "%s:%s:%s", protocol, terminus, processor);
  }
  return p->location_text;
}

void s_open(sker* self, const char* location) {
  SEED_ROUTINE;
  sker_pd* p = self->pdata();
  if (!location) location = "";
  std::vector<char> copy(location, location + std::strlen(location) + 1);
  char* first = std::strchr(copy.data(), ':');
  if (!first) {
    SEED_RAISE(self, "open", 104, "could not find first \":\" in location string");
    return;
  }
  *first = '\0';
  char* second = std::strchr(first + 1, ':');
  if (!second) {
    SEED_RAISE(self, "open", 104, "could not find second \":\" in location string");
    return;
  }
  *second = '\0';
  const char* protocol = copy.data();
  const char* port = first + 1;
  const char* host = second + 1;
  SEED_TRY {
    p->line->go()->active_open(p->line, protocol, host, port);
    p->open = 1;
    SEED_POP;
    return;
  }
  SEED_LANDED(obj) {
    int n = obj ? obj->go_->last_exc_num : 0;
    bool from_line = obj && std::strcmp(obj->go_->class_name, "ctn") == 0;
    if (from_line && n == 102)
      SEED_RAISE(self, "open", 102, "request timed out");
    else if (from_line && n == 103)
      SEED_RAISE(self, "open", 103, "request refused - check parameters for validity");
    else
      SEED_RAISE(self, "open", 2, seed_describe_landing(obj));
    return;
  }
  SEED_END
}

void s_close(sker* self) {
  SEED_ROUTINE;
  sker_pd* p = self->pdata();
  if (!p->open || p->closing) {
    SEED_RAISE(self, "close", 1, PRE "self->pdata->open && !self->pdata->closing");
    return;
  }
  SEED_TRY {
    netdatum_write_typeid(SKER_TYPE_CLOSING, p->line);
    p->line->go()->flush(p->line);
    p->closing = 1;
    p->line->go()->close(p->line, CTN_W);
    SEED_POP;
    return;
  }
  SEED_LANDED(obj) {
    const seed_go* landed_class = obj ? obj->go_ : nullptr;
    convert_landing(self, &seed_marker_, "close", landed_class, false);
    return;
  }
  SEED_END
}

void s_set_open_handler(sker* self, sker_proc handler, void* context) {
  self->pdata()->open_handler = handler;
  self->pdata()->open_handler_context = handler ? context : nullptr;
}

void s_set_close_handler(sker* self, sker_proc handler, void* context) {
  self->pdata()->close_handler = handler;
  self->pdata()->close_handler_context = handler ? context : nullptr;
}

sker_proc_export* s_export_proc(sker* self, const char* name, sker_proc procedure, void* context) {
  SEED_ROUTINE;
  if (!name) {
    SEED_RAISE(self, "export_proc", 1, PRE "procname != NULL");
    return nullptr;
  }
  return find_or_add_trapped(self, "export_proc", [&](const void* marker) {
    auto* rec = find_or_add<sker_proc_export>(
        self, marker, self->pdata()->proc_exports, name, "export_proc", "sker_proc_export",
        [&](sker_proc_export* r) { r->export_handle = new_handle(self); });
    if (rec) {
      rec->procedure = procedure;
      rec->context = context;
    }
    return rec;
  });
}

sker_proc_import* s_import_proc(sker* self, const char* name) {
  SEED_ROUTINE;
  if (!name) {
    SEED_RAISE(self, "import_proc", 1, PRE "procname != NULL");
    return nullptr;
  }
  return find_or_add_trapped(self, "import_proc", [&](const void* marker) {
    return find_or_add<sker_proc_import>(self, marker, self->pdata()->proc_imports, name,
                                         "import_proc", "sker_proc_import",
                                         [&](sker_proc_import* r) {
                                           r->name = netstr_create_by_val(name, SKER_TYPE_STRING);
                                           r->import_id = new_handle(self);
                                           r->export_handle = empty_opaque();
                                         });
  });
}

// The step of the send_* operations after their checks, under a trap of its own: for a call
// its type id and header datums, then the arguments (SKER_TYPE_NULL: arguments only), then a
// flush of the line. A landing destroys the arguments left and is passed on from `method`.
int send_on_line(sker* self, const char* method, int16_t call_type,
                 std::initializer_list<netdatum*> headers, int nowait, netdatum** pending,
                 std::vector<netdatum*>& args) {
  SEED_ROUTINE;
  SEED_TRY {
    ctn* line = self->pdata()->line;
    if (call_type != SKER_TYPE_NULL) netdatum_write_typeid(call_type, line);
    for (netdatum* d : headers) write_header(self, &seed_marker_, method, d);
    int count = send_arg_list(self, nowait, pending, args);
    line->go()->flush(line);
    SEED_POP;
    return count;
  }
  SEED_LANDED(obj) {
    const seed_go* landed_class = obj ? obj->go_ : nullptr;
    destroy_from(args, 0);
    convert_landing(self, &seed_marker_, method, landed_class, true);
    return 0;
  }
  SEED_END
  return 0;
}

int s_send_proccall(sker* self, sker_proc_import* imp, int nowait, netdatum** pending, ...) {
  SEED_ROUTINE;
  va_list ap;
  va_start(ap, pending);
  std::vector<netdatum*> args = collect(ap);
  va_end(ap);
  if (!imp) {
    destroy_from(args, 0);
    SEED_RAISE(self, "send_proccall", 1, PRE "proc_import != NULL");
    return 0;
  }
  return send_on_line(self, "send_proccall", SKER_TYPE_PROC_CALL,
                      {imp->export_handle, imp->import_id, imp->name}, nowait, pending, args);
}

int s_send_args(sker* self, int nowait, netdatum** pending, ...) {
  va_list ap;
  va_start(ap, pending);
  std::vector<netdatum*> args = collect(ap);
  va_end(ap);
  return send_on_line(self, "send_args", SKER_TYPE_NULL, {}, nowait, pending, args);
}

int s_get_params(sker* self, int nowait, netdatum** pending, ...) {
  SEED_ROUTINE;
  va_list ap;
  va_start(ap, pending);
  std::vector<netdatum*> holders = collect(ap);
  va_end(ap);
  if (holders.empty()) return 0;
  sker_pd* p = self->pdata();
  size_t next = 0;
  SEED_TRY {
    int count = 0;
    if (p->outstanding_param) {
      netdatum* d = p->outstanding_param;
      if (holders[0] != d) {
        std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                      "expected outstanding parameter of type \"%s\" not received on get_params() "
                      "call.",
                      netdatum_typeid_text(d->go()->get_typeid(d)));
        destroy_from(holders, 0, d);
        SEED_RAISE(self, "get_params", 106, seed_exc_descrip_buf);
        return 0;
      }
      holders[0] = nullptr;
      next = 1;
      if (d->go()->read(d, nowait, p->line) != 0) {
        if (pending) *pending = d;
        holders.clear();
        SEED_POP;
        return count;
      }
      netdatum_destroy(d);
      p->outstanding_param = nullptr;
      ++count;
    } else if (p->prefetched_typeid != 0) {
      netdatum* d = holders[0];
      int16_t expected = d->go()->get_typeid(d);
      if (expected != p->prefetched_typeid) {
        int16_t received = p->prefetched_typeid;
        p->prefetched_typeid = 0;
        char exp_text[64];
        std::snprintf(exp_text, sizeof exp_text, "%s", netdatum_typeid_text(expected));
        std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                      "expected type of parameter %d is \"%s\", value received is of type \"%s\"",
                      1, exp_text, netdatum_typeid_text(received));
        destroy_from(holders, 0);
        SEED_RAISE(self, "get_params", 107, seed_exc_descrip_buf);
        return 0;
      }
      p->prefetched_typeid = 0;
      if (d->go()->read(d, nowait, p->line) != 0) {
        if (pending) *pending = d;
        p->outstanding_param = d;
        holders.clear();
        SEED_POP;
        return count;
      }
      holders[0] = nullptr;
      next = 1;
      netdatum_destroy(d);
      ++count;
    }
    for (; next < holders.size(); ++next) {
      netdatum* d = holders[next];
      int16_t expected = d->go()->get_typeid(d);
      int16_t received = netdatum_read_typeid(p->line);
      if (received != expected) {
        char exp_text[64];
        std::snprintf(exp_text, sizeof exp_text, "%s", netdatum_typeid_text(expected));
        std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                      "expected type of parameter %d is \"%s\", value received is  of type \"%s\"",
                      static_cast<int>(next + 1), exp_text, netdatum_typeid_text(received));
        destroy_from(holders, next);
        SEED_RAISE(self, "get_params", 107, seed_exc_descrip_buf);
        return 0;
      }
      if (d->go()->read(d, nowait, p->line) != 0) {
        if (pending) *pending = d;
        p->outstanding_param = d;
        holders.clear();
        SEED_POP;
        return count;
      }
      holders[next] = nullptr;
      netdatum_destroy(d);
      ++count;
    }
    SEED_POP;
    return count;
  }
  SEED_LANDED(obj) {
    const seed_go* landed_class = obj ? obj->go_ : nullptr;
    destroy_from(holders, next);
    convert_landing(self, &seed_marker_, "get_params", landed_class, false);
    return 0;
  }
  SEED_END
  return 0;
}

// Runs the current procedure for the message being served.
void call_current(sker* self) {
  sker_pd* p = self->pdata();
  if (!p->current_procedure) return;
  p->call_abandoned = p->current_procedure(p->current_context, self) == 1 ? 1 : 0;
}

void end_conversation(sker* self) {
  sker_pd* p = self->pdata();
  p->open = 0;
  p->closing = 0;
  p->call_abandoned = 0;
  self->go()->flush_bindings(self);
  if (p->close_handler) p->close_handler(p->close_handler_context, self);
}

sker_proc_export* proc_export_by_handle(sker* self, netopaq* handle) {
  sker_proc_export* found = nullptr;
  each_element(self->pdata()->proc_exports, [&](list* e) {
    auto* rec = static_cast<sker_proc_export*>(record_of(e));
    if (!found && same_bytes(rec->export_handle, handle)) found = rec;
  });
  return found;
}

sker_proc_import* proc_import_by_id(sker* self, netopaq* id) {
  sker_proc_import* found = nullptr;
  each_element(self->pdata()->proc_imports, [&](list* e) {
    auto* rec = static_cast<sker_proc_import*>(record_of(e));
    if (!found && same_bytes(rec->import_id, id)) found = rec;
  });
  return found;
}

void serve_proc_call(sker* self, const void* marker) {
  sker_pd* p = self->pdata();
  netopaq* handle = p->opaque_holders[SKER_H_PCALL_EXPORT_HANDLE];
  netopaq* import_id = p->opaque_holders[SKER_H_PCALL_IMPORT_ID];
  netstr* name = p->string_holders[SKER_S_PROC];
  read_header(self, marker, handle, SKER_TYPE_OPAQUE);
  read_header(self, marker, import_id, SKER_TYPE_OPAQUE);
  read_header(self, marker, name, SKER_TYPE_STRING);
  const char* received = holder_text(name);
  sker_proc_export* rec = nullptr;
  if (!is_empty_opaque(handle)) {
    rec = proc_export_by_handle(self, handle);
  } else {
    if (p->proc_exports->go()->is_leaf(p->proc_exports)) {
      self->go_->raise(self, marker, SEED_FILE, __LINE__, "service_exports", 2,
                       COND "!proc_enum_tree->go->is_leaf(proc_enum_tree)");
      return;
    }
    rec = static_cast<sker_proc_export*>(find_titled(p->proc_exports, received));
    if (rec && may_answer(self)) {
      netdatum_write_typeid(SKER_TYPE_PROC_BINDING, p->line);
      write_header(self, marker, "service_exports", import_id);
      write_header(self, marker, "service_exports", rec->export_handle);
      p->line->go()->flush(p->line);
    }
  }
  if (!rec) {
    p->current_procedure = nullptr;
    p->current_context = nullptr;
    std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                  "request to invoke procedure with export name \"%s\" denied - no procedure has "
                  "been exported with that name",
                  received);
    self->go_->raise(self, marker, SEED_FILE, __LINE__, "service_exports", 111, seed_exc_descrip_buf);
    return;
  }
  p->current_procedure = rec->procedure;
  p->current_context = rec->context;
  if (!rec->procedure) {
    std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                  "request to invoke procedure with export name \"%s\" denied - a NULL "
                  "implementation has been exported for the procedure with that name",
                  received);
    self->go_->raise(self, marker, SEED_FILE, __LINE__, "service_exports", 113, seed_exc_descrip_buf);
    return;
  }
  call_current(self);
}

void serve_proc_binding(sker* self, const void* marker) {
  sker_pd* p = self->pdata();
  netopaq*& import_id = p->opaque_holders[SKER_H_PBIND_IMPORT_ID];
  netopaq*& handle = p->opaque_holders[SKER_H_PBIND_EXPORT_HANDLE];
  read_header(self, marker, import_id, SKER_TYPE_OPAQUE);
  read_header(self, marker, handle, SKER_TYPE_OPAQUE);
  sker_proc_import* imp = proc_import_by_id(self, import_id);
  if (!imp) return;  // not one of ours: the binding is discarded
  netdatum_destroy(imp->export_handle);
  imp->export_handle = handle;
  handle = empty_opaque();
}
}  // namespace

// Method calls and bindings (the class part of the protocol).
void sker_serve_method_call(sker* self, const void* marker);
void sker_serve_method_binding(sker* self, const void* marker);
void sker_install_class_methods(sker_go* table);
void sker_free_class_tables(sker* self);

namespace {
void s_service_exports(sker* self, int nowait) {
  SEED_ROUTINE;
  sker_pd* p = self->pdata();
  SEED_TRY {
    if (!p->open) {
      p->line->go()->passive_open(p->line);
      if (p->open_handler && p->open_handler(p->open_handler_context, self) == 0) {
        p->line->go()->close(p->line, CTN_R | CTN_W);
      } else {
        p->open = 1;
      }
      SEED_POP;
      return;
    }
    if (nowait && !p->line->go()->input_pending(p->line)) {
      SEED_POP;
      return;
    }
    if (p->outstanding_param) {
      call_current(self);
      SEED_POP;
      return;
    }
    int16_t id = netdatum_read_typeid(p->line);
    switch (id) {
      case SKER_TYPE_PROC_CALL: serve_proc_call(self, &seed_marker_); break;
      case SKER_TYPE_PROC_BINDING: serve_proc_binding(self, &seed_marker_); break;
      case SKER_TYPE_METHOD_CALL: sker_serve_method_call(self, &seed_marker_); break;
      case SKER_TYPE_METHOD_BINDING: sker_serve_method_binding(self, &seed_marker_); break;
      case SKER_TYPE_CLOSING:
        if (!p->closing) {
          netdatum_write_typeid(SKER_TYPE_CLOSED, p->line);
          p->line->go()->flush(p->line);
          p->line->go()->close(p->line, CTN_R | CTN_W);
          end_conversation(self);
        }
        break;
      case SKER_TYPE_CLOSED:
        // A peer that answers a closing never sent still ends the conversation on both sides.
        {
          int granted = p->line->pdata()->perms & (CTN_R | CTN_W);
          int what = p->closing ? (granted & CTN_R) : granted;
          if (what) p->line->go()->close(p->line, what);
        }
        end_conversation(self);
        break;
      default:
        if (p->call_abandoned) {
          self->go()->flush_netdatum(self, id);
        } else if (p->current_procedure) {
          p->prefetched_typeid = id;
          call_current(self);
        } else {
          seed_log(
              "sker_service_exports: unexpected network datum typeid extracted from network: "
              "extracted typeid = %d, interpretation = %s.  Flushing datum.\n",
              id, netdatum_typeid_text(id));
          self->go()->flush_netdatum(self, id);
        }
        break;
    }
    SEED_POP;
    return;
  }
  SEED_LANDED(obj) {
    const seed_go* landed_class = obj ? obj->go_ : nullptr;
    convert_landing(self, &seed_marker_, "service_exports", landed_class, false);
    return;
  }
  SEED_END
}

int sker_equal(seed* self, seed* other) { return seed_unimplemented_equal("r7ksker", self, other); }

void free_proc_tables(sker* self) {
  sker_pd* p = self->pdata();
  if (p->proc_imports) {
    each_element(p->proc_imports, [](list* e) {
      auto* r = static_cast<sker_proc_import*>(record_of(e));
      netdatum_destroy(r->name);
      netdatum_destroy(r->import_id);
      netdatum_destroy(r->export_handle);
      std::free(r->title);
      std::free(r);
    });
  }
  if (p->proc_exports) {
    each_element(p->proc_exports, [](list* e) {
      auto* r = static_cast<sker_proc_export*>(record_of(e));
      netdatum_destroy(r->export_handle);
      std::free(r->title);
      std::free(r);
    });
  }
}
}  // namespace

seed_classdesc_t sker_classdesc = {&seed_classdesc, &sker_table};

int sker_initclass() {
  if (sker_ready) return 0;
  seed_initclass();
  tree_initclass();
  netstr_initclass();
  netint_initclass();
  seed_inherit_table(&sker_table, seed_classdesc.methods, sizeof(seed_go));
  sker_go& t = sker_table;
  t.class_name = "sker";
  t.equal = sker_equal;
  t.pdata_size = sizeof(sker_pd);
  t.finalizeobj = [](seed* s) { return sker_finalizeobj(static_cast<sker*>(s)); };
  t.typeid_interpretation = s_typeid_interpretation;
  t.flush_bindings = s_flush_bindings;
  t.flush_netdatum = s_flush_netdatum;
  t.location = s_location;
  t.open = s_open;
  t.close = s_close;
  t.set_open_handler = s_set_open_handler;
  t.set_close_handler = s_set_close_handler;
  t.service_exports = s_service_exports;
  t.export_proc = s_export_proc;
  t.import_proc = s_import_proc;
  t.send_proccall = s_send_proccall;
  t.send_args = s_send_args;
  t.get_params = s_get_params;
  sker_install_class_methods(&t);
  sker_ready = true;
  return 0;
}

int sker_initobj(sker* self) {
  seed_initobj(self);
  sker_pd* p = self->pdata();
  std::memset(static_cast<void*>(reinterpret_cast<char*>(p) + sizeof(seed_pd)), 0,
              sizeof(sker_pd) - sizeof(seed_pd));
  for (auto& h : p->opaque_holders) h = empty_opaque();
  for (auto& h : p->string_holders) h = netstr_create_by_val(nullptr, SKER_TYPE_STRING);
  p->class_imports = tree_new();
  p->class_exports = tree_new();
  p->proc_imports = tree_new();
  p->proc_exports = tree_new();
  return 0;
}

int sker_finalizeobj(sker* self) {
  sker_pd* p = self->pdata();
  free_proc_tables(self);
  sker_free_class_tables(self);
  for (tree** t : {&p->class_imports, &p->class_exports, &p->proc_imports, &p->proc_exports}) {
    if (*t) (*t)->go_->destroy(*t);
    *t = nullptr;
  }
  for (auto& h : p->opaque_holders) {
    netdatum_destroy(h);
    h = nullptr;
  }
  for (auto& h : p->string_holders) {
    netdatum_destroy(h);
    h = nullptr;
  }
  if (p->line) p->line->go_->destroy(p->line);
  p->line = nullptr;
  std::free(p->location_text);
  p->location_text = nullptr;
  return seed_finalizeobj(self);
}

sker* sker_new() {
  sker_initclass();
  auto* s = static_cast<sker*>(seed_alloc_object(&sker_table, "sker_new"));
  if (!s) return nullptr;
  sker_initobj(s);
  return s;
}

sker* sker_create(const char* location) {
  if (!location || !*location) {
    seed_log("sker_create: caller must pass a non NULL location specification string.\n");
    errno = 104;
    return nullptr;
  }
  std::vector<char> copy(location, location + std::strlen(location) + 1);
  char* protocol = copy.data();
  char* port = nullptr;
  char* host = nullptr;
  if (char* c = std::strchr(protocol, ':')) {
    *c = '\0';
    port = c + 1;
    if (char* d = std::strchr(port, ':')) {
      *d = '\0';
      host = d + 1;
    }
  }
  if (std::strcmp(protocol, "TCP") != 0) {
    seed_log("sker_create: no skerrow implementation exists for transport protocol \"%s\".\n",
             protocol);
    errno = 104;
    return nullptr;
  }
  sker* s = sker_new();
  if (!s) return nullptr;
  ctn* line = ctn_create(host, port);
  if (!line) {
    int e = errno;
    s->go_->destroy(s);
    errno = e;
    return nullptr;
  }
  s->pdata()->line = line;
  return s;
}

// ---- classes, objects and methods ------------------------------------------------------------
namespace {
list* new_class_element(list* table, void* record, const char* title) {
  list* ce = append_titled(table, record, title);
  ce->go()->insert_left(ce, nullptr, kMethodTree, nullptr);
  ce->go()->insert_left(ce, nullptr, kObjectTree, nullptr);
  return ce;
}

sker_class_export* s_export_class(sker* self, const char* name) {
  SEED_ROUTINE;
  if (!name) {
    SEED_RAISE(self, "export_class", 1, PRE "classname != NULL");
    return nullptr;
  }
  return find_or_add_trapped(self, "export_class", [&](const void* marker) {
    return find_or_add<sker_class_export>(
        self, marker, self->pdata()->class_exports, name, "export_class", "sker_class_export",
        [](sker_class_export*) {}, new_class_element);
  });
}

sker_class_import* s_import_class(sker* self, const char* name) {
  SEED_ROUTINE;
  if (!name) {
    SEED_RAISE(self, "import_class", 1, PRE "classname != NULL");
    return nullptr;
  }
  return find_or_add_trapped(self, "import_class", [&](const void* marker) {
    return find_or_add<sker_class_import>(
        self, marker, self->pdata()->class_imports, name, "import_class", "sker_class_import",
        [&](sker_class_import* r) { r->class_name = netstr_create_by_val(name, SKER_TYPE_STRING); },
        new_class_element);
  });
}

sker_object_export* s_export_object(sker* self, sker_class_export* ce, const char* name,
                                    void* context) {
  SEED_ROUTINE;
  if (!ce || !name) {
    SEED_RAISE(self, "export_object", 1, PRE "class_export != NULL && objectname != NULL");
    return nullptr;
  }
  return find_or_add_trapped(self, "export_object", [&](const void* marker) {
    auto* rec = find_or_add<sker_object_export>(
        self, marker, object_table_of(ce->element), name, "export_object", "sker_object_export",
        [&](sker_object_export* r) { r->export_handle = new_handle(self); });
    if (rec) rec->context = context;
    return rec;
  });
}

sker_method_export* s_export_method(sker* self, sker_class_export* ce, const char* name,
                                    sker_proc procedure) {
  SEED_ROUTINE;
  if (!ce || !name) {
    SEED_RAISE(self, "export_method", 1, PRE "class_export != NULL && methodname != NULL");
    return nullptr;
  }
  return find_or_add_trapped(self, "export_method", [&](const void* marker) {
    auto* rec = find_or_add<sker_method_export>(
        self, marker, method_table_of(ce->element), name, "export_method", "sker_method_export",
        [&](sker_method_export* r) { r->export_handle = new_handle(self); });
    if (rec) rec->procedure = procedure;
    return rec;
  });
}

// Object and method imports share their record layout.
template <class R>
R* import_member(sker* self, const void* marker, sker_class_import* ci, list* table,
                 const char* name, const char* method, const char* what) {
  return find_or_add<R>(self, marker, table, name, method, what, [&](R* r) {
    r->class_import = ci;
    r->name = netstr_create_by_val(name, SKER_TYPE_STRING);
    r->import_id = new_handle(self);
    r->export_handle = empty_opaque();
  });
}

sker_object_import* s_import_object(sker* self, sker_class_import* ci, const char* name) {
  SEED_ROUTINE;
  if (!ci || !name) {
    SEED_RAISE(self, "import_object", 1, PRE "class_import != NULL && objectname != NULL");
    return nullptr;
  }
  return find_or_add_trapped(self, "import_object", [&](const void* marker) {
    return import_member<sker_object_import>(self, marker, ci, object_table_of(ci->element),
                                             name, "import_object", "sker_object_import");
  });
}

sker_method_import* s_import_method(sker* self, sker_class_import* ci, const char* name) {
  SEED_ROUTINE;
  if (!ci || !name) {
    SEED_RAISE(self, "import_method", 1, PRE "class_import != NULL && methodname != NULL");
    return nullptr;
  }
  return find_or_add_trapped(self, "import_method", [&](const void* marker) {
    return import_member<sker_method_import>(self, marker, ci, method_table_of(ci->element),
                                             name, "import_method", "sker_method_import");
  });
}

int s_send_methodcall(sker* self, sker_object_import* oi, sker_method_import* mi, int nowait,
                      netdatum** pending, ...) {
  SEED_ROUTINE;
  va_list ap;
  va_start(ap, pending);
  std::vector<netdatum*> args = collect(ap);
  va_end(ap);
  if (!oi || !mi || oi->class_import != mi->class_import) {
    destroy_from(args, 0);
    SEED_RAISE(self, "send_methodcall", 1,
               PRE "object_import != NULL && method_import != NULL && object_import->class_import "
                   "== method_import->class_import");
    return 0;
  }
  return send_on_line(self, "send_methodcall", SKER_TYPE_METHOD_CALL,
                      {oi->export_handle, mi->export_handle, oi->import_id, mi->import_id,
                       oi->class_import->class_name, oi->name, mi->name},
                      nowait, pending, args);
}

template <class R>
R* by_bytes(list* table, netopaq* value, netopaq* R::*field) {
  R* found = nullptr;
  each_element(table, [&](list* e) {
    auto* rec = static_cast<R*>(record_of(e));
    if (!found && same_bytes(rec->*field, value)) found = rec;
  });
  return found;
}

void free_member_imports(list* table) {
  each_element(table, [](list* e) {
    auto* r = static_cast<sker_object_import*>(record_of(e));  // same layout as method imports
    netdatum_destroy(r->name);
    netdatum_destroy(r->import_id);
    netdatum_destroy(r->export_handle);
    std::free(r->title);
    std::free(r);
  });
}
}  // namespace

void sker_serve_method_call(sker* self, const void* marker) {
  sker_pd* p = self->pdata();
  netopaq* oh = p->opaque_holders[SKER_H_MCALL_OBJECT_HANDLE];
  netopaq* mh = p->opaque_holders[SKER_H_MCALL_METHOD_HANDLE];
  netopaq* oid = p->opaque_holders[SKER_H_MCALL_OBJECT_IMPORT];
  netopaq* mid = p->opaque_holders[SKER_H_MCALL_METHOD_IMPORT];
  netstr* cn = p->string_holders[SKER_S_CLASS];
  netstr* on = p->string_holders[SKER_S_OBJECT];
  netstr* mn = p->string_holders[SKER_S_METHOD];
  for (netopaq* h : {oh, mh, oid, mid}) read_header(self, marker, h, SKER_TYPE_OPAQUE);
  for (netstr* h : {cn, on, mn}) read_header(self, marker, h, SKER_TYPE_STRING);
  const char* cls = holder_text(cn);
  const char* object = holder_text(on);
  const char* method = holder_text(mn);
  auto refuse = [&](int number, const char* format, const char* a4, const char* a5) {
    p->current_procedure = nullptr;
    p->current_context = nullptr;
    std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf, format, cls, method, object, a4, a5);
    self->go_->raise(self, marker, SEED_FILE, __LINE__, "service_exports", number, seed_exc_descrip_buf);
  };
  const char* no_object =
      "request to invoke class \"%s\" method \"%s\" against object \"%s\" denied - no object "
      "with name \"%s\" has been exported for class \"%s\"";
  const char* no_method =
      "request to invoke class \"%s\" method \"%s\" against object \"%s\" denied - no method "
      "with name \"%s\" has been exported for class \"%s\"";
  sker_object_export* oe = nullptr;
  sker_method_export* me = nullptr;
  if (!is_empty_opaque(oh)) {
    // The method must be one of the class of the object that the object handle names.
    each_element(p->class_exports, [&](list* ce) {
      if (oe) return;
      oe = by_bytes<sker_object_export>(object_table_of(ce), oh, &sker_object_export::export_handle);
      if (oe) me = by_bytes<sker_method_export>(method_table_of(ce), mh, &sker_method_export::export_handle);
    });
    if (!oe) return refuse(109, no_object, object, cls);
    if (!me) return refuse(110, no_method, method, cls);
  } else {
    tree* classes = p->class_exports;
    if (classes->go()->is_leaf(classes)) {
      self->go_->raise(self, marker, SEED_FILE, __LINE__, "service_exports", 2,
                       COND "!class_enum_tree->go->is_leaf(class_enum_tree)");
      return;
    }
    auto* ce = static_cast<sker_class_export*>(find_titled(classes, cls));
    if (!ce)
      return refuse(108,
                    "request to invoke class \"%s\" method \"%s\" against object \"%s\" denied - "
                    "no class with name \"%s\" has been exported%s",
                    cls, "");
    list* objects = object_table_of(ce->element);
    if (objects->go()->is_leaf(objects)) {
      self->go_->raise(self, marker, SEED_FILE, __LINE__, "service_exports", 2,
                       COND "!object_enum_tree->go->is_leaf(object_enum_tree)");
      return;
    }
    oe = static_cast<sker_object_export*>(find_titled(objects, object));
    if (!oe) return refuse(109, no_object, object, cls);
    list* methods = method_table_of(ce->element);
    if (methods->go()->is_leaf(methods)) {
      self->go_->raise(self, marker, SEED_FILE, __LINE__, "service_exports", 2,
                       COND "!method_enum_tree->go->is_leaf(method_enum_tree)");
      return;
    }
    me = static_cast<sker_method_export*>(find_titled(methods, method));
    if (!me) return refuse(110, no_method, method, cls);
    if (may_answer(self)) {
      netdatum_write_typeid(SKER_TYPE_METHOD_BINDING, p->line);
      for (netopaq* d : {oid, mid, oe->export_handle, me->export_handle})
        write_header(self, marker, "service_exports", d);
      p->line->go()->flush(p->line);
    }
  }
  p->current_procedure = me->procedure;
  p->current_context = oe->context;
  if (!me->procedure) {
    std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                  "request to invoke class \"%s\" method \"%s\" against object \"%s\" denied - a "
                  "NULL implementation has been exported for the method with that name",
                  cls, method, object);
    self->go_->raise(self, marker, SEED_FILE, __LINE__, "service_exports", 112, seed_exc_descrip_buf);
    return;
  }
  call_current(self);
}

void sker_serve_method_binding(sker* self, const void* marker) {
  sker_pd* p = self->pdata();
  netopaq*& oid = p->opaque_holders[SKER_H_MBIND_OBJECT_IMPORT];
  netopaq*& mid = p->opaque_holders[SKER_H_MBIND_METHOD_IMPORT];
  netopaq*& oh = p->opaque_holders[SKER_H_MBIND_OBJECT_HANDLE];
  netopaq*& mh = p->opaque_holders[SKER_H_MBIND_METHOD_HANDLE];
  for (netopaq* h : {oid, mid, oh, mh}) read_header(self, marker, h, SKER_TYPE_OPAQUE);
  sker_object_import* oi = nullptr;
  sker_method_import* mi = nullptr;
  each_element(p->class_imports, [&](list* ce) {
    if (!oi) oi = by_bytes<sker_object_import>(object_table_of(ce), oid, &sker_object_import::import_id);
    if (!mi) mi = by_bytes<sker_method_import>(method_table_of(ce), mid, &sker_method_import::import_id);
  });
  if (!oi || !mi) return;  // not ours: the binding is discarded
  netdatum_destroy(oi->export_handle);
  oi->export_handle = oh;
  oh = empty_opaque();
  netdatum_destroy(mi->export_handle);
  mi->export_handle = mh;
  mh = empty_opaque();
}

void sker_install_class_methods(sker_go* t) {
  t->export_class = s_export_class;
  t->export_object = s_export_object;
  t->export_method = s_export_method;
  t->import_class = s_import_class;
  t->import_object = s_import_object;
  t->import_method = s_import_method;
  t->send_methodcall = s_send_methodcall;
}

void sker_free_class_tables(sker* self) {
  sker_pd* p = self->pdata();
  if (p->class_imports) {
    each_element(p->class_imports, [](list* ce) {
      free_member_imports(object_table_of(ce));
      free_member_imports(method_table_of(ce));
      auto* r = static_cast<sker_class_import*>(record_of(ce));
      netdatum_destroy(r->class_name);
      std::free(r->title);
      std::free(r);
    });
  }
  if (p->class_exports) {
    each_element(p->class_exports, [](list* ce) {
      each_element(object_table_of(ce), [](list* e) {
        auto* r = static_cast<sker_object_export*>(record_of(e));
        netdatum_destroy(r->export_handle);
        std::free(r->title);
        std::free(r);
      });
      each_element(method_table_of(ce), [](list* e) {
        auto* r = static_cast<sker_method_export*>(record_of(e));
        netdatum_destroy(r->export_handle);
        std::free(r->title);
        std::free(r);
      });
      auto* r = static_cast<sker_class_export*>(record_of(ce));
      std::free(r->title);
      std::free(r);
    });
  }
}
