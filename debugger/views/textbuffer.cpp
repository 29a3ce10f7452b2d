/*
 * Serves lines of a host view out of one fetched block and interprets them by kind of view.
 * Readers first call hold(), which fetches a new window if needed and tells whether the line
 * exists; only then may rawLine() compute an address. The storage manager owns the block, so each
 * buffer keeps a key to find out whether its block is still the current one. The statement search
 * moves the same window through an entry's lines.
 */
#include "views/textbuffer.h"

#include <cstdlib>
#include <cstring>

#include "hostapi/karnmachine.h"
#include "model/coherence.h"
#include "model/dbg_exception.h"
#include "model/storage_mgr.h"
#include "model/thread.h"
#include "transport/r7ksupp.h"
#include "views/view.h"
#include "views/viewmodule.h"

TextBuffer::TextBuffer(View* view, unsigned long linesPerFetch, unsigned long lineLength)
    : xview(view), xlineLength(lineLength), xnumLines(linesPerFetch) {}

// The block stays with the storage manager until the next registration.
TextBuffer::~TextBuffer() = default;

ViewModule* TextBuffer::module() const {
    ViewModule* m = xview ? dynamic_cast<ViewModule*>(xview->mod()) : nullptr;
    if (!m) throw InternalErrorException("view.module()!=NULL", __FILE__, __LINE__);
    return m;
}

void TextBuffer::coherenceCheck(const char* name, int line) const {
    if (!xblock) return;
    if (!(xcacheStart <= xcacheEnd)) dbgmodel::writeCoherenceReport(name, "xcacheStart <= xcacheEnd", __FILE__, line);
    if (!(xlineLength > 0)) dbgmodel::writeCoherenceReport(name, "xlineLength > 0", __FILE__, line);
    if (!(xnumLines > 0)) dbgmodel::writeCoherenceReport(name, "xnumLines > 0", __FILE__, line);
}

void TextBuffer::newBuffer(unsigned long firstLine) {
    KarnMachine* machine = module()->machine();
    TE_TEXT_BUFFER_T* block = machine->retrieveViewText(*xview, static_cast<long>(firstLine),
                                                        static_cast<long>(xnumLines), static_cast<long>(xlineLength));
    // The manager frees the block later; the key lets hold() see whether another registration has
    // replaced it.
    xkey = StorageMgr::process().Register(block, std::free);
    xblock = block;
    xcacheStart = firstLine;
    long lines = block->NumLines > 0 && block->LineLength > 0 ? block->NumLines : 0;
    // A window without lines holds nothing: every line of it is fetched again.
    xcacheEnd = firstLine + static_cast<unsigned long>(lines) - 1;
    if (lines > 0) coherenceCheck("TextBuffer::coherenceCheck()", __LINE__);
}

bool TextBuffer::hold(unsigned long viewLine) {
    bool inside = xblock && StorageMgr::process().amIOwner(xkey) && viewLine >= xcacheStart &&
                  viewLine <= xcacheEnd && xcacheEnd + 1 > xcacheStart;
    if (!inside) newBuffer(viewLine);
    return viewLine >= xcacheStart && viewLine <= xcacheEnd && xcacheEnd + 1 > xcacheStart;
}

long TextBuffer::blockLineLength() const { return xblock ? xblock->LineLength : 0; }

const char* TextBuffer::rawLine(unsigned long viewLine) const {
    return xblock->text() + (viewLine - xcacheStart) * static_cast<unsigned long>(xblock->LineLength);
}

const char* TextBuffer::line(unsigned long viewLine) { return hold(viewLine) ? rawLine(viewLine) : ""; }

unsigned long TextBuffer::lineLength(unsigned long viewLine) {
    if (!hold(viewLine)) return 0;
    // Read as unsigned, so that characters above 127 count as text and not as negative values.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(rawLine(viewLine));
    for (long i = blockLineLength(); i > 0; --i)
        if (p[i - 1] > 32) return static_cast<unsigned long>(i);
    return 0;
}

int ViewTextSource::verify() {
    try {
        // The one-character block is freed at once and not registered, so the probe leaves the
        // current window alone.
        std::free(module()->machine()->retrieveViewText(*xview, 1, 1, 1));
    } catch (const BackendErrorEcp&) {
        return 1;
    }
    return 0;
}

namespace {
constexpr long kPrefix = 12;  // the host's sequence number and date in front of a source line
}

const char* ViewTextSource::line(unsigned long viewLine) {
    if (!hold(viewLine) || blockLineLength() <= kPrefix) return "";
    return rawLine(viewLine) + kPrefix;
}

