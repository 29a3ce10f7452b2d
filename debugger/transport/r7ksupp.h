// Host records over the transport: each record of the host's debug interfaces travels as a fixed
// sequence of netint, netstr and netopaq values that both sides know. Write_T appends a record's
// values to the call just sent on a connection; Read_T reads them from the call being served and
// stores them into a record laid out as the host lays it out; Print_T dumps one to standard
// output (r7ksdump.cpp).
//
// Readers trust no size the peer sends: a block is allocated by its size field only after the
// counts and lengths of the same record are checked to fit in it, and never above
// R7K_MAX_RECORD_BYTES; a record that does not fit raises transport exception 2 on the
// connection ("detected failure to satisfy the internal condition ..."), which lands in the
// caller's trap frame like any failure of get_params. Texts are copied into fixed fields within
// the field's width. Records handed out are allocated with malloc and freed with free by their
// consumer, together with the texts they own.
#pragma once

#include "transport/r7ksker.h"

#include <cstddef>
#include <cstdint>

// The largest block a reader allocates for one record. A single datum is capped lower
// (NETOPAQ_MAX_LENGTH); a record holds at most one large text beside its fixed entries.
inline constexpr int32_t R7K_MAX_RECORD_BYTES = 32 * 1024 * 1024;

// ---- fixed-width fields: blank-padded, no terminator inside a record ------------------------
enum : int {
  TE_NAME_LEN = 10,
  TE_OBJLIB_LEN = 20,
  TE_JOB_NUM_LEN = 6,
  JOB_NAME_LEN = 26,
  TE_TIMESTAMP_LEN = 13,
  TE_FORMAT_LEN = 8,
  TE_TEXTDESC_LEN = 50,
  TE_PROCESSOR_ID_LEN = 20,
  TE_COMPILER_ID_LEN = 20,
};

typedef char TE_NAME_T[TE_NAME_LEN];
typedef char TE_OBJLIB_T[TE_OBJLIB_LEN];
typedef char TE_JOB_NUM[TE_JOB_NUM_LEN];
typedef char JOB_NAME[JOB_NAME_LEN];
typedef char TE_TIMESTAMP_T[TE_TIMESTAMP_LEN];
typedef char TE_FORMAT_T[TE_FORMAT_LEN];
typedef char TE_TEXTDESC_T[TE_TEXTDESC_LEN];
typedef char TE_PROCESSOR_ID_T[TE_PROCESSOR_ID_LEN];
typedef char TE_COMPILER_ID_T[TE_COMPILER_ID_LEN];

// Readers of fields allocate the field when *field is null.
void Write_TE_NAME_T(sker* c, const char* field);
void Read_TE_NAME_T(sker* c, char** field);
void Write_TE_OBJLIB_T(sker* c, const char* field);  // object, then library
void Read_TE_OBJLIB_T(sker* c, char** field);
void Write_TE_JOB_NUM(sker* c, const char* field);
void Read_TE_JOB_NUM(sker* c, char** field);
void Write_JOB_NAME(sker* c, const char* field);
void Read_JOB_NAME(sker* c, char** field);
void Write_TE_TIMESTAMP_T(sker* c, const char* field);
void Read_TE_TIMESTAMP_T(sker* c, char** field);
void Write_TE_FORMAT_T(sker* c, const char* field);
void Read_TE_FORMAT_T(sker* c, char** field);
void Write_TE_TEXTDESC_T(sker* c, const char* field);
void Read_TE_TEXTDESC_T(sker* c, char** field);
void Write_TE_PROCESSOR_ID_T(sker* c, const char* field);
void Read_TE_PROCESSOR_ID_T(sker* c, char** field);
// 20 bytes of binary identifier, sent as a netopaq, NULs and all.
void Write_TE_COMPILER_ID_T(sker* c, const char* id);
void Read_TE_COMPILER_ID_T(sker* c, char** id);

