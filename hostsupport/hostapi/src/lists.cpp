// Library, object and server lists: QPKWLIBL with its cache, BuildList, and the remote list
// buffer forms RmtList, VObjList and VServerL.
#include "hostapi/hostapi.h"

#include "hostapi_internal.h"

#include "toolset/hostcommw.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace hostapi {

// Ours: the product libraries of the host's development tools (compilers and source, screen,
// file and data utilities). Change the table, not the filter.
const char* const kDevelopmentLibraries[7] = {"#CGULIB", "#COBLIB", "#DFULIB", "#DSULIB",
                                              "#RPGLIB", "#SDALIB", "#SEULIB"};

namespace {
constexpr std::size_t kBuffer = 28672;
// These 174 bytes and the optional controls are taken off kBuffer to size the receiver, so that
// the parameters of one call add up to 28672 bytes.
constexpr std::size_t kFixed = 20 + 8 + 20 + 10 + 116;  // parameters 1 to 5
constexpr std::int32_t kMaxAuthorityControl = 500;

// The result has exactly the given width and no terminator, so fields can be joined and compared
// at fixed positions. A null text is treated like an empty one, for which the fallback is meant.
std::string field(const char* text, std::size_t width, const char* fallback = nullptr) {
  std::vector<char> b(width + 1, '\0');
  if (text) std::memcpy(b.data(), text, strnlen(text, width));
  PCParmToQMWParm(b.data(), fallback, static_cast<std::int32_t>(width));
  return std::string(b.data(), width);
}

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The string must already hold four bytes at this position; it is not extended.
void putBe(std::string& s, std::size_t at, std::int32_t v) {
  std::uint32_t b = HCXR_Swap_U4_Bytes(static_cast<std::uint32_t>(v));
  std::memcpy(s.data() + at, &b, 4);
}
std::int32_t getBe(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<std::int32_t>(HCXR_Swap_U4_Bytes(v));
}

// The class library's pattern test: "*" any run of characters, "?" any one.
bool matches(const char* p, const char* s) {
  const char* star = nullptr;
  const char* resume = nullptr;
  // On a mismatch the scan returns to the latest "*" and lets it take one more character. With
  // "Q*S" and "QUSRSYS" the S in third place fits but leaves text over, so the search goes on
  // until the last S ends both. Going back to an earlier "*" is not needed.
  while (*s) {
    if (*p == '?' || (*p && *p != '*' && *p == *s)) {
      ++p, ++s;
    } else if (*p == '*') {
      star = p++;
      resume = s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

// Zero stands for a format whose entries cannot be read here. BuildList then adds nothing and
// QPKWLIBL refuses the list with 9.
std::size_t entryLengthOf(const std::string& format) {
  if (format == "OBJL0100") return 30;
  if (format == "OBJL0200") return 108;
  if (format == "OBJL0300") return 172;
  return 0;
}

// Names that do not start with Q are kept unless they are development libraries; those with Q are
// dropped unless they are in the table or start with QUSRV. So MYLIB and QGPL stay, while QSYS and
// #SEULIB go.
bool keepForAllUser(const std::string& name) {
  for (const char* d : kDevelopmentLibraries)
    if (trimRight(name) == d) return false;
  if (name.empty() || name[0] != 'Q') return true;
  static const char* kept[] = {"QDSNX", "QGPL", "QGPL38", "QPFRDATA", "QRCL",
                               "QS36F", "QUSER38", "QUSRINFSKR", "QUSRSYS"};
  std::string n = trimRight(name);
  for (const char* k : kept)
    if (n == k) return true;
  return n.rfind("QUSRV", 0) == 0;
}
}  // namespace
}  // namespace hostapi

using namespace hostapi;

// Names are appended to the result, which lets QPKWLIBL call this once for the receiver and again
// for each further piece. The entries must have the length that belongs to the format, as the loop
// steps by it.
std::int32_t BuildList(const void* entries, std::int32_t count, const char* attribute,
                       std::int32_t anyAttribute, std::string& result, const char* format,
                       std::int32_t kind) {
  std::string fmt = format ? std::string(format, strnlen(format, 8)) : std::string();
  std::size_t length = entryLengthOf(fmt);
  if (!entries || count <= 0 || !length) return 0;
  // The filter reads up to byte 101, where the second attribute ends. Just that part is converted,
  // in a copy, and the rest of the entry is left out.
  std::size_t converted = fmt == "OBJL0100" ? 30 : 101;
  std::string attr = field(attribute, 10);
  const auto* e = static_cast<const char*>(entries);
  for (std::int32_t i = 0; i < count; ++i, e += length) {
    std::string entry(e, converted);
    HCXR_Convert_BPString_From_Ccsid(entry.data(), static_cast<std::int32_t>(converted),
                                     state().ccsid);
    std::string name = entry.substr(0, 10);
    bool keep;
    // For kind 2, used for "*ALLUSR", the name alone decides and the attribute is ignored.
    // OBJL0100 entries carry no attribute, so all of them are kept.
    if (kind == 2) {
      keep = keepForAllUser(name);
    } else if (anyAttribute || converted < 101) {
      keep = true;
    } else {
      std::string extended = entry.substr(31, 10), second = entry.substr(91, 10);
      // An entry passes when either attribute is equal to the wanted one. It also passes when the
      // first two letters agree and the second attribute starts with CPF. "*DATABASE" stands for a
      // group: PF-DTA, DDMF and anything that starts with LF.
      keep = extended == attr || second == attr ||
             (extended.compare(0, 2, attr, 0, 2) == 0 && second.rfind("CPF", 0) == 0) ||
             (attr == "*DATABASE " && (second.rfind("PF-DTA", 0) == 0 ||
                                       extended.rfind("DDMF", 0) == 0 || extended.rfind("LF", 0) == 0));
    }
    // Names keep their blanks up to ten characters, so a list is a row of ten-character pieces
    // without separators.
    if (keep) result += name;
  }
  return 0;
}

// The whole list is fetched first, from the cache or the host, and narrowed to the caller's
// pattern at the very end. This lets one cached list answer many patterns. The return value is
// also left in HapiRC.
std::int32_t QPKWLIBL(const char* userSpace, const char* format, const char* qualifiedName,
                      const char* type, const char* attribute, error_code* error,
                      std::string& result, const char* objectAuthorities, std::int32_t objectCount,
                      const char* libraryAuthorities, std::int32_t libraryCount,
                      const char* statuses, std::int32_t statusCount, const char* selectWord,
                      std::int32_t flags) {
  // 1. The fields, with their defaults.
  HapiRC = 0;
  result.clear();
  std::string space = field(userSpace, 20), fmt = field(format, 8);
  std::string qualified = field(qualifiedName, 20, "*ALL      QSYS      ");
  std::string objType = field(type, 10, "*LIB      ");
  std::string attr = field(attribute, 10);
  std::string name = qualified.substr(0, 10), lib = qualified.substr(10, 10);
  // 2. The job's temporary library always exists and holds no libraries.
  if (name == "QTEMP     " && objType == "*LIB      ") return 0;

  // 3. The cache file and its directory.
  const char* server = GetServer();
  // level1 below points into this string, so it must live and stay unchanged until the cache has
  // been written.
  std::string libLevel = trimRight(lib);
  bool byLibrary = objType != "*LIB      ";
  std::string file;
  if (!byLibrary) {
    file = name == "*CURLIB   "   ? "CURLIB.SRV"
           : name == "*LIBL     " ? "LIBL.SRV"
           : name == "*USRLIBL  " ? "USRLIBL.SRV"
                                  : "LIBLIST.SRV";
  } else if (objType.rfind("*FILE", 0) == 0 && trimRight(objType) == "*FILE") {
    file = "FILELIST.SRV";
  } else {
    std::string t = trimRight(objType);
    // The asterisk is dropped from the file name, so "*PGM" is kept in PGM.SRV.
    if (!t.empty() && t[0] == '*') t.erase(0, 1);
    file = t + ".SRV";
  }
  const char* level1 = byLibrary ? libLevel.c_str() : nullptr;
  bool useCache = (flags & 0x10) && cacheLevelsUsable(server, level1);
  std::string path;
  if (useCache) BuildCacheDirName(path, server, level1, nullptr, nullptr, nullptr, file.c_str());

  // 4. The cached list.
  std::string list;
  bool fromCache = false;
  std::int32_t cacheRC = 0;
  if (useCache && !(flags & 0x80)) {
    cacheRC = readCache(path, list);
    if (cacheRC == 44) return HapiRC = 44;
    fromCache = cacheRC == 0;
    // An incomplete name at the end is cut off, because the steps that follow rely on pieces of
    // ten characters.
    if (fromCache) list.resize(list.size() - list.size() % 10);
  }

  // 5. The list name; every name but the five special ones is a pattern.
  std::string listName = trimRight(name);
  // One of two leading asterisks is dropped, so "**" becomes "*", which the next line turns into
  // "*ALL".
  if (listName.rfind("**", 0) == 0) listName.erase(0, 1);
  if (listName == "*") listName = "*ALL";
  bool generic = listName != "*LIBL" && listName != "*CURLIB" && listName != "*ALL" &&
                 listName != "*ALLUSR" && listName != "*USRLIBL";

  if (!fromCache) {
    if (objType == "*SERVER   ") {
      // 7. The configured servers.
      std::vector<std::string> servers;
      HCXR_getPluList(servers);
      for (const auto& s : servers) list += field(s.c_str(), 10);
      // The notice is laid out as four ten-character pieces, so callers can show it like any other
      // list.
      if (list.empty()) list = "Empty.    No        Servers   configured";
    } else {
      // 8. The host.
      std::uint16_t ccsid = 0;
      if (std::int32_t code = HCXC_Get_Server_CCSID(server, &ccsid)) {
        apiRtnCode = code;
        // The cache gave no usable file and the host cannot be asked, so the caller is told about
        // the cache. Otherwise the host's own code is mapped.
        if (cacheRC == 45) return HapiRC = 45;
        HapiRC = commRCToRC(code);
        if (HapiRC == 3) ResetLIBL("QVANT");
        return HapiRC;
      }
      HapiBeep(4, 0);
      if (name == "*CURLIB   " && !byLibrary) {
        HapiRC = GetCurLib(list);
        // A user without a current library gets QGPL. If GetCurLib failed, the check of HapiRC
        // further down clears the result.
        if (list.empty()) list = "QGPL      ";
      } else if ((name == "*LIBL     " || name == "*USRLIBL  ") && !byLibrary) {
        HapiRC = GetJobLIBL(name.c_str(), list, error);
      } else {
        // 9. The object list program.
        std::string sentName = (flags & 0x10) || qualified.find('*') != std::string::npos
                                   ? std::string("*ALL      ")
                                   : name;
        // The library has to be in the list before QPKWOBJL is called, because callHostApi looks
        // for the program through *LIBL.
        if (std::int32_t rc = AddProdLibraryList("QVANT", 1, nullptr, nullptr)) return HapiRC = rc;
        bool authorities = objectAuthorities != nullptr;
        bool anyAttribute = attr == "          " || attr == "*ALL      ";
        // This must come after anyAttribute is set. A blank attribute from the caller means any,
        // while "*BLANK" asks for entries whose attribute is blank.
        if (attr == "*BLANK    ") attr = "          ";
        // OBJL0100 entries hold no attributes or further details, so requests that need them move
        // to OBJL0200.
        if (authorities && fmt == "OBJL0100") fmt = "OBJL0200";
        if (!anyAttribute && fmt == "OBJL0100") fmt = "OBJL0200";
        if (objType.rfind("*FILE", 0) == 0 && fmt == "OBJL0100") fmt = "OBJL0200";
        std::int32_t kind = name == "*ALLUSR   " ? 2 : 1;
        // fmt stays as it is when OBJL0201 is sent, since it still gives the entry length for
        // reading the answer.
        std::string sentFormat = fmt;
        if (objType != "*LIB      " &&
            (attr == "PF-DTA    " || attr == "PF-SRC    " || attr == "*DATABASE "))
          sentFormat = "OBJL0201";

        // The authority and selection controls.
        std::string authority, selection;
        if (authorities) {
          // A count of 0 means that one default entry is sent, so the control does not go out with
          // an empty list.
          std::int32_t j = objectCount == 0 ? 1 : objectCount, k = libraryCount == 0 ? 1 : libraryCount;
          std::int32_t m = statusCount == 0 ? 1 : statusCount;
          if (j < 0 || k < 0 || m < 0 || j > 50 || k > 50 || m > 400) return HapiRC = 9;
          // A 28-byte head is followed by ten bytes per authority. One object and one library
          // authority give 48; the limit of 500 allows 47 authorities together, which make 498.
          std::int32_t a = 28 + 10 * j + 10 * k;
          // Ours: a control too long is refused rather than sent without the filter.
          if (a > kMaxAuthorityControl) return HapiRC = 9;
          authority.assign(static_cast<std::size_t>(a), ' ');
          for (std::size_t i = 0; i < 28; ++i) authority[i] = '\0';
          // These pairs are positions and values of the head's words. The word at 16 says where
          // the library authorities start, which is 48 with two object authorities.
          for (auto [at, v] : {std::pair{0, a}, {4, 1}, {8, 28}, {12, j}, {16, 28 + 10 * j}, {20, k}})
            putBe(authority, static_cast<std::size_t>(at), v);
          std::string objects = field(objectAuthorities, static_cast<std::size_t>(10 * j), "*USE");
          std::string libraries =
              field(libraryAuthorities ? libraryAuthorities : "*EXECUTE", static_cast<std::size_t>(10 * k), "*EXECUTE");
          std::string statusText = field(statuses ? statuses : "A", static_cast<std::size_t>(m), "A");
          authority.replace(28, objects.size(), objects);
          authority.replace(28 + 10 * static_cast<std::size_t>(j), libraries.size(), libraries);
          std::int32_t s = 20 + m;
          selection.assign(static_cast<std::size_t>(s), '\0');
          bool select = selectWord && std::strncmp(selectWord, "*SELECT", 7) == 0 &&
                        (selectWord[7] == '\0' || selectWord[7] == ' ');
          for (auto [at, v] : {std::pair{0, s}, {4, select ? 0 : 1}, {8, 20}, {12, m}})
            putBe(selection, static_cast<std::size_t>(at), v);
          selection.replace(20, statusText.size(), statusText);
          // The heads are binary and were already put into the host's byte order, so conversion
          // starts behind them and covers the text alone.
          if (HCXR_Convert_BPString_To_Ccsid(authority.data() + 28, a - 28, state().ccsid) ||
              HCXR_Convert_BPString_To_Ccsid(selection.data() + 20, m, state().ccsid))
            return HapiRC = 24;
        }
        // Without controls 28498 bytes remain. With the smallest ones, 48 and 21 bytes, it is
        // 28429.
        std::size_t receiverLength = kBuffer - kFixed - authority.size() - selection.size();
        std::vector<unsigned char> receiver;
        try {
          receiver.assign(receiverLength + 10, 0);
        } catch (const std::bad_alloc&) {
          return HapiRC = 7;
        }
        std::string length(4, '\0');
        putBe(length, 0, static_cast<std::int32_t>(receiverLength));
        // The receiver carries its own length in its first word, which is why it is sent as Bytes
        // and not as a plain Receiver.
        std::memcpy(receiver.data(), length.data(), 4);
        std::string sentQualified = sentName + lib;
        std::vector<ApiParameter> ps{
            {ApiParameter::Text, space.data(), 20},
            {ApiParameter::Text, sentFormat.data(), 8},
            {ApiParameter::Text, sentQualified.data(), 20},
            {ApiParameter::Text, objType.data(), 10},
            {ApiParameter::ErrorCode, error, 116},
            {ApiParameter::Bytes, receiver.data(), static_cast<std::int32_t>(receiverLength)}};
        // Bytes parameters are copied back after the call, so the controls are passed as writable
        // copies that last until it returns.
        std::vector<char> a(authority.begin(), authority.end()), s(selection.begin(), selection.end());
        if (authorities) {
          ps.push_back({ApiParameter::Bytes, a.data(), static_cast<std::int32_t>(a.size())});
          ps.push_back({ApiParameter::Bytes, s.data(), static_cast<std::int32_t>(s.size())});
        }
        std::int32_t rc = callHostApi("QPKWOBJL", ps);
        // A code here means that the call itself failed. When it is 0, a nonzero rc comes from the
        // error code the program filled in.
        if (apiRtnCode != 0) {
          HapiRC = rc;
          if (HapiRC == 3) ResetLIBL("QVANT");
          return HapiRC;
        }
        if (rc != 0) return HapiRC = rc;
        char mark[4];
        std::memcpy(mark, receiver.data() + 68, 4);
        HCXR_Convert_BPString_From_Ccsid(mark, 4, state().ccsid);
        // The mark is tested before any number in the receiver is used, so an answer without it
        // ends with 19 and its offsets are not followed.
        if (mark[0] != 'V') {
          HapiBeep(11, 0);
          return HapiRC = 19;
        }
        // 64-bit values keep the offset arithmetic below from overflowing, whatever numbers the
        // host sent.
        std::int64_t first = getBe(receiver.data() + 124), count = getBe(receiver.data() + 132),
                     entryLength = getBe(receiver.data() + 136);
        std::string& target = generic ? list : result;
        if (count > 0) {
          std::size_t expected = entryLengthOf(fmt);
          // The entry length must agree with the format, since BuildList steps by its own table
          // and would otherwise read names from the wrong places.
          if (!expected || entryLength != static_cast<std::int64_t>(expected) || first < 0 ||
              first > static_cast<std::int64_t>(receiverLength))
            return HapiRC = 9;
          // The receiver may hold just the first part of a long list. With 28498 bytes, entries of
          // 30 from byte 198 and a count of 1000, 943 fit and the other 57 are read from the user
          // space.
          std::int64_t fit = (static_cast<std::int64_t>(receiverLength) - first) / entryLength;
          std::int64_t now = std::min(fit, count);
          BuildList(receiver.data() + first, static_cast<std::int32_t>(now), attr.c_str(),
                    anyAttribute, target, fmt.c_str(), kind);
          std::int64_t done = now;
          std::vector<unsigned char> piece;
          while (done < count) {
            std::int64_t take = std::min<std::int64_t>(count - done, static_cast<std::int64_t>(kBuffer) / entryLength);
            // Positions in a user space count from 1, hence the added one. In the same example the
            // next piece starts at 198 + 30 * 943 + 1 = 28489.
            std::int64_t start = first + entryLength * done + 1;
            std::int32_t bytes = static_cast<std::int32_t>(take * entryLength);
            if (start > INT32_MAX) return HapiRC = 9;
            piece.assign(static_cast<std::size_t>(bytes), 0);
            // The pieces have an error code of their own, so the caller's keeps what the list
            // program reported.
            error_code pieceError{};
            pieceError.bytesProvided = 116;
            std::int32_t prc = QUSRTVUS(space.c_str(), static_cast<std::int32_t>(start), bytes,
                                        piece.data(), &pieceError);
            if (prc != 0) {
              if (prc == 3) ResetLIBL("QVANT");
              result.clear();
              return HapiRC = prc;
            }
            BuildList(piece.data(), static_cast<std::int32_t>(take), attr.c_str(), anyAttribute,
                      target, fmt.c_str(), kind);
            done += take;
          }
        }
        if (!generic) list = result;
      }
    }
    if (HapiRC != 0) {
      result.clear();
      return HapiRC;
    }
    // 11. A list from the host (or the server list) fills the cache.
    if (useCache) writeCache(server, level1, path, list);
  }

  // 12. A pattern is applied here, to the whole list.
  if (generic) {
    result.clear();
    // The blanks are trimmed for the comparison, as "QG*L" would otherwise not match the padded
    // "QGPL". The entry is added with its padding.
    for (std::size_t at = 0; at + 10 <= list.size(); at += 10) {
      std::string entry = list.substr(at, 10);
      if (matches(listName.c_str(), trimRight(entry).c_str())) result += entry;
    }
  } else {
    result = list;
  }
  return HapiRC;
}

namespace {
// The caller puts the buffer's size in its first word. Five words follow from byte 4 and the names
// start at 32. A size of 100 leaves room for 68 bytes: of a 90-byte list 68 are copied, six whole
// names are counted, and the total of 90 shows that more exists. Below 24 nothing is written.
std::int32_t fillBuffer(void* buffer, const std::string& list) {
  if (!buffer) return 0;
  auto* b = static_cast<unsigned char*>(buffer);
  std::int32_t size;
  std::memcpy(&size, b, 4);
  if (size < 24) return 0;
  std::int32_t room = size >= 32 ? size - 32 : 0;
  std::int32_t returned = std::min<std::int32_t>(room, static_cast<std::int32_t>(list.size()));
  std::int32_t head[5] = {returned, static_cast<std::int32_t>(list.size()), returned / 10, 10, 0};
  std::memcpy(b + 4, head, sizeof head);
  if (returned > 0) std::memcpy(b + 32, list.data(), static_cast<std::size_t>(returned));
  return 0;
}
}  // namespace

extern "C" std::int32_t RmtList(const char* name, const char* library, const char* type,
                                const char* attribute, error_code* error, void* buffer,
                                const char*, std::int32_t, const char*, std::int32_t, const char*,
                                std::int32_t, const char*, std::int32_t flags) {
  error_code local{};
  local.bytesProvided = 116;
  // A caller without an error code gets a local one, so host messages can still be turned into a
  // result.
  error_code* e = error ? error : &local;
  std::string qualified = field(name, 10) + field(library, 10);
  // Twenty blanks are made empty so that QPKWLIBL puts in its default, all names in QSYS.
  if (qualified.find_first_not_of(' ') == std::string::npos) qualified.clear();
  std::string list;
  std::int32_t rc = QPKWLIBL("QPKWOBJL  QTEMP     ", "OBJL0100", qualified.c_str(), type, attribute,
                             e, list, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, flags);
  // The buffer is filled after a failed call too, so its counts are set anew and do not remain
  // from an earlier use.
  fillBuffer(buffer, list);
  return rc;
}

extern "C" std::int32_t VObjList(const char* name, const char* library, const char* type,
                                 const char* attribute, error_code* error, void* buffer,
                                 const char* objectAuthorities, std::int32_t* objectCount,
                                 const char* libraryAuthorities, std::int32_t* libraryCount,
                                 const char* statuses, std::int32_t* statusCount,
                                 const char* selectWord, std::int32_t* flags) {
  // The counts and flags arrive as pointers here, and a null one is taken as 0.
  return RmtList(name, library, type, attribute, error, buffer, objectAuthorities,
                 objectCount ? *objectCount : 0, libraryAuthorities, libraryCount ? *libraryCount : 0,
                 statuses, statusCount ? *statusCount : 0, selectWord, flags ? *flags : 0);
}

extern "C" std::int32_t VServerL(void* buffer, const char* name) {
  // The type leads QPKWLIBL to the configured servers, and flags of 0 keep the cache out of it. A
  // null or blank name becomes "*ALL" and lists them all; any other name works as a pattern.
  return RmtList(name, "", "*SERVER", "", nullptr, buffer, nullptr, 0, nullptr, 0, nullptr, 0,
                 nullptr, 0);
}
