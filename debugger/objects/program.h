#pragma once
// A program or service program of the job in debug, with the modules its program information
// lists. It has no modules until debug, which asks the host for the program information
// (R7KRetrievePgmInfo) and picks the current module.
#include <memory>
#include <string>

#include "model/containers.h"
#include "model/debugger.h"
#include "model/simple_name.h"

class JobInDebug;
class Module;

class Program : public Prog {
public:
    // The type is "*PGM"; the job sets "*SRVPGM" for its service programs. The id comes from
    // the job (none without one).
    Program(const SimpleName& library, const SimpleName& requestedLibrary, const SimpleName& name,
            JobInDebug* job, unsigned char environment = 1);
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const char* className() const override { return "Program"; }

    // ---- Prog ------------------------------------------------------------------------------
    std::unique_ptr<EntryList> listFunctions() const override { return nullptr; }
    // The type (10 characters), the library and "/" and the name, each up to its first blank.
    const char* fullName() const override;
    // The requested library, "/" and the name, each up to its first blank.
    const char* qualifiedName() const override;
    Process* process() const override;
    void addModule(const char*) override {}
    Mod* changedModule() const override { return nullptr; }
    Mod* currentMod() const override;
    void debugModule(const char* moduleName) override;
    Mod* getModule(const char* moduleName) const override;
    // Every module and a null entry (only the null entry before debug).
    std::unique_ptr<ModList> listModules() const override;
    void undebugModule(Mod*) override {}
    unsigned long identifier() const override { return xidentifier; }
    bool isDebuggable() const override;
    int modCount() const override;
    Mod* findMod(unsigned long moduleId) const override;
    Mod* findMain() const override;
    bool isOPM() const override { return xisOPM; }

    // ---- the program's own ---------------------------------------------------------------
    void debugModule(const SimpleName& moduleName);
    Module* currentModule() const { return xcurrentModule; }
    // Reads the program information and builds the modules; a second call raises AlreadyIsEcp.
    void debug();
    // NoSuchItemEcp ("module", the name) when none has that name.
    Module* findModule(const SimpleName& name) const;
    unsigned char environment() const { return xenvironment; }
    JobInDebug* job() const { return xjob; }
    const SimpleName& library() const { return xlibrary; }
    const SimpleName& requestedLibrary() const { return xrequestedLibrary; }
    const OwnedList<Module>* modules() const { return xmodules.get(); }
    const SimpleName& name() const { return xname; }
    const SimpleName& type() const { return xtype; }
    void setType(const SimpleName& type) { xtype = type; }
    // Ends the breakpoints of the program's modules, each reported; unless keepHost, the host
    // is asked once to clear them, for the view of the first one set there.
    void removeAllBreaks(unsigned char keepHost);
    // The modules without the program information's request, for stand-ins: takes the list.
    void setModules(std::unique_ptr<OwnedList<Module>> modules, bool isOPM);

private:
    void setCurrentMod();

    SimpleName xtype;
    std::unique_ptr<OwnedList<Module>> xmodules;
    SimpleName xname;
    SimpleName xlibrary;
    SimpleName xrequestedLibrary;
    mutable std::string xfullName;
    mutable std::string xqualifiedName;
    Module* xcurrentModule = nullptr;
    JobInDebug* xjob;
    unsigned char xenvironment;
    unsigned long xidentifier = 0;
    bool xisOPM = true;
};

// The job's programs of type "*PGM".
class MoxProgram : public Program {
public:
    MoxProgram(const SimpleName& library, const SimpleName& requestedLibrary, const SimpleName& name,
               JobInDebug* job)
        : Program(library, requestedLibrary, name, job, 1) {}
    const char* className() const override { return "MoxProgram"; }
};
