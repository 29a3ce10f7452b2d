#pragma once
// A module of a program, as the host's program information lists it: its name, whether it holds
// the program's main procedure and has debug data, its language, its procedure entries and its
// views (one per view type, the first of each kind kept). It takes its module id from the job
// at construction and gives it back at destruction. Registering its views with the host and
// mapping positions between them come with the module views.
#include <memory>

#include "model/containers.h"
#include "model/module.h"
#include "model/simple_name.h"

class Breakpoint;
class Program;
class MoxEntry;
class View;
class SourcePosition;

class Module : public Mod {
public:
    Module(const SimpleName& name, bool isMain, bool debuggable, long viewCount, long procedureCount,
           Program* program);
    ~Module() override;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const char* className() const override { return "Module"; }

    // ---- Mod -------------------------------------------------------------------------------
    std::unique_ptr<BreakList> listBreaks() const override;
    const char* name() const override { return xname.text(); }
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

    // ---- what the program information builds ----------------------------------------------
    void registerLanguage(unsigned char compilerType);
    // Readable name, its length, dictionary id, main flag; the name serves as all three names.
    MoxEntry* addEntry(const char* name, long length, long dictionaryId, bool isMain);
    MoxEntry* addEntry(const char* name, long length, long dictionaryId, bool isMain,
                       const char* mangledName, const char* procedureName);
    bool alreadyAddedView(const SimpleName& viewType) const;
    void addView(std::unique_ptr<View> view);
    // The first view becomes current (nothing without views).
    void setDefaultView();

    const SimpleName& moduleName() const { return xname; }
    Program* program() const { return xprogram; }
    const OwnedList<View>& views() const { return xviews; }
    const OwnedList<MoxEntry>& entries() const { return xentries; }
    // The statement view, or null.
    const ModView* statementView() const;
    // The line breakpoint of this module set at the position of the view; NoSuchItemEcp
    // ("breakpoint") when none.
    Breakpoint* findBreakpoint(const SourcePosition& position, const ModView* view) const;

private:
    SimpleName xname;
    bool xmain;
    bool xdebuggable;
    Program* xprogram;
    unsigned long xidentifier = 0;
    int xlanguage = 0;
    OwnedList<View> xviews;
    OwnedList<MoxEntry> xentries;
    ModView* xcurrentView = nullptr;
};
