// Network opaque (class "netopaq"): a 32-bit big-endian length and that many bytes after the
// identifier (502 by convention). A datum made by value owns its buffer; one made by address
// stores each received value into the caller's variables as a new buffer the caller frees.
#pragma once

#include "transport/r7knetda.h"

// The longest payload a received netopaq or netstr may claim; a longer claim is refused with
// exception 2 before anything of it is read. Far above what any host record sends.
inline constexpr int32_t NETOPAQ_MAX_LENGTH = 16 * 1024 * 1024;

struct netopaq;

struct netopaq_pd : netdatum_pd {
  char** data_ref;  // the own data pointer below, or the caller's variable
  char* data;
  int owns;
  int32_t* length_ref;
  int32_t length;
  int32_t nbytes_unread;
  int32_t nbytes_unwritten;
  char* iobuffer;
  char* cursor;
  int32_t total;
  int64_t iocapacity;  // bytes allocated for iobuffer; a read grows it as the bytes arrive
};

struct netopaq_go : netdatum_go {
  char* (*take_buffer)(netopaq* self);
  char* (*send_buffer)(netopaq* self);
  char* (*data)(netopaq* self);
  int32_t (*length)(netopaq* self);
};

struct netopaq : netdatum {
  netopaq_go* go() const { return static_cast<netopaq_go*>(go_); }
  netopaq_pd* pdata() const { return static_cast<netopaq_pd*>(pdata_); }
};

extern seed_classdesc_t netopaq_classdesc;

netopaq* netopaq_new();
int netopaq_initclass();
int netopaq_initobj(netopaq* self);
int netopaq_finalizeobj(netopaq* self);
netopaq* netopaq_create_by_val(const void* bytes, int32_t length,
                               int16_t type_id = SKER_TYPE_OPAQUE);
netopaq* netopaq_create_by_addr(char** data_variable, int32_t* length_variable = nullptr,
                                int16_t type_id = SKER_TYPE_OPAQUE);

// Shared by netstr.
void netopaq_inherit(netopaq_go* child, size_t child_size);
