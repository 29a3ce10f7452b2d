/*
 * Splits a file's name, gives the ends of its view range as positions, searches its text and swaps
 * a new view's placeholder for the real files. The search asks the view for a position per source
 * line and reads the text through the virtual line(), so it works for any kind of file. The
 * placeholder enters itself in the module's registry when built, and its first verify() hands that
 * registry number to the first real file.
 */
#include "views/moxfile.h"

#include <algorithm>
#include <cctype>

#include "model/dbg_exception.h"
#include "model/position.h"
#include "views/view.h"
#include "views/viewfile.h"
#include "views/viewmodule.h"

MoxFile::MoxFile(const char* fullName, unsigned long firstViewLine, unsigned long lastViewLine,
                 unsigned long fileNumber, bool include, View* view, bool overridable)
    : xfullName(fullName ? fullName : ""), xstartViewLine(firstViewLine), xendViewLine(lastViewLine),
      xviewIdentifier(fileNumber), xview(view), xisInclude(include), xisOverridable(overridable) {
    // "a/b/c" gives the path "a/b/" and the name "c"; without a slash both are the whole name.
    std::size_t slash = xfullName.rfind('/');
    xpath = slash == std::string::npos ? xfullName : xfullName.substr(0, slash + 1);
    xname = slash == std::string::npos ? xfullName : xfullName.substr(slash + 1);
}

std::unique_ptr<Position> MoxFile::startingLineNumber() const {
    return std::make_unique<SourcePosition>(xview, static_cast<long>(xstartViewLine), 1);
}

std::unique_ptr<Position> MoxFile::endingLineNumber() const {
    return std::make_unique<SourcePosition>(xview, static_cast<long>(xendViewLine), 1);
}

namespace {
std::size_t find(const std::string& in, const std::string& what, bool caseSensitive) {
    if (caseSensitive) return in.find(what);
    auto lower = [](std::string s) {
        // The cast matters: tolower is undefined for negative char values. Bytes are replaced one
        // for one, so an index found in the lowered copy also holds in the original.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return lower(in).find(lower(what));
}
}  // namespace

std::unique_ptr<Position> MoxFile::searchForward(const Position* from, long lines, const char* text,
                                                 bool caseSensitive) {
    auto none = [&] { return std::make_unique<SourcePosition>(xview, 0, 0); };
    if (!text || !*text || !from || !xview || from->numberOfPositions() == 0) return none();
    long c = std::max(1L, from->column(0));
    long last = static_cast<long>(xview->mapViewLineToSourceLine(xendViewLine));
    if (last <= 0) return none();
    // A start past column 1 needs one extra round to cover the columns before it. With last = 10
    // and c = 5, 11 rounds read the start line first from column 5 and finally from column 1.
    if (lines <= 0 || lines >= last) lines = last + (c > 1 ? 1 : 0);
    long s = from->sourceLine(0);
    if (s <= 0) s = 1;
    const std::string wanted(text);
    for (long i = 0; i < lines; ++i) {
        std::unique_ptr<Position> at = xview->getPosition(xviewIdentifier, s, c);
        if (at) {
            long length = 0;
            unsigned char executable = 0;
            std::optional<std::string> t = line(at.get(), length, executable);
            std::size_t start = static_cast<std::size_t>(xprefixLength + c - 1);
            // The size test keeps substr in range, since a start beyond the end of the string
            // would throw.
            if (t && t->size() >= start + 1) {
                std::size_t k = find(t->substr(start), wanted, caseSensitive);
                // The match index counts from the cut, so adding c restores the column: k = 2
                // after a start at column 5 gives 7.
                if (k != std::string::npos) return xview->getPosition(xviewIdentifier, s, static_cast<long>(k) + c);
            }
        }
        c = 1;
        s = s >= last ? 1 : s + 1;
    }
    return none();
}

DummyFile::DummyFile(View* view, unsigned long fileNumber)
    : MoxFile(view && dynamic_cast<ViewModule*>(view->mod()) ? dynamic_cast<ViewModule*>(view->mod())->moduleText() : "",
              1, 1, fileNumber, false, view, false),
      xmodule(view ? dynamic_cast<ViewModule*>(view->mod()) : nullptr),
      xviewType(view ? view->typeName() : SimpleName()) {
    // The number returned here is kept because verify() passes it on to the first real file.
    if (xmodule) xmodIdentifier = xmodule->addFile(this);
}

void DummyFile::override(const char*) { throw NotInDebugEcp("DummyFile", xviewType.text(), __FILE__, __LINE__); }

int DummyFile::verify() {
    if (xstatus == verified) return xstatus;
    if (!xmodule) throw InternalErrorException("xmodule!=NULL", __FILE__, __LINE__);
    xmodule->registerView(xmodule->locateView(SimpleName("*STATEMENT")));
    xview = xmodule->locateView(xviewType);
    xmodule->debugView(xviewType);
    // Looked up again, so the steps below work on the view the module holds after debugView.
    xview = xmodule->locateView(xviewType);
    xview->getViewLineInfo();
    ViewFile* table = xview->getViewFile();
    const OwnedList<MoxFile>& files = table->files();
    if (files.empty()) throw InternalErrorException("a view file table with files", __FILE__, __LINE__);
    // The first real file takes over the placeholder's number, so a number already handed out now
    // leads to real text; the other files get new numbers.
    xmodule->replaceFile(files[0].get(), xmodIdentifier);
    files[0]->setModIdentifier(xmodIdentifier);
    for (std::size_t i = 1; i < files.size(); ++i) files[i]->setModIdentifier(xmodule->addFile(files[i].get()));
    xstatus = verified;
    return files[0]->verify();
}
