#include "views/view.h"

#include "model/dbg_exception.h"

View::View(long number, const SimpleName& viewType, const TimeStamp& timeStamp,
           const CompilerID& compilerId, Mod* module)
    : xnumber(number), xviewType(viewType), xtimeStamp(timeStamp), xcompilerId(compilerId),
      xmodule(module), xkind(0) {
    const std::string& t = viewType.str();
    if (t == SimpleName("*TEXT").str()) xkind = textView, xname = "TEXT";
    else if (t == SimpleName("*LISTING").str()) xkind = listingView, xname = "LISTING";
    else if (t == SimpleName("*STATEMENT").str()) xkind = statementView, xname = "STATEMENT";
    else throw InternalErrorException("xviewType is *TEXT, *LISTING or *STATEMENT", __FILE__, __LINE__);
    xposition.setView(this);
}

View::~View() = default;

void View::changePosition(const Position*) {
    throw NotInDebugEcp("view", xviewType.text(), __FILE__, __LINE__);
}

std::unique_ptr<Position> View::getPosition(unsigned long, long, long) const { return nullptr; }
std::unique_ptr<Position> View::getPosition(const File*, long, long) const { return nullptr; }
Mod* View::mod() const { return xmodule; }
std::unique_ptr<FileList> View::listFiles() const { return std::make_unique<FileList>(); }
File* View::findFile(unsigned long) const { return nullptr; }
File* View::mapPositionToFile(const Position*) const { return nullptr; }
Entry* View::mapPositionToEntry(const Position*) { return nullptr; }
