/*
 * Keeps the two sides of a part: a saved side that owns attribute values and action links, and a
 * design side that answers questions about names, types and allowed values from the part's
 * interface. The saved side copies its attributes from the interface when built, and restore later
 * fills those copies from one string of words. That string is read by position and carries no
 * attribute names, so it must follow the same sequence as the attributes. An unknown name makes
 * the saved side throw, while the design side returns a code.
 */
#include "partapi/parts.h"

#include "partapi/part_interface.h"
#include "tokens.h"
#include "words.h"

#include <cstring>
#include <string>

using namespace partapi::detail;

// ---- The persistent part -------------------------------------------------------------------------

PVendaraPart::PVendaraPart() = default;
PVendaraPart::PVendaraPart(const char*) {}

// The first three persistent attributes must be the object name, the parent name and the object
// id, in that order. With fewer than three, the matching members are not filled from them.
PVendaraPart::PVendaraPart(VendaraPartInterface* part) {
  for (unsigned long i = 1; i <= part->numberOfPersistentAttributes(); ++i)
    attributes_.push_back(std::make_unique<VendaraPartAttribute>(*part->persistentAttribute(i)));
  className_ = part->strPartType();
  if (attributes_.size() >= 3) {
    objectName_ = attributes_[0]->stringValue();
    parentName_ = attributes_[1]->stringValue();
    objectID_ = attributes_[2]->unsignedLongValue();
  }
}

PVendaraPart::~PVendaraPart() {
  actionLinks_.clear();
  attributes_.clear();
}

// Throws ExUnknownAttribute instead of returning null, for a null name too, so the getters can use
// the result unchecked.
VendaraPartAttribute* PVendaraPart::find(const char* name) const {
  if (name)
    for (const auto& a : attributes_)
      if (a->name() == name) return a.get();
  throw ExUnknownAttribute();
}

void PVendaraPart::getBinaryAttribute(const char*, unsigned long, void*, unsigned long&, unsigned long) const {
  throw ExUnknownAttribute();  // a saved part has no binary values
}
unsigned long PVendaraPart::getULongAttribute(const char* name, unsigned long) const {
  return find(name)->unsignedLongValue();
}
long PVendaraPart::getLongAttribute(const char* name, unsigned long) const { return find(name)->longValue(); }
const char* PVendaraPart::getStringAttribute(const char* name, unsigned long) const {
  return find(name)->stringValueText();
}

ActionLink* PVendaraPart::getActionLink(unsigned long position) const {
  if (position < 1 || position > actionLinks_.size()) throw ExUnknownIndex();
  return actionLinks_[position - 1].get();
}

// The strings are handed out as pointers into lastEventName_ and lastSubroutineName_, so they hold
// only until the next call on this part. A position outside 1 to the number of links throws before
// any output is written.
void PVendaraPart::getActionLinkInformation(unsigned long position, const char*& eventName,
                                            unsigned long& subroutineType, const char*& subroutineName,
                                            long& subroutineIndex) {
  ActionLink* link = getActionLink(position);
  lastEventName_ = link->getEventName();
  lastSubroutineName_ = link->getActionSubroutineName();
  eventName = lastEventName_.c_str();
  subroutineName = lastSubroutineName_.c_str();
  subroutineType = link->getActionSubroutineType();
  subroutineIndex = link->getActionSubroutineIndex();
}

VendaraPartAttribute* PVendaraPart::persistentAttribute(unsigned long position) const {
  if (position < 1 || position > attributes_.size()) return nullptr;
  return attributes_[position - 1].get();
}

int PVendaraPart::getString(const std::string& text, unsigned long& index, std::string& value) const {
  value = readToken(text, splitWords(text), index);
  return 1;
}

void PVendaraPart::restore(const char* persistentString) {
  persistentString_ = persistentString ? persistentString : "";
  if (attributes_.empty()) return;
  const std::string& s = persistentString_;
  const auto words = splitWords(s);
  objectName_ = wordAt(words, 1);
  attributes_[0]->setStringValue(objectName_);
  if (attributes_.size() >= 2) {
    parentName_ = wordAt(words, 2);
    attributes_[1]->setStringValue(parentName_);
  }
  unsigned long at = 3;  // the next word to read
  // Starts at the third attribute because words 1 and 2 were the names. Each case must move at
  // past exactly what it read, or every later attribute and the links are read from the wrong
  // words.
  for (std::size_t i = 2; i < attributes_.size(); ++i) {
    VendaraPartAttribute& a = *attributes_[i];
    if (a.name() == "FONT") {
      // "%&<size>" "<face token>" and eight words, the last ending with "&%".
      std::string first = wordAt(words, at++);
      if (first.compare(0, 2, "%&") == 0) first.erase(0, 2);
      // A face name may span several words; at comes back on the last of them, and the step below
      // moves on to the first of the eight.
      std::string face = readToken(s, words, at);
      ++at;
      std::string rest;
      for (int k = 0; k < 8; ++k) {
        std::string w = wordAt(words, at++);
        if (k == 7 && w.size() >= 2 && w.compare(w.size() - 2, 2, "&%") == 0) w.resize(w.size() - 2);
        rest += (k ? " " : "") + w;
      }
      // The marks around the whole font are dropped and the face gets its own pair: size 10 and
      // face Courier New give a value that begins "10 %&Courier New&% ".
      a.setStringValue(first + " %&" + face + "&% " + rest);
      continue;
    }
    switch (a.type()) {
      case OIM_LONG:
        a.setLongValue(leadingSigned(wordAt(words, at++)));
        break;
      case OIM_UNSIGNEDLONG:
        a.setUnsignedLongValue(leadingUnsigned(wordAt(words, at++)));
        break;
      case OIM_STRING:
        a.setStringValue(readToken(s, words, at));
        ++at;
        break;
      default:
        break;
    }
  }
  if (attributes_.size() >= 3) objectID_ = attributes_[2]->unsignedLongValue();
  // Each link takes four words: event, subroutine type, subroutine name and index. A zero or
  // negative count makes no links.
  std::int32_t links = leadingSigned(wordAt(words, at++));
  // Never more links than words left to hold them.
  for (std::int32_t k = 0; k < links && at <= words.size(); ++k) {
    std::string event = wordAt(words, at);
    std::uint32_t type = leadingUnsigned(wordAt(words, at + 1));
    std::string name = wordAt(words, at + 2);
    std::int32_t index = leadingSigned(wordAt(words, at + 3));
    at += 4;
    actionLinks_.push_back(std::make_unique<ActionLink>(event.c_str(), type, name.c_str(), index));
  }
}