// ---- error codes ----------------------------------------------------------------------------
struct TE_ERROR_CODE_T {
  int32_t BytesProvided;
  int32_t BytesAvailable;
  char MessageId[7];
  char Reserved;
  char ReplacementData[64];
};
static_assert(sizeof(TE_ERROR_CODE_T) == 80);
enum { TE_ERROR_CODE_MAX_PROVIDED = 71 };  // the id, 64 bytes of data and its NUL

struct _R7K_EXPANDED_ERROR_CODE {
  TE_ERROR_CODE_T ErrorCode;
  char* MessageText;  // owned by the block
  char* SecondText;   // owned by the block
};

void Write_TE_ERROR_CODE_T(sker* c, const TE_ERROR_CODE_T* code);
void Read_TE_ERROR_CODE_T(sker* c, TE_ERROR_CODE_T** code);
void Write_R7K_EXPANDED_ERROR_CODE(sker* c, const _R7K_EXPANDED_ERROR_CODE* block);
void Read_R7K_EXPANDED_ERROR_CODE(sker* c, _R7K_EXPANDED_ERROR_CODE** block);
// Fills an error code from a message id and a text (at most 7 and 64 characters).
void Build_TE_ERROR_CODE(TE_ERROR_CODE_T** code, const char* messageId, const char* text);
// Completes an expanded block whose error code is filled: BytesAvailable 7, the message text a
// copy of the replacement data.
void Build_R7K_EXPANDED_ERROR_CODE(_R7K_EXPANDED_ERROR_CODE** block);
// Frees a block with its texts.
void Free_R7K_EXPANDED_ERROR_CODE(_R7K_EXPANDED_ERROR_CODE* block);

// ---- jobs (reply of "ListJobs") -------------------------------------------------------------
struct TE_JOBL_ENTRY_T {
  TE_NAME_T JobName;
  TE_NAME_T UserName;
  TE_JOB_NUM JobNumber;
  TE_NAME_T JobStatus;
};
static_assert(sizeof(TE_JOBL_ENTRY_T) == 36);
struct TE_JOBL_T {
  int32_t NumberOfJobs;
  TE_JOBL_ENTRY_T Jobs[1];  // NumberOfJobs entries from offset 4
};
inline TE_JOBL_ENTRY_T* TE_JOBL_entry(TE_JOBL_T* l, int i) {
  return reinterpret_cast<TE_JOBL_ENTRY_T*>(reinterpret_cast<char*>(l) + 4 + 36 * i);
}
void Write_TE_JOBL_T(sker* c, const TE_JOBL_T* jobs);
void Read_TE_JOBL_T(sker* c, TE_JOBL_T** jobs);  // always a new block

// ---- program information (reply of "R7KRetrievePgmInfo") ------------------------------------
struct ShortMatBPgm_Header_T {
  int32_t TotalLength;
  int32_t NumModules;
  int32_t NumProcedures;
  int32_t NumViews;
  int32_t NameAreaLength;
  char Reserved[12];
};
struct ShortMatBPgm_Module_T {
  int32_t NumProcedures;
  int32_t FirstProcedure;
  int32_t NumViews;
  int32_t FirstView;
  int32_t MainFlag;
  int32_t DebuggableFlag;
  TE_NAME_T ModuleName;
  char Reserved[14];
};
struct ShortMatBPgm_Procedure_T {
  int32_t NameOffset;
  int32_t NameLength;
  int32_t ProcedureNumber;
  char Reserved[4];
};
struct ShortMatBPgm_View_T {
  int32_t ViewNumber;
  TE_NAME_T ViewName;
  TE_COMPILER_ID_T CompilerId;
  TE_TIMESTAMP_T TimeStamp;
  char Reserved;
};
static_assert(sizeof(ShortMatBPgm_Header_T) == 32 && sizeof(ShortMatBPgm_Module_T) == 48 &&
              sizeof(ShortMatBPgm_Procedure_T) == 16 && sizeof(ShortMatBPgm_View_T) == 48);
