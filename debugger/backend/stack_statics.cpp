// The stack's column headings: the host back end fetches them from the host once. It is not
// part of this library yet, so the headings are those kept for all frames (none until a back
// end keeps some), and a stack without headings has no columns.
#include "model/thread.h"

const char* const* Stack::getColumnHeadings() { return Frame::columnHeadings(); }

int Stack::numberColumns() { return Frame::columnHeadings() ? Frame::columnHeadingCount() : 0; }
