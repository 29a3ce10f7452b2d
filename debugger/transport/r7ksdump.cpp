// Diagnostic dumps of the host records to standard output. Every field is printed within its
// width, and the variable parts of a block only as far as its header says they reach.
#include "transport/r7ksupp.h"

#include <cstdio>
#include <cstring>

namespace {
void field_line(const char* title, const char* f, int width) {
  std::printf("%s", title);
  Printn(f, width);
  std::printf("\n");
}
int count_of(int32_t n) { return n > 0 ? n : 0; }
// A text a record owns, or nothing when it has none.
const char* text_of(const char* t) { return t ? t : ""; }
}  // namespace

void Print_TE_NAME_T(const char* f) { field_line("_TE_NAME_T: str = ", f, TE_NAME_LEN); }
void Print_JOB_NAME(const char* f) { field_line("_JOB_NAME: str = ", f, JOB_NAME_LEN); }
void Print_TE_JOB_NUM(const char* f) { field_line("_TE_JOB_NUM: str = ", f, TE_JOB_NUM_LEN); }
void Print_TE_TIMESTAMP_T(const char* f) { field_line("_TE_TIMESTAMP_T: str = ", f, TE_TIMESTAMP_LEN); }
void Print_TE_FORMAT_T(const char* f) { field_line("_TE_FORMAT_T: str = ", f, TE_FORMAT_LEN); }
void Print_TE_TEXTDESC_T(const char* f) { field_line("_TE_TEXTDESC_T: str = ", f, TE_TEXTDESC_LEN); }
void Print_TE_PROCESSOR_ID_T(const char* f) {
  field_line("_TE_PROCESSOR_ID_T: str = \n", f, TE_PROCESSOR_ID_LEN);
}

void Print_TE_COMPILER_ID_T(const char* f) {
  std::printf("_TE_COMPILER_ID_T: str = ");
  for (int i = 0; i < TE_COMPILER_ID_LEN; ++i) std::printf("%x", static_cast<unsigned char>(f[i]));
  std::printf("\n");
}

void Print_TE_OBJLIB_T(const char* f) {
  std::printf("_TE_OBJLIB_T: obj,lib\n");
  Print_TE_NAME_T(f);
  Print_TE_NAME_T(f + TE_NAME_LEN);
}

void Print_TE_ERROR_CODE_T(const TE_ERROR_CODE_T* e) {
  std::printf("TE_ERROR_CODE_T: BytesProvided = %d, BytesAvailable = %d\n", e->BytesProvided,
              e->BytesAvailable);
  if (e->BytesAvailable >= 7) field_line("TE_ERROR_CODE_T: id = ", e->MessageId, 7);
}

void Print_R7K_EXPANDED_ERROR_CODE(const _R7K_EXPANDED_ERROR_CODE* e) {
  std::printf("R7K_EXPANDED_ERROR_CODE:\n");
  Print_TE_ERROR_CODE_T(&e->ErrorCode);
  std::printf(" %s\n", text_of(e->MessageText));
  std::printf(" %s\n", text_of(e->SecondText));
}

void Print_TE_JOBL_T(TE_JOBL_T* l) {
  std::printf("Total number of jobs: %d\n", l->NumberOfJobs);
  for (int i = 0; i < count_of(l->NumberOfJobs); ++i) {
    const TE_JOBL_ENTRY_T* j = TE_JOBL_entry(l, i);
    Printn(j->JobName, TE_NAME_LEN);
    std::printf("/");
    Printn(j->UserName, TE_NAME_LEN);
    std::printf("/");
    Printn(j->JobNumber, TE_JOB_NUM_LEN);
    std::printf("/");
    Printn(j->JobStatus, TE_NAME_LEN);
    std::printf("\n");
  }
}

void Print_TE_PGML_T(TE_PGML_T* l) {
  std::printf("Total number of programs: %d\n", l->NumberOfPrograms);
  for (int i = 0; i < count_of(l->NumberOfPrograms); ++i) {
    Printn(l->entries()[i].Library, TE_NAME_LEN);
    std::printf("/");
    Printn(l->entries()[i].ProgramName, TE_NAME_LEN);
    std::printf("\n");
  }
}

