// The program update prompter's settings record (UPDPGM and UPDSRVPGM) and its special-value
// tables. Callers keep records between prompts: layout, widths and table order are a stored
// format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "prompters/record.h"

namespace prompters::update {

inline constexpr std::size_t kRecordLength = 8912;
inline constexpr std::size_t kModuleArea = 6600;  // at most 300 entries
inline constexpr std::size_t kListArea = 1100;    // at most 50 entries

struct UpdateRecord {
  int16_t moduleSelector;  // 0 the member's module ("&M"), 1 *NONE, 2 the list
  uint16_t reserved2;
  PackedList<kModuleArea> module;
  int16_t rpllibSelector;  // RPLLIB table, or -1
  char rpllib[12];
  int16_t exportSelector;  // service programs only
  PackedList<kListArea> bnddir;
  int16_t bnddirSelector;  // 0 left out, 1 *NONE, 2 the list
  uint16_t reserved7738;
  PackedList<kListArea> bndsrvpgm;
  int16_t bndsrvpgmSelector;  // 0 left out, 1 *NONE, 2 the list
  int16_t option[6];  // creation, duplicate procedure, duplicate variable, diagnostics,
                      // reference resolution, trim
  int16_t detail;
  int16_t srcfileSelector;  // SRCFILE file table, or -1
  char srcfile[12];
  int16_t srcfileLibrarySelector;  // SRCFILE library table, or -1 (empty: no qualifier)
  char srcfileLibrary[12];
  int16_t srcmbrSelector;  // SRCMBR table, or -1
  char srcmbr[12];
  char tag[4];  // "VAR" and a NUL
  uint16_t reserved8910;
};

static_assert(sizeof(UpdateRecord) == kRecordLength);
static_assert(offsetof(UpdateRecord, module) == 4);
static_assert(offsetof(UpdateRecord, module.length) == 8);
static_assert(offsetof(UpdateRecord, module.entries) == 12);
static_assert(offsetof(UpdateRecord, rpllibSelector) == 6612);
static_assert(offsetof(UpdateRecord, rpllib) == 6614);
static_assert(offsetof(UpdateRecord, exportSelector) == 6626);
static_assert(offsetof(UpdateRecord, bnddir) == 6628);
static_assert(offsetof(UpdateRecord, bnddir.length) == 6632);
static_assert(offsetof(UpdateRecord, bnddir.entries) == 6636);
static_assert(offsetof(UpdateRecord, bnddirSelector) == 7736);
static_assert(offsetof(UpdateRecord, bndsrvpgm) == 7740);
static_assert(offsetof(UpdateRecord, bndsrvpgm.length) == 7744);
static_assert(offsetof(UpdateRecord, bndsrvpgm.entries) == 7748);
static_assert(offsetof(UpdateRecord, bndsrvpgmSelector) == 8848);
static_assert(offsetof(UpdateRecord, option) == 8850);
static_assert(offsetof(UpdateRecord, detail) == 8862);
static_assert(offsetof(UpdateRecord, srcfileSelector) == 8864);
static_assert(offsetof(UpdateRecord, srcfile) == 8866);
static_assert(offsetof(UpdateRecord, srcfileLibrarySelector) == 8878);
static_assert(offsetof(UpdateRecord, srcfileLibrary) == 8880);
static_assert(offsetof(UpdateRecord, srcmbrSelector) == 8892);
static_assert(offsetof(UpdateRecord, srcmbr) == 8894);
static_assert(offsetof(UpdateRecord, tag) == 8906);

// Special-value tables in stored order.
inline constexpr std::array<const char*, 4> rpllibValues{"*CMDDFT", "*ONLY", "*FIRST",
                                                         "*MODULE"};
inline constexpr std::array<const char*, 4> exportValues{"*CMDDFT", "*CURRENT", "*SRCFILE",
                                                         "*ALL"};
inline constexpr std::array<std::array<const char*, 3>, 6> optionValues{{
    {"*NOGEN", "*GEN", "*CMDDFT"},
    {"*NODUPPROC", "*DUPPROC", "*CMDDFT"},
    {"*NODUPVAR", "*DUPVAR", "*CMDDFT"},
    {"*NOWARN", "*WARN", "*CMDDFT"},
    {"*UNRSLVREF", "*RSLVREF", "*CMDDFT"},
    {"*NOTRIM", "*TRIM", "*CMDDFT"},
}};
inline constexpr std::array<const char*, 5> detailValues{"*CMDDFT", "*NONE", "*BASIC",
                                                         "*EXTENDED", "*FULL"};
inline constexpr std::array<const char*, 2> srcmbrValues{"*CMDDFT", "*SRVPGM"};
inline constexpr std::array<const char*, 2> srcfileValues{"*CMDDFT", "QSRVSRC"};
inline constexpr std::array<const char*, 3> srcfileLibraryValues{"*SRCLIB", "*LIBL",
                                                                 "*CURLIB"};

// Special values of the list entry checks, not stored in the record.
inline constexpr std::array<const char*, 1> moduleNames{"*ALL"};
inline constexpr std::array<const char*, 4> moduleLibraries{"*SRCLIB", "*LIBL", "*CURLIB",
                                                            "*USRLIBL"};
inline constexpr std::array<const char*, 2> serviceProgramLibraries{"*SRCLIB", "*LIBL"};
inline constexpr std::array<const char*, 4> bindingDirectoryLibraries{"*SRCLIB", "*LIBL",
                                                                      "*CURLIB", "*USRLIBL"};

// Writes the defaults into a zero-filled record; fields without a default are not touched.
void setDefaults(UpdateRecord* record);

}  // namespace prompters::update