// One block of TotalLength bytes: header, modules, procedures, views, name area.
struct ShortMatBPgm_T {
  ShortMatBPgm_Header_T Header;
  ShortMatBPgm_Module_T* modules() { return reinterpret_cast<ShortMatBPgm_Module_T*>(this + 1); }
  ShortMatBPgm_Procedure_T* procedures() {
    return reinterpret_cast<ShortMatBPgm_Procedure_T*>(modules() + count(Header.NumModules));
  }
  ShortMatBPgm_View_T* views() {
    return reinterpret_cast<ShortMatBPgm_View_T*>(procedures() + count(Header.NumProcedures));
  }
  char* nameArea() { return reinterpret_cast<char*>(views() + count(Header.NumViews)); }
  static int32_t count(int32_t n) { return n > 0 ? n : 0; }
};
void WriteShortMatBPgm_T(sker* c, ShortMatBPgm_T* pgm);
void ReadShortMatBPgm_T(sker* c, ShortMatBPgm_T** pgm);  // always a new block

// ---- host output buffers: a header, then fixed entries ------------------------------------
struct TE_OUTPUT_BUFFER_HDR_T {
  int32_t BytesReturned;
  int32_t BytesAvailable;
  int32_t EntryCount;
};

// Module views (format VEWL0100): elements of 124 bytes from offset 12.
struct TE_VEWL0100_ELEMENT_T {
  TE_NAME_T Name1;
  TE_NAME_T Name2;
  TE_COMPILER_ID_T CompilerId;
  TE_NAME_T Name3;
  TE_TIMESTAMP_T TimeStamp;
  TE_TEXTDESC_T TextDescription;
  char Reserved[3];
  int32_t ViewNumber;
  int32_t NumViews;
};
static_assert(sizeof(TE_VEWL0100_ELEMENT_T) == 124);
struct TE_VEWL0100_T {
  TE_OUTPUT_BUFFER_HDR_T Header;  // EntryCount: NumberElements
  TE_VEWL0100_ELEMENT_T* elements() { return reinterpret_cast<TE_VEWL0100_ELEMENT_T*>(this + 1); }
};
void Write_TE_VEWL0100_T(sker* c, TE_VEWL0100_T* views);
void Read_TE_VEWL0100_T(sker* c, TE_VEWL0100_T** views);  // always a new block

// View files (format RVFN0100).
struct TE_TEXT_DESCRIPTOR_ENTRY_T {
  int32_t FileNameIndex;
  int32_t LineNumber;
  int32_t NumberOfLines;
};
struct TE_TEXT_DESCRIPTOR_T {
  TE_OUTPUT_BUFFER_HDR_T Header;  // EntryCount: NumDescriptors
  TE_TEXT_DESCRIPTOR_ENTRY_T* entries() {
    return reinterpret_cast<TE_TEXT_DESCRIPTOR_ENTRY_T*>(this + 1);
  }
};
struct TE_FILE_NAME_ENTRY_T {
  int32_t FileNameOffset;
  int32_t FileNameLength;
  TE_FORMAT_T FileFormat;
  int32_t ReadFlag;
  int32_t CCSID;
  char CountryID[2];
  char LanguageID[3];
  char Reserved[3];
};
static_assert(sizeof(TE_FILE_NAME_ENTRY_T) == 32);
struct TE_FILE_NAME_T {
  TE_OUTPUT_BUFFER_HDR_T Header;  // EntryCount: NumFileEntries
  TE_FILE_NAME_ENTRY_T* entries() { return reinterpret_cast<TE_FILE_NAME_ENTRY_T*>(this + 1); }
  char* buffer() { return reinterpret_cast<char*>(entries() + (Header.EntryCount > 0 ? Header.EntryCount : 0)); }
};
// A given block must hold at least 24 (44) bytes; it is grown, and handed back, when the
// record needs more.
void Write_TE_TEXT_DESCRIPTOR_T(sker* c, TE_TEXT_DESCRIPTOR_T* d);
void Read_TE_TEXT_DESCRIPTOR_T(sker* c, TE_TEXT_DESCRIPTOR_T** d);
void Write_TE_FILE_NAME_T(sker* c, TE_FILE_NAME_T* f);
void Read_TE_FILE_NAME_T(sker* c, TE_FILE_NAME_T** f);

