#pragma once
// hostapi: host APIs and the toolset's host programs for workstation programs, through the host
// communication library (hostcommw). Every exported function returns a small result: 0 success,
// 1-6 and 24 communication failures, 7 no memory, 10-17, 19, 30, 32, 42, 43 host exceptions,
// 12 a host exception not in the table, 31 a host program that ended with a message, 1002-1206,
// 1099 and 1110 workstation file errors.
#include <cstdint>
#include <string>

extern "C" {
// The host API error code as the wrappers pass it: the caller sets bytes provided (0: the host
// reports an exception as a failed call; 8: bytes available only; 16 and more: the id and data
// too); the rest comes back from the host, never written past bytes provided.
typedef struct error_code {
  std::int32_t bytesProvided;
  std::int32_t bytesAvailable;
  char exceptionId[7];
  char reserved;
  char exceptionData[100];
} error_code;

// The host APIs of the same names on the current server: integers as 32-bit values, texts as C
// strings (blank-padded to the host's widths), receivers back in workstation byte order and code
// page as far as their formats say. Each answers a result.
std::int32_t QWCRSVAL(void* receiver, std::int32_t length, std::int32_t count, const char* names,
                      error_code* error);
std::int32_t QWCCVTDT(const char* inputFormat, const char* inputValue, const char* outputFormat,
                      char* outputValue, error_code* error);
std::int32_t QUSROBJD(void* receiver, std::int32_t length, const char* format,
                      const char* qualifiedName, const char* type, error_code* error);
std::int32_t QUSRJOBI(void* receiver, std::int32_t length, const char* format,
                      const char* qualifiedJob, const char* internalJobId, error_code* error);
std::int32_t QSYRUSRI(void* receiver, std::int32_t length, const char* format, const char* user,
                      error_code* error);
// Blank or empty current and product libraries become "*SAME"; a negative count leaves the user
// part as it is; at most 25 user libraries (11 characters each) are sent.
std::int32_t QLICHGLL(const char* currentLibrary, const char* product1, const char* product2,
                      const char* userLibraries, std::int32_t count, error_code* error);
std::int32_t QUSCRTUS(const char* qualifiedName, const char* extendedAttribute,
                      std::int32_t initialSize, const char* initialValue,
                      const char* publicAuthority, const char* text, const char* replace,
                      error_code* error, const char* domain);
std::int32_t QUSDLTUS(const char* qualifiedName, error_code* error);
std::int32_t QUSPTRUS(const char* qualifiedName, void* pointer, error_code* error);
std::int32_t QUSRTVUS(const char* qualifiedName, std::int32_t start, std::int32_t length,
                      void* receiver, error_code* error);
// The same with the integers by reference.
std::int32_t VUSROBJD(void* receiver, std::int32_t* length, const char* format,
                      const char* qualifiedName, const char* type, error_code* error);
std::int32_t VUSRJOBI(void* receiver, std::int32_t* length, const char* format,
                      const char* qualifiedJob, const char* internalJobId, error_code* error);
std::int32_t VSYRUSRI(void* receiver, std::int32_t* length, const char* format, const char* user,
                      error_code* error);
std::int32_t VWCRSVAL(void* receiver, std::int32_t* length, std::int32_t* count, const char* names,
                      error_code* error);

// The host list cache: files under $VANTCACHEDIR/<server>/<name1>/.../<file>. Each file begins
// with a 32-byte header whose first 4 bytes give the file's size. 0, or 45 (cannot be read,
// or a name over 119 characters), 46 (cannot be written).
std::int32_t CreateCacheDir(const char* server, const char* name1, const char* name2,
                            const char* name3, const char* name4);
std::int32_t ReadCacheFile(const char* file, void* buffer, std::int32_t length, std::int32_t* read);
std::int32_t WriteCacheFile(const char* file, const void* buffer, std::int32_t length,
                            std::int32_t append);
std::int32_t GetCacheFileSize(const char* file, std::int32_t* size);

// A list of 10-character names in the caller's remote list buffer (size at 0, set by the caller;
// returned, available, entries, entry length 10 and 0 at 4-20; the names from 32).
std::int32_t RmtList(const char* name, const char* library, const char* type, const char* attribute,
                     error_code* error, void* buffer, const char* objectAuthorities,
                     std::int32_t objectCount, const char* libraryAuthorities,
                     std::int32_t libraryCount, const char* statuses, std::int32_t statusCount,
                     const char* selectWord, std::int32_t flags);
std::int32_t VObjList(const char* name, const char* library, const char* type, const char* attribute,
                      error_code* error, void* buffer, const char* objectAuthorities,
                      std::int32_t* objectCount, const char* libraryAuthorities,
                      std::int32_t* libraryCount, const char* statuses, std::int32_t* statusCount,
                      const char* selectWord, std::int32_t* flags);
// The configured servers (type "*SERVER") into the buffer.
std::int32_t VServerL(void* buffer, const char* name);

// The product libraries QVANT and QKVD in the host job's library list, once per server. The two
// buffers (from malloc, may be null) are freed when the result is not 0.
std::int32_t AddLibraryList(const char* library, void* release1, void* release2);
std::int32_t AddProdLibraryList(const char* library, std::int32_t position, void* release1,
                                void* release2);
std::int32_t ResetLIBL(const char* library);

// QCURSYM, QDECFMT, QIGC, QDATE, QDATFMT, QDATSEP and QTIMSEP into the seven buffers (each holds
// its value's width, QDATE 6, QDATFMT 3, the others 1, and a terminator). Flags: 16 use and fill
// the cache, 128 refresh.
std::int32_t PkwSystemValues1(char* cursym, char* decfmt, char* igc, char* date, char* datfmt,
                              char* datsep, char* timsep, std::int32_t flags);
// The same from a QWCRSVAL receiver of 1024 bytes in workstation form.
std::int32_t getPkwSystemValues1(const void* receiver, char* cursym, char* decfmt, char* igc,
                                 char* date, char* datfmt, char* datsep, char* timsep);

// The calling thread's current server: every host call of the thread goes to it. 0, or 24 when
// the thread already uses 21 other servers (the name is then refused and nothing changes).
std::int32_t SetServer(const char* name);
// The same for a blank-padded name of 8 characters, cut in place at its first blank.
std::int32_t VSetServer(char* name8);
const char* GetServer();
const char* GetCacheFileName();

// Results in the 1000 range for a workstation error number.
std::int32_t SetDosRC(std::uint32_t error);

// Fixed-width host fields and C strings, in place; a width of 0 stands for 10. The buffer has
// room for width + 1 bytes.
void KarnParmToPCParm(char* buffer, std::int32_t width);
void PCParmToQMWParm(char* buffer, const char* defaultText, std::int32_t width);

// The diagnostic sounds: silent (1) unless the marker file SOUNDON is in the directory the
// setting DURNDIR (programs named WQTE...) or MELKDIR names; 0 after playing.
std::int32_t HapiBeep(std::int32_t type, std::int32_t unused);
std::int32_t VTuneBeep(std::int32_t* type, std::int32_t* unused);

// Code of the last host-communication call and of the last list request, per thread.
extern thread_local std::int32_t apiRtnCode;
extern thread_local std::int32_t HapiRC;
}

