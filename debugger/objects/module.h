#pragma once
// A module of a program, as the host's program information lists it: its name, whether it holds
// the program's main procedure and has debug data, its language, its procedure entries and its
// views (one per view type, the first of each kind kept). It takes its module id from the job
// at construction and gives it back at destruction. A view is registered with the host the first
// time something needs the host to know it, and the registered view takes its place. Positions
// mapped between its views are kept: one host request maps a position into every other view.
#include <iosfwd>
#include <map>
#include <memory>
#include <vector>

#include "model/containers.h"
#include "model/module.h"
#include "model/position.h"
#include "model/simple_name.h"
#include "views/viewmodule.h"

class Breakpoint;
class Program;
class MoxEntry;
class View;
class SourcePosition;

class Module : public Mod, public ViewModule {
public:
    Module(const SimpleName& name, bool isMain, bool debuggable, long viewCount, long procedureCount,
           Program* program);
    ~Module() override;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const char* className() const override { return "Module"; }

    // ---- Mod -------------------------------------------------------------------------------
    std::unique_ptr<BreakList> listBreaks() const override;
    // Up to its first blank, as it is shown and looked up by name.
    const char* name() const override { return moduleText(); }
    bool main() const override { return xmain; }
    Prog* prog() const override;
    ModView* currentModView() const override { return xcurrentView; }
    void debugView(ModView* view) override;
    std::unique_ptr<ViewList> listViews() const override;
    std::unique_ptr<Position> mapViewPosition(const ModView* from, const ModView* to,
                                              const Position* position) override;
    std::unique_ptr<EntryList> listEntries() const override;
    Entry* findMain() const override;
    unsigned long identifier() const override { return xidentifier; }
    bool isDebuggable() const override { return xdebuggable; }
    ModView* findView(unsigned long viewId) const override;
    File* findFile(unsigned long fileId) const override;
    int language() const override { return xlanguage; }
    Entry* mapPositionToEntry(const Position* position, const ModView* view) override;

    // ---- what the program information builds ----------------------------------------------
    void registerLanguage(unsigned char compilerType);
    // Readable name, its length, dictionary id, main flag; the name serves as all three names.
    MoxEntry* addEntry(const char* name, long length, long dictionaryId, bool isMain);
    MoxEntry* addEntry(const char* name, long length, long dictionaryId, bool isMain,
                       const char* mangledName, const char* procedureName);
    bool alreadyAddedView(const SimpleName& viewType) const;
    // A second view of one type raises AlreadyIsEcp; the view's identifier becomes its type.
    void addView(std::unique_ptr<View> view);
    // The first view becomes current (nothing without views).
    void setDefaultView();

    const SimpleName& moduleName() const { return xname; }
    Program* program() const { return xprogram; }
    const OwnedList<View>& views() const { return xviews; }
    const OwnedList<MoxEntry>& entries() const { return xentries; }
    // The statement view, or null.
    const ModView* statementView() const;

    // ---- views and the host ------------------------------------------------------------------
    // The first view of the type name; NoSuchItemEcp ("view") when none.
    View* locateView(const SimpleName& typeName) const override;
    // The statement view; NoItemsEcp without views.
    View* currentView() const;
    // Registers the current view and announces it.
    void debug();
    void debugView(const SimpleName& typeName) override;
    // The registered view that now stands in the view's place (the view itself when it was
    // registered already).
    View* registerView(View* view) override;
    void registerAllViews();
    // The position of the from view in the to view, asking the host once per position and
    // from view for every other view.
    SourcePosition mapViewToView(const View* from, const View* to, SourcePosition position);
    // Keeps a mapping the host reported, unless one is kept for the key already.
    void addViewMap(const View* from, const View* to, const SourcePosition& key,
                    const SourcePosition& target);
    // Moves every view to the position of the view.
    void move(const View* view, const SourcePosition& position);
    // Qualifies the host's expressions by the line of the view ("QUAL n") and keeps the line
    // the host answered, in the current view; without a view, the current view's line.
    void qual(const View* view, const SourcePosition& position);
    void qual(const SourcePosition& position);
    // Line 1, column 1 (no view) until the first qual.
    const SourcePosition& qualPosition() const { return xqualPosition; }
    // Fetches the statement ranges of every entry from the host.
    void updateEntryEndPoints();
    // NoSuchItemEcp ("entry") for an id the module lacks.
    MoxEntry* GetEntryFromDictId(long dictId) const;
    bool belongs(const ModView* view) const;

    // ---- files of its views ------------------------------------------------------------------
    // The file's 1-based number in the module.
    unsigned long addFile(MoxFile* file) override;
    // A number outside the files raises std::out_of_range.
    void replaceFile(MoxFile* file, unsigned long number) override;
    const char* moduleText() const override;
    KarnMachine* machine() const override;
    const char* programFullName() const override;
    const char* entryName(long dictId) const override;
    unsigned long longestEntryNameLength() const override { return xlongestEntryName; }
    // The line breakpoint of this module set at the position of the view; NoSuchItemEcp
    // ("breakpoint") when none.
    Breakpoint* findBreakpoint(const SourcePosition& position, const ModView* view) const;
    // The breakpoints of the shared list, in its order, that have a view of this module.
    PointerList<Breakpoint> breakpoints() const;

    // One row of the position table: per target view number, positions of the row's view.
    struct SourceMaps {
        std::map<long, PositionMap> targets;
        void add(const SourcePosition& key, const SourcePosition& target, long targetNumber);
    };

private:
    void doCoherenceCheck(const char* file, long line) const;
    View* registered(const View* view) const;
    PositionMap& map(long from, long to) { return xsourceMaps[from].targets[to]; }

    SimpleName xname;
    bool xmain;
    bool xdebuggable;
    Program* xprogram;
    unsigned long xidentifier = 0;
    int xlanguage = 0;
    OwnedList<View> xviews;
    OwnedList<MoxEntry> xentries;
    ModView* xcurrentView = nullptr;
    std::map<long, SourceMaps> xsourceMaps;
    std::map<long, MoxEntry*> xentriesByDictId;
    std::vector<MoxFile*> xMoxFiles;  // not owned: the views own their files
    unsigned long xlongestEntryName = 0;
    mutable std::string xnameText;
    SourcePosition xqualPosition{nullptr, 1, 1};
};

// "LIB/PROGRAM MODULE:", each name up to its first blank (frame names use it).
std::ostream& operator<<(std::ostream& out, const Module& module);
