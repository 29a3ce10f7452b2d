#pragma once
// hostrecl: record-format and field lists of host files and the open-list protocol, through the
// toolset's host programs (QPKWFILE, QPKWDSPF) and hostapi. Results are those of hostapi, and
// 18-28 status words of the product programs, 22 a list that did not fit the caller's block,
// 26 a receiver still too small after the larger retry, 228 an empty list, 260 no more entries,
// 6107 a failed conversion.
#include <cstdint>
#include <string>

extern "C" {
// The calling thread's record-access state.
extern thread_local const char* ReclServerName;
extern thread_local void* lclParm;
extern thread_local unsigned char ServerMsg[140];
extern thread_local std::int32_t lclParm_size;
extern thread_local std::uint16_t HostCCSID;

// Fills a 356-byte request block: the code, data length and number big-endian, the size hint
// as given (already in host order; 0 leaves its field), "V3R6", and each text that is not null
// (zero-filled to its width, converted as a blank-padded field). 0, or the mapped code of the
// failed conversion.
std::int32_t SetRmtParms(void* block, std::uint16_t code, const char* file, const char* library,
                         std::uint32_t dataLength, std::uint32_t sizeHint, const char* option1,
                         const char* optionCharacter, const char* option2, const char* member,
                         std::int32_t number, const char* project, const char* group,
                         const char* partType);
// The status word of QPKWDSPF and QPKWSAPI as a result (sounded).
std::uint16_t SetDSPFRC(std::uint16_t status);

// A list block: i32 size (the caller's), bytes returned, bytes available, entries, entry length,
// open mark (6969 while a field is opened), 8 bytes, then the data.
// Fields (60-character name areas) or, with flag 0x8000, key fields of a record format; the raw
// block receives the converted receiver. Flags: 0x10 cache, 0x80 refresh.
std::int32_t DBFldList(const char* format, const char* file, const char* library, void* textBlock,
                       void* rawBlock, const char* option1, const char* optionCharacter,
                       const char* option2, std::int32_t* flags, std::uint16_t* ccsid);
std::int32_t VFieldList(const char* format, const char* file, const char* library, void* textBlock,
                        void* rawBlock, const char* option1, const char* optionCharacter,
                        const char* option2, std::int32_t* flags, std::uint16_t* ccsid);
// Record formats of a database file (11-character entries); the 416-byte information area and
// the library found (11 bytes, required).
std::int32_t DBRecList(const char* file, const char* library, void* textBlock, const char* option1,
                       const char* optionCharacter, const char* option2, void* information,
                       char* libraryName, std::int32_t* flags);
std::int32_t VRecList(const char* file, const char* library, void* textBlock, const char* option1,
                      const char* optionCharacter, const char* option2, void* information,
                      char* libraryName, std::int32_t* flags);
// Record formats of a display file.
std::int32_t DSPFRecordList(const char* file, const char* library, void* textBlock);

// The attributes of the first field of the raw block whose name begins with `name` (argument
// 25 is the raw block); a null output is skipped, no match leaves the outputs alone. 0.
std::int32_t DBFieldAtt(const char* name, std::int16_t* alternativeLength, char* alternative,
                        char* text, char* heading1, char* heading2, char* heading3,
                        std::int16_t* dataType, std::int16_t* decimals, std::int16_t* digits,
                        std::int16_t* length, char* c254, char* c238, char* c240, char* c241,
                        std::int16_t* extraLength, std::int16_t* extraItem, char* extra,
                        std::int16_t* values, std::int16_t* valueItem, void* valueCodes,
                        std::int16_t* editLength, char* editItem, char* editText,
                        const void* rawBlock, char* second, std::int16_t* u34, std::int16_t* u36,
                        char* c242, char* c243, char* c246, char* c247, std::int16_t* u6);
std::int32_t VFieldAttr(const char* name, std::int16_t* alternativeLength, char* alternative,
                        char* text, char* heading1, char* heading2, char* heading3,
                        std::int16_t* dataType, std::int16_t* decimals, std::int16_t* digits,
                        std::int16_t* length, char* c254, char* c238, char* c240, char* c241,
                        std::int16_t* extraLength, std::int16_t* extraItem, char* extra,
                        std::int16_t* values, std::int16_t* valueItem, void* valueCodes,
                        std::int16_t* editLength, char* editItem, char* editText,
                        const void* rawBlock, char* second, std::int16_t* u34, std::int16_t* u36,
                        char* c242, char* c243, char* c246, char* c247, std::int16_t* u6);
std::int16_t StandardFieldLength(std::int16_t bytes, std::int16_t digits, std::uint16_t type);

// The size of a file (QUSROBJD OBJD0400), in host byte order.
std::int32_t GetObjectSize(const char* file, const char* library, std::uint32_t* size);

// The open-list protocol.
struct OpenListBlock {
  std::uint16_t valueListItem;
  std::uint16_t authority;  // 0-15, set by the caller
  std::uint16_t unused1;
  std::uint16_t decimals;
  std::uint16_t dataType;
  std::uint16_t ccsid;
  std::int32_t flags;
  void* textList;
  void* rawBlock;
  std::uint32_t unused2;
  void* extra1;
  void* extra2;
  char unused3[349];
  char name[61];
  unsigned char valueCodes[50];  // a list block of size 50
  char unused4[200];
};
std::int32_t PkwOpenList(const char* server, const char* pattern, std::int32_t flags,
                         OpenListBlock* block);
std::int32_t PkwRead(OpenListBlock block, char* output, std::uint16_t size, std::uint16_t* index);
std::int32_t PkwOpen(const char* server, void* unused1, void* unused2, void** reference,
                     OpenListBlock* block);
std::int32_t PkwReadRecordInfo(OpenListBlock block, char* level13, char* text50, char* name10,
                               std::int32_t* length, std::int16_t* fields);
std::int32_t DBRecordInfo(const void* rawBlock, char* level13, char* text50, char* name10,
                          std::int32_t* length, std::int16_t* fields);
std::int32_t PkwClose(OpenListBlock block);
std::int32_t PkwCloseTighter();
std::int32_t DBFieldVal(std::uint16_t* entry, OpenListBlock* block, std::uint16_t* dataType,
                        void* output, const void* rawBlock);

// Projects ("*PRJ", request 21, or 24 with authority "*USE"), groups of a project ("*GRP", 22)
// or parts of a group ("*PART", 23) into a list block; 41 for another kind, 19 when the answer
// lacks its "V" mark. The error code (bytes provided, bytes available, id at 8, data at 16)
// receives the host's message of a failed list, never past its bytes provided.
std::int32_t QPKWPRJL(const char* project, const char* group, const char* reserved,
                      const char* format, const char* kind, const char* filter,
                      const char* partType, const char* authority, void* errorCode,
                      void* listBlock);
// A name (up to its zero byte) from the server's character set to the workstation's, in place;
// flags 0x10 keep the server's CCSID in the cache ("CCSID.SRV"), 0x80 refresh it.
std::int32_t PkwSpecialCharsXlate(char* text, std::int32_t flags);
std::int32_t AsciiEbcdicAscii(char* text, std::uint16_t ccsid);
// Binary transfers of a workstation file to and from a host data member, in pieces through
// QPKWSAPI: library, file, member, the workstation path, a description (not sent), attributes,
// creation disposition and access (0: defaults), an option word (not read) and the flags (0x10
// the cached copy COPY.SRV: a restore may use it, a save always reaches the host and then
// refreshes it; 0x80 refresh). A restore backs the file up beside it under a new name and puts
// it back when the transfer fails.
std::int32_t QPKWSaveBinFile(const char* library, const char* file, const char* member, char* path,
                             const char* text, std::uint32_t attributes, std::uint32_t disposition,
                             std::uint32_t access, const char* option, std::int32_t flags);
std::int32_t QPKWRestoreBinFile(const char* library, const char* file, const char* member,
                                char* path, const char* text, std::uint32_t attributes,
                                std::uint32_t disposition, std::uint32_t access,
                                const char* option, std::int32_t flags);
// Text transfers: the workstation page and the server CCSID converted, CR LF line ends and
// the host's record ends translated; `option` is the block's second option word on a save and,
// as "*EXT", the plain line-end set on a restore. Flag 0x80000000 makes a save accept a cut
// line (3003, reported at the end) and, like 0x08000000, a restore a conversion loss (6107).
// A restore into a file of the extension TXC ends its lines with CR CR LF.
std::int32_t QPKWSaveAsciiFile(const char* library, const char* file, const char* member,
                               char* path, const char* text, std::uint32_t attributes,
                               std::uint32_t disposition, std::uint32_t access, const char* option,
                               std::int32_t flags);
std::int32_t QPKWRestoreAsciiFile(const char* library, const char* file, const char* member,
                                  char* path, const char* text, std::uint32_t attributes,
                                  std::uint32_t disposition, std::uint32_t access,
                                  const char* option, std::int32_t flags);
// Files by a handle: disposition 1 create new, 2 create always, 3 open existing, 4 open always,
// 5 truncate existing; access 0x80000000 read, 0x40000000 write; attributes and share mode are
// not needed here. 0 or SetDosRC of the error; only regular files are opened.
std::int32_t AnyOpen(std::intptr_t* handle, const char* path, std::uint32_t attributes,
                     std::uint32_t disposition, std::uint32_t access, std::uint32_t share,
                     std::uint32_t* unused);
std::int32_t AnyRead(std::intptr_t* handle, void* buffer, std::int32_t length, std::int32_t* done);
std::int32_t AnyWrite(std::intptr_t* handle, const void* buffer, std::int32_t length,
                      std::int32_t* done);
std::int32_t AnyClose(std::intptr_t* handle);
// A source that cannot be opened is skipped (0); the target is replaced unless failIfExists.
std::int32_t AnyCopy(const char* source, const char* target, std::int32_t failIfExists);
// 0 when `bytes` fit on the file system of the path's directory, else 1.
std::int32_t NotEnoughDiskSpace(const char* path, std::int32_t bytes);
// The record's data length of a host file (request 20 of QPKWSAPI); 0 on failure.
std::int32_t GetRecordLength(std::int32_t* length, const char* file, const char* library,
                             const char* member);
}

// The names of the entries whose type is the filter (all of them with `all`); PARL0100 entries
// are 10 + 10 characters, the others 32 + 32.
std::int32_t FilterListType(const void* entries, std::int32_t count, const char* filter,
                            std::int32_t all, std::string& result, const char* format);

std::int32_t DBFieldListI(const char* format, const char* file, const char* library,
                          std::string& result, void* rawBlock, const char* option1,
                          const char* optionCharacter, const char* option2, std::int32_t flags,
                          std::uint16_t* ccsid);
std::int32_t DBRecordListI(const char* file, const char* library, std::string& result,
                           const char* option1, const char* optionCharacter, const char* option2,
                           void* information, char* libraryName, std::int32_t flags);
std::int32_t WQTCLIST(const char* file, const char* library, std::string& result);
std::int32_t XLATEFieldList(std::string& result, void* receiver, std::int32_t entries,
                            std::uint16_t ccsid);
std::int32_t XLATEFieldKeyList(std::string& result, void* receiver, std::int32_t entries,
                               std::uint16_t ccsid);
std::int32_t GetFieldList(std::string& result, const void* rawBlock);
std::int32_t GetRecordList(std::string& result, const void* receiver, void* information,
                           char* libraryName);
