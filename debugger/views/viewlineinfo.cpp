/*
 * Tells whether a view line, or some line in a run of them, is executable by reading the first
 * byte of each line's element. The constructor owns the buffer from the start and rejects
 * inconsistent values, so the two queries only check their range before indexing.
 */
#include "views/viewlineinfo.h"

#include <cstdlib>

#include "model/coherence.h"
#include "model/dbg_exception.h"

ViewLineInfo::ViewLineInfo(long startLine, long numElements, long elementLength, char* elements)
    : xstartLine(startLine), xnumElements(numElements), xelementLength(elementLength), xElement(elements) {
    try {
        coherenceCheck(__FILE__, __LINE__);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the buffer is freed here.
        std::free(xElement);
        throw;
    }
}

ViewLineInfo::~ViewLineInfo() { std::free(xElement); }

void ViewLineInfo::coherenceCheck(const char* file, long line) const {
    const char* failed = nullptr;
    if (xstartLine < 1) failed = "xstartLine>=1";
    else if (xnumElements < 0) failed = "xnumElements>=0";
    else if (xnumElements > 0 && !xElement) failed = "xElement!=NULL";
    else if (xnumElements == 0 && xElement) failed = "xElement==NULL";
    else if (xnumElements > 0 && xelementLength < 1) failed = "xelementLength>=1";
    if (!failed) return;
    dbgmodel::writeCoherenceReport("ViewLineInfo::coherenceCheck()", failed, file, line);
    throw InternalErrorException(failed, file, line);
}

bool ViewLineInfo::LineExecutable(const long line) const {
    if (line < xstartLine || line > xstartLine + xnumElements - 1)
        throw RangeErrorEcp(line, 1, __FILE__, __LINE__);
    return xElement[(line - xstartLine) * xelementLength] == '1';
}

bool ViewLineInfo::RangeExecutable(const long first, const long count) const {
    if (count <= 0 || first < xstartLine || first + count - 1 > xstartLine + xnumElements - 1)
        throw RangeErrorEcp(first, count, __FILE__, __LINE__);
    for (long l = first; l < first + count; ++l)
        if (xElement[(l - xstartLine) * xelementLength] == '1') return true;
    return false;
}
