// Network integer (class "netint"): a 32-bit signed value, 4 bytes big-endian after the
// identifier (500 by convention).
#pragma once

#include "transport/r7knetda.h"

struct netint;

struct netint_pd : netdatum_pd {
  int32_t* value_ref;  // the own value below, or the caller's variable
  int32_t value;
  int32_t bytes_unwritten;
  int32_t bytes_unread;
  unsigned char staged[4];  // received bytes, still in network order
};

struct netint_go : netdatum_go {
  int32_t (*value)(netint* self);
};

struct netint : netdatum {
  netint_go* go() const { return static_cast<netint_go*>(go_); }
  netint_pd* pdata() const { return static_cast<netint_pd*>(pdata_); }
};

extern seed_classdesc_t netint_classdesc;

netint* netint_new();
int netint_initclass();
int netint_initobj(netint* self);
int netint_finalizeobj(netint* self);
netint* netint_create_by_val(int32_t value, int16_t type_id = SKER_TYPE_INTEGER);
netint* netint_create_by_addr(int32_t* variable, int16_t type_id = SKER_TYPE_INTEGER);
