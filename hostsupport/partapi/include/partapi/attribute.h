#pragma once
// The values of a part type: its attributes, its events and the action links of a saved part.
#include "partapi/controls.h"

#include <cstdint>
#include <string>
#include <utility>

class VendaraPartInterface;

// Inclusive bounds, low then high.
using IRange = std::pair<std::int32_t, std::int32_t>;

class VendaraPartAttribute {
 public:
  VendaraPartAttribute(const std::string& name, VendaraPartInterface* owner);
  VendaraPartAttribute(const VendaraPartAttribute&) = default;
  VendaraPartAttribute& operator=(const VendaraPartAttribute&) = default;

  int isRunTime() const { return runTime_; }
  void setRunTime(int f) { runTime_ = f; }
  int isEnumerated() const { return enumerated_; }
  int hasRange() const { return hasRange_; }
  int isPersistent() const { return persistent_; }
  void setPersistent(int f) { persistent_ = f; }
  int isGettable() const { return gettable_; }
  int isSettable() const { return settable_; }
  int isValid() const { return valid_; }
  void setInvalid() { valid_ = 0; }
  std::int32_t invalidCode() const { return invalidCode_; }
  std::int32_t longValue() const { return longValue_; }
  void setLongValue(std::int32_t v) { longValue_ = v; }
  OIM_ATTR_TYPE type() const { return type_; }
  void setAttributeType(OIM_ATTR_TYPE t) { type_ = t; }
  OIM_ATTR_RW accessType() const { return accessType_; }
  // Accumulates: 1 then 2 gives 3; 0 clears both; other values change nothing.
  void setAttributeReadWrite(OIM_ATTR_RW access);
  IRange range() const { return range_; }
  void setRange(const IRange& r) {
    range_ = r;
    hasRange_ = 1;
  }
  std::string description() const { return description_; }
  void setDescription(const std::string& t) { description_ = t; }
  std::string enumeration() const { return enumeration_; }
  void setEnumeration(const std::string& t) {
    enumeration_ = t;
    enumerated_ = 1;
  }
  std::string errorString() const { return errorString_; }
  void setErrorString(const std::string& t) { errorString_ = t; }
  std::string name() const { return name_; }
  std::string stringValue() const { return stringValue_; }
  // The value as held, valid until it changes (for the controls that hand out const char*).
  const char* stringValueText() const { return stringValue_.c_str(); }
  void setStringValue(const std::string& t) { stringValue_ = t; }
  std::uint32_t unsignedLongValue() const { return unsignedLongValue_; }
  void setUnsignedLongValue(std::uint32_t v) { unsignedLongValue_ = v; }
  void setYMAPI(VendaraPartInterface* owner) { interface_ = owner; }

  // The check of a declared attribute's settings: marks it not valid with a code (-1 to -7).
  void validatePkwSettings();
  // Applies a declared initial value (quoting marks removed; out of range or enumeration
  // gives the low bound or the first word).
  void setInitialValue(const std::string& value);
  // Sets the value from its text and forwards it to the owner's run-time part; its result,
  // 0 without one.
  int setFromString(const char* text);
  // Asks the owner's run-time part whether the value is valid, storing nothing.
  int validate(const char* text);
  std::string asString() const;
  std::string asStringValue() const;

 private:
  int runTime_ = 1;
  int enumerated_ = 0;
  int hasRange_ = 0;
  int persistent_ = 0;
  int gettable_ = 0;
  int settable_ = 0;
  int valid_ = 1;
  std::int32_t invalidCode_ = 0;
  std::int32_t longValue_ = 0;
  OIM_ATTR_TYPE type_ = 0;
  OIM_ATTR_RW accessType_ = 0;
  IRange range_{0, 0};
  std::string description_;
  std::string enumeration_;
  std::string errorString_;
  std::string name_;
  std::string stringValue_ = "?";
  std::uint32_t unsignedLongValue_ = 0;
  VendaraPartInterface* interface_ = nullptr;
};

class VendaraPartEvent {
 public:
  VendaraPartEvent(const std::string& name, const std::string& id) : name_(name), id_(id) {}
  std::string name() const { return name_; }
  std::string id() const { return id_; }
  std::string asString() const { return "<" + name_ + "><" + id_ + ">"; }

 private:
  std::string name_;
  std::string id_;
};

class ActionLink {
 public:
  ActionLink(const char* eventName, unsigned long subroutineType, const char* subroutineName,
             long subroutineIndex);
  ActionLink(const ActionLink&) = default;
  ActionLink& operator=(const ActionLink&) = default;
  bool operator==(const ActionLink& other) const;

  const char* getEventName() const { return eventName_.c_str(); }
  unsigned long getActionSubroutineType() const { return subroutineType_; }
  const char* getActionSubroutineName() const { return subroutineName_.c_str(); }
  long getActionSubroutineIndex() const { return subroutineIndex_; }

 private:
  std::string eventName_;
  std::uint32_t subroutineType_;
  std::string subroutineName_;
  std::int32_t subroutineIndex_;
};