unsigned long ViewTextSource::lineLength(unsigned long viewLine) {
    if (!hold(viewLine) || blockLineLength() <= kPrefix) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(rawLine(viewLine) + kPrefix);
    // Index 0 is not tested because the result is at least 1 anyway. A last non-blank at index 4
    // gives length 5.
    for (long k = blockLineLength() - kPrefix - 1; k >= 1; --k)
        if (p[k] > 32) return static_cast<unsigned long>(k + 1);
    return 1;
}

namespace {
constexpr long kStatementLine = 20;

// Reads a fixed-width field that has no terminator: leading blanks are skipped and the first
// non-digit ends the number. A blank field gives 0.
unsigned long number(const char* p, std::size_t n) {
    unsigned long v = 0;
    std::size_t i = 0;
    while (i < n && p[i] == ' ') ++i;
    for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + static_cast<unsigned long>(p[i] - '0');
    return v;
}
}  // namespace

unsigned long ViewTextStatement::entryIdOf(unsigned long viewLine) {
    if (!hold(viewLine) || blockLineLength() < kStatementLine) return 0;
    return number(rawLine(viewLine), 10);
}

unsigned long ViewTextStatement::statementOf(unsigned long viewLine) {
    if (!hold(viewLine) || blockLineLength() < kStatementLine) return 0;
    return number(rawLine(viewLine) + 10, 10);
}

const char* ViewTextStatement::line(unsigned long viewLine) {
    std::string statement(10, ' ');
    unsigned long id = 0;
    if (hold(viewLine) && blockLineLength() >= kStatementLine) {
        const char* raw = rawLine(viewLine);
        id = number(raw, 10);
        statement.assign(raw + 10, 10);
    }
    // For a line of the same procedure only the 10 statement characters after "*STMT:" change,
    // which saves the name lookup. The flag is needed because 0 is both the initial id and the id
    // of a line the host lacks.
    if (xhaveBuilt && id == xlastEntryId) {
        xbuilt.replace(6, 10, statement);
        return xbuilt.c_str();
    }
    const char* name = module()->entryName(static_cast<long>(id));
    xbuilt = "*STMT:" + statement + " " + name;
    // Remembered only after the lookup succeeded; if entryName throws, the old text and its id
    // still belong together.
    xlastEntryId = id;
    xhaveBuilt = true;
    return xbuilt.c_str();
}

unsigned long ViewTextStatement::lineLength(unsigned long viewLine) { return std::strlen(line(viewLine)); }

// 6 for "*STMT:", 11 for the statement field and the blank, then the longest procedure name: a
// name of 20 characters gives 37.
unsigned long ViewTextStatement::maxLineLength() const { return 6 + 11 + module()->longestEntryNameLength(); }

std::unique_ptr<SourcePosition> ViewTextStatement::searchForStmtNumber(Entry& entry, long dictId,
                                                                       unsigned long statement) {
    std::unique_ptr<Position> start = entry.startingPosition(xview);
    std::unique_ptr<Position> end = entry.endingPosition(xview);
    if (!start || !end) throw NoSuchItemEcp("entry", entry.name(), __FILE__, __LINE__);
    const unsigned long first = static_cast<unsigned long>(start->line(0));
    const unsigned long last = static_cast<unsigned long>(end->line(0));
    auto at = [&](unsigned long l) { return std::make_unique<SourcePosition>(xview, static_cast<long>(l), 1); };
    const unsigned long id = static_cast<unsigned long>(dictId);
    newBuffer(first);
    unsigned long low = first, high = last;
    // Forward over windows until the one that holds the statement's place; windows overlap by
    // one line.
    while (xcacheEnd + 1 > xcacheStart && xcacheEnd < high) {
        // The window's last line decides. If its statement is too low, the next window starts at
        // that line, so 750 lines from 1 are followed by a window from 750; otherwise the search
        // ends within this window.
        unsigned long end = xcacheEnd;
        if (statementOf(end) < statement) {
            newBuffer(end);
            low = end;
            if (xcacheEnd <= end) break;  // the host gave no further lines
        } else {
            high = end;
        }
    }
    unsigned long v = 0, h = low;
    // Halving relies on statement numbers that rise with the lines; h keeps the line v was read
    // from.
    while (low <= high && high != 0) {
        unsigned long mid = (low + high) / 2;
        h = mid;
        v = statementOf(mid);
        if (v == statement) break;
        if (v > statement) {
            // The line numbers are unsigned, so mid - 1 would wrap at 0.
            if (mid == 0) break;
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    // The number alone is not enough: a line within the range can carry another dictionary id.
    if (v == statement && entryIdOf(h) == id) return at(h);
    // When the halving missed or hit another id, every line of the entry is compared on both
    // values, and hold() fetches earlier windows again as needed.
    for (unsigned long l = first; l <= last; ++l)
        if (statementOf(l) == statement && entryIdOf(l) == id) return at(l);
    return at(first);
}
