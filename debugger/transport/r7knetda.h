// Network datums: typed values that cross a host line. A datum writes its 2-byte type
// identifier and its payload to a line and reads its payload back (the caller has read and
// checked the identifier). All integers on the wire are big-endian.
#pragma once

#include "transport/r7kctn.h"
#include "transport/r7kseed.h"

enum : int16_t {
  SKER_TYPE_NULL = 0,
  SKER_TYPE_METHOD_CALL = 1,
  SKER_TYPE_PROC_CALL = 2,
  SKER_TYPE_METHOD_BINDING = 3,
  SKER_TYPE_PROC_BINDING = 4,
  SKER_TYPE_CLOSING = 5,
  SKER_TYPE_CLOSED = 6,
  SKER_TYPE_INTEGER = 500,
  SKER_TYPE_STRING = 501,
  SKER_TYPE_OPAQUE = 502,
};

struct netdatum;

struct netdatum_pd : seed_pd {
  int16_t type_id;
};

struct netdatum_go : seed_go {
  int16_t (*get_typeid)(netdatum* self);
  int (*read)(netdatum* self, int nowait, ctn* line);   // payload bytes still outstanding
  int (*write)(netdatum* self, int nowait, ctn* line);  // identifier and payload
};

struct netdatum : seed {
  netdatum_go* go() const { return static_cast<netdatum_go*>(go_); }
  netdatum_pd* pdata() const { return static_cast<netdatum_pd*>(pdata_); }
};

extern seed_classdesc_t netdatum_classdesc;

netdatum* netdatum_new();
int netdatum_initclass();
int netdatum_initobj(netdatum* self);
int netdatum_finalizeobj(netdatum* self);
// Fills a subclass's table: the datum slots of netdatum after seed's.
void netdatum_inherit(netdatum_go* child, size_t child_size);

void netdatum_write_typeid(int16_t type_id, ctn* line);
int16_t netdatum_read_typeid(ctn* line);

// The text of the identifier table ("<network integer>", "<unknown: id = %d>", ...).
const char* netdatum_typeid_text(int type_id);

// Consuming destroy of a datum of any class.
inline void netdatum_destroy(netdatum* d) {
  if (d) d->go_->destroy(d);
}
