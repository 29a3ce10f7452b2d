// Host records that no request of the engine uses: retrieved program variables with their six
// value records, breakpoint hits, program lists and statement view headers.
#include "transport/r7ksupp.h"

#include "transport/r7ksupp_io.h"

#include <cstring>

using namespace r7ksupp;

namespace {
// Sends a single character as a one-character netstr, so every one-letter flag in these records
// uses the same text format as the longer fields.
void put_char(sker* c, const char* ch) { put_bytes(c, ch, 1); }
void get_char(sker* c, char* ch) {
  // A peer that sends length 0 gives '\0'. Testing the length first keeps the block from being
  // read when no character came.
  Received r = get_str(c);
  *ch = r.length > 0 ? r.get()[0] : '\0';
}
// A text the record owns, replaced by the received one.
void get_owned(sker* c, char** text) {
  // The new text is received before the old one is freed, so if the receive raises, the record
  // still holds its former, valid text.
  Received r = get_str(c);
  // A null text travels as length 0 and comes back as null, while an empty text counts its NUL,
  // has length 1 and stays an allocated "". On the null path the received block is freed by its
  // own destructor; otherwise release() hands it to the record, which must free it with std::free.
  std::free(*text);
  *text = r.length > 0 ? r.data.release() : nullptr;
}
// Each of the six value records starts with these two fields. The width of 7 is the longest
// identifier sent; a shorter one ends at its NUL.
void put_head(sker* c, const char* messageId, const char* ch) {
  put_text(c, messageId, 7);
  put_char(c, ch);
}
// An identifier of the full 7 characters fills the field without a terminating NUL, so code that
// uses MessageId must bound its reads by the width.
void get_head(sker* c, char* messageId, char* ch) {
  get_text(c, messageId, 7);
  get_char(c, ch);
}
}  // namespace

// Maps the variable type to the value record that carries it. Writing, reading and freeing all
// choose through this one table, so a type added here needs a matching case in each of those
// switches. For example, type 6 gives the varying record, 9, 11 and 13 share one pointer record,
// and 0 or 15 gives none, meaning no value follows.
PGM_VAR_VALUE_KIND PGM_VAR_value_kind(int32_t type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 8: return PGM_VAR_SHARED1;
    case 6: return PGM_VAR_VARYING;
    case 9: case 11: case 13: return PGM_VAR_SHARED2;
    case 10: return PGM_VAR_DATA_POINTER;
    case 12: return PGM_VAR_SYSTEM_POINTER;
    case 14: return PGM_VAR_EXCEPTION;
    default: return PGM_VAR_NONE;
  }
}

void Write_Shared1_Type(sker* c, const Shared1_Type* v) {
  put_head(c, v->MessageId, &v->Character);
  put_str(c, v->VariableValue);
}
void Read_Shared1_Type(sker* c, Shared1_Type* v) {
  get_head(c, v->MessageId, &v->Character);
  // VariableValue must be null or a heap text when this is called, because get_owned frees the old
  // pointer. Zeroed records meet this.
  get_owned(c, &v->VariableValue);
}

void Write_Varying_Character(sker* c, const Varying_Character* v) {
  put_head(c, v->MessageId, &v->Character);
  put_int(c, v->VaryingCharLength);
  put_str(c, v->VariableValue);
}
void Read_Varying_Character(sker* c, Varying_Character* v) {
  get_head(c, v->MessageId, &v->Character);
  // The length is stored as the host sent it and is not compared with the text that follows, so it
  // must not be used as the size of VariableValue.
  v->VaryingCharLength = get_int(c);
  get_owned(c, &v->VariableValue);
}

// The object a pointer addresses ends both pointer records: its name, type and library.
template <class P>
void put_addressed(sker* c, const P* v) {
  // The template serves both record types because they use the same field names; sizeof takes each
  // width from the record itself, so sender and receiver agree as long as they share the struct.
  put_text(c, v->ObjAddressedByPtr, sizeof v->ObjAddressedByPtr);
  put_text(c, v->ObjectType, sizeof v->ObjectType);
  Write_TE_NAME_T(c, v->Library);
}
template <class P>
void get_addressed(sker* c, P* v) {
  get_text(c, v->ObjAddressedByPtr, sizeof v->ObjAddressedByPtr);
  get_text(c, v->ObjectType, sizeof v->ObjectType);
  // Library is a fixed name padded with blanks, not a NUL-terminated text, hence get_field here
  // and get_text for the two fields above.
  get_field(c, v->Library, TE_NAME_LEN);
}