// ---- The design-time part ------------------------------------------------------------------------

TVendaraPart::TVendaraPart(VendaraPartInterface* part) : className_(part->strPartType()), partInterface_(part) {
  for (unsigned long i = 1; i <= part->numberOfRuntimeAttributes(); ++i)
    attrList_ += part->runtimeAttribute(i)->name() + " ";
  for (unsigned long i = 1; i <= part->numberOfEvents(); ++i) eventList_ += part->event(i)->name() + " ";
}

// Null stands for an unknown name, a null name or no interface; the queries below turn it into
// PARTRC_NOATTRIBUTE.
VendaraPartAttribute* TVendaraPart::find(const char* name) const {
  if (!partInterface_ || !name) return nullptr;
  for (unsigned long i = 1; i <= partInterface_->numberOfAttributes(); ++i)
    if (partInterface_->attribute(i)->name() == name) return partInterface_->attribute(i);
  return nullptr;
}

int TVendaraPart::queryObjectAttributeType(const char* name, OIM_ATTR_RW& access, OIM_ATTR_TYPE& type) const {
  const VendaraPartAttribute* a = find(name);
  if (!a) return PARTRC_NOATTRIBUTE;
  access = a->accessType();
  type = a->type();
  return PARTRC_DONE;
}

int TVendaraPart::queryEventAttributeType(const char*, OIM_ATTR_TYPE& type) const {
  type = 0;
  return PARTRC_NOATTRIBUTE;
}

int TVendaraPart::isEventAttributeValid(const char*, const char*) const { return PARTRC_NOATTRIBUTE; }

int TVendaraPart::getString(const std::string& text, unsigned long& index, std::string& value) const {
  value = readToken(text, splitWords(text), index);
  return 1;
}

// The return code tells whether the question could be answered; the verdict goes to valid. A
// number passes if it is listed or inside the range: with values 20 and 30 and the range 1 to 10,
// 5 and 20 are valid and 15 is not. value must point to the C++ type that belongs to type.
int TVendaraPart::isObjectAttributeValueValid(const char* name, OIM_ATTR_TYPE type, const void* value,
                                              unsigned long& valid) const {
  const VendaraPartAttribute* a = find(name);
  if (!a) return PARTRC_NOATTRIBUTE;
  if (a->type() != type) return PARTRC_TYPEMISMATCH;
  const bool enumerated = a->isEnumerated(), ranged = a->hasRange() && type != OIM_STRING;
  // An unrestricted attribute accepts even a null value, so this test has to come before the null
  // test.
  if (!enumerated && !ranged) {
    valid = 1;
    return PARTRC_DONE;
  }
  if (!value) {
    valid = 0;
    return PARTRC_DONE;
  }
  const std::string list = a->enumeration();
  const auto words = splitWords(list);
  bool ok = false;
  switch (type) {
    case OIM_LONG: {
      std::int32_t v = *static_cast<const std::int32_t*>(value);
      for (const auto& w : words) ok = ok || leadingSigned(w.text) == v;
      ok = ok || (ranged && a->range().first <= v && v <= a->range().second);
      break;
    }
    case OIM_UNSIGNEDLONG: {
      std::uint32_t v = *static_cast<const std::uint32_t*>(value);
      for (const auto& w : words) ok = ok || leadingUnsigned(w.text) == v;
      ok = ok || (ranged && static_cast<std::uint32_t>(a->range().first) <= v &&
                  v <= static_cast<std::uint32_t>(a->range().second));
      break;
    }
    case OIM_STRING: {
      const std::string& v = *static_cast<const std::string*>(value);
      // readToken can move i over several words, so a listed string of more than one word is
      // compared whole.
      for (unsigned long i = 1; i <= words.size() && !ok; ++i) ok = readToken(list, words, i) == v;
      break;
    }
    default:
      ok = true;
      break;
  }
  valid = ok ? 1 : 0;
  return PARTRC_DONE;
}