void Print_TE_VEWL0100_T(TE_VEWL0100_T* v) {
  const TE_OUTPUT_BUFFER_HDR_T& h = v->Header;
  std::printf("_TE_VEWL0100_T: BytesReturned = %d, BytesAvailable = %d, NumberElements = %d\n",
              h.BytesReturned, h.BytesAvailable, h.EntryCount);
  for (int i = 0; i < count_of(h.EntryCount); ++i) {
    const TE_VEWL0100_ELEMENT_T& e = v->elements()[i];
    Print_TE_NAME_T(e.Name1);
    Print_TE_NAME_T(e.Name2);
    Print_TE_COMPILER_ID_T(e.CompilerId);
    Print_TE_NAME_T(e.Name3);
    Print_TE_TIMESTAMP_T(e.TimeStamp);
    Print_TE_TEXTDESC_T(e.TextDescription);
    std::printf("_TE_VEWL0100_T: Element[%d] ViewNumber = %d, NumViews = %d\n", i, e.ViewNumber,
                e.NumViews);
  }
}

namespace {
void print_positions(const char* name, const char* element, TE_MAPP0100_T* m) {
  const TE_OUTPUT_BUFFER_HDR_T& h = m->Header;
  std::printf("%s: BytesReturned = %d, BytesAvailable = %d, NumElements = %d\n", name,
              h.BytesReturned, h.BytesAvailable, h.EntryCount);
  for (int i = 0; i < count_of(h.EntryCount); ++i)
    std::printf("%s: %s[%d]: LineNumber = %d, ColumnNumber = %d\n", name, element, i,
                m->elements()[i].LineNumber, m->elements()[i].ColumnNumber);
}
}  // namespace

void Print_TE_MAPP0100_T(TE_MAPP0100_T* m) { print_positions("_TE_MAPP0100_T", "MapElem", m); }
void Print_TE_POSITION_INFORMATION_T(TE_POSITION_INFORMATION_T* p) {
  print_positions("_TE_POSITION_INFORMATION_T", "PosElem", p);
}

void Print_TE_TEXT_BUFFER_T(const TE_TEXT_BUFFER_T* t) {
  std::printf("_TE_TEXT_BUFFER_T: BytesReturned = %d, BytesAvailable = %d, NumLines = %d, "
              "LineLength = %d\n",
              t->BytesReturned, t->BytesAvailable, t->NumLines, t->LineLength);
}

void Print_TE_TEXT_DESCRIPTOR_T(TE_TEXT_DESCRIPTOR_T* d) {
  const TE_OUTPUT_BUFFER_HDR_T& h = d->Header;
  std::printf("_TE_TEXT_DESCRIPTOR_T: BytesReturned = %d, BytesAvailable = %d, NumDescriptors = %d\n",
              h.BytesReturned, h.BytesAvailable, h.EntryCount);
  for (int i = 0; i < count_of(h.EntryCount); ++i) {
    const TE_TEXT_DESCRIPTOR_ENTRY_T& e = d->entries()[i];
    std::printf("_TE_TEXT_DESCRIPTOR_T: Elem[%d]: FileNameIndex = %d, LineNumber = %d, "
                "NumberOfLines = %d\n",
                i, e.FileNameIndex, e.LineNumber, e.NumberOfLines);
  }
}

void Print_TE_FILE_NAME_T(TE_FILE_NAME_T* f) {
  const TE_OUTPUT_BUFFER_HDR_T& h = f->Header;
  std::printf("_TE_FORMAT_T: BytesReturned = %d, BytesAvailable = %d, NumFileEntries = %d\n",
              h.BytesReturned, h.BytesAvailable, h.EntryCount);
  for (int i = 0; i < count_of(h.EntryCount); ++i) {
    const TE_FILE_NAME_ENTRY_T& e = f->entries()[i];
    std::printf("_TE_FORMAT_T: Elem[%d]: FileNameOffset = %d, FileNameLength = %d,FileFormat = %.*s, "
                "ReadFlag = %d,CCSID = %d, CountryID = %.*s, LanguageID = %.*s\n",
                i, e.FileNameOffset, e.FileNameLength, TE_FORMAT_LEN, e.FileFormat, e.ReadFlag,
                e.CCSID, 2, e.CountryID, 3, e.LanguageID);
  }
  // The line names the buffer but carries no insert for it: the names are not printed.
  std::printf("_TE_FORMAT_T: File Name Buffer: \n");
}

void Print_TE_OUTPUT_BUFFER_HDR_T(const TE_OUTPUT_BUFFER_HDR_T* h) {
  std::printf("_TE_OUTPUT_BUFFER_HDR_T: BytesReturned = %d, BytesAvailable = %d, EntryCount = %d\n",
              h->BytesReturned, h->BytesAvailable, h->EntryCount);
}