void Write_Shared2_Type(sker* c, const Shared2_Type* v) {
  put_head(c, v->MessageId, &v->Character);
  put_text(c, v->HexOffset, sizeof v->HexOffset);
  put_text(c, v->Field16, sizeof v->Field16);
  put_addressed(c, v);
}
void Read_Shared2_Type(sker* c, Shared2_Type* v) {
  get_head(c, v->MessageId, &v->Character);
  get_text(c, v->HexOffset, sizeof v->HexOffset);
  get_text(c, v->Field16, sizeof v->Field16);
  get_addressed(c, v);
}

void Write_System_Pointer(sker* c, const System_Pointer* v) {
  put_head(c, v->MessageId, &v->Character);
  put_text(c, v->Authorization, sizeof v->Authorization);
  put_addressed(c, v);
}
void Read_System_Pointer(sker* c, System_Pointer* v) {
  get_head(c, v->MessageId, &v->Character);
  get_text(c, v->Authorization, sizeof v->Authorization);
  get_addressed(c, v);
}

// The shared pointer ending cannot be used here, since the text and the numbers travel between the
// object type and the library.
void Write_Data_Pointer(sker* c, const Data_Pointer* v) {
  put_head(c, v->MessageId, &v->Character);
  put_text(c, v->HexOffset, sizeof v->HexOffset);
  put_text(c, v->ObjAddressedByPtr, sizeof v->ObjAddressedByPtr);
  put_text(c, v->ObjectType, sizeof v->ObjectType);
  put_str(c, v->Data);
  for (int32_t x : v->Values) put_int(c, x);
  Write_TE_NAME_T(c, v->Library);
}
void Read_Data_Pointer(sker* c, Data_Pointer* v) {
  get_head(c, v->MessageId, &v->Character);
  get_text(c, v->HexOffset, sizeof v->HexOffset);
  get_text(c, v->ObjAddressedByPtr, sizeof v->ObjAddressedByPtr);
  get_text(c, v->ObjectType, sizeof v->ObjectType);
  get_owned(c, &v->Data);
  // No count travels for Values: both sides loop over the whole array, so changing its size
  // changes the wire format.
  for (int32_t& x : v->Values) x = get_int(c);
  get_field(c, v->Library, TE_NAME_LEN);
}

void Write_Exception_Description(sker* c, const Exception_Description* v) {
  put_head(c, v->MessageId, &v->Character);
  put_char(c, &v->Control);
  put_char(c, &v->HandlerType);
  put_text(c, v->InstructionNumber, sizeof v->InstructionNumber);
  put_text(c, v->Field38, sizeof v->Field38);
  put_int(c, v->CompareStringLength);
  put_text(c, v->CompareString, sizeof v->CompareString);
  put_char(c, &v->JobLog);
  put_text(c, v->MessageType, sizeof v->MessageType);
  int32_t n = v->NumMessageId;
  if (n > EXCEPTION_MAX_MESSAGE_IDS) n = EXCEPTION_MAX_MESSAGE_IDS;
  put_int(c, v->NumMessageId);
  Write_TE_NAME_T(c, v->ProgramName);
  Write_TE_NAME_T(c, v->Library);
  for (int i = 0; i < n; ++i) put_text(c, v->MessageIds[i], 7);
}
void Read_Exception_Description(sker* c, Exception_Description* v) {
  get_head(c, v->MessageId, &v->Character);
  get_char(c, &v->Control);
  get_char(c, &v->HandlerType);
  get_text(c, v->InstructionNumber, sizeof v->InstructionNumber);
  get_text(c, v->Field38, sizeof v->Field38);
  v->CompareStringLength = get_int(c);
  get_text(c, v->CompareString, sizeof v->CompareString);
  get_char(c, &v->JobLog);
  get_text(c, v->MessageType, sizeof v->MessageType);
  int32_t n = get_int(c);
  // The count comes from the peer and bounds the writes into MessageIds, so it is checked before
  // it is stored or used. A count equal to the maximum passes; one more raises and returns with
  // the old NumMessageId in place. A negative count passes too, and the loop below then reads
  // nothing.
  if (!check(c, "Read_Exception_Description", n <= EXCEPTION_MAX_MESSAGE_IDS,
             "NumMessageId <= EXCEPTION_MAX_MESSAGE_IDS"))
    return;
  v->NumMessageId = n;
  get_field(c, v->ProgramName, TE_NAME_LEN);
  get_field(c, v->Library, TE_NAME_LEN);
  for (int i = 0; i < n; ++i) get_text(c, v->MessageIds[i], 7);
}

