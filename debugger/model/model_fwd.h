#pragma once
// Names of the debugger model's classes and the lists its operations hand out.
//
// Every list operation of the model returns a new list that the caller owns (a unique_ptr, null
// where an operation says "none"); the lists hold addresses and never own the objects, which
// stay with the model object that handed them out.
#include <memory>

#include "model/containers.h"

class Watchable;
class Debugger;
class DebuggerUserInterface;
class Machine;
class Process;
class Prog;
class Mod;
class ModView;
class File;
class Thread;
class Stack;
class Frame;
class Entry;
class Evaluator;
class ExpressionTree;
class BreakManager;
class Break;
class BreakFrequency;
class Position;
class SourcePosition;
class SimpleName;

using ProgList = PointerList<Prog>;
using ModList = PointerList<Mod>;
using ViewList = PointerList<ModView>;
using FileList = PointerList<File>;
using EntryList = PointerList<Entry>;
using ThreadList = PointerList<Thread>;
using FrameList = PointerList<Frame>;
using BreakList = PointerList<Break>;
// The host's jobs as listed by the machine: the list owns them.
using ProcessList = OwnedList<Process>;