// View text: NumLines lines of LineLength characters from offset 16, then a NUL.
struct TE_TEXT_BUFFER_T {
  int32_t BytesReturned;
  int32_t BytesAvailable;
  int32_t NumLines;
  int32_t LineLength;
  char* text() { return reinterpret_cast<char*>(this + 1); }
};
void Write_TE_TEXT_BUFFER_T(sker* c, TE_TEXT_BUFFER_T* t);
void Read_TE_TEXT_BUFFER_T(sker* c, TE_TEXT_BUFFER_T** t);  // always a new block

// Line information: `bytes` characters, one block; nothing travels for 0 bytes.
typedef char TE_RTVL0100_ARRAY_ELEMENT_T;
void Write_TE_RTVL0100_ARRAY_ELEMENT_T(sker* c, const TE_RTVL0100_ARRAY_ELEMENT_T* block,
                                       int32_t bytes);
void Read_TE_RTVL0100_ARRAY_ELEMENT_T(sker* c, TE_RTVL0100_ARRAY_ELEMENT_T** block,
                                      int32_t bytes);

// Positions: elements of line and column from offset 12.
struct TE_POSITION_ELEMENT_T {
  int32_t LineNumber;
  int32_t ColumnNumber;
};
struct TE_MAPP0100_T {
  TE_OUTPUT_BUFFER_HDR_T Header;  // EntryCount: NumElements
  TE_POSITION_ELEMENT_T* elements() { return reinterpret_cast<TE_POSITION_ELEMENT_T*>(this + 1); }
};
typedef TE_MAPP0100_T TE_POSITION_INFORMATION_T;
void Write_TE_MAPP0100_T(sker* c, TE_MAPP0100_T* m);
void Read_TE_MAPP0100_T(sker* c, TE_MAPP0100_T** m);
void Write_TE_POSITION_INFORMATION_T(sker* c, TE_POSITION_INFORMATION_T* p);
void Read_TE_POSITION_INFORMATION_T(sker* c, TE_POSITION_INFORMATION_T** p);

// Statement view ranges of one procedure.
struct StmtViewProcInfo {
  int32_t ProcID;
  int32_t StartStmtViewLine;
  int32_t EndStmtViewLine;
};
void Write_StmtViewProcInfo(sker* c, const StmtViewProcInfo* info);
void Read_StmtViewProcInfo(sker* c, StmtViewProcInfo* info);  // fills the given record

// Results of a submitted debug command.
enum TE_RESULT_KIND : unsigned char {
  _TE_kSentinelR = 0, _TE_kStepR, _TE_kBreakR, _TE_kClearBreakpointR, _TE_kClearPgmR,
  _TE_kBreakPositionR, _TE_kEvaluateR, _TE_kExpressionTextR, _TE_kExpressionValueR,
  _TE_kExpressionTypeR, _TE_kQualifyR
};
struct TE_RESULTS_T {
  unsigned char Kind;
  char Reserved[3];
  int32_t Value1;  // StepCount, Line, oExpressionText, ...; the expression type in its first byte
  int32_t Value2;  // ExpressionTextLength, ExpressionValueLength
};
static_assert(sizeof(TE_RESULTS_T) == 12);
// Header, EntryCount results, then the string space of NUL-terminated texts; offsets in results
// count from the start of the block. The block is BytesAvailable bytes and one NUL more.
struct TE_RESULT_BUFFER_T {
  TE_OUTPUT_BUFFER_HDR_T Header;
  TE_RESULTS_T* results() { return reinterpret_cast<TE_RESULTS_T*>(this + 1); }
};
void Write_TE_RESULTS_T(sker* c, const TE_RESULTS_T* r);
void Read_TE_RESULTS_T(sker* c, TE_RESULTS_T** r);
void Write_TE_RESULT_BUFFER_T(sker* c, TE_RESULT_BUFFER_T* b);
void Read_TE_RESULT_BUFFER_T(sker* c, TE_RESULT_BUFFER_T** b);  // frees *b, then a new block

