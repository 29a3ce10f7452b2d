#pragma once
// The member store of the emulated Karn host: one directory tree per server, holding the
// server's configuration, its libraries, source files, members, objects and member locks.
// See platform/host/README.md for the layout on disk.
//
// Host text is EBCDIC in the store (the server's CCSID); the conversion tables are in
// host/convert.h. Names of libraries, files, members and objects are host names: 1 to 10
// characters, A-Z, 0-9 and $ # @ _ . , the first not a digit, upper case.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::host {

// The store's root: $VANT_HOST_DIR when set, else $XDG_DATA_HOME/vant/host; empty when the
// user has no data directory, and then the store holds nothing and keeps nothing.
std::string storeRoot();
// True for a valid host object name (see above).
bool validName(std::string_view name);
// Upper-cases ASCII letters.
std::string upper(std::string_view s);

// ---- Servers --------------------------------------------------------------------------------
// The four parts of a job's library list, in the order the host searches them.
struct LibraryList {
  std::vector<std::string> system{"QSYS", "QSYS2", "QHLPSYS", "QUSRSYS"};
  std::string product1, product2;  // empty when none
  std::string current;             // empty when none
  std::vector<std::string> user{"QTEMP", "QGPL"};
  // Every library in search order.
  std::vector<std::string> searchOrder() const;
  bool contains(std::string_view lib) const;
};

struct ServerConfig {
  std::string name;
  int ccsid = 37;
  std::string userProfile = "VANTUSER";
  std::string jobName = "QZRCSRVS";
  std::string jobNumber = "000001";
  LibraryList initialLibraryList;  // the current library is the job's current library
  bool reachable = true;
  // Shapes the host APIs read: system values ("QCCSID" -> "37") and user profiles (name -> text).
  std::vector<std::pair<std::string, std::string>> systemValues;
  std::vector<std::pair<std::string, std::string>> userProfiles;
  // A user profile's current library (name -> library); a profile without one has none.
  std::vector<std::pair<std::string, std::string>> profileLibraries;
};

// Server names in byte order.
std::vector<std::string> servers();
std::string serverDirectory(std::string_view server);
std::optional<ServerConfig> loadServer(std::string_view server);
// Writes the configuration; a new server also gets the libraries QSYS, QGPL, QUSRSYS, QVANT
// and QKVD. False when the name is not a valid server name (1-8 characters of a host name).
bool saveServer(const ServerConfig& config);
bool validServerName(std::string_view name);
// The default server: the one named in the root's "default" file, else the first server.
std::string defaultServer();

// ---- Libraries, files, objects ----------------------------------------------------------------
struct ObjectEntry {
  std::string name;
  std::string type;  // "*PGM", "*FILE", "*USRSPC", ...
  std::string attribute;  // "PF", "LF", "DSPF", "SRC" for files; the handler for programs
  std::string text;
};

bool libraryExists(std::string_view server, std::string_view lib);
bool createLibrary(std::string_view server, std::string_view lib, std::string_view text = {});
std::vector<std::string> libraries(std::string_view server);

// A database or display file's record formats, fields and keys.
struct FieldDescription {
  std::string name;
  char type = 'A';  // 'A' character, 'P' packed, 'S' zoned, 'B' binary
  int length = 0;
  int decimals = 0;
};
struct RecordFormat {
  std::string name;
  std::vector<FieldDescription> fields;
  std::vector<std::string> keys;
};
struct FileDescription {
  std::string attribute = "SRC";  // "SRC" source file, "PF", "LF", "DSPF"
  int recordLength = 92;          // source files: 12 bytes of sequence number and date + data
  std::string text;
  std::vector<RecordFormat> formats;
};

bool fileExists(std::string_view server, std::string_view lib, std::string_view file);
// The full description of a file's formats and fields as the record-access programs report
// them, in the text form of README.md ("hostctl describe"); stored beside the file's marker.
// False when the file does not exist.
bool describeFile(std::string_view server, std::string_view lib, std::string_view file,
                  std::string_view text);
std::optional<std::string> fileDescriptionText(std::string_view server, std::string_view lib,
                                               std::string_view file);
bool createFile(std::string_view server, std::string_view lib, std::string_view file,
                const FileDescription& description);
std::optional<FileDescription> fileDescription(std::string_view server, std::string_view lib,
                                               std::string_view file);
std::vector<std::string> files(std::string_view server, std::string_view lib);

// Objects other than files and members: a program names the handler it runs (host/programs.h).
bool createObject(std::string_view server, std::string_view lib, const ObjectEntry& object);
std::optional<ObjectEntry> findObject(std::string_view server, std::string_view lib,
                                      std::string_view name, std::string_view type);
std::vector<ObjectEntry> objects(std::string_view server, std::string_view lib);

// What the object description APIs report beside the entry: the object's size in bytes and a
// status character (blank unless set).
struct ObjectDetails {
  std::int64_t size = 0;
  char status = ' ';
};
// Adds the details to an object made by createObject; false when there is no such object.
bool setObjectDetails(std::string_view server, std::string_view lib, std::string_view name,
                      std::string_view type, const ObjectDetails& details);
