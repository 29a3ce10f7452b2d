#pragma once
// The persistent control of a part (PVendaraPart: its saved attribute values and action links,
// restored from the designer's persistent string) and the design-time control of a part type
// (TVendaraPart: its attribute and event name lists and type checks).
#include "partapi/attribute.h"
#include "partapi/controls.h"

#include <memory>
#include <string>
#include <vector>

class VendaraPartInterface;

class PVendaraPart : public PControl {
 public:
  PVendaraPart();
  explicit PVendaraPart(const char* persistentString);  // the text is not read: use restore
  explicit PVendaraPart(VendaraPartInterface* part);
  PVendaraPart(const PVendaraPart&) = delete;
  PVendaraPart& operator=(const PVendaraPart&) = delete;
  ~PVendaraPart() override;

  void getBinaryAttribute(const char* name, unsigned long, void* buffer, unsigned long& length,
                          unsigned long) const override;
  unsigned long getULongAttribute(const char* name, unsigned long = 0) const override;
  long getLongAttribute(const char* name, unsigned long = 0) const override;
  const char* getStringAttribute(const char* name, unsigned long = 0) const override;
  unsigned long getObjectID() const override { return objectID_; }
  const char* getObjectName() const override { return objectName_.c_str(); }
  const char* getClassName() const override { return className_.c_str(); }
  ActionLink* getActionLink(unsigned long position) const override;
  void getActionLinkInformation(unsigned long position, const char*& eventName, unsigned long& subroutineType,
                                const char*& subroutineName, long& subroutineIndex) override;
  unsigned long getNumberOfActionLinks() const override { return actionLinks_.size(); }
  void restore(const char* persistentString) override;
  void methodByName(const char*, void*) override {}

  std::string persistentString() const { return persistentString_; }
  std::string partType() const { return className_; }
  unsigned long numberOfPersistentAttributes() const { return attributes_.size(); }
  VendaraPartAttribute* persistentAttribute(unsigned long position) const;
  void addActionLink(const char*, unsigned long, const char*, long) {}
  // Reads the string token that starts at word `index` (1-based) into `value` and leaves
  // `index` on the token's last word; always 1.
  int getString(const std::string& text, unsigned long& index, std::string& value) const;

 private:
  VendaraPartAttribute* find(const char* name) const;

  std::uint32_t objectID_ = 0;
  std::string objectName_;
  std::string className_;
  std::string parentName_;
  std::vector<std::unique_ptr<ActionLink>> actionLinks_;
  std::string lastEventName_;
  std::string lastSubroutineName_;
  std::string persistentString_;
  std::vector<std::unique_ptr<VendaraPartAttribute>> attributes_;
};

class TVendaraPart : public TControl {
 public:
  TVendaraPart() = default;
  explicit TVendaraPart(VendaraPartInterface* part);

  const char* getEventList() const override { return eventList_.c_str(); }
  const char* getAttrList() const override { return attrList_.c_str(); }
  const char* getClassName() const override { return className_.c_str(); }
  int queryObjectAttributeType(const char* name, OIM_ATTR_RW& access, OIM_ATTR_TYPE& type) const override;
  int queryEventAttributeType(const char* name, OIM_ATTR_TYPE& type) const override;
  // 28 for another type, 2 for no such attribute; `valid` is raised when the value is a word of
  // the enumeration or lies inside the range, and for an attribute with neither.
  int isObjectAttributeValueValid(const char* name, OIM_ATTR_TYPE type, const void* value,
                                  unsigned long& valid) const override;
  int isEventAttributeValid(const char* name, const char* value) const override;
  int getString(const std::string& text, unsigned long& index, std::string& value) const;

 private:
  VendaraPartAttribute* find(const char* name) const;

  std::string eventList_;
  std::string className_;
  std::string attrList_;
  VendaraPartInterface* partInterface_ = nullptr;
};
