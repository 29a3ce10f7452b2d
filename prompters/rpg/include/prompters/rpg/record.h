// The RPG compile prompter's settings record (CRTRPGPGM) and its special-value tables. Callers
// keep records between prompts: layout, widths and table order are a stored format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "prompters/record.h"

namespace prompters::rpg {

inline constexpr std::size_t kRecordLength = 240;

// A TGTRLS selector that is read like -1 (typed release).
inline constexpr int16_t kTypedRelease = -4;

struct RpgRecord {
  int16_t pgmNameSelector;  // program name table, or -1
  char pgmName[12];
  int16_t pgmLibrarySelector;  // program library table, or -1 (empty text: no qualifier)
  char pgmLibrary[12];
  int16_t textSelector;  // text table, or -1
  char text[52];
  int16_t reserved82;  // 2 in the defaults; nothing reads it
  int16_t genlvlFlag;  // 0 left out, 1 the value
  uint16_t reserved86;
  int32_t genlvlValue;
  int16_t replace;         // three-state
  int16_t debugChoice[4];  // one radio group; exactly one is 1
  int16_t genopt[5];       // optimize, list, attributes, dump, patch: three-state each
  int16_t indentSelector;  // indent table, or -1
  char indent[12];
  int16_t prtfileSelector;  // print file table, or -1
  char prtfile[12];
  int16_t prtfileLibrarySelector;  // print file library table, or -1 (empty: no qualifier)
  char prtfileLibrary[12];
  int16_t option[5];  // source, cross reference, generate, dump, second-level text
  int16_t tgtrlsSelector;  // target release table, or -1 / -4
  char tgtrls[12];
  int16_t autSelector;  // authority table, or -1
  char aut[12];
  int16_t srtseqSelector;  // sort sequence table, or -1
  char srtseq[12];
  int16_t srtseqLibrarySelector;  // sort sequence library table, or -1 (empty: no qualifier)
  char srtseqLibrary[12];
  int16_t langidSelector;
  int16_t saaflag;
  int16_t igndecerr;
  int16_t alwnull;
  int16_t cvtoptSelector;  // 0 *NONE, 1 the three flags, 2 left out
  int16_t cvtoptDateTime;
  int16_t cvtoptGraphic;
  int16_t cvtoptVariableLength;
  int16_t usrprfSelector;
  uint16_t reserved238;
};

static_assert(sizeof(RpgRecord) == kRecordLength);
static_assert(offsetof(RpgRecord, pgmName) == 2);
static_assert(offsetof(RpgRecord, pgmLibrarySelector) == 14);
static_assert(offsetof(RpgRecord, pgmLibrary) == 16);
static_assert(offsetof(RpgRecord, textSelector) == 28);
static_assert(offsetof(RpgRecord, text) == 30);
static_assert(offsetof(RpgRecord, reserved82) == 82);
static_assert(offsetof(RpgRecord, genlvlFlag) == 84);
static_assert(offsetof(RpgRecord, genlvlValue) == 88);
static_assert(offsetof(RpgRecord, replace) == 92);
static_assert(offsetof(RpgRecord, debugChoice) == 94);
static_assert(offsetof(RpgRecord, genopt) == 102);
static_assert(offsetof(RpgRecord, indentSelector) == 112);
static_assert(offsetof(RpgRecord, indent) == 114);
static_assert(offsetof(RpgRecord, prtfileSelector) == 126);
static_assert(offsetof(RpgRecord, prtfile) == 128);
static_assert(offsetof(RpgRecord, prtfileLibrarySelector) == 140);
static_assert(offsetof(RpgRecord, prtfileLibrary) == 142);
static_assert(offsetof(RpgRecord, option) == 154);
static_assert(offsetof(RpgRecord, tgtrlsSelector) == 164);
static_assert(offsetof(RpgRecord, tgtrls) == 166);
static_assert(offsetof(RpgRecord, autSelector) == 178);
static_assert(offsetof(RpgRecord, aut) == 180);
static_assert(offsetof(RpgRecord, srtseqSelector) == 192);
static_assert(offsetof(RpgRecord, srtseq) == 194);
static_assert(offsetof(RpgRecord, srtseqLibrarySelector) == 206);
static_assert(offsetof(RpgRecord, srtseqLibrary) == 208);
static_assert(offsetof(RpgRecord, langidSelector) == 220);
static_assert(offsetof(RpgRecord, saaflag) == 222);
static_assert(offsetof(RpgRecord, igndecerr) == 224);
static_assert(offsetof(RpgRecord, alwnull) == 226);
static_assert(offsetof(RpgRecord, cvtoptSelector) == 228);
static_assert(offsetof(RpgRecord, cvtoptDateTime) == 230);
static_assert(offsetof(RpgRecord, cvtoptGraphic) == 232);
static_assert(offsetof(RpgRecord, cvtoptVariableLength) == 234);
static_assert(offsetof(RpgRecord, usrprfSelector) == 236);

// Special-value tables in stored order; "*CMDDFT" leaves the keyword (or element) out.
inline constexpr std::array<const char*, 3> programNameValues{"*CMDDFT", "*CTLSPEC", "*SRCMBR"};
inline constexpr std::array<const char*, 2> programLibraryValues{"*SRCLIB", "*CURLIB"};
inline constexpr std::array<const char*, 3> textValues{"*CMDDFT", "*SRCMBRTXT", "*BLANK"};
inline constexpr std::array<const char*, 3> replaceValues{"*NO", "*YES", "*CMDDFT"};
inline constexpr std::array<const char*, 3> sourceListingValues{"*NOSOURCE", "*SOURCE",
                                                                "*CMDDFT"};
inline constexpr std::array<const char*, 3> secondLevelTextValues{"*NOSECLVL", "*SECLVL",
                                                                  "*CMDDFT"};
inline constexpr std::array<const char*, 2> indentValues{"*CMDDFT", "*NONE"};
inline constexpr std::array<const char*, 3> printFileValues{"*CMDDFT", "QSYSPRT", "*NONE"};
inline constexpr std::array<const char*, 3> printFileLibraryValues{"*NONE", "*LIBL", "*CURLIB"};
inline constexpr std::array<const char*, 3> generateValues{"*NOGEN", "*GEN", "*CMDDFT"};
inline constexpr std::array<const char*, 3> optionDumpValues{"*NODUMP", "*DUMP", "*CMDDFT"};
inline constexpr std::array<const char*, 3> userProfileValues{"*CMDDFT", "*USER", "*OWNER"};
inline constexpr std::array<const char*, 3> targetReleaseValues{"*CMDDFT", "*CURRENT", "*PRV"};
// "*ALL" before "*CHANGE": the other way round from the bind prompter's table.
inline constexpr std::array<const char*, 6> authorityValues{"*CMDDFT", "*LIBCRTAUT", "*ALL",
                                                            "*CHANGE", "*USE",       "*EXCLUDE"};
inline constexpr std::array<const char*, 6> sortSequenceValues{
    "*CMDDFT", "*HEX", "*JOB", "*JOBRUN", "*LANGIDUNQ", "*LANGIDSHR"};
inline constexpr std::array<const char*, 3> sortSequenceLibraryValues{"*SRCLIB", "*LIBL",
                                                                      "*CURLIB"};
inline constexpr std::array<const char*, 3> saaFlaggingValues{"*NOFLAG", "*FLAG", "*CMDDFT"};
inline constexpr std::array<const char*, 3> ignoreDecimalErrorValues{"*NO", "*YES", "*CMDDFT"};
inline constexpr std::array<const char*, 3> allowNullValues{"*NO", "*YES", "*CMDDFT"};
inline constexpr std::array<const char*, 3> conversionValues{"*NONE", " ", "*CMDDFT"};
inline constexpr std::array<const char*, 2> dateTimeConversionValues{" ", "*DATETIME"};
inline constexpr std::array<const char*, 2> graphicConversionValues{" ", "*GRAPHIC"};
inline constexpr std::array<const char*, 2> variableLengthConversionValues{" ", "*VARCHAR"};
inline constexpr std::array<const char*, 3> optimizeValues{"*NOOPTIMIZE", "*OPTIMIZE",
                                                           "*CMDDFT"};
inline constexpr std::array<const char*, 3> listValues{"*NOLIST", "*LIST", "*CMDDFT"};
inline constexpr std::array<const char*, 3> crossReferenceValues{"*NOXREF", "*XREF", "*CMDDFT"};
inline constexpr std::array<const char*, 3> attributesValues{"*NOATR", "*ATR", "*CMDDFT"};
inline constexpr std::array<const char*, 3> generationDumpValues{"*NODUMP", "*DUMP", "*CMDDFT"};
inline constexpr std::array<const char*, 3> patchValues{"*NOPATCH", "*PATCH", "*CMDDFT"};
inline constexpr std::array<const char*, 53> languageIdValues{
    "*CMDDFT", "*JOBRUN", "*JOB", "AFR", "SQI", "ARA", "NLB", "FRB", "PTB", "BGR", "BEL",
    "FRC",     "CAT",     "HRV",  "CSY", "DAN", "NLD", "ENA", "ENP", "FIN", "FRA", "DEU",
    "ELL",     "HEB",     "HUN",  "ISL", "GAE", "ITA", "JPN", "KOR", "MKD", "NOR", "NON",
    "PLK",     "PTG",     "RMS",  "ROM", "RUS", "SRB", "SRL", "CHS", "SKY", "SLO", "ESP",
    "SVE",     "FRS",     "DES",  "ITS", "THA", "CHT", "TRK", "ENG", "ENU"};

// The OPTION elements at 154 to 162 and the GENOPT values at 102 to 110, in record order.
inline constexpr std::array<prompters::ValueTable, 5> optionTables{
    sourceListingValues, crossReferenceValues, generateValues, optionDumpValues,
    secondLevelTextValues};
inline constexpr std::array<prompters::ValueTable, 5> genoptTables{
    optimizeValues, listValues, attributesValues, generationDumpValues, patchValues};

// Writes the defaults into a zero-filled record. The debug choices 2 to 4 and the CVTOPT
// fields are not touched: they stay zero.
void setDefaults(RpgRecord* record);

}  // namespace prompters::rpg