void Print_TE_RESULTS_T(const TE_RESULTS_T* r) {
  static const char* const types[] = {
      "No Type", "Character", "Wide Character", "Boolean", "Short Cardinal", "Long Cardinal",
      "Short Integer", "Long Integer", "Short Real", "Long Real", "Space Pointer",
      "Function Pointer", "Machine Address", "Record", "Array", "Enumerated"};
  std::printf("_TE_RESULTS_T:");
  switch (r->Kind) {
    case _TE_kSentinelR: std::printf("_TE_kSentinelR\n"); break;
    case _TE_kStepR: std::printf("_TE_kStepR : StepCount = %d\n", r->Value1); break;
    case _TE_kBreakR: std::printf("_TE_kBreakR : BreakResultsCount = %d\n", r->Value1); break;
    case _TE_kClearBreakpointR: std::printf("_TE_kClearBreakpointR : Line = %d\n", r->Value1); break;
    case _TE_kClearPgmR: std::printf("_TE_kClearPgmR\n"); break;
    case _TE_kBreakPositionR: std::printf("_TE_kBreakPositionR : Line = %d\n", r->Value1); break;
    case _TE_kEvaluateR: std::printf("_TE_kEvaluateR : EvalCount = %d\n", r->Value1); break;
    case _TE_kExpressionTextR:
      std::printf("_TE_kExpressionTextR : oExpressionText = %d, ExpressionTextLength = %d\n",
                  r->Value1, r->Value2);
      break;
    case _TE_kExpressionValueR:
      std::printf("_TE_kExpressionValueR : oExpressionValue = %d, ExpressionValueLength = %d\n",
                  r->Value1, r->Value2);
      break;
    case _TE_kExpressionTypeR: {
      // Types above the table's last (16 and on) print as its last, like type 15.
      unsigned t = static_cast<unsigned char>(reinterpret_cast<const char*>(&r->Value1)[0]);
      std::printf("_TE_kExpressionTypeR : %s\n", types[t < 16 ? t : 15]);
      break;
    }
    case _TE_kQualifyR: std::printf("_TE_kQualifyR : Line = %d\n", r->Value1); break;
    default: std::printf("unknown result kind %d\n", r->Kind); break;
  }
}

void Print_TE_RESULT_BUFFER_T(TE_RESULT_BUFFER_T* b) {
  const TE_OUTPUT_BUFFER_HDR_T& h = b->Header;
  Print_TE_OUTPUT_BUFFER_HDR_T(&h);
  for (int i = 0; i < count_of(h.EntryCount); ++i) Print_TE_RESULTS_T(&b->results()[i]);
  // The string space ends at BytesReturned, and never past BytesAvailable (the block's end).
  long end = h.BytesReturned < h.BytesAvailable ? h.BytesReturned : h.BytesAvailable;
  long at = 12 + 12L * count_of(h.EntryCount);
  const char* block = reinterpret_cast<const char*>(b);
  while (at < end) {
    size_t n = strnlen(block + at, static_cast<size_t>(end - at));
    std::printf("String Space: %.*s\n", static_cast<int>(n), block + at);
    at += static_cast<long>(n) + 1;
  }
}

void Print_StmtViewProcInfo(const StmtViewProcInfo* s) {
  std::printf("StmtViewProcInfo: ProcID = %d, StartStmtViewLine = %d, EndStmtViewLine = %d\n",
              s->ProcID, s->StartStmtViewLine, s->EndStmtViewLine);
}

void Print_PROGRAM_STOP_HANDLER_T(const PROGRAM_STOP_HANDLER_T* s) {
  std::printf("PROGRAM_STOP_HANDLER_T:\n");
  std::printf("program name: ");
  Print_TE_OBJLIB_T(s->ProgramName);
  std::printf("module type: ");
  Print_TE_NAME_T(s->ModuleType);
  std::printf("module name: ");
  Print_TE_NAME_T(s->ModuleName);
  std::printf("stop_reason: ");
  Print_TE_NAME_T(s->StopReason);
  std::printf("\n");
  std::printf("Number of entries = %d\n", s->NumberOfEntries);
  int n = s->NumberOfEntries < STOP_LINE_ENTRIES ? count_of(s->NumberOfEntries) : STOP_LINE_ENTRIES;
  if (n > 0) {
    std::printf("Line number(s) = \n");
    for (int i = 0; i < n; ++i) std::printf("entrys[%d] = %d\n", i, s->LineNumbers[i]);
  }
}

