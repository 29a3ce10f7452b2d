/*
 * Serves the lines of a view from one of two sources, the view's text buffer or a local
 * SourceText, and xoverridden says which. While it is set, the getters, line and verify pass
 * straight to xoverrideFile; otherwise they use this object's own fields and the buffer chosen in
 * the constructor. verify settles xstatus once and may itself change to the local file when the
 * buffer has no text. override changes the source on request, and its "*" form clears the state
 * and verifies afresh. searchForward leaves the search to MoxFile and only changes how much the
 * buffer fetches.
 */
#include "views/viewtext.h"

#include <cstdio>
#include <cstring>

#include "model/coherence.h"
#include "model/dbg_exception.h"
#include "views/sourcetext.h"
#include "views/textbuffer.h"
#include "views/view.h"
#include "views/viewlineinfo.h"
#include "views/viewmodule.h"

namespace {
// Runs while the base class is being built, so it works from the view alone and touches no member.
// A null view, or a module that is not a ViewModule, gives an empty name.
const char* programName(View* view) {
    ViewModule* m = view ? dynamic_cast<ViewModule*>(view->mod()) : nullptr;
    return m ? m->programFullName() : "";
}
}  // namespace

ViewText::ViewText(unsigned long firstViewLine, unsigned long lastViewLine, unsigned long fileNumber, View* view)
    : MoxFile(programName(view), firstViewLine, lastViewLine, fileNumber, false, view, true) {
    switch (view->viewType()) {
        case ModView::textView: xtextBuffer = std::make_unique<ViewTextSource>(view); break;
        case ModView::listingView: xtextBuffer = std::make_unique<ViewTextListing>(view); break;
        default:
            xtextBuffer = std::make_unique<ViewTextStatement>(view);
            xisOverridable = false;
            break;
    }
    // A file of one line passes (5 to 5), while 6 to 5 is reported and then thrown, so no object
    // with reversed ends comes into being.
    if (!(xstartViewLine <= xendViewLine)) {
        dbgmodel::writeCoherenceReport("ViewText::coherenceCheck()", "xstartViewLine <= xendViewLine", __FILE__, __LINE__);
        throw InternalErrorException("xstartViewLine <= xendViewLine", __FILE__, __LINE__);
    }
}

// Defined here because the header only declares TextBuffer and SourceText, and unique_ptr needs
// the complete types to delete them.
ViewText::~ViewText() = default;

const char* ViewText::fullName() const { return xoverridden ? xoverrideFile->fullName() : MoxFile::fullName(); }
const char* ViewText::name() const { return xoverridden ? xoverrideFile->name() : MoxFile::name(); }
const char* ViewText::path() const { return xoverridden ? xoverrideFile->path() : MoxFile::path(); }
long ViewText::longestLineLength() const {
    return xoverridden ? xoverrideFile->longestLineLength() : MoxFile::longestLineLength();
}
int ViewText::status() const { return xoverridden ? xoverrideFile->status() : xstatus; }
int ViewText::whyVerifyFailed() const { return xoverridden ? xoverrideFile->whyVerifyFailed() : xwhyVerifyFailed; }
unsigned long ViewText::prefixLength() const {
    return xoverridden ? xoverrideFile->prefixLength() : MoxFile::prefixLength();
}

std::optional<std::string> ViewText::line(const Position* position, long& length, unsigned char& executable) {
    if (xoverridden) return xoverrideFile->line(position, length, executable);
    if (!position || position->numberOfPositions() == 0) return std::nullopt;
    long v = position->line(0);
    if (v < static_cast<long>(xstartViewLine) || v > static_cast<long>(xendViewLine)) return std::nullopt;
    ViewLineInfo* lines = xview->getViewLineInfo();
    executable = lines && lines->LineExecutable(v) ? 1 : 0;
    char label[32];
    std::snprintf(label, sizeof label, "%8ld ", v);
    std::string out(label);
    try {
        unsigned long n = xtextBuffer->lineLength(static_cast<unsigned long>(v));
        const char* text = xtextBuffer->line(static_cast<unsigned long>(v));
        out.append(text, n);
    } catch (const BackendErrorEcp&) {
        out.resize(9);
    }
    length = static_cast<long>(out.size());
    return out;
}

