// Network string (class "netstr"): a netopaq whose length counts the text and its NUL, which is
// sent; a null text travels as length 0 (identifier 501 by convention).
#pragma once

#include "transport/r7knetop.h"

struct netstr : netopaq {};

extern seed_classdesc_t netstr_classdesc;

netstr* netstr_new();
int netstr_initclass();
int netstr_initobj(netstr* self);
int netstr_finalizeobj(netstr* self);
netstr* netstr_create_by_val(const char* text, int16_t type_id = SKER_TYPE_STRING);
netstr* netstr_create_by_addr(char** text_variable, int32_t* length_variable = nullptr,
                              int16_t type_id = SKER_TYPE_STRING);
