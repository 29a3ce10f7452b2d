#pragma once
// The window of a host view's text that the engine holds: fixed-width lines fetched from the
// host a window at a time, starting at the line asked for whenever that line lies outside the
// window. The engine keeps one fetched block at a time (the process's storage manager frees the
// one before), so a buffer whose block was replaced by another buffer's fetches again.
//
// The kinds: source lines (the host's 12-character sequence and date prefix skipped), listing
// lines as they stand, and statement lines turned into "*STMT:" lines naming their procedure.
#include <memory>
#include <string>

struct TE_TEXT_BUFFER_T;
class Entry;
class KarnMachine;
class SourcePosition;
class View;
class ViewModule;

class TextBuffer {
public:
    TextBuffer(View* view, unsigned long linesPerFetch, unsigned long lineLength);
    virtual ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // 0 when the view's text can be read, 1 when the host has none.
    virtual int verify() { return 0; }
    // The characters of the view line (not terminated; lineLength of them count); valid until
    // the next fetch of any buffer.
    virtual const char* line(unsigned long viewLine);
    // Without trailing blanks (characters up to the space count as blank).
    virtual unsigned long lineLength(unsigned long viewLine);
    virtual unsigned long maxLineLength() const { return xlineLength; }
    unsigned long linesToRetrieve() const { return xnumLines; }
    void overrideLinesToRetrieve(unsigned long lines) { xnumLines = lines; }
    // Fetches the window that starts at the line.
    void newBuffer(unsigned long firstLine);

    unsigned long firstLine() const { return xcacheStart; }
    unsigned long lastLine() const { return xcacheEnd; }

protected:
    // The window rule: fetch unless the line lies in the window this buffer still owns. False
    // when the host has no such line (nothing is read then).
    bool hold(unsigned long viewLine);
    // The start of the line in the block and the block's line length.
    const char* rawLine(unsigned long viewLine) const;
    long blockLineLength() const;
    ViewModule* module() const;
    void coherenceCheck(const char* name, int line) const;

    View* xview;
    TE_TEXT_BUFFER_T* xblock = nullptr;
    unsigned long xcacheStart = 0, xcacheEnd = 0;
    unsigned long xkey = 0;
    unsigned long xlineLength;
    unsigned long xnumLines;
};

class ViewTextSource : public TextBuffer {
public:
    explicit ViewTextSource(View* view) : TextBuffer(view, 100, 140) {}
    // Asks the host for one character of line 1.
    int verify() override;
    const char* line(unsigned long viewLine) override;
    // At least 1.
    unsigned long lineLength(unsigned long viewLine) override;
};

class ViewTextListing : public TextBuffer {
public:
    explicit ViewTextListing(View* view) : TextBuffer(view, 100, 140) {}
};

class ViewTextStatement : public TextBuffer {
public:
    explicit ViewTextStatement(View* view) : TextBuffer(view, 750, 20) {}
    // "*STMT:", the 10 statement characters, a blank and the procedure's name; NoSuchItemEcp
    // for a dictionary id the module lacks.
    const char* line(unsigned long viewLine) override;
    unsigned long lineLength(unsigned long viewLine) override;
    unsigned long maxLineLength() const override;
    // The line of the statement number within the entry's lines (of dictionary id dictId); the
    // entry's first line when none holds it. NoSuchItemEcp ("entry") when the entry has no lines.
    std::unique_ptr<SourcePosition> searchForStmtNumber(Entry& entry, long dictId, unsigned long statement);

private:
    // The dictionary id and statement number of a raw line (0 for a line the host lacks).
    unsigned long entryIdOf(unsigned long viewLine);
    unsigned long statementOf(unsigned long viewLine);

    unsigned long xlastEntryId = 0;
    std::string xbuilt;
    bool xhaveBuilt = false;
};