void Print_PROGRAM_MESSAGE_DATA_T(const PROGRAM_MESSAGE_DATA_T* m) {
  field_line("Message ID = ", m->MessageId, 7);
  Print_TE_OBJLIB_T(m->MessageFile);
  std::printf("Reserved: %x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(&m->Reserved)));
  std::printf("Message data: %x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(m->MessageData)));
  std::printf("  %.*s\n", static_cast<int>(sizeof m->MessageText), m->MessageText);
}

void Print_OPM_BREAKPOINT_HIT_T(const OPM_BREAKPOINT_HIT_T* h) {
  std::printf("OPM_BREAKPOINT_HIT_T:\n");
  std::printf("program name: ");
  Print_TE_NAME_T(h->ProgramName);
  std::printf("\nrecursion_level: %d\n", h->RecursionLevel);
  std::printf("statement_id = %s\n", text_of(h->StatementId));
  std::printf("instruction_number = %s\n", text_of(h->InstructionNumber));
}

namespace {
// The lines of the two pointer records, which differ only in their second field.
template <class P>
void print_pointer(const P& v, const char* title, const char* second, int width) {
  field_line("MessageId = ", v.MessageId, 7);
  field_line(title, second, width);
  field_line("ObjAddressedByPtr = ", v.ObjAddressedByPtr, 30);
  std::printf("Library: ");
  Print_TE_NAME_T(v.Library);
  field_line("ObjectType = ", v.ObjectType, 8);
}

void print_value_record(int32_t type, const PGM_VAR_VALUE_T* r) {
  switch (PGM_VAR_value_kind(type)) {
    case PGM_VAR_NONE: return;
    case PGM_VAR_SHARED1:
      field_line("MessageId = ", r->shared1.MessageId, 7);
      std::printf("VariableValue = %s\n", text_of(r->shared1.VariableValue));
      return;
    case PGM_VAR_VARYING:
      field_line("MessageId = ", r->varying.MessageId, 7);
      std::printf("VaryingCharLength=%d\n", r->varying.VaryingCharLength);
      std::printf("VariableValue = %s\n", text_of(r->varying.VariableValue));
      return;
    case PGM_VAR_SHARED2:
      print_pointer(r->shared2, "HexOffset = ", r->shared2.HexOffset, 8);
      return;
    case PGM_VAR_SYSTEM_POINTER:
      print_pointer(r->systemPointer, "Authorization = ", r->systemPointer.Authorization, 16);
      return;
    case PGM_VAR_DATA_POINTER: {
      const Data_Pointer& v = r->dataPointer;
      field_line("MessageId = ", v.MessageId, 7);
      field_line("HexOffset = ", v.HexOffset, 8);
      field_line("ObjAddressedByPtr = ", v.ObjAddressedByPtr, 30);
      field_line("ObjectType = ", v.ObjectType, 8);
      std::printf("Data = %s\n", text_of(v.Data));
      std::printf("Library: ");
      Print_TE_NAME_T(v.Library);
      return;
    }
    case PGM_VAR_EXCEPTION: {
      const Exception_Description& v = r->exception;
      field_line("MessageId = ", v.MessageId, 7);
      field_line("Control = ", &v.Control, 1);
      field_line("HandlerType = ", &v.HandlerType, 1);
      field_line("InstructionNumber = ", v.InstructionNumber, 8);
      std::printf("CompareStringLength=%d\n", v.CompareStringLength);
      field_line("CompareString = ", v.CompareString, 28);
      field_line("JobLog = ", &v.JobLog, 1);
      field_line("MessageType = ", v.MessageType, 3);
      std::printf("NumMessageId=%d\n", v.NumMessageId);
      std::printf("ProgramName: ");
      Print_TE_NAME_T(v.ProgramName);
      std::printf("Library: ");
      Print_TE_NAME_T(v.Library);
      std::printf("Array of Message\n");
      int n = v.NumMessageId < EXCEPTION_MAX_MESSAGE_IDS ? count_of(v.NumMessageId) : EXCEPTION_MAX_MESSAGE_IDS;
      for (int i = 0; i < n; ++i) field_line("", v.MessageIds[i], 7);
      return;
    }
  }
}
}  // namespace

void Print_RTV_PGM_VAR_T(const RTV_PGM_VAR_T* v) {
  std::printf("BytesReturned = %d\n", v->BytesReturned);
  std::printf("BytesAvailable = %d\n", v->BytesAvailable);
  std::printf("VariableType = %d\n", v->VariableType);
  std::printf("DataError = %d\n", v->DataError);
  std::printf("BitPosition = %d\n", v->BitPosition);
  std::printf("VariableLength = %d\n", v->VariableLength);
  std::printf("VariablePrecision = %d\n", v->VariablePrecision);
  std::printf("NumArrayDimensions = %d\n", v->NumArrayDimensions);
  std::printf("NumArrayEltReturned = %d\n", v->NumArrayEltReturned);
  std::printf("ElementLength = %d\n", v->ElementLength);
  std::printf("CharStringLength = %d\n", v->CharStringLength);
  field_line("PointerToVariable = ", v->PointerToVariable, 16);
  if (v->Value) print_value_record(v->VariableType, v->Value);
}
