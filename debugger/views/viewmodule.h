#pragma once
// What the files and text buffers of a view ask of the module that owns the view: registering
// its views, its file registry, the machine that answers host requests, the program's full name
// and the names of its procedure entries.
#include <memory>

#include "model/simple_name.h"

class KarnMachine;
class MoxFile;
class Position;
class View;

class ViewModule {
public:
    virtual ~ViewModule() = default;
    virtual View* registerView(View* view) = 0;
    virtual View* locateView(const SimpleName& typeName) const = 0;
    virtual void debugView(const SimpleName& typeName) = 0;
    virtual unsigned long addFile(MoxFile* file) = 0;
    virtual void replaceFile(MoxFile* file, unsigned long number) = 0;
    // The module name up to its first blank.
    virtual const char* moduleText() const = 0;
    virtual KarnMachine* machine() const = 0;
    virtual const char* programFullName() const = 0;
    // NoSuchItemEcp ("entry") for an id the module lacks.
    virtual const char* entryName(long dictId) const = 0;
    virtual unsigned long longestEntryNameLength() const = 0;
};
