#pragma once
// The file table and line map of a registered view, from the host's text descriptors and file
// names: the view's lines come in blocks of consecutive source lines of one file each; index 0
// (the module's main source) always gets a file, an include only when one of its lines is
// executable, and text of no file gets no file at all. Maps view lines to files and source
// lines and back. Sizes from the host are checked before use: a record whose counts, offsets or
// lengths leave the record raises InternalErrorException and builds nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/containers.h"
#include "transport/r7ksupp.h"

class ViewLineInfo;

class MoxFile;
class View;

// A source file of a view as the file table knows it: its number, its view lines, whether it
// is an include, and the host's name and format of it ("RTVF0200": a local stream file).
struct ViewFileEntry {
    unsigned long number = 0;
    unsigned long firstViewLine = 0, lastViewLine = 0;
    bool include = false;
    std::string name;    // cut before its first blank; empty for text held by the host
    bool local = false;  // named by a "RTVF0200" entry
};

class ViewFile {
public:
    // Takes both records (allocated with malloc) and frees them once built; either missing
    // gives a table without files. The executable-line table decides which includes get files.
    ViewFile(const ViewLineInfo& lines, TE_TEXT_DESCRIPTOR_T* descriptors, TE_FILE_NAME_T* names);

    ~ViewFile();
    const OwnedList<ViewFileEntry>& listFiles() const { return xfiles; }
    // 1-based; null for 0 or beyond the count.
    ViewFileEntry* findFile(unsigned long number) const;
    ViewFileEntry* mapViewLineToFile(unsigned long viewLine) const;

    // Makes the file objects of the view: a local stream file for a "RTVF0200" entry, the
    // host's text for every other one.
    void createFiles(View* view);
    // The file objects, in file-number order (none before createFiles).
    const OwnedList<MoxFile>& files() const { return xobjects; }
    MoxFile* fileObject(unsigned long number) const;
    // 0 when the line belongs to no file.
    unsigned long mapViewLineToSourceLine(unsigned long viewLine) const;
    // 0 when the file does not show that source line.
    unsigned long mapSourceLineToViewLine(unsigned long fileNumber, unsigned long sourceLine) const;

private:
    struct Block {
        unsigned long fileNumber = 0;
        unsigned long viewStart = 0;
        unsigned long sourceStart = 0;
    };
    // Finds, among n non-decreasing starts, the last one at or below a line without a search
    // over all of them: the lines from the first start are cut into about n equal buckets,
    // each knowing the start that holds its first line, so a lookup searches only the starts
    // inside one bucket and costs the same for ten blocks or ten thousand. A table whose
    // starts go down somewhere (a file shown out of its order) has no buckets and is searched
    // whole, as before.
    struct StartIndex {
        unsigned long base = 0;
        unsigned shift = 0;
        bool sorted = false;
        std::vector<std::uint32_t> first;
        template <class Start>
        void build(std::size_t n, Start start);
        // The last i in [lo, hi) with start(i) <= line; lo when none is.
        template <class Start>
        std::size_t find(unsigned long line, std::size_t lo, std::size_t hi, Start start) const;
    };

    void build(const ViewLineInfo& lines, TE_TEXT_DESCRIPTOR_T* d, TE_FILE_NAME_T* f);
    const Block& findViewBlock(unsigned long viewLine) const;
    unsigned long length(const Block* b) const { return (b + 1)->viewStart - b->viewStart; }

    std::vector<Block> xblocks;  // in view order, then the closing block
    OwnedList<ViewFileEntry> xfiles;
    OwnedList<MoxFile> xobjects;
    std::vector<unsigned long> xfileBlockStart;
    std::vector<const Block*> xfileBlocks;
    StartIndex xviewIndex;               // over the view starts of the blocks
    std::vector<StartIndex> xfileIndex;  // per file, over its blocks' source starts
};