// Expression evaluation: the representation numbers of the request, the nodes of the reply.
void Write_Data_Representation_Array(sker* c, const int32_t* reps, int32_t count);
void Read_Data_Representation_Array(sker* c, int32_t** reps, int32_t count);
struct _R7K_Expr_Tree_Node_T {
  int32_t FirstChild;
  int32_t NextSibling;
  int32_t NameOffset;
  int32_t NameLength;
  int32_t DataType;
  int32_t NodeKind;     // 0 scalar, 1 structure, 2 array, 3 pointer
  int32_t ValueOffset;  // an array node: its element count
  int32_t ValueLength;
  int32_t Unused;
};
static_assert(sizeof(_R7K_Expr_Tree_Node_T) == 36);
void Write_Host_Expression_Tree(sker* c, const _R7K_Expr_Tree_Node_T* nodes, int32_t count);
// A given array must hold count nodes.
void Read_Host_Expression_Tree(sker* c, _R7K_Expr_Tree_Node_T** nodes, int32_t count);

// Call-stack entries.
struct StackEntry_T {
  int32_t Numbers[4];  // shown under the host's column headings
  TE_NAME_T ProgramName;
  TE_NAME_T LibraryName;
  TE_NAME_T ModuleName;
  unsigned char ProgramKind;  // 0 to 2; nonzero: the procedure name is demangled
  char Reserved[9];
  int32_t Number56;
  char* ProcedureName;  // owned by the entry
};
void WriteStackEntry_T(sker* c, const StackEntry_T* e);
void ReadStackEntry_T(sker* c, StackEntry_T* e);  // fills the given entry

// Stop records.
enum { STOP_LINE_ENTRIES = 3 };
struct PROGRAM_STOP_HANDLER_T {
  TE_OBJLIB_T ProgramName;  // program, then library
  TE_NAME_T ModuleType;
  TE_NAME_T ModuleName;
  TE_NAME_T StopReason;  // a row of '0' and '1' flags
  char Reserved[2];
  int32_t NumberOfEntries;  // 0 to 3
  int32_t LineNumbers[STOP_LINE_ENTRIES];
};
static_assert(sizeof(PROGRAM_STOP_HANDLER_T) == 68);
struct PROGRAM_STOP_HANDLER_FOR_WATCH_T {
  TE_OBJLIB_T ProgramName;
  TE_NAME_T ModuleType;
  TE_NAME_T ModuleName;
  int32_t WatchNumber;
  int32_t WatchKind;  // 0 hit, 1 expression failure
  int32_t Action;     // 0 none, 1 stop, 2 engine message 124, 3 engine message 125
  int32_t NumberOfEntries;
  int32_t LineNumbers[STOP_LINE_ENTRIES];
};
static_assert(sizeof(PROGRAM_STOP_HANDLER_FOR_WATCH_T) == 68);
struct PROGRAM_MESSAGE_DATA_T {
  int32_t MessageDataLength;  // 0 to 512
  char MessageId[7];
  TE_OBJLIB_T MessageFile;  // file, then library
  char Reserved;
  char MessageData[512];
  char MessageText[1000];  // NUL-terminated
};
static_assert(sizeof(PROGRAM_MESSAGE_DATA_T) == 1544);
void Write_PROGRAM_STOP_HANDLER_T(sker* c, const PROGRAM_STOP_HANDLER_T* s);
void Read_PROGRAM_STOP_HANDLER_T(sker* c, PROGRAM_STOP_HANDLER_T** s);
void Write_PROGRAM_STOP_HANDLER_FOR_WATCH_T(sker* c, const PROGRAM_STOP_HANDLER_FOR_WATCH_T* s);
void Read_PROGRAM_STOP_HANDLER_FOR_WATCH_T(sker* c, PROGRAM_STOP_HANDLER_FOR_WATCH_T** s);
void Write_PROGRAM_MESSAGE_DATA_T(sker* c, const PROGRAM_MESSAGE_DATA_T* m);
void Read_PROGRAM_MESSAGE_DATA_T(sker* c, PROGRAM_MESSAGE_DATA_T** m);

