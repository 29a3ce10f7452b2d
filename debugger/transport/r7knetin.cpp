// Network integer datum.
#include "transport/r7knetin.h"

#include <arpa/inet.h>

#include <cstring>

namespace {
netint_go netint_table;
bool netint_ready = false;

int netint_write(netdatum* d, int nowait, ctn* line) {
  SEED_ROUTINE;
  auto* self = static_cast<netint*>(d);
  netint_pd* p = self->pdata();
  if (p->bytes_unread != 0) {
    SEED_RAISE(self, "write", 1,
               "detected failure to satisfy the entrypoint precondition self->pdata->bytes_unread "
               "== 0");
    return 0;
  }
  if (p->bytes_unwritten > 0) {
    p->bytes_unwritten = 0;
    return 0;
  }
  netdatum_write_typeid(p->type_id, line);
  uint32_t wire = htonl(static_cast<uint32_t>(*p->value_ref));
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&wire);
  int k = line->go()->write(line, nowait, bytes, 4);
  if (k < 4) {
    int rest = line->go()->write(line, 0, bytes + k, 4 - k);
    if (rest < 4 - k) {
      SEED_RAISE(self, "write", 2,
                 "detected failure to satisfy the internal condition nbytes_written == "
                 "nbytes_outstanding");
      return 0;
    }
    p->bytes_unwritten = 4;
    return 4;
  }
  return 0;
}

int netint_read(netdatum* d, int nowait, ctn* line) {
  SEED_ROUTINE;
  auto* self = static_cast<netint*>(d);
  netint_pd* p = self->pdata();
  if (p->bytes_unwritten != 0) {
    SEED_RAISE(self, "read", 1,
               "detected failure to satisfy the entrypoint precondition "
               "self->pdata->bytes_unwritten == 0");
    return 0;
  }
  uint32_t wire;
  if (p->bytes_unread > 0) {
    std::memcpy(&wire, p->staged, 4);
    *p->value_ref = static_cast<int32_t>(ntohl(wire));
    p->bytes_unread = 0;
    return 0;
  }
  unsigned char buf[4];
  int k = line->go()->read(line, nowait, buf, 4);
  if (k < 4) {
    int rest = line->go()->read(line, 0, buf + k, 4 - k);
    if (rest < 4 - k) {
      SEED_RAISE(self, "read", 2,
                 "detected failure to satisfy the internal condition nbytes_read == "
                 "nbytes_outstanding");
      return 0;
    }
    std::memcpy(p->staged, buf, 4);
    p->bytes_unread = 4;
    return 4;
  }
  std::memcpy(&wire, buf, 4);
  *p->value_ref = static_cast<int32_t>(ntohl(wire));
  return 0;
}

int32_t netint_value(netint* self) { return *self->pdata()->value_ref; }

int netint_equal(seed* self, seed* other) { return seed_unimplemented_equal("r7knetin", self, other); }
}  // namespace

seed_classdesc_t netint_classdesc = {&netdatum_classdesc, &netint_table};

int netint_initclass() {
  if (netint_ready) return 0;
  netdatum_inherit(&netint_table, sizeof netint_table);
  netint_table.class_name = "netint";
  netint_table.equal = netint_equal;
  netint_table.pdata_size = sizeof(netint_pd);
  netint_table.finalizeobj = [](seed* s) { return netint_finalizeobj(static_cast<netint*>(s)); };
  netint_table.read = netint_read;
  netint_table.write = netint_write;
  netint_table.value = netint_value;
  netint_ready = true;
  return 0;
}

int netint_initobj(netint* self) {
  netdatum_initobj(self);
  netint_pd* p = self->pdata();
  p->value = 0;
  p->value_ref = &p->value;
  p->bytes_unwritten = 0;
  p->bytes_unread = 0;
  return 0;
}

int netint_finalizeobj(netint* self) { return netdatum_finalizeobj(self); }

netint* netint_new() {
  netint_initclass();
  auto* d = static_cast<netint*>(seed_alloc_object(&netint_table, "netint_new"));
  if (!d) return nullptr;
  netint_initobj(d);
  return d;
}

netint* netint_create_by_val(int32_t value, int16_t type_id) {
  netint* d = netint_new();
  if (!d) return nullptr;
  d->pdata()->type_id = type_id;
  d->pdata()->value = value;
  return d;
}

netint* netint_create_by_addr(int32_t* variable, int16_t type_id) {
  netint* d = netint_new();
  if (!d) return nullptr;
  d->pdata()->type_id = type_id;
  if (variable) d->pdata()->value_ref = variable;
  return d;
}
