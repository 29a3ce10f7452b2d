// The bind prompter's settings record (CRTPGM and CRTSRVPGM) and its special-value tables.
// Callers keep records from one call to the next: the layout and the order of every table are
// a stored format, a stored index must keep its meaning.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "prompters/record.h"

namespace prompters::bind {

inline constexpr std::size_t kRecordLength = 9028;
inline constexpr std::size_t kModuleArea = 6600;  // at most 300 entries of up to 21 characters
inline constexpr std::size_t kListArea = 1100;    // at most 50 entries of up to 21 characters

struct BindRecord {
  int16_t moduleSelector;  // 0 left out, 1 the object's own name, 2 the list
  uint16_t reserved2;
  PackedList<kModuleArea> module;
  int16_t textSelector;  // TEXT table, or -1
  char text[52];
  int16_t replace;
  int16_t entmodNameSelector;  // ENTMOD name table, or -1
  char entmodName[12];
  int16_t entmodLibrarySelector;  // ENTMOD library table, or -1 (empty text: no qualifier)
  char entmodLibrary[12];
  int16_t exportValue;
  uint16_t reserved6698;
  PackedList<kListArea> bnddir;
  int16_t bnddirSelector;  // 0 left out, 1 *NONE, 2 the list
  uint16_t reserved7810;
  PackedList<kListArea> bndsrvpgm;
  int16_t bndsrvpgmSelector;  // 0 left out, 1 *NONE, 2 the list
  int16_t option[5];
  int16_t alwupd;
  int16_t alwrinz;
  int16_t actgrpSelector;  // ACTGRP table of the object kind, or -1
  char actgrp[12];
  int16_t detail;
  int16_t usrprf;
  int16_t autSelector;
  char aut[12];
  int16_t tgtrlsSelector;
  char tgtrls[12];
  int16_t srcfileNameSelector;
  char srcfileName[12];
  int16_t srcfileLibrarySelector;  // or -1 (empty text: no qualifier)
  char srcfileLibrary[12];
  int16_t srcmbrSelector;
  char srcmbr[12];
  char tag[4];  // "VAR" and a zero
};

static_assert(sizeof(BindRecord) == kRecordLength);
static_assert(offsetof(BindRecord, module) == 4);
static_assert(offsetof(BindRecord, module.length) == 8);
static_assert(offsetof(BindRecord, module.entries) == 12);
static_assert(offsetof(BindRecord, textSelector) == 6612);
static_assert(offsetof(BindRecord, text) == 6614);
static_assert(offsetof(BindRecord, replace) == 6666);
static_assert(offsetof(BindRecord, entmodNameSelector) == 6668);
static_assert(offsetof(BindRecord, entmodName) == 6670);
static_assert(offsetof(BindRecord, entmodLibrarySelector) == 6682);
static_assert(offsetof(BindRecord, entmodLibrary) == 6684);
static_assert(offsetof(BindRecord, exportValue) == 6696);
static_assert(offsetof(BindRecord, bnddir) == 6700);
static_assert(offsetof(BindRecord, bnddir.entries) == 6708);
static_assert(offsetof(BindRecord, bnddirSelector) == 7808);
static_assert(offsetof(BindRecord, bndsrvpgm) == 7812);
static_assert(offsetof(BindRecord, bndsrvpgm.entries) == 7820);
static_assert(offsetof(BindRecord, bndsrvpgmSelector) == 8920);
static_assert(offsetof(BindRecord, option) == 8922);
static_assert(offsetof(BindRecord, alwupd) == 8932);
static_assert(offsetof(BindRecord, alwrinz) == 8934);
static_assert(offsetof(BindRecord, actgrpSelector) == 8936);
static_assert(offsetof(BindRecord, actgrp) == 8938);
static_assert(offsetof(BindRecord, detail) == 8950);
static_assert(offsetof(BindRecord, usrprf) == 8952);
static_assert(offsetof(BindRecord, autSelector) == 8954);
static_assert(offsetof(BindRecord, aut) == 8956);
static_assert(offsetof(BindRecord, tgtrlsSelector) == 8968);
static_assert(offsetof(BindRecord, tgtrls) == 8970);
static_assert(offsetof(BindRecord, srcfileNameSelector) == 8982);
static_assert(offsetof(BindRecord, srcfileName) == 8984);
static_assert(offsetof(BindRecord, srcfileLibrarySelector) == 8996);
static_assert(offsetof(BindRecord, srcfileLibrary) == 8998);
static_assert(offsetof(BindRecord, srcmbrSelector) == 9010);
static_assert(offsetof(BindRecord, srcmbr) == 9012);
static_assert(offsetof(BindRecord, tag) == 9024);

// Special-value tables in stored order. "*CMDDFT" leaves the keyword out: it is last in the
// yes/no and OPTION tables, first in all others.
inline constexpr std::array<const char*, 3> replaceValues{"*NO", "*YES", "*CMDDFT"};
inline constexpr std::array<const char*, 3> textValues{"*CMDDFT", "*ENTMODTXT", "*BLANK"};
inline constexpr std::array<const char*, 3> exportValues{"*CMDDFT", "*SRCFILE", "*ALL"};
inline constexpr std::array<const char*, 4> entmodNameValues{"*CMDDFT", "*FIRST", "*ONLY",
                                                             "*PGM"};
inline constexpr std::array<const char*, 4> entmodLibraryValues{"*SRCLIB", "*LIBL", "*CURLIB",
                                                                "*USRLIBL"};
inline constexpr std::array<std::array<const char*, 3>, 5> optionValues{{
    {"*NOGEN", "*GEN", "*CMDDFT"},
    {"*NODUPPROC", "*DUPPROC", "*CMDDFT"},
    {"*NODUPVAR", "*DUPVAR", "*CMDDFT"},
    {"*NOWARN", "*WARN", "*CMDDFT"},
    {"*UNRSLVREF", "*RSLVREF", "*CMDDFT"},
}};
inline constexpr std::array<const char*, 3> alwupdValues{"*NO", "*YES", "*CMDDFT"};
inline constexpr std::array<const char*, 3> alwrinzValues{"*NO", "*YES", "*CMDDFT"};
inline constexpr std::array<const char*, 3> actgrpProgramValues{"*CMDDFT", "*NEW", "*CALLER"};
inline constexpr std::array<const char*, 2> actgrpServiceProgramValues{"*CMDDFT", "*CALLER"};
inline constexpr std::array<const char*, 5> detailValues{"*CMDDFT", "*NONE", "*BASIC",
                                                         "*EXTENDED", "*FULL"};
inline constexpr std::array<const char*, 3> usrprfValues{"*CMDDFT", "*USER", "*OWNER"};
inline constexpr std::array<const char*, 6> autValues{"*CMDDFT", "*LIBCRTAUT", "*CHANGE",
                                                      "*ALL",    "*USE",       "*EXCLUDE"};
inline constexpr std::array<const char*, 3> tgtrlsValues{"*CMDDFT", "*CURRENT", "*PRV"};
inline constexpr std::array<const char*, 2> srcmbrValues{"*CMDDFT", "*SRVPGM"};
inline constexpr std::array<const char*, 2> srcfileNameValues{"*CMDDFT", "QSRVSRC"};
inline constexpr std::array<const char*, 3> srcfileLibraryValues{"*SRCLIB", "*LIBL",
                                                                 "*CURLIB"};

// Special values a typed list entry may use (checkQualifiedName), not stored in the record.
inline constexpr std::array<const char*, 1> moduleNames{"*ALL"};
inline constexpr std::array<const char*, 4> moduleLibraries{"*SRCLIB", "*LIBL", "*CURLIB",
                                                            "*USRLIBL"};
inline constexpr std::array<const char*, 2> serviceProgramLibraries{"*SRCLIB", "*LIBL"};
inline constexpr std::array<const char*, 4> bindingDirectoryLibraries{"*SRCLIB", "*LIBL",
                                                                      "*CURLIB", "*USRLIBL"};

// Writes the defaults into a zero-filled record; fields without a default are not touched.
void setDefaults(BindRecord* record);

}  // namespace prompters::bind