// ---- records no request of the engine uses (program variables, r7ksvar.cpp) ----------------
struct Shared1_Type {
  char MessageId[7];
  char Character;
  char* VariableValue;  // owned by the record
};
struct Varying_Character {
  char MessageId[7];
  char Character;
  int32_t VaryingCharLength;
  char* VariableValue;  // owned by the record
};
struct Shared2_Type {
  char MessageId[7];
  char Character;
  char HexOffset[8];
  char Field16[8];
  char ObjAddressedByPtr[30];
  TE_NAME_T Library;
  char ObjectType[8];
};
struct System_Pointer {
  char MessageId[7];
  char Character;
  char Authorization[16];
  char ObjAddressedByPtr[30];
  TE_NAME_T Library;
  char ObjectType[8];
};
struct Data_Pointer {
  char MessageId[7];
  char Character;
  char HexOffset[8];
  char ObjAddressedByPtr[30];
  TE_NAME_T Library;
  char ObjectType[8];
  int32_t Values[5];
  char* Data;  // owned by the record
};
enum { EXCEPTION_MAX_MESSAGE_IDS = 64 };
struct Exception_Description {
  char MessageId[7];
  char Character;
  char Control;
  char HandlerType;
  char InstructionNumber[8];
  TE_NAME_T ProgramName;
  TE_NAME_T Library;
  char Field38[2];
  int32_t CompareStringLength;
  char CompareString[28];
  char JobLog;
  char MessageType[3];
  int32_t NumMessageId;  // 0 to EXCEPTION_MAX_MESSAGE_IDS
  char MessageIds[EXCEPTION_MAX_MESSAGE_IDS][7];
};
// Room for the value record of any variable type.
union PGM_VAR_VALUE_T {
  Shared1_Type shared1;
  Varying_Character varying;
  Shared2_Type shared2;
  System_Pointer systemPointer;
  Data_Pointer dataPointer;
  Exception_Description exception;
};
struct RTV_PGM_VAR_T {
  int32_t BytesReturned;
  int32_t BytesAvailable;
  int32_t VariableType;
  int32_t DataError;
  char PointerToVariable[16];
  int32_t BitPosition;
  int32_t VariableLength;
  int32_t VariablePrecision;
  int32_t NumArrayDimensions;
  int32_t NumArrayEltReturned;
  int32_t ArrayValues[15];
  int32_t ElementLength;
  int32_t CharStringLength;
  char Text[64];
  PGM_VAR_VALUE_T* Value;  // read into; allocated (and owned) when empty
};
// Which value record a variable type carries: 0 none.
enum PGM_VAR_VALUE_KIND { PGM_VAR_NONE, PGM_VAR_SHARED1, PGM_VAR_VARYING, PGM_VAR_SHARED2,
                          PGM_VAR_DATA_POINTER, PGM_VAR_SYSTEM_POINTER, PGM_VAR_EXCEPTION };
PGM_VAR_VALUE_KIND PGM_VAR_value_kind(int32_t variableType);

void Write_Shared1_Type(sker* c, const Shared1_Type* v);
void Read_Shared1_Type(sker* c, Shared1_Type* v);
void Write_Varying_Character(sker* c, const Varying_Character* v);
void Read_Varying_Character(sker* c, Varying_Character* v);
void Write_Shared2_Type(sker* c, const Shared2_Type* v);
void Read_Shared2_Type(sker* c, Shared2_Type* v);
void Write_System_Pointer(sker* c, const System_Pointer* v);
void Read_System_Pointer(sker* c, System_Pointer* v);
void Write_Data_Pointer(sker* c, const Data_Pointer* v);
void Read_Data_Pointer(sker* c, Data_Pointer* v);
void Write_Exception_Description(sker* c, const Exception_Description* v);
void Read_Exception_Description(sker* c, Exception_Description* v);
void Write_RTV_PGM_VAR_T(sker* c, const RTV_PGM_VAR_T* v);
void Read_RTV_PGM_VAR_T(sker* c, RTV_PGM_VAR_T** v);
// Frees a variable record with its value record and the texts they own.
void Free_RTV_PGM_VAR_T(RTV_PGM_VAR_T* v);

