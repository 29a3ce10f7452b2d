/*
 * Scans the host's records in order for one dictionary id, and frees the record array when the
 * object goes.
 */
#include "views/stmtview.h"

#include <cstdlib>

StmtView::~StmtView() { std::free(xprocInfo); }

void StmtView::getStmtView(long dictId, long& start, long& end) const {
    start = end = 0;
    for (long i = 0; i < xcount; ++i)
        if (xprocInfo[i].ProcID == dictId) {
            start = xprocInfo[i].StartStmtViewLine;
            end = xprocInfo[i].EndStmtViewLine;
            return;
        }
}
