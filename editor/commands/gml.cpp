// GML: outline views of a GML document, chosen by one letter.
#include "commands/block.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <string>

namespace {

// The classes the GML parser gives its elements.
constexpr uint32_t TEXT = 0x80000000u, MARKUP = 0x40000000u, REPRESENT = 0x20000000u,
                   HEADER = 0x02000000u;

// Only the three listed flag bits are replaced, so the view's other flags survive. No repaint
// happens here; gml raises REFRESH_ROWS afterwards.
void setView(DocView* v, uint32_t include, uint32_t exclude, bool compact, bool context,
             bool subgroup, int32_t bound) {
  v->includeMask = include;
  v->excludeMask = exclude;
  uint16_t f = v->viewFlags & ~(VIEW_COMPACT | VIEW_CONTEXT | VIEW_SUBGROUP);
  if (compact) f |= VIEW_COMPACT;
  if (context) f |= VIEW_CONTEXT;
  if (subgroup) f |= VIEW_SUBGROUP;
  v->viewFlags = f;
  v->boundColumn = bound;
  ++v->document->layoutGeneration;
}

bool is(const DocView* v, uint32_t cls) {
  return v->currentElement && (v->currentElement->classMask & cls);
}

// The bound column comes from the current element and is worked out before the masks change, so
// callers must place the view on the wanted element first.
int section(DocView* v) {
  setView(v, TEXT | MARKUP | REPRESENT, 0, false, false, true, lextrue2(v, v->currentElement));
  return lexcall(v, "FOCUS", "");
}

// Both moves come before the view changes, so a failed PREV or NEXT returns its code with the old
// masks still in force.
int collapse(DocView* v) {
  if (!is(v, HEADER)) {
    int rc = lexcall(v, "PREV", "CLASS HEADER");
    if (rc != 0) return rc;
  }
  if (!is(v, TEXT)) {
    int rc = lexcall(v, "NEXT", "CLASS TEXT");
    if (rc != 0) return rc;
  }
  setView(v, HEADER, MARKUP, true, true, false, 0);
  return lexcall(v, "FOCUS", "");
}

int gml(DocView* v, const char* parameters) {
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  unsigned char c = static_cast<unsigned char>(*p);
  if (lexisdbcs() && DBCStab[c]) return -1;
  int rc = 0;
  switch (lexuppertab[c]) {
    case 'G':
      setView(v, TEXT | REPRESENT, 0, false, false, false, 0);
      break;
    case 'C':
      rc = collapse(v);
      break;
    case 'S':
      rc = section(v);
      break;
    case 'I':
      rc = v->includeMask == HEADER ? section(v) : collapse(v);
      break;
    case 'N':
      rc = lexcall(v, "NEXT", "CLASS HEADER");
      if (rc == 0 && !is(v, TEXT)) rc = lexcall(v, "NEXT", "CLASS TEXT");
      if (rc == 0) rc = section(v);
      break;
    case 'P':
      // Headers without TEXT are passed over, until one has it or PREV fails.
      do rc = lexcall(v, "PREV", "CLASS HEADER");
      while (rc == 0 && !is(v, TEXT));
      if (rc == 0) rc = section(v);
      break;
    case 'R':
      setView(v, 0xFFFFFFFFu, 0, false, false, false, 0);
      break;
    default:
      // An unknown letter returns here, so nothing is refreshed.
      return block::fail(v, 194, {p, "GML"}, -1);
  }
  // Raised even when a move failed, since the current element may already have changed.
  lexraise(v, REFRESH_ROWS);
  return rc;
}

}  // namespace

extern "C" int qlgml(DocView* view, char* parameters) { return gml(view, parameters); }
