#pragma once
// A view of a module (its owner, held as the model's Mod) as the host's program information
// lists it: its number, its type name ("*TEXT", "*LISTING", "*STATEMENT"), its time stamp and
// the compiler identifier of its module. A view that is not registered with the host maps
// nothing: what needs host data raises NotInDebugEcp. Registering it makes a ViewInDebug of it,
// which takes the view's place in its module.
#include <memory>
#include <string>

#include "hostapi/compilerid.h"
#include "hostapi/timestamp.h"
#include "model/containers.h"
#include "model/module.h"
#include "model/position.h"
#include "model/simple_name.h"

class ViewLineInfo;
class ViewFile;
class MoxFile;

class View : public ModView {
public:
    // A type name other than the three raises InternalErrorException.
    View(long number, const SimpleName& viewType, const TimeStamp& timeStamp,
         const CompilerID& compilerId, Mod* module);
    ~View() override;
    View& operator=(const View&) = delete;

    const char* className() const override { return "View"; }

    void changePosition(const Position* position) override;
    const Position* currentPosition() const override;
    std::unique_ptr<Position> getPosition(unsigned long fileId, long line, long column) const override;
    std::unique_ptr<Position> getPosition(const File* file, long line, long column) const override;
    Mod* mod() const override;
    // "TEXT", "LISTING" or "STATEMENT".
    const char* name() const override { return xname.c_str(); }
    std::unique_ptr<FileList> listFiles() const override;
    File* findFile(unsigned long fileId) const override;
    int longestLineLabelLength() const override { return 0; }
    int viewType() const override { return xkind; }
    // The view's number among its module's views (its view type number once added); 0 before.
    unsigned long identifier() const override { return xmodId; }
    File* mapPositionToFile(const Position* position) const override;
    Entry* mapPositionToEntry(const Position* position) override;
    unsigned long mapViewLineToSourceLine(unsigned long viewLine) const override;

    virtual void setModId(const unsigned long& id) { xmodId = id; }
    // The host's tables of the view: NotInDebugEcp before registration.
    virtual ViewLineInfo* getViewLineInfo();
    virtual ViewLineInfo* viewLineInfo() const;
    virtual ViewFile* getViewFile();
    virtual long currentColumnNumber() const;
    virtual long currentLineNumber() const;
    virtual const SourcePosition& currentSourcePosition() const;
    // The host's view id.
    virtual long id() const;
    virtual void move(const SourcePosition& position);
    virtual long numberOfLines() const;

    // The view's own files: the placeholder file 1 made with the view, unless a registered view
    // took them over.
    const OwnedList<MoxFile>* ownFiles() const { return xfiles.get(); }

    long number() const { return xnumber; }
    const SimpleName& typeName() const { return xviewType; }
    const TimeStamp& timeStamp() const { return xtimeStamp; }
    const CompilerID& compilerId() const { return xcompilerId; }

protected:
    // A registered view copies the view it is made from.
    View(const View& other);
    [[noreturn]] void notInDebug(int line) const;

private:
    long xnumber;
    SimpleName xviewType;
    TimeStamp xtimeStamp;
    CompilerID xcompilerId;
    Mod* xmodule;
    int xkind;
    unsigned long xmodId = 0;
    std::string xname;
    mutable std::unique_ptr<OwnedList<MoxFile>> xfiles;
    unsigned long xfileCount = 0;
};