// The details of an object, a file or a library ("*LIB" in QSYS); defaults when none were set.
ObjectDetails objectDetails(std::string_view server, std::string_view lib, std::string_view name,
                            std::string_view type);

// ---- Library parts ----------------------------------------------------------------------------
// A part of the host's application development manager (the "KVD" library parts): its name (at
// most 132 characters, no tab or line end), type, the member that holds it and a description.
struct LibraryPart {
  std::string name;
  std::string type;      // at most 10 characters
  std::string hostName;  // "LIB/FILE(MBR)"
  std::string text;
};
// Adds or replaces the part (by name); false for a name or field that cannot be kept.
bool saveLibraryPart(std::string_view server, const LibraryPart& part);
std::optional<LibraryPart> findLibraryPart(std::string_view server, std::string_view name);
std::vector<LibraryPart> libraryParts(std::string_view server);

// ---- Projects ---------------------------------------------------------------------------------
// The application development manager's projects, their groups and the parts of a group: a
// project has an empty group and part, a group an empty part. Names up to 32 characters (parts
// 10), a type up to 32 (parts 10); no tab or line end.
struct ProjectEntry {
  std::string project, group, part, type;
};
bool saveProjectEntry(std::string_view server, const ProjectEntry& entry);
std::vector<ProjectEntry> projectEntries(std::string_view server);

// ---- Members ----------------------------------------------------------------------------------
// One record of a source member: sequence number and date as 6 digits each, data in EBCDIC.
struct SourceRecord {
  std::string sequence;  // 6 digits ("000100")
  std::string date;      // 6 digits, YYMMDD ("261226"), "000000" when unknown
  std::string data;      // EBCDIC, recordLength - 12 bytes, blank-padded
};

// A member's records as stored: fixed-length records of `recordLength` bytes, the first 12
// of each EBCDIC digits. Nothing when the bytes are not such records.
std::optional<std::vector<SourceRecord>> decodeRecords(std::string_view bytes, int recordLength);
std::string encodeRecords(const std::vector<SourceRecord>& records, int recordLength);

struct MemberInfo {
  std::string sourceType;   // "RPG", "CBL", ... (workstation text)
  std::string text;         // description, at most 50 characters
  std::string changed;      // 16-character stamp of the last change
};

bool memberExists(std::string_view server, std::string_view lib, std::string_view file,
                  std::string_view member);
std::vector<std::string> members(std::string_view server, std::string_view lib,
                                 std::string_view file);
std::optional<std::vector<SourceRecord>> readMember(std::string_view server, std::string_view lib,
                                                    std::string_view file, std::string_view member);
// Replaces (or creates) the member's records; its change stamp becomes a new stamp.
bool writeMember(std::string_view server, std::string_view lib, std::string_view file,
                 std::string_view member, const std::vector<SourceRecord>& records);
// Adds the records at the member's end (creating it), without rewriting what it holds; its
// change stamp becomes a new stamp.
bool appendMember(std::string_view server, std::string_view lib, std::string_view file,
                  std::string_view member, const std::vector<SourceRecord>& records);
std::optional<MemberInfo> memberInfo(std::string_view server, std::string_view lib,
                                     std::string_view file, std::string_view member);
bool setMemberInfo(std::string_view server, std::string_view lib, std::string_view file,
                   std::string_view member, const MemberInfo& info);
bool deleteMember(std::string_view server, std::string_view lib, std::string_view file,
                  std::string_view member);
// A data member's bytes as a binary save left them (ours: exactly the bytes kept, so that a
// restore gives the file back). `append` adds to what the member holds; `keep` (when not 0)
// cuts the member to that many bytes.
bool writeDataMember(std::string_view server, std::string_view lib, std::string_view file,
                     std::string_view member, std::string_view bytes, bool append,
                     std::size_t keep = 0);
std::optional<std::string> readDataMember(std::string_view server, std::string_view lib,
                                          std::string_view file, std::string_view member);

// ---- Member locks -----------------------------------------------------------------------------
// A 16-byte time stamp: 14 digits of the UTC date and time and a 2-digit counter, unique within
// the process. Never all zero.
std::string newStamp();

enum class LockResult { Locked, HeldByOther, Released, StampMismatch, Failed };
struct LockHolder {
  int pid = 0;
  unsigned uid = 0;
  std::string stamp;
};
// Locks the member for this process; a lock held by this process is kept and its stamp given
// back; a lock whose process has ended is taken over. `stamp` receives the lock's stamp.
LockResult lockMember(std::string_view server, std::string_view lib, std::string_view file,
                      std::string_view member, std::string& stamp);
// Releases this process's lock when `stamp` is its stamp; no lock is Released too.
LockResult unlockMember(std::string_view server, std::string_view lib, std::string_view file,
                        std::string_view member, std::string_view stamp);
// The holder of a live lock, if any (a lock of an ended process counts as none).
std::optional<LockHolder> lockHolder(std::string_view server, std::string_view lib,
                                     std::string_view file, std::string_view member);

// Today's local date as the 6 digits YYMMDD of a record's date field.
std::string todayDate();

// ---- Small shared helpers ---------------------------------------------------------------------
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace platform::host
