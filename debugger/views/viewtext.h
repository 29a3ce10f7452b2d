#pragma once
// The file of a view whose text the host holds, read a window at a time through the view's
// text buffer. A text or listing view's host text can be replaced by a local file (override);
// a text view whose host has no text replaces itself by the local file named after the module
// and its compiler's extension, found on the source search path.
#include <memory>

#include "views/moxfile.h"

class SourceText;
class TextBuffer;

class ViewText : public MoxFile {
public:
    ViewText(unsigned long firstViewLine, unsigned long lastViewLine, unsigned long fileNumber, View* view);
    ~ViewText() override;
    const char* className() const override { return "ViewText"; }

    const char* fullName() const override;
    const char* name() const override;
    const char* path() const override;
    long longestLineLength() const override;
    int status() const override;
    int whyVerifyFailed() const override;
    unsigned long prefixLength() const override;
    // The view line in eight columns, a blank and the line's text; the label alone when the
    // host cannot give the line; none outside the file.
    std::optional<std::string> line(const Position* position, long& length, unsigned char& executable) override;
    int verify() override;
    // "*" gives the host text back; another name replaces it (text and listing views only).
    void override(const char* name) override;
    // Fetches at least 500 lines a request while it runs.
    std::unique_ptr<Position> searchForward(const Position* from, long lines, const char* text,
                                            bool caseSensitive) override;
    ViewTextStatement* getViewTextStatement() override;

    TextBuffer* textBuffer() const { return xtextBuffer.get(); }
    bool overridden() const { return xoverridden; }

private:
    int replaceBy(const char* name);

    std::unique_ptr<TextBuffer> xtextBuffer;
    bool xoverridden = false;
    std::unique_ptr<SourceText> xoverrideFile;
};