struct OPM_BREAKPOINT_HIT_T {
  TE_NAME_T ProgramName;
  int32_t RecursionLevel;
  char* StatementId;        // owned by the record
  char* InstructionNumber;  // owned by the record
};
void Write_OPM_BREAKPOINT_HIT_T(sker* c, const OPM_BREAKPOINT_HIT_T* h);
void Read_OPM_BREAKPOINT_HIT_T(sker* c, OPM_BREAKPOINT_HIT_T** h);

struct TE_PGML_ENTRY_T {
  TE_NAME_T ProgramName;
  TE_NAME_T Library;
};
struct TE_PGML_T {
  int32_t NumberOfPrograms;
  TE_PGML_ENTRY_T* entries() { return reinterpret_cast<TE_PGML_ENTRY_T*>(this + 1); }
};
void Write_TE_PGML_T(sker* c, TE_PGML_T* l);
void Read_TE_PGML_T(sker* c, TE_PGML_T** l);  // always a new block

struct StmtViewInfo {
  int32_t Value0;
  int32_t InfoKind;  // 2: procedure data follows
  int32_t Value8;
  int32_t ProcCount;
  int32_t Value16;
  int32_t Value20;
  char* Text;  // owned by the record; null when none came
};
void Write_StmtViewInfo(sker* c, const StmtViewInfo* s);
void Read_StmtViewInfo(sker* c, StmtViewInfo* s);  // fills the given record

// ---- utilities ------------------------------------------------------------------------------
// A new text of the n bytes and a NUL; null for a null source.
char* make_string(const char* bytes, int n);
// A new text of a blank-padded field without its trailing blanks; null for a null source.
char* new_string(const char* field, int n);
// At most n characters of the text to standard output.
void Printn(const char* text, int n);
// Case-insensitive comparison: the difference of the mapped characters at the first mismatch.
int IC_strcmp(const char* a, const char* b);

// ---- dumps to standard output (r7ksdump.cpp) -----------------------------------------------
void Print_TE_NAME_T(const char* f);
void Print_JOB_NAME(const char* f);
void Print_TE_JOB_NUM(const char* f);
void Print_TE_TIMESTAMP_T(const char* f);
void Print_TE_FORMAT_T(const char* f);
void Print_TE_TEXTDESC_T(const char* f);
void Print_TE_PROCESSOR_ID_T(const char* f);
void Print_TE_COMPILER_ID_T(const char* f);
void Print_TE_OBJLIB_T(const char* f);
void Print_TE_ERROR_CODE_T(const TE_ERROR_CODE_T* e);
void Print_R7K_EXPANDED_ERROR_CODE(const _R7K_EXPANDED_ERROR_CODE* e);
void Print_TE_JOBL_T(TE_JOBL_T* l);
void Print_TE_PGML_T(TE_PGML_T* l);
void Print_TE_VEWL0100_T(TE_VEWL0100_T* v);
void Print_TE_MAPP0100_T(TE_MAPP0100_T* m);
void Print_TE_POSITION_INFORMATION_T(TE_POSITION_INFORMATION_T* p);
void Print_TE_TEXT_BUFFER_T(const TE_TEXT_BUFFER_T* t);
void Print_TE_TEXT_DESCRIPTOR_T(TE_TEXT_DESCRIPTOR_T* d);
void Print_TE_FILE_NAME_T(TE_FILE_NAME_T* f);
void Print_TE_OUTPUT_BUFFER_HDR_T(const TE_OUTPUT_BUFFER_HDR_T* h);
void Print_TE_RESULTS_T(const TE_RESULTS_T* r);
void Print_TE_RESULT_BUFFER_T(TE_RESULT_BUFFER_T* b);
void Print_StmtViewProcInfo(const StmtViewProcInfo* s);
void Print_PROGRAM_STOP_HANDLER_T(const PROGRAM_STOP_HANDLER_T* s);
void Print_PROGRAM_MESSAGE_DATA_T(const PROGRAM_MESSAGE_DATA_T* m);
void Print_OPM_BREAKPOINT_HIT_T(const OPM_BREAKPOINT_HIT_T* h);
void Print_RTV_PGM_VAR_T(const RTV_PGM_VAR_T* v);
