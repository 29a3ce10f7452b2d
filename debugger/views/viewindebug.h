#pragma once
// A view registered with the host: the host's view id and line count, the current position, and
// the executable-line table and file table, each fetched from the host on first use and kept.
#include <memory>

#include "views/sourcetext.h"
#include "views/view.h"

class KarnMachine;

class ViewInDebug : public View, public SourceLines {
public:
    // Takes over the view's files; the machine answers the view's requests.
    ViewInDebug(const View& view, long id, long numberOfLines, KarnMachine* machine);
    ~ViewInDebug() override;

    const char* className() const override { return "ViewInDebug"; }

    void changePosition(const Position* position) override;
    const Position* currentPosition() const override { return &xcurrentPosition; }
    // The view line showing that source line of the file; null when the file table does not
    // map it or is not loaded.
    std::unique_ptr<Position> getPosition(unsigned long fileId, long line, long column) const override;
    std::unique_ptr<Position> getPosition(const File* file, long line, long column) const override;
    File* mapPositionToFile(const Position* position) const override;
    Entry* mapPositionToEntry(const Position* position) override;
    unsigned long mapViewLineToSourceLine(unsigned long viewLine) const override;
    bool inDebug() const override { return true; }
    // The file table's files once loaded, the view's own before.
    std::unique_ptr<FileList> listFiles() const override;
    File* findFile(unsigned long fileId) const override;
    int longestLineLabelLength() const override;

    // What its local source files ask of it.
    unsigned long sourceLineOf(unsigned long viewLine) const override { return mapViewLineToSourceLine(viewLine); }
    bool lineExecutable(unsigned long viewLine) const override;

    ViewLineInfo* getViewLineInfo() override;
    ViewLineInfo* viewLineInfo() const override { return xviewLineInfo.get(); }
    ViewFile* getViewFile() override;
    long currentColumnNumber() const override;
    long currentLineNumber() const override;
    const SourcePosition& currentSourcePosition() const override { return xcurrentPosition; }
    long id() const override { return xid; }
    // Line 0 or below goes to line 1, a line past the end to the last line, both at column 1.
    void move(const SourcePosition& position) override;
    long numberOfLines() const override { return xnumberOfLines; }

private:
    void coherenceCheck(int line) const;

    long xid;
    long xnumberOfLines;
    SourcePosition xcurrentPosition;
    std::unique_ptr<ViewLineInfo> xviewLineInfo;
    std::unique_ptr<ViewFile> xviewFile;
    KarnMachine* xmachine;
};
