#pragma once
// Modules of a program, their views (text, listing, statement) and the source files that make
// up a view. Positions handed out by mapViewPosition, getPosition, startingLineNumber,
// endingLineNumber and searchForward are new objects that the caller owns; every other object
// returned by address stays with the module or view.
#include <memory>
#include <optional>
#include <string>

#include "model/model_fwd.h"
#include "model/watchable.h"

class Mod : public Watchable {
public:
    enum Event : long { currentViewChanged = 0 };

    const char* eventName(long event) const override;

    // The breakpoints and watches set in this module.
    virtual std::unique_ptr<BreakList> listBreaks() const = 0;
    virtual const char* name() const = 0;
    virtual bool main() const = 0;
    virtual Prog* prog() const = 0;
    virtual ModView* currentModView() const = 0;
    // Fires currentViewChanged.
    virtual void debugView(ModView* view) = 0;
    virtual std::unique_ptr<ViewList> listViews() const = 0;
    // The same place in the target view; null when there is none.
    virtual std::unique_ptr<Position> mapViewPosition(const ModView* from, const ModView* to,
                                                      const Position* position) = 0;
    virtual std::unique_ptr<EntryList> listEntries() const = 0;
    virtual Entry* findMain() const = 0;
    virtual unsigned long identifier() const = 0;
    virtual bool isDebuggable() const = 0;
    // Null when no view has that identifier.
    virtual ModView* findView(unsigned long viewId) const = 0;
    // 1-based; null for 0 or past the module's file table.
    virtual File* findFile(unsigned long fileId) const = 0;
    virtual int language() const = 0;
    // The first procedure entry holding the position of the view; null when none does.
    virtual Entry* mapPositionToEntry(const Position* position, const ModView* view);
};

class ModView : public Watchable {
public:
    enum Event : long { currentPositionChanged = 0 };
    enum Type : int { textView = 1, listingView = 2, statementView = 3 };

    // "*Text", "*Listing", "*Statement": kind n is at place n - 1.
    static const char* const* viewTypeNames();
    static int numberOfViewTypes() { return 3; }

    const char* eventName(long event) const override;

    virtual void changePosition(const Position* position) = 0;
    // The view's own current position.
    virtual const Position* currentPosition() const = 0;
    // The view line that shows that line of that file, with the column; null when none.
    virtual std::unique_ptr<Position> getPosition(unsigned long fileId, long line,
                                                  long column) const = 0;
    virtual std::unique_ptr<Position> getPosition(const File* file, long line,
                                                  long column) const = 0;
    virtual Mod* mod() const = 0;
    virtual const char* name() const = 0;
    virtual std::unique_ptr<FileList> listFiles() const = 0;
    // Null for 0.
    virtual File* findFile(unsigned long fileId) const = 0;
    virtual int longestLineLabelLength() const = 0;
    // 1, 2 or 3; any other kind raises InternalErrorException.
    virtual int viewType() const = 0;
    virtual unsigned long identifier() const = 0;
    virtual File* mapPositionToFile(const Position* position) const = 0;
    virtual Entry* mapPositionToEntry(const Position* position) = 0;

    // What a SourcePosition asks of its view. A view is live once it is registered with the
    // host; a view that is not live maps nothing.
    virtual unsigned long mapViewLineToSourceLine(unsigned long viewLine) const;
    virtual bool inDebug() const;
};

class File : public Watchable {
public:
    // Verification states.
    enum Status : int { notVerified = 0, verifyFailed = 1, verified = 2 };

    virtual const char* fullName() const = 0;
    virtual const char* name() const = 0;
    virtual const char* path() const = 0;
    // The name under which the file is shown: its full name.
    virtual const char* displayName() const { return fullName(); }
    virtual long longestLineLength() const = 0;
    virtual std::unique_ptr<Position> startingLineNumber() const = 0;
    virtual std::unique_ptr<Position> endingLineNumber() const = 0;
    // The text of the line at the position (none when there is no text); its length and the
    // view's executable flag through the out arguments.
    virtual std::optional<std::string> line(const Position* position, long& length,
                                            unsigned char& flag) = 0;
    virtual unsigned long viewIdentifier() const = 0;
    virtual unsigned long modIdentifier() const = 0;
    virtual bool isInclude() const = 0;
    virtual bool isOverridable() const = 0;
    virtual void override(const char* fileName) = 0;
    virtual int verify() = 0;
    virtual int status() const = 0;
    virtual int whyVerifyFailed() const = 0;
    // The next place of the text after the start (lineCount 0, or not below the file's line
    // count, searches the whole file); null when not found (a host file may answer a position
    // at line 0 instead: callers treat both as not found); an empty text gives a position
    // without pairs.
    virtual std::unique_ptr<Position> searchForward(const Position* start, long lineCount,
                                                    const char* text, bool caseSensitive) = 0;
};