void Write_RTV_PGM_VAR_T(sker* c, const RTV_PGM_VAR_T* v) {
  // The order within these braces is the wire order, and the reader lists the same fields in the
  // same sequence. Reordering one side alone would put values in the wrong fields without raising.
  for (int32_t x : {v->BytesReturned, v->BytesAvailable, v->VariableType, v->DataError}) put_int(c, x);
  put_text(c, v->PointerToVariable, sizeof v->PointerToVariable);
  for (int32_t x : {v->BitPosition, v->VariableLength, v->VariablePrecision, v->NumArrayDimensions,
                    v->NumArrayEltReturned, v->ElementLength, v->CharStringLength})
    put_int(c, x);
  put_text(c, v->Text, sizeof v->Text);
  for (int32_t x : v->ArrayValues) put_int(c, x);
  const PGM_VAR_VALUE_T* r = v->Value;
  if (!r) return;
  // VariableType was sent above and is the only thing that tells the peer which record follows, so
  // it must match the member that was filled in Value.
  switch (PGM_VAR_value_kind(v->VariableType)) {
    case PGM_VAR_SHARED1: Write_Shared1_Type(c, &r->shared1); break;
    case PGM_VAR_VARYING: Write_Varying_Character(c, &r->varying); break;
    case PGM_VAR_SHARED2: Write_Shared2_Type(c, &r->shared2); break;
    case PGM_VAR_DATA_POINTER: Write_Data_Pointer(c, &r->dataPointer); break;
    case PGM_VAR_SYSTEM_POINTER: Write_System_Pointer(c, &r->systemPointer); break;
    case PGM_VAR_EXCEPTION: Write_Exception_Description(c, &r->exception); break;
    case PGM_VAR_NONE: break;
  }
}

namespace {
// Frees the texts a value record of the type owns and empties it for another type.
void clear_value(PGM_VAR_VALUE_T* r, int32_t type) {
  // The type must be the one the record was filled under. Only three kinds own heap text; the
  // others hold their data in place, so the default has nothing to free.
  switch (PGM_VAR_value_kind(type)) {
    case PGM_VAR_SHARED1: std::free(r->shared1.VariableValue); break;
    case PGM_VAR_VARYING: std::free(r->varying.VariableValue); break;
    case PGM_VAR_DATA_POINTER: std::free(r->dataPointer.Data); break;
    default: break;
  }
  // Zeroing leaves null text pointers, which the next get_owned can pass to std::free without
  // effect.
  std::memset(r, 0, sizeof *r);
}
}  // namespace

void Read_RTV_PGM_VAR_T(sker* c, RTV_PGM_VAR_T** rv) {
  // The caller passes either null, to get a new record, or a record from an earlier read to be
  // filled again. A new record is stored in *rv before anything is received, so the caller can
  // still free it if a later step raises.
  if (!*rv) {
    *rv = static_cast<RTV_PGM_VAR_T*>(std::calloc(1, sizeof(RTV_PGM_VAR_T)));
    if (!check(c, "Read_RTV_PGM_VAR_T", *rv != nullptr, "record allocated")) return;
  }
  RTV_PGM_VAR_T* v = *rv;
  // A value record read before belongs to the type read before: its texts go with it now, so
  // that a value of another type is never taken for a text of its own.
  if (v->Value) clear_value(v->Value, v->VariableType);
  // This overwrites VariableType, which is why the old value had to be cleared first: afterwards
  // nothing tells which texts it owned.
  for (int32_t* x : {&v->BytesReturned, &v->BytesAvailable, &v->VariableType, &v->DataError}) *x = get_int(c);
  get_text(c, v->PointerToVariable, sizeof v->PointerToVariable);
  for (int32_t* x : {&v->BitPosition, &v->VariableLength, &v->VariablePrecision,
                     &v->NumArrayDimensions, &v->NumArrayEltReturned, &v->ElementLength,
                     &v->CharStringLength})
    *x = get_int(c);
  get_text(c, v->Text, sizeof v->Text);
  for (int32_t& x : v->ArrayValues) x = get_int(c);
  PGM_VAR_VALUE_KIND kind = PGM_VAR_value_kind(v->VariableType);
  // No value record follows for such a type. A Value block from an earlier read stays attached but
  // zeroed, and a later read or the free function takes it up again.
  if (kind == PGM_VAR_NONE) return;
  // One block fits every kind, so it is allocated once and reused. calloc gives it the same empty
  // state that clear_value leaves.
  if (!v->Value) {
    v->Value = static_cast<PGM_VAR_VALUE_T*>(std::calloc(1, sizeof(PGM_VAR_VALUE_T)));
    if (!check(c, "Read_RTV_PGM_VAR_T", v->Value != nullptr, "value record allocated")) return;
  }
  PGM_VAR_VALUE_T* r = v->Value;
  switch (kind) {
    case PGM_VAR_SHARED1: Read_Shared1_Type(c, &r->shared1); break;
    case PGM_VAR_VARYING: Read_Varying_Character(c, &r->varying); break;
    case PGM_VAR_SHARED2: Read_Shared2_Type(c, &r->shared2); break;
    case PGM_VAR_DATA_POINTER: Read_Data_Pointer(c, &r->dataPointer); break;
    case PGM_VAR_SYSTEM_POINTER: Read_System_Pointer(c, &r->systemPointer); break;
    case PGM_VAR_EXCEPTION: Read_Exception_Description(c, &r->exception); break;
    case PGM_VAR_NONE: break;
  }
}

