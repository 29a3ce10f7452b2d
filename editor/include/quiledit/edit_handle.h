#ifndef QUILEDIT_EDIT_HANDLE_H
#define QUILEDIT_EDIT_HANDLE_H
// The call context that an extension of the second kind receives and passes back, C and C++
// alike. The editor's records it points to are opaque to a plug-in written in C: it only hands
// them back to the Edit* and Quil* functions (the C++ declarations are in records.h).
#include <stdint.h>

typedef struct EditorRoot EditorRoot;
typedef struct Document Document;
typedef struct DocView DocView;
typedef struct Element Element;
typedef struct Mark Mark;
typedef struct MemWorkSpace MemWorkSpace;  // extension workspace of a document

typedef struct EditHandle EditHandle;
typedef int (*MarkCallback)(EditHandle* handle, int reason, Mark* mark);

struct EditHandle {
  EditorRoot* root;
  DocView* view;
  Document* document;
  MemWorkSpace* workspace;
  uint32_t reserved1;
  uint16_t reserved2;
  uint16_t reserved3;
};

#endif
