#pragma once
// The statement-view ranges of a module's procedures as the host gives them: for each
// procedure (by dictionary id) its first and last statement-view line. Lives only while the
// module sets its entries' ranges.
#include "transport/r7ksupp.h"

class View;

class StmtView {
public:
    // Takes the records (allocated with malloc, released with free).
    StmtView(View& view, StmtViewProcInfo* records, long count)
        : xview(view), xprocInfo(records), xcount(count < 0 ? 0 : count) {}
    ~StmtView();
    StmtView(const StmtView&) = delete;
    StmtView& operator=(const StmtView&) = delete;

    // The range of the first record of the dictionary id; 0 and 0 when the host gave none.
    void getStmtView(long dictId, long& start, long& end) const;
    View& view() const { return xview; }
    long count() const { return xcount; }

private:
    View& xview;
    StmtViewProcInfo* xprocInfo;
    long xcount;
};
