#pragma once
// A file of a module view: the view lines it covers, its names, its number in the view and in
// its module's file registry, and its verification state. The kinds differ in where their text
// comes from: the placeholder of a new view (DummyFile), a workstation stream file (SourceText)
// and text the host holds for the view (ViewText). On this platform "/" separates a path.
#include <memory>
#include <optional>
#include <string>

#include "model/module.h"
#include "model/simple_name.h"

class View;
class ViewTextStatement;
class ViewModule;

class MoxFile : public File {
public:
    MoxFile(const char* fullName, unsigned long firstViewLine, unsigned long lastViewLine,
            unsigned long fileNumber, bool include, View* view, bool overridable);

    const char* fullName() const override { return xfullName.c_str(); }
    const char* name() const override { return xname.c_str(); }
    const char* path() const override { return xpath.c_str(); }
    // 0 until verified.
    long longestLineLength() const override { return xstatus == verified ? xlongestLineLength : 0; }
    std::unique_ptr<Position> startingLineNumber() const override;
    std::unique_ptr<Position> endingLineNumber() const override;
    unsigned long viewIdentifier() const override { return xviewIdentifier; }
    unsigned long modIdentifier() const override { return xmodIdentifier; }
    bool isInclude() const override { return xisInclude; }
    bool isOverridable() const override { return xisOverridable; }
    int status() const override { return xstatus; }
    int whyVerifyFailed() const override { return xwhyVerifyFailed; }
    // From the start, line by line through the file's source lines, wrapping once; a position
    // at line 0 when the text is not found (at once for an empty text).
    std::unique_ptr<Position> searchForward(const Position* from, long lines, const char* text,
                                            bool caseSensitive) override;
    virtual unsigned long prefixLength() const { return static_cast<unsigned long>(xprefixLength); }
    // The statement lines of a statement view's host text; null for other files.
    virtual ViewTextStatement* getViewTextStatement() { return nullptr; }

    void setModIdentifier(unsigned long id) { xmodIdentifier = id; }
    unsigned long startViewLine() const { return xstartViewLine; }
    unsigned long endViewLine() const { return xendViewLine; }
    View* view() const { return xview; }

protected:
    std::string xfullName, xpath, xname;
    unsigned long xstartViewLine, xendViewLine;
    unsigned long xviewIdentifier;
    unsigned long xmodIdentifier = 0;
    long xlongestLineLength = 0;
    int xprefixLength = 0;
    View* xview;
    bool xisInclude;
    bool xisOverridable;
    int xstatus = notVerified;
    int xwhyVerifyFailed = 0;
};

// The placeholder file 1 of a new view. Verifying it registers the view, builds the view's real
// files and gives its place in the module's registry to the first of them.
class DummyFile : public MoxFile {
public:
    DummyFile(View* view, unsigned long fileNumber);
    const char* className() const override { return "DummyFile"; }

    std::optional<std::string> line(const Position*, long& length, unsigned char& executable) override {
        length = 0;
        executable = 0;
        return std::nullopt;
    }
    void override(const char* name) override;
    int verify() override;

private:
    ViewModule* xmodule;
    SimpleName xviewType;
};
