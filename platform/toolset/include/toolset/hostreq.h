#pragma once
// hostreq: the toolset's host request library.
//
// Servers are named by text; "LOCAL" (any case) is the workstation. A result of 0 is success;
// any other is a message number (see AdePutMessage). This library carries the workstation's own
// operations: directory lists and extended attributes of local files. The operations that cross
// to a host answer ADE_RC_SERVER_UNUSABLE for every server until a host connection is present.
//
// Extended attributes are the file system's "user." attributes ("user." followed by the name,
// so ".SEQNUM" is "user..SEQNUM"); where the file system refuses them they live in a sidecar
// file beside the file, ".<name>.vantea", which the directory lists never show.
#include <cstdint>

extern "C" {

// Results.
enum {
  ADE_RC_OK = 0,
  ADE_RC_NOT_FOUND = 2,           // no such file, list entry or attribute
  ADE_RC_PATH_NOT_FOUND = 3,      // the directory cannot be listed
  ADE_RC_INVALID_HANDLE = 6,
  ADE_RC_NO_MORE_FILES = 18,      // AdeRead at the end of its list
  ADE_RC_INVALID_PARAMETER = 87,
  ADE_RC_BUFFER_TOO_SMALL = 111,  // the entry or value does not fit; nothing was consumed
  ADE_RC_WRITE_FAILED = 29,
  ADE_RC_NO_SUCH_MEMBER = 295,
  ADE_RC_SERVER_UNUSABLE = 32751,
};

// AdeOpenList kinds of entries.
enum { ADE_LIST_FILES = 1024, ADE_LIST_SUBDIRECTORIES = 1536 };

// Extended attribute type of a text value.
enum { ADE_EA_TEXT = -3 };

// Directory lists of the workstation. `wildcard` is a path whose last part may hold "*" and
// "?"; the entries are the matching regular files (1024) or subdirectories (1536) in name
// order, without "." and "..", hidden entries and symbolic links to directories. On failure the
// handle is 0; AdeClose takes it all the same.
int AdeOpenList(const char* server, const char* wildcard, unsigned long kind,
                unsigned long* handle);
// The next bare name, NUL-ended, and its length in `received`; ADE_RC_NO_MORE_FILES at the end.
int AdeRead(unsigned long handle, char* buffer, unsigned long size, unsigned long* received);
int AdeClose(unsigned long handle);

// The text of one extended attribute of a local file. `length` holds the buffer's size on
// entry and the value's length on return; the value is NUL-ended when there is room.
int TarvosGetEA(const char* file, const char* attribute, int flag, char* buffer,
                unsigned long* length);
// Writes attributes: names[i] gets values[i] of lengths[i] bytes, of type types[i] (only text,
// ADE_EA_TEXT, is kept); the list ends at a null name. A value of length 0 removes the
// attribute.
int TarvosSetEAs(const char* file, const char* const* names, const char* const* values,
                 const std::uint16_t* lengths, const std::int16_t* types);

// Shows a result of this library as a message (the texts of "ZRNHOSTR.MSG", `insert` as %1)
// over `owner` and logs it to "ZRNERROR.LOG"; returns the button pressed.
int AdePutMessage(void* owner, const char* insert, int reserved, int number);

// Host operations (argument order as their callers use them).
int AdeAlias(int, int, char* buffer);
int AdeHostBusy(const char* server);
int AdeHostType(const char* server, char* buffer);
int AdeCheckObject(const char* server, const char* name, void* request, void* result, int flag);
int AdeGetFile(const char* server, const char* hostName, const char* localFile,
               unsigned long flags, char* timeStamp16);
int AdePutFile(const char* server, const char* localFile, const char* hostName,
               unsigned long flags, char* timeStamp16);
int AdeLock(const char* server, const char* hostName, unsigned long mode, char* timeStamp16);
int AdeGetFileInfo(const char* server, const char* name, unsigned long kind, char* buffer,
                   unsigned long size);
int AdeSetFileInfo(const char* server, const char* name, const char* type,
                   const char* description, unsigned long kind);
int AdeExecute(const char* server, const char* command, char* buffer, unsigned long flags,
               unsigned long* out1, unsigned long* out2, unsigned long* out3);
int AdeDeleteFile(const char* server, const char* path, int flag, int reserved);
}
