// The stack's column headings: fetched from the host machine once, on the first question, and
// kept for all frames. Without a machine there are none, and a stack without headings has no
// columns.
#include "hostapi/karnmachine.h"
#include "model/thread.h"
#include "objects/moxstack.h"

namespace {
void fetchOnce() {
    if (Frame::columnHeadingCount() != 0) return;
    if (KarnMachine* machine = KarnMachine::current()) MoxStackFrame::retrieveColumnHeadings(*machine);
}
}  // namespace

const char* const* Stack::getColumnHeadings() {
    fetchOnce();
    return Frame::columnHeadings();
}

int Stack::numberColumns() {
    fetchOnce();
    return Frame::columnHeadings() ? Frame::columnHeadingCount() : 0;
}
