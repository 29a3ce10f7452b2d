#pragma once
// A file of a view whose text is read from a stream file on the workstation: found by its name,
// else in the directory where a file was last found and in the directories of VQDRNDEBUGPATH
// (";"-separated); its lines are indexed once and each later line is read with one seek at
// most, labelled with its source line number and with its tabs expanded (VQDRNTAB, 1 to 64,
// else 8). At most five such files are open at a time, the least recently used closed first.
//
// On this platform "/" separates a path; a name the host gives never leads out of a search
// directory ("/" or ".." in a name joined to a directory is refused), and only regular files
// are opened.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "model/containers.h"
#include "model/position.h"
#include "views/moxfile.h"

// What a source file asks of its view: the source line of a view line (0 for none) and whether
// a view line is executable (RangeErrorEcp outside the view's table).
class SourceLines {
public:
    virtual ~SourceLines() = default;
    virtual unsigned long sourceLineOf(unsigned long viewLine) const = 0;
    virtual bool lineExecutable(unsigned long viewLine) const = 0;
};

class SourceText : public MoxFile {
public:
    // The lines answer for the view (a registered view answers itself).
    SourceText(const std::string& name, unsigned long firstViewLine, unsigned long lastViewLine,
               unsigned long fileNumber, bool include, View* view, const SourceLines* lines);
    ~SourceText() override;
    const char* className() const override { return "SourceText"; }
    SourceText(const SourceText&) = delete;
    SourceText& operator=(const SourceText&) = delete;

    // The status it leaves: verified, or failed with reason 1 (not found) or 99 (not indexable).
    int verify() override;
    // The labelled line of the view line of the position's first pair; none outside the file's
    // view lines; the label alone when the stream cannot be read.
    std::optional<std::string> line(const Position* position, long& length,
                                    unsigned char& executable) override;
    // Verifies another name at once, without a path search; the index is kept.
    void override(const char* name) override;

    // The tab width, read from VQDRNTAB (again by readTabWidth, for tests).
    static int spacesPerTab();
    static void readTabWidth();
    static const PointerList<SourceText>& openFiles() { return _xopenFileList; }
    // The directory of the last find (shared by all source files); empty at start.
    static const std::string& lastFoundPath() { return xlastFoundPath; }
    static void forgetLastFoundPath() { xlastFoundPath.clear(); }

private:
    struct Record {
        std::uint32_t offset = 0;
        std::int16_t length = 0;
        std::uint16_t tabColumns = 0;
    };
    bool open();
    void close();
    void doPathSearch();
    void fail(int reason);
    void split();

    const SourceLines* xlines;
    std::FILE* xfp = nullptr;
    std::vector<Record> xrecDesc;
    unsigned long xlastRecNumber = 0;
    unsigned long xlastReadLine = 0;
    bool xoverriding = false;
    bool xsearching = false;

    static int _xspacesPerTab;
    static PointerList<SourceText> _xopenFileList;
    static std::string xlastFoundPath;
};
