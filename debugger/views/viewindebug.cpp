/*
 * Answers for a view that the host knows and keeps its current position inside the view's line
 * range. Line and file questions go to the file table, which getViewFile loads; until then the
 * line and position-to-file maps give 0 or null, and file listing and lookup fall back to View.
 * The executable-line table is loaded before the file table, since local file objects ask the view
 * which lines are executable. The position changes through move, which tells the observers.
 */
#include "views/viewindebug.h"

#include <algorithm>

#include "hostapi/karnmachine.h"
#include "model/coherence.h"
#include "model/dbg_exception.h"
#include "views/moxfile.h"
#include "views/viewfile.h"
#include "views/viewlineinfo.h"

ViewInDebug::ViewInDebug(const View& view, long id, long numberOfLines, KarnMachine* machine)
    : View(view), xid(id), xnumberOfLines(numberOfLines), xcurrentPosition(nullptr, 1, 1),
      xmachine(machine) {
    // The calls inside the check are virtual, but during construction they resolve to this class,
    // whose position member is already set.
    coherenceCheck(__LINE__);
}

// Sent from the destructor body, while the tables and the position still exist for observers to
// read.
ViewInDebug::~ViewInDebug() { notifyObservers(destroyedEvent); }

// The line passed in is the caller's, which tells the constructor's check from the two in move.
// Only the first broken rule is reported, then thrown.
void ViewInDebug::coherenceCheck(int line) const {
    const char* failed = nullptr;
    if (!(xnumberOfLines >= 0)) failed = "xnumberOfLines >= 0";
    else if (!(currentLineNumber() <= xnumberOfLines)) failed = "currentLineNumber() <= xnumberOfLines";
    else if (!(currentLineNumber() >= 0)) failed = "currentLineNumber() >= 0";
    else if (!(currentColumnNumber() >= 0)) failed = "currentColumnNumber() >= 0";
    if (!failed) return;
    dbgmodel::writeCoherenceReport("ViewInDebug::coherenceCheck()", failed, __FILE__, line);
    throw InternalErrorException(failed, __FILE__, line);
}

void ViewInDebug::changePosition(const Position*) {
    throw UnimplementedEcp("ViewInDebug::changePosition(const Position *position) method", __FILE__, __LINE__);
}

std::unique_ptr<Position> ViewInDebug::getPosition(unsigned long fileId, long line, long column) const {
    // The sign is tested before the cast, which would turn a negative line into a huge one.
    if (!xviewFile || line <= 0) return nullptr;
    unsigned long viewLine = xviewFile->mapSourceLineToViewLine(fileId, static_cast<unsigned long>(line));
    if (viewLine == 0) return nullptr;
    auto p = std::make_unique<SourcePosition>(this, static_cast<long>(viewLine), column);
    // The position carries both numbers: the view line as its line and the requested source line
    // beside it.
    p->setSourceLine(line);
    return p;
}

std::unique_ptr<Position> ViewInDebug::getPosition(const File* file, long line, long column) const {
    return file ? getPosition(file->viewIdentifier(), line, column) : nullptr;
}

File* ViewInDebug::mapPositionToFile(const Position* position) const {
    // A line past the end passes this test and gets null from the file table instead.
    if (!xviewFile || !position || position->numberOfPositions() == 0 || position->line(0) <= 0) return nullptr;
    ViewFileEntry* e = xviewFile->mapViewLineToFile(static_cast<unsigned long>(position->line(0)));
    return e ? xviewFile->fileObject(e->number) : nullptr;
}

std::unique_ptr<FileList> ViewInDebug::listFiles() const {
    if (!xviewFile) return View::listFiles();
    auto out = std::make_unique<FileList>();
    for (const auto& f : xviewFile->files()) out->push_back(f.get());
    return out;
}

File* ViewInDebug::findFile(unsigned long fileId) const {
    return xviewFile ? xviewFile->fileObject(fileId) : View::findFile(fileId);
}

int ViewInDebug::longestLineLabelLength() const {
    unsigned long longest = 0;
    if (xviewFile)
        for (const auto& f : xviewFile->files()) longest = std::max(longest, f->prefixLength());
    return static_cast<int>(longest);
}

bool ViewInDebug::lineExecutable(unsigned long viewLine) const {
    // Unlike the maps, this raises an error when its table is not loaded, of the same type as for
    // a line outside the table.
    if (!xviewLineInfo) throw RangeErrorEcp(static_cast<long>(viewLine), 1, __FILE__, __LINE__);
    return xviewLineInfo->LineExecutable(static_cast<long>(viewLine));
}

Entry* ViewInDebug::mapPositionToEntry(const Position* position) {
    return mod() && position ? mod()->mapPositionToEntry(position, this) : nullptr;
}

unsigned long ViewInDebug::mapViewLineToSourceLine(unsigned long viewLine) const {
    return xviewFile ? xviewFile->mapViewLineToSourceLine(viewLine) : 0;
}

ViewLineInfo* ViewInDebug::getViewLineInfo() {
    if (!xviewLineInfo) xviewLineInfo = xmachine->retrieveViewLineInfo(*this, 1, -1);
    return xviewLineInfo.get();
}

ViewFile* ViewInDebug::getViewFile() {
    if (!xviewFile) {
        getViewLineInfo();
        std::unique_ptr<ViewFile> table = xmachine->retrieveViewFile(*this);
        // The table goes into the member only after its file objects are made. If that throws,
        // xviewFile stays null and the next call starts afresh.
        table->createFiles(this);
        xviewFile = std::move(table);
    }
    return xviewFile.get();
}

long ViewInDebug::currentColumnNumber() const {
    return xcurrentPosition.numberOfPositions() ? xcurrentPosition.column(0) : 0;
}

long ViewInDebug::currentLineNumber() const {
    return xcurrentPosition.numberOfPositions() ? xcurrentPosition.line(0) : 0;
}

void ViewInDebug::move(const SourcePosition& position) {
    coherenceCheck(__LINE__);
    long l = position.numberOfPositions() ? position.line(0) : 0;
    if (l > 0 && l <= xnumberOfLines) xcurrentPosition = position;
    else xcurrentPosition = SourcePosition(this, l > xnumberOfLines ? xnumberOfLines : 1, 1);
    // Sent after the assignment, so observers read the new position.
    notifyObservers(currentPositionChanged);
    coherenceCheck(__LINE__);
}
