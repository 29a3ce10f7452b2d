// The abstract network datum and the type identifiers on the wire.
#include "transport/r7knetda.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

namespace {
netdatum_go netdatum_table;
bool netdatum_ready = false;

int16_t netdatum_get_typeid(netdatum* self) { return self->pdata()->type_id; }

int netdatum_read(netdatum* self, int, ctn*) {
  SEED_ROUTINE;
  SEED_RAISE(self, "read", 5, "no implemention provided for read method");
  return 0;
}

int netdatum_write(netdatum* self, int, ctn*) {
  SEED_ROUTINE;
  SEED_RAISE(self, "write", 5, "no implementation provided for write method");
  return 0;
}

int netdatum_equal(seed* self, seed* other) {
  return seed_unimplemented_equal("r7knetda", self, other);
}
}  // namespace

seed_classdesc_t netdatum_classdesc = {&seed_classdesc, &netdatum_table};

void netdatum_inherit(netdatum_go* child, size_t) {
  netdatum_initclass();
  seed_inherit_table(child, &netdatum_table, sizeof(netdatum_go));
}

int netdatum_initclass() {
  if (netdatum_ready) return 0;
  seed_initclass();
  seed_inherit_table(&netdatum_table, seed_classdesc.methods, sizeof(seed_go));
  netdatum_table.class_name = "netdatum";
  netdatum_table.equal = netdatum_equal;
  netdatum_table.pdata_size = sizeof(netdatum_pd);
  netdatum_table.finalizeobj = [](seed* s) { return netdatum_finalizeobj(static_cast<netdatum*>(s)); };
  netdatum_table.get_typeid = netdatum_get_typeid;
  netdatum_table.read = netdatum_read;
  netdatum_table.write = netdatum_write;
  netdatum_ready = true;
  return 0;
}

int netdatum_initobj(netdatum* self) {
  seed_initobj(self);
  self->pdata()->type_id = 0;
  return 0;
}

int netdatum_finalizeobj(netdatum* self) { return seed_finalizeobj(self); }

netdatum* netdatum_new() {
  netdatum_initclass();
  auto* d = static_cast<netdatum*>(seed_alloc_object(&netdatum_table, "netdatum_new"));
  if (!d) return nullptr;
  netdatum_initobj(d);
  return d;
}

void netdatum_write_typeid(int16_t type_id, ctn* line) {
  SEED_ROUTINE;
  uint16_t wire = htons(static_cast<uint16_t>(type_id));
  int n = line->go()->write(line, 0, &wire, sizeof wire);
  if (n != static_cast<int>(sizeof wire)) {
    SEED_RAISE(line, "write_typeid",
               2, "detected failure to satisfy the internal condition bytes_read == sizeof(short)");
  }
}

int16_t netdatum_read_typeid(ctn* line) {
  SEED_ROUTINE;
  uint16_t wire = 0;
  int n = line->go()->read(line, 0, &wire, sizeof wire);
  if (n != static_cast<int>(sizeof wire)) {
    SEED_RAISE(line, "read_typeid", 2,
               "detected failure to satisfy the internal condition bytes_read == sizeof(short)");
    return 0;
  }
  return static_cast<int16_t>(ntohs(wire));
}

const char* netdatum_typeid_text(int type_id) {
  static char unknown[64];
  switch (type_id) {
    case SKER_TYPE_NULL: return "<null>";
    case SKER_TYPE_METHOD_CALL: return "<remote method call>";
    case SKER_TYPE_PROC_CALL: return "<remote procedure call>";
    case SKER_TYPE_METHOD_BINDING: return "<method binding>";
    case SKER_TYPE_PROC_BINDING: return "<procedure binding>";
    case SKER_TYPE_CLOSING: return "<notification - remote terminus closing>";
    case SKER_TYPE_CLOSED: return "<notification - remote terminus closed>";
    case SKER_TYPE_INTEGER: return "<network integer>";
    case SKER_TYPE_STRING: return "<network string>";
    case SKER_TYPE_OPAQUE: return "<network opaque>";
    default:
      std::snprintf(unknown, sizeof unknown, "<unknown: id = %d>", type_id);
      return unknown;
  }
}