void Free_RTV_PGM_VAR_T(RTV_PGM_VAR_T* v) {
  if (!v) return;
  if (v->Value) {
    // The texts are found through VariableType, so that field must not be changed between reading
    // a record and freeing it.
    clear_value(v->Value, v->VariableType);
    std::free(v->Value);
  }
  std::free(v);
}

void Write_OPM_BREAKPOINT_HIT_T(sker* c, const OPM_BREAKPOINT_HIT_T* h) {
  Write_TE_NAME_T(c, h->ProgramName);
  put_int(c, h->RecursionLevel);
  put_str(c, h->StatementId);
  put_str(c, h->InstructionNumber);
}

void Read_OPM_BREAKPOINT_HIT_T(sker* c, OPM_BREAKPOINT_HIT_T** rh) {
  if (!*rh) {
    *rh = static_cast<OPM_BREAKPOINT_HIT_T*>(std::calloc(1, sizeof(OPM_BREAKPOINT_HIT_T)));
    if (!check(c, "Read_OPM_BREAKPOINT_HIT_T", *rh != nullptr, "record allocated")) return;
  }
  OPM_BREAKPOINT_HIT_T* h = *rh;
  get_field(c, h->ProgramName, TE_NAME_LEN);
  h->RecursionLevel = get_int(c);
  // When a record is read again, both texts from the previous hit are freed here, so pointers kept
  // to them become invalid.
  get_owned(c, &h->StatementId);
  get_owned(c, &h->InstructionNumber);
}

void Write_TE_PGML_T(sker* c, TE_PGML_T* l) {
  int32_t n = count_of(l->NumberOfPrograms);
  put_int(c, l->NumberOfPrograms);
  // The total length covers the 4-byte count and 20 bytes for each entry: 3 programs give 4 + 20 *
  // 3 = 64, an empty list gives 4.
  put_int(c, 4 + 20 * n);
  for (int i = 0; i < n; ++i) {
    Write_TE_NAME_T(c, l->entries()[i].ProgramName);
    Write_TE_NAME_T(c, l->entries()[i].Library);
  }
}

void Read_TE_PGML_T(sker* c, TE_PGML_T** rl) {
  int32_t n = 0;
  auto* l = reinterpret_cast<TE_PGML_T*>(read_counted_list(c, "Read_TE_PGML_T", 20, n));
  // On failure *rl keeps its former value. On success it is set before the names arrive, so the
  // caller already holds the block if one of those reads raises.
  if (!l) return;
  *rl = l;
  for (int i = 0; i < n; ++i) {
    get_field(c, l->entries()[i].ProgramName, TE_NAME_LEN);
    get_field(c, l->entries()[i].Library, TE_NAME_LEN);
  }
}

// The writer mirrors the reader: the procedure count travels only with kind 2.
void Write_StmtViewInfo(sker* c, const StmtViewInfo* s) {
  put_int(c, s->Value0);
  put_int(c, s->InfoKind);
  // Each early return ends the record on the wire. Kind 1 sends two integers, kind 2 with a count
  // of 0 sends three, and kind 2 with a count of 5 and Value20 of 0 sends six and no text.
  if (s->InfoKind != 2) return;
  put_int(c, s->ProcCount);
  if (s->ProcCount <= 0) return;
  put_int(c, s->Value8);
  put_int(c, s->Value16);
  put_int(c, s->Value20);
  if (s->Value20 != 0) put_str(c, s->Text);
}

void Read_StmtViewInfo(sker* c, StmtViewInfo* s) {
  s->Value0 = get_int(c);
  s->InfoKind = get_int(c);
  // The tests use the values just received, so both sides stop at the same point. Fields that did
  // not travel keep what they held before, so the caller must initialize the struct, Text above
  // all.
  if (s->InfoKind != 2) return;
  s->ProcCount = get_int(c);
  if (s->ProcCount <= 0) return;
  s->Value8 = get_int(c);
  s->Value16 = get_int(c);
  s->Value20 = get_int(c);
  if (s->Value20 != 0) get_owned(c, &s->Text);
}
