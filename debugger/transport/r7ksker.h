// Connection-and-call object (class "sker"): remote procedure calls, and methods of named
// objects of named classes, over one TCP line. Each side exports procedures under names and
// imports the other side's by name; the first call of an import goes by name and is answered by
// a binding that hands the caller a 4-byte handle of the export, which later calls carry.
//
// A call is one-way and carries its argument datums; nothing counts them: the called procedure
// reads what it expects with get_params. The argument lists of send_* and the holder lists of
// get_params end with a null pointer, and every datum in them is consumed (destroyed once
// written, or once its value has been stored into the variables it is bound to).
#pragma once

#include "transport/r7knetin.h"
#include "transport/r7knetst.h"
#include "transport/r7ktree.h"

struct sker;

// An exported procedure or method, the open and the close handler.
typedef int (*sker_proc)(void* context, sker* self);

struct sker_proc_import {
  list* element;
  netstr* name;
  netopaq* import_id;
  netopaq* export_handle;  // empty until bound
  char* title;
};

struct sker_proc_export {
  list* element;
  sker_proc procedure;
  void* context;
  netopaq* export_handle;
  char* title;
};

struct sker_class_import {
  list* element;  // the class element of the class imports
  netstr* class_name;
  char* title;
};

struct sker_object_import {
  sker_class_import* class_import;
  list* element;
  netstr* name;
  netopaq* import_id;
  netopaq* export_handle;
  char* title;
};

struct sker_method_import {
  sker_class_import* class_import;
  list* element;
  netstr* name;
  netopaq* import_id;
  netopaq* export_handle;
  char* title;
};

struct sker_class_export {
  list* element;
  char* title;
};

struct sker_object_export {
  list* element;
  void* context;
  netopaq* export_handle;
  char* title;
};

struct sker_method_export {
  list* element;
  sker_proc procedure;
  netopaq* export_handle;
  char* title;
};

// Positions of the opaque holders, one per opaque of the incoming headers.
enum {
  SKER_H_MCALL_OBJECT_HANDLE, SKER_H_MCALL_METHOD_HANDLE, SKER_H_MCALL_OBJECT_IMPORT,
  SKER_H_MCALL_METHOD_IMPORT, SKER_H_PCALL_EXPORT_HANDLE, SKER_H_PCALL_IMPORT_ID,
  SKER_H_MBIND_OBJECT_IMPORT, SKER_H_MBIND_METHOD_IMPORT, SKER_H_MBIND_OBJECT_HANDLE,
  SKER_H_MBIND_METHOD_HANDLE, SKER_H_PBIND_IMPORT_ID, SKER_H_PBIND_EXPORT_HANDLE,
  SKER_OPAQUE_HOLDERS
};
enum { SKER_S_CLASS, SKER_S_OBJECT, SKER_S_METHOD, SKER_S_PROC, SKER_STRING_HOLDERS };

struct sker_pd : seed_pd {
  ctn* line;
  sker_proc current_procedure;
  void* current_context;
  tree* class_imports;
  tree* class_exports;
  tree* proc_imports;
  tree* proc_exports;
  netopaq* opaque_holders[SKER_OPAQUE_HOLDERS];
  netstr* string_holders[SKER_STRING_HOLDERS];
  netdatum* outstanding_arg;
  netdatum* outstanding_param;
  int16_t prefetched_typeid;
  int call_abandoned;
  char* location_text;
  int open;
  int closing;
  sker_proc close_handler;
  sker_proc open_handler;
  void* open_handler_context;
  void* close_handler_context;
  uint32_t next_handle;  // source of the 4-byte handles and import ids
};

struct sker_go : seed_go {
  const char* (*typeid_interpretation)(sker* self, int type_id);
  void (*flush_bindings)(sker* self);
  void (*flush_netdatum)(sker* self, int type_id);
  const char* (*location)(sker* self);
  void (*open)(sker* self, const char* location);
  void (*close)(sker* self);
  void (*set_open_handler)(sker* self, sker_proc handler, void* context);
  void (*set_close_handler)(sker* self, sker_proc handler, void* context);
  void (*service_exports)(sker* self, int nowait);
  sker_class_export* (*export_class)(sker* self, const char* class_name);
  sker_object_export* (*export_object)(sker* self, sker_class_export* class_export,
                                       const char* object_name, void* context);
  sker_method_export* (*export_method)(sker* self, sker_class_export* class_export,
                                       const char* method_name, sker_proc procedure);
  sker_proc_export* (*export_proc)(sker* self, const char* name, sker_proc procedure,
                                   void* context);
  sker_class_import* (*import_class)(sker* self, const char* class_name);
  sker_object_import* (*import_object)(sker* self, sker_class_import* class_import,
                                       const char* object_name);
  sker_method_import* (*import_method)(sker* self, sker_class_import* class_import,
                                       const char* method_name);
  sker_proc_import* (*import_proc)(sker* self, const char* name);
  int (*send_methodcall)(sker* self, sker_object_import* object_import,
                         sker_method_import* method_import, int nowait, netdatum** pending, ...);
  int (*send_proccall)(sker* self, sker_proc_import* proc_import, int nowait, netdatum** pending,
                       ...);
  int (*send_args)(sker* self, int nowait, netdatum** pending, ...);
  int (*get_params)(sker* self, int nowait, netdatum** pending, ...);
};

struct sker : seed {
  sker_go* go() const { return static_cast<sker_go*>(go_); }
  sker_pd* pdata() const { return static_cast<sker_pd*>(pdata_); }
  // The line, whose connection socket its owner may wait on.
  ctn* line() const { return pdata()->line; }
};

extern seed_classdesc_t sker_classdesc;

// "TCP", "TCP:port" or "TCP:port:host" naming the local end; null with errno 104 otherwise.
sker* sker_create(const char* location);
sker* sker_new();
int sker_initclass();
int sker_initobj(sker* self);
int sker_finalizeobj(sker* self);