int ViewText::replaceBy(const char* name) {
    xoverrideFile = std::make_unique<SourceText>(name, xstartViewLine, xendViewLine, xviewIdentifier, false,
                                                 xview, dynamic_cast<const SourceLines*>(xview));
    // Set whatever the verification brings: a local file that fails to verify stays in place, and
    // status() then reports its failure instead of the host's.
    xoverridden = true;
    return xoverrideFile->verify();
}

void ViewText::override(const char* name) {
    if (name && std::strcmp(name, "*") == 0) {
        // The flag must be cleared before verify(), which would otherwise go to the file just
        // released, and the status must be reset or verify() would return the old result. If the
        // host has no text, verify() may install the local file again.
        xoverrideFile.reset();
        xoverridden = false;
        xstatus = notVerified;
        verify();
        return;
    }
    if (xoverridden) {
        xoverrideFile->override(name);
        return;
    }
    int type = xview->viewType();
    if (type != ModView::textView && type != ModView::listingView) return;
    replaceBy(name ? name : "");
}

int ViewText::verify() {
    if (xoverridden) return xoverrideFile->verify();
    if (xstatus != notVerified) return xstatus;
    xwhyVerifyFailed = 0;
    // A result of 1 means the buffer has no text to give; other results count as verified.
    if (xtextBuffer->verify() == 1) {
        xstatus = verifyFailed;
        xwhyVerifyFailed = 1;
        const char* extension = nullptr;
        switch (xview->compilerId().type()) {
            case 1: extension = "rpg"; break;
            case 2: extension = "cbl"; break;
            case 3: extension = "cl"; break;
            case 4: extension = "c"; break;
            case 5: extension = "cpp"; break;
            case 6: extension = "plx"; break;
            default: return xstatus;
        }
        ViewModule* m = dynamic_cast<ViewModule*>(xview->mod());
        std::string module = m ? m->moduleText() : "";
        // The host's module name never leads out of the directories searched.
        if (module.empty() || module.find('/') != std::string::npos || module.find("..") != std::string::npos)
            return xstatus;
        // A module PAYROLL of compiler type 2 gives "PAYROLL.cbl". From here on the local file's
        // status is the answer, though xstatus keeps verifyFailed.
        std::string local = module + "." + extension;
        replaceBy(local.c_str());
        xprefixLength = static_cast<int>(xoverrideFile->prefixLength());
        return xoverrideFile->status();
    }
    xstatus = verified;
    xlongestLineLength = static_cast<long>(xtextBuffer->maxLineLength()) + 1;
    xprefixLength = 8;
    return xstatus;
}

std::unique_ptr<Position> ViewText::searchForward(const Position* from, long lines, const char* text,
                                                  bool caseSensitive) {
    unsigned long kept = xtextBuffer->linesToRetrieve();
    // The fetch size is raised but not lowered: 100 becomes 500, while 800 stays. Restore puts the
    // old size back on every way out, exceptions included.
    if (kept < 500) xtextBuffer->overrideLinesToRetrieve(500);
    struct Restore {
        TextBuffer* b;
        unsigned long n;
        ~Restore() { b->overrideLinesToRetrieve(n); }
    } restore{xtextBuffer.get(), kept};
    return MoxFile::searchForward(from, lines, text, caseSensitive);
}

ViewTextStatement* ViewText::getViewTextStatement() {
    // The static cast holds because the constructor gives every type other than text and listing a
    // ViewTextStatement.
    return xview->viewType() == ModView::statementView ? static_cast<ViewTextStatement*>(xtextBuffer.get()) : nullptr;
}
