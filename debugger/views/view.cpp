/*
 * Holds what is known of a module's view before the host has it registered. Construction turns the
 * type name into a kind and a display name and makes one placeholder file; file listing and lookup
 * work on that list alone. The operations that need host data end in notInDebug, which throws, and
 * ViewInDebug overrides them. The copy constructor takes the file list out of its source, after
 * which the source lists no files and finds none.
 */
#include "views/view.h"

#include "model/dbg_exception.h"
#include "views/moxfile.h"

View::View(long number, const SimpleName& viewType, const TimeStamp& timeStamp,
           const CompilerID& compilerId, Mod* module)
    : xnumber(number), xviewType(viewType), xtimeStamp(timeStamp), xcompilerId(compilerId),
      xmodule(module), xkind(0) {
    const std::string& t = viewType.str();
    // The comma keeps both assignments under one condition, so the kind and the name are set
    // together.
    if (t == SimpleName("*TEXT").str()) xkind = textView, xname = "TEXT";
    else if (t == SimpleName("*LISTING").str()) xkind = listingView, xname = "LISTING";
    else if (t == SimpleName("*STATEMENT").str()) xkind = statementView, xname = "STATEMENT";
    else throw InternalErrorException("xviewType is *TEXT, *LISTING or *STATEMENT", __FILE__, __LINE__);
    xfiles = std::make_unique<OwnedList<MoxFile>>();
    xfiles->reserve(10);
    // xfileCount is still 0 here, so the placeholder gets number 1, which findFile turns into
    // index 0.
    xfiles->push_back(std::make_unique<DummyFile>(this, xfileCount + 1));
    ++xfileCount;
}

// The files move to the new view: destroying the old one destroys none.
View::View(const View& other)
    : ModView(other), xnumber(other.xnumber), xviewType(other.xviewType), xtimeStamp(other.xtimeStamp),
      xcompilerId(other.xcompilerId), xmodule(other.xmodule), xkind(other.xkind), xmodId(other.xmodId),
      xname(other.xname), xfiles(std::move(other.xfiles)), xfileCount(other.xfileCount) {}

// Defined here because the header only declares MoxFile, and destroying the files needs the
// complete type.
View::~View() = default;

// Being noreturn, it lets the value-returning methods below end without a return statement.
void View::notInDebug(int line) const { throw NotInDebugEcp("view", xviewType.text(), __FILE__, line); }

void View::changePosition(const Position*) { notInDebug(__LINE__); }
const Position* View::currentPosition() const { notInDebug(__LINE__); }
std::unique_ptr<Position> View::getPosition(unsigned long, long, long) const { notInDebug(__LINE__); }
std::unique_ptr<Position> View::getPosition(const File*, long, long) const { notInDebug(__LINE__); }
Mod* View::mod() const { return xmodule; }
std::unique_ptr<FileList> View::listFiles() const {
    auto out = std::make_unique<FileList>();
    if (xfiles)
        for (const auto& f : *xfiles) out->push_back(f.get());
    return out;
}

File* View::findFile(unsigned long n) const {
    // Numbers are 1-based: with one file, 1 finds it while 0 and 2 give null. Without the zero
    // test, n - 1 would wrap around.
    if (!xfiles || n == 0 || n > xfiles->size()) return nullptr;
    return (*xfiles)[n - 1].get();
}
File* View::mapPositionToFile(const Position*) const { notInDebug(__LINE__); }
Entry* View::mapPositionToEntry(const Position*) { notInDebug(__LINE__); }
unsigned long View::mapViewLineToSourceLine(unsigned long) const { notInDebug(__LINE__); }
ViewLineInfo* View::getViewLineInfo() { notInDebug(__LINE__); }
ViewLineInfo* View::viewLineInfo() const { notInDebug(__LINE__); }
ViewFile* View::getViewFile() { notInDebug(__LINE__); }
long View::currentColumnNumber() const { notInDebug(__LINE__); }
long View::currentLineNumber() const { notInDebug(__LINE__); }
const SourcePosition& View::currentSourcePosition() const { notInDebug(__LINE__); }
long View::id() const { notInDebug(__LINE__); }
void View::move(const SourcePosition&) { notInDebug(__LINE__); }
long View::numberOfLines() const { notInDebug(__LINE__); }