// 1-based positions of the first and second slash outside double quotes of a qualified name.
std::int32_t FirstSlashPosition(const std::string& name);
std::int32_t SecondSlashPosition(const std::string& name);

// The full name of a cache file or directory: root, server, up to four names and the file, each
// given level shortened (ShortenName); a null text leaves its level out. Always 0.
std::int32_t BuildCacheDirName(std::string& result, const char* server, const char* name1,
                               const char* name2, const char* name3, const char* name4,
                               const char* file);
// The directory name of one cache level: at most 8 characters.
std::string ShortenName(const char* text);

// A list of 10-character names: objects of a type in a library, the job's library list
// ("*LIBL", "*USRLIBL"), the current library ("*CURLIB"), the configured servers ("*SERVER").
// Flags 16 use and fill the cache, 128 refresh. The result is also the thread's HapiRC.
std::int32_t QPKWLIBL(const char* userSpace, const char* format, const char* qualifiedName,
                      const char* type, const char* attribute, error_code* error,
                      std::string& result, const char* objectAuthorities, std::int32_t objectCount,
                      const char* libraryAuthorities, std::int32_t libraryCount,
                      const char* statuses, std::int32_t statusCount, const char* selectWord,
                      std::int32_t flags);
// Appends the names of the list entries that pass the filter (kind 1: by attribute unless
// `anyAttribute`; kind 2: "*ALLUSR"). Always 0.
std::int32_t BuildList(const void* entries, std::int32_t count, const char* attribute,
                       std::int32_t anyAttribute, std::string& result, const char* format,
                       std::int32_t kind);
// The job's library list ("*USRLIBL  ": its user part), appended as 10-character names.
std::int32_t GetJobLIBL(const char* kind, std::string& result, error_code* error);
// The user profile's current library; empty when it names none.
std::int32_t GetCurLib(std::string& result);
