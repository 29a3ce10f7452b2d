#pragma once
// The interfaces through which outside code works with a visual part: the run-time control
// (DControl), the persistent control (PControl), the design-time control (TControl), the events
// a component receives (DEvent), the outside part and component objects, and the entry point
// of a part library (PkwPartInterface).
//
// A part library compiles against this header alone. Every class is abstract; the operations
// follow the virtual destructor in their fixed slot order, which outside code depends on, so
// new operations are never inserted between them.
#include <cstdint>
#include <string>

namespace corvel {
class IWindow;
}

// The type of an attribute value, and what a value pointer (void*) points at.
using OIM_ATTR_TYPE = std::uint8_t;
inline constexpr OIM_ATTR_TYPE OIM_NOTYPE = 0;         // nothing
inline constexpr OIM_ATTR_TYPE OIM_LONG = 1;           // std::int32_t
inline constexpr OIM_ATTR_TYPE OIM_UNSIGNEDLONG = 2;   // std::uint32_t
inline constexpr OIM_ATTR_TYPE OIM_STRING = 3;         // std::string (IString)

// The access of an attribute: a query needs 1 or 3, setting or validating 2 or 3.
using OIM_ATTR_RW = std::uint8_t;
inline constexpr OIM_ATTR_RW OIM_NOACCESS = 0;
inline constexpr OIM_ATTR_RW OIM_GETTABLE = 1;
inline constexpr OIM_ATTR_RW OIM_SETTABLE = 2;
inline constexpr OIM_ATTR_RW OIM_GETSET = 3;

// Results of the attribute operations; any other non-zero value is the part library's own.
inline constexpr int PARTRC_DONE = 0;
inline constexpr int PARTRC_NOATTRIBUTE = 2;
inline constexpr int PARTRC_TYPEMISMATCH = 28;
inline constexpr int PARTRC_NOACCESS = 38;
inline constexpr int PARTRC_INVALIDVALUE = 39;

class ActionLink;
class DControl;
class DEvent;

// Supplied by the outside code; the part calls getDControl only.
class PartObject {
 public:
  virtual ~PartObject() = default;
  virtual DControl* getDControl() = 0;
};

// Supplied by the outside code: receives the routed events of its parts.
class ComponentObject {
 public:
  virtual ~ComponentObject() = default;
  // The answer is handed back to the router's caller.
  virtual int receiveEvent(DEvent& event) = 0;
  // The part's frame window was asked to close.
  virtual void partWindowClosed(DControl* control) = 0;
};

// The run-time control: the live window of a part.
class DControl {
 public:
  virtual ~DControl() = default;
  virtual operator corvel::IWindow*() const = 0;
  virtual PartObject* getPartObject() const = 0;
  virtual void addChild(DControl* child) = 0;
  virtual int queryObjectAttributeValue(const char* name, const OIM_ATTR_TYPE& type, void* value) const = 0;
  virtual int setObjectAttributeValue(const char* name, const OIM_ATTR_TYPE& type, void* value) = 0;
  // Eleven reserved operations, answered with fixed values by the run-time part.
  virtual int reserved1() = 0;
  virtual int reserved2() = 0;
  virtual void reserved3() = 0;
  virtual int reserved4() = 0;
  virtual void reserved5() = 0;
  virtual void reserved6() = 0;
  virtual int reserved7() = 0;
  virtual int reserved8() = 0;
  virtual int reserved9() = 0;
  virtual void reserved10() = 0;
  virtual void reserved11() = 0;
  virtual const char* objectName() const = 0;
  virtual const char* parentName() const = 0;
  virtual const char* className() const = 0;
  virtual int queryObjectAttributeType(const char* name, OIM_ATTR_RW& access, OIM_ATTR_TYPE& type) const = 0;
  virtual int isObjectAttributeValueValid(const char* name, OIM_ATTR_TYPE type, const void* value,
                                          unsigned long& valid) const = 0;
};

// The persistent control: a part's saved attribute values and action links.
class PControl {
 public:
  // Thrown by the getters; callers catch them as PControl::Exception.
  class Exception {
   public:
    virtual ~Exception() = default;
  };
  class ExUnknownAttribute : public Exception {};
  class ExUnknownIndex : public Exception {};

  virtual ~PControl() = default;
  virtual void reserved() {}
  virtual void getBinaryAttribute(const char* name, unsigned long, void* buffer, unsigned long& length,
                                  unsigned long) const = 0;
  virtual unsigned long getULongAttribute(const char* name, unsigned long) const = 0;
  virtual long getLongAttribute(const char* name, unsigned long) const = 0;
  virtual const char* getStringAttribute(const char* name, unsigned long) const = 0;
  virtual unsigned long getObjectID() const = 0;
  virtual const char* getObjectName() const = 0;
  virtual const char* getClassName() const = 0;
  virtual ActionLink* getActionLink(unsigned long position) const = 0;
  virtual void getActionLinkInformation(unsigned long position, const char*& eventName,
                                        unsigned long& subroutineType, const char*& subroutineName,
                                        long& subroutineIndex) = 0;
  virtual unsigned long getNumberOfActionLinks() const = 0;
  virtual void restore(const char* persistentString) = 0;
  virtual void methodByName(const char* name, void* argument) = 0;
};

// The design-time control: a part type's lists and type checks.
class TControl {
 public:
  virtual ~TControl() = default;
  virtual const char* getEventList() const = 0;
  virtual const char* getAttrList() const = 0;
  virtual const char* getClassName() const = 0;
  virtual int queryObjectAttributeType(const char* name, OIM_ATTR_RW& access, OIM_ATTR_TYPE& type) const = 0;
  virtual int queryEventAttributeType(const char* name, OIM_ATTR_TYPE& type) const = 0;
  virtual int isObjectAttributeValueValid(const char* name, OIM_ATTR_TYPE type, const void* value,
                                          unsigned long& valid) const = 0;
  virtual int isEventAttributeValid(const char* name, const char* value) const = 0;
};

// An event of a part handed to a component.
class DEvent {
 public:
  virtual ~DEvent() = default;
  virtual const char* queryEventName() const = 0;
  virtual PartObject* queryPartObject() const = 0;
  virtual DControl* queryDControl() const = 0;
  virtual const char* queryObjectName() const = 0;
  virtual const char* queryParentObjectName() const = 0;
  // 1 when the value was delivered, 0 when not.
  virtual int queryAttributeValue(const char* name, const OIM_ATTR_TYPE& type, void* value) = 0;
  // 0 for a name the event does not have.
  virtual OIM_ATTR_TYPE queryAttributeType(const char* name) = 0;
};

// The options of VendaraPartInterface::createDControl: a nonzero `show` asks that the new window
// be shown and given the focus.
struct CREATEDCONTROLOPTIONS {
  std::int32_t reserved;
  std::int32_t show;
};

// The one entry point of a part library, looked up by this name and called for every operation
// on the part's window: part type, command ("CONSTRUCT", "INITIALIZE", "SET", "GET",
// "VALIDATE"), parent window, part window, attribute name, text, long and unsigned values, all
// by reference, so that what the library leaves in an argument is what the next call passes.
// 0 is success.
using PkwPartInterfaceFn = int(std::string& partType, std::string& command, corvel::IWindow*& parent,
                               corvel::IWindow*& partWindow, std::string& attributeName,
                               std::string& textValue, std::int32_t& longValue,
                               std::uint32_t& unsignedValue);
inline constexpr const char* kPkwPartInterfaceName = "PkwPartInterface";
