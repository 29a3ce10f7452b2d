#pragma once
// hostreq: the toolset's host request library.
//
// Servers are named by text; "LOCAL" (any case) is the workstation. A result of 0 is success;
// any other is a message number (see AdePutMessage). This library carries the workstation's own
// operations: directory lists and extended attributes of local files. The operations that cross
// to a host work on the emulated host's store (platform/host): servers are the store's servers,
// host names are "LIB/FILE(MBR)" with LIB a library, "*LIBL", "*ALLLIBL" or "*CURLIB" (the
// job's library list). A fault injected on the emulated host for an operation ("GET", "PUT",
// "LOCK", "INFO", "CHECK", "EXECUTE", "DELETE") answers its code.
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
  ADE_RC_LIBRARY_NOT_FOUND = 288,
  ADE_RC_FILE_NOT_FOUND = 292,
  ADE_RC_NO_SUCH_MEMBER = 295,
  ADE_RC_MEMBER_IN_USE = 296,     // locked by another job, or a stamp that is not the lock's
  ADE_RC_COMMAND_FAILED = 300,    // the host command ended with an escape message
  ADE_RC_RECORD_TOO_LONG = 302,   // a line of the local file does not fit the member's records
  ADE_RC_BAD_HOST_NAME = 303,
  ADE_RC_SERVER_UNUSABLE = 32751, // no such server
  ADE_RC_SERVER_UNREACHABLE = 32752,
};

// Transfer flags of AdeGetFile and AdePutFile, and the lock mode of AdeLock.
enum : unsigned long {
  ADE_XFER = 0x1,
  ADE_XFER_DBCS = 0x40,
  ADE_XFER_NO_SEQUENCE = 0x400,  // the local lines carry no sequence numbers and dates (get and put)
  ADE_XFER_LOCK = 0xC000,        // get and lock; AdeLock's mode to lock
};

// AdeGetFileInfo and AdeSetFileInfo kinds.
enum : unsigned long {
  ADE_INFO_SOURCE_TYPE = 0x08000000,
  ADE_INFO_DESCRIPTION = 0x02000000,
  ADE_INFO_LOCAL_EXISTS = 0xC0000000,  // with "LOCAL": 0 when the local file exists
};

// AdeAlias writes at most this many bytes.
enum { ADE_ALIAS_BUFFER_SIZE = 1024 };
// AdeCheckObject's result block: at least this many bytes. Resolved library, file and member at
// 4, 15 and 26 (NUL-ended); byte 3 bit 0x40: the member has sequence numbers; byte 183 bit 0x08:
// a resolved name is returned, bit 0x40: the member may only be read.
enum { ADE_CHECK_RESULT_SIZE = 184 };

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
// "LOCAL", then the default server, then the other servers, each NUL-ended, and an ending NUL;
// the count of names.
int AdeAlias(int, int, char* buffer);
int AdeHostBusy(const char* server);
int AdeHostType(const char* server, char* buffer);
int AdeCheckObject(const char* server, const char* name, void* request, void* result, int flag);
// Copies the member to the local file as LF-ended lines of the 6-digit sequence number, the
// 6-digit date and the data (trailing blanks dropped), and writes the member attributes
// ".WHEREFROM", ".WHENFROM", ".SEQNUM" and ".LRECL". With ADE_XFER_LOCK it first locks the
// member. With ADE_XFER_NO_SEQUENCE the lines hold the data alone. The stamp receives the lock's stamp, else the member's last change.
int AdeGetFile(const char* server, const char* hostName, const char* localFile,
               unsigned long flags, char* timeStamp16);
// Replaces (or creates) the member from the local file. A stamp of all zeros is handed back
// unchanged; another job's lock, or a stamp that is not this job's lock, refuses the put.
int AdePutFile(const char* server, const char* localFile, const char* hostName,
               unsigned long flags, char* timeStamp16);
// Mode ADE_XFER_LOCK locks and fills the stamp; mode 0 unlocks with the stamp. A lock whose job
// (process) has ended no longer counts.
int AdeLock(const char* server, const char* hostName, unsigned long mode, char* timeStamp16);
// The member's source type or description, else its resolved name "LIB/FILE(MBR)", NUL-ended.
int AdeGetFileInfo(const char* server, const char* name, unsigned long kind, char* buffer,
                   unsigned long size);
// `information` is the source type, NUL, the description, NUL; the kind says which are set.
int AdeSetFileInfo(const char* server, const char* name, const char* information,
                   unsigned long kind);
// Runs a host command. `buffer` (when given, at least 8 bytes) receives the message id the
// command ended with; out1 the host's return code, out2 and out3 0.
int AdeExecute(const char* server, const char* command, char* buffer, unsigned long flags,
               unsigned long* out1, unsigned long* out2, unsigned long* out3);
int AdeDeleteFile(const char* server, const char* path, int flag, int reserved);

// Library parts of the host's application development manager (the "KVD" library). A part is
// named by text (at most 132 characters) and kept in one member.
//
// AdeLibPartInfo's request block asks for the information record (kind 265, every field
// 4228005888) of `part` in `library`; the result block gives the buffer and a pointer to its
// room, which receives the record's length. The record (ADE_PART_INFO_SIZE bytes):
//   0 (34) the member "LIB/FILE(MBR)", NUL-padded    34 (50) the description, blank-padded
//  84 (4)  the library, blank-padded                   88 (10) the source type, blank-padded
//  98 (16) the part's last change stamp (blanks when none)
// 114 (10) the user profile of the job that has the part checked out, blanks when none
// 124 (1)  ' ' free, 'O' checked out by another job, 'C' checked out by this job
// 125 (8)  the server, blank-padded
// Results: 0; ADE_RC_PART_CHECKED_OUT (657) when another job has the part checked out, which
// leaves it to be browsed; ADE_RC_PART_OURS (658) when this job has it already; both fill the
// record. 650 no such part, 651 a library other than "KVD", 652 a request not understood.
struct AdeLibPartRequest {
  std::int32_t kind;
  std::uint32_t fields;
  std::int32_t reserved;
  const char* library;
  const char* part;
};
struct AdeLibPartResult {
  std::int32_t reserved;
  char* information;
  std::uint32_t* length;  // in: the buffer's room; out: the record's length
  std::int32_t reserved2;
};
enum {
  ADE_PART_INFO_SIZE = 133,
  ADE_PART_INFO_SOURCE_TYPE = 88,  // offset of the 10-character source type
  ADE_PART_INFO_REQUEST = 265,
  ADE_RC_NO_SUCH_PART = 650,
  ADE_RC_NOT_A_PART_LIBRARY = 651,
  ADE_RC_PART_REQUEST = 652,
  ADE_RC_PART_CHECKED_OUT = 657,
  ADE_RC_PART_OURS = 658,
};
enum : unsigned long {
  ADE_PART_ALL_FIELDS = 4228005888UL,
  ADE_PART_CHECKOUT = 0x80000000UL,  // AdeLibGetPart: to change it
  ADE_PART_BROWSE = 0x40000000UL,    // AdeLibGetPart: to read it
};
int AdeLibPartInfo(const char* server, const AdeLibPartRequest* request, AdeLibPartResult* result,
                   int flag);
// The member that holds the part, "LIB/FILE(MBR)", into `hostName` (at least 34 bytes). A
// checkout is refused with 296 while another job holds the member.
int AdeLibGetPart(const char* server, unsigned long mode, const char* library, const char* part,
                  char* hostName);
// After a put: records the change of the part (the member put and the 16-byte stamp).
int AdeLibChgPartInfo(const char* server, const char* library, const char* part,
                      const char* hostName, const char* timeStamp16);
}
