/*
 * Keeps one attribute of a part: its access flags, its type, optional range and enumeration, and a
 * value held in the slot that belongs to its type. Text from the definition or the designer is
 * turned into that value, forced into the range or word list when it is an initial value, and
 * passed on to the live run-time control when there is one. The attribute finds that control
 * through the interface it is bound to, so setting and validating answer 0 while no live control
 * exists. Action links are plain value records compared field by field.
 */
#include "partapi/attribute.h"

#include "partapi/part_interface.h"
#include "partapi/runtime_part.h"
#include "words.h"

#include <string>

using namespace partapi::detail;

VendaraPartAttribute::VendaraPartAttribute(const std::string& name, VendaraPartInterface* owner)
    : name_(name), interface_(owner) {}

// Access adds up over calls: get (1) followed by set (2) ends as accessType_ 3, because the flag
// from the first call is still up. Only 0 takes rights away, and a value outside 0 to 3 changes
// nothing.
void VendaraPartAttribute::setAttributeReadWrite(OIM_ATTR_RW access) {
  switch (access) {
    case 0:
      gettable_ = settable_ = 0;
      accessType_ = 0;
      break;
    case 1:
      gettable_ = 1;
      accessType_ = settable_ ? 3 : 1;
      break;
    case 2:
      settable_ = 1;
      accessType_ = gettable_ ? 3 : 2;
      break;
    case 3:
      gettable_ = settable_ = 1;
      accessType_ = 3;
      break;
    default:
      break;
  }
}

namespace {
// A lone "-" is refused: the scan starts past the sign and finds no digit. An empty word is
// refused too.
bool isNumberWord(const std::string& w, bool mayBeNegative) {
  std::size_t i = mayBeNegative && !w.empty() && w[0] == '-' ? 1 : 0;
  if (i >= w.size()) return false;
  for (; i < w.size(); ++i)
    if (w[i] < '0' || w[i] > '9') return false;
  return true;
}

bool isWordOf(const std::string& list, const std::string& word) {
  for (const auto& w : splitWords(list))
    if (w.text == word) return true;
  return false;
}
}  // namespace

// The checks do not stop at the first failure, so invalidCode_ keeps the last one found. A
// gettable, persistent attribute without a type fails with -2, then -3, and ends with -3. valid_
// is only lowered here, never raised.
void VendaraPartAttribute::validatePkwSettings() {
  auto fail = [&](std::int32_t code) {
    valid_ = 0;
    invalidCode_ = code;
  };
  if (gettable_ && type_ == 0) fail(-2);
  if (persistent_ && type_ == 0) fail(-3);
  if (!persistent_ && !runTime_) fail(-1);
  // One range yields at most one code, tested in this order: for an unsigned long, (-1,-5) gives
  // -4 and not -7.
  if (hasRange_) {
    if (type_ == 0 || type_ == OIM_STRING)
      fail(-5);
    else if (type_ == OIM_UNSIGNEDLONG && (range_.first < 0 || range_.second < 0))
      fail(-4);
    else if (range_.second < range_.first)
      fail(-7);
  }
  // Words of a numeric enumeration must be whole numbers, with a minus sign allowed for long only.
  // String enumerations are not checked.
  if (enumerated_ && (type_ == OIM_LONG || type_ == OIM_UNSIGNEDLONG)) {
    for (const auto& w : splitWords(enumeration_)) {
      if (!isNumberWord(w.text, type_ == OIM_LONG)) {
        fail(-6);
        break;
      }
    }
  }
}

// An empty text keeps the present value. A number outside the range becomes the low bound, not the
// nearest one: with range (1,10), "25" gives 1.
void VendaraPartAttribute::setInitialValue(const std::string& value) {
  if (value.empty()) return;
  std::string v = removeAll(removeAll(value, "%&"), "&%");
  switch (type_) {
    case OIM_LONG: {
      std::int32_t n = leadingSigned(v);
      longValue_ = hasRange_ && (n < range_.first || n > range_.second) ? range_.first : n;
      break;
    }
    case OIM_UNSIGNEDLONG: {
      std::uint32_t n = leadingUnsigned(v);
      // The bounds are compared as unsigned numbers, which works for bounds that are not negative;
      // validatePkwSettings reports the others with -4.
      auto low = static_cast<std::uint32_t>(range_.first), high = static_cast<std::uint32_t>(range_.second);
      unsignedLongValue_ = hasRange_ && (n < low || n > high) ? low : n;
      break;
    }
    case OIM_STRING:
      // A string must equal a word of the enumeration exactly, or the first word replaces it:
      // "BLUE" against "RED GREEN" becomes "RED".
      if (enumerated_ && !isWordOf(enumeration_, v)) {
        auto words = splitWords(enumeration_);
        stringValue_ = words.empty() ? std::string() : words.front().text;
      } else {
        stringValue_ = v;
      }
      break;
    default:
      break;
  }
}

// Stores the value first and then hands its address to the live control, so the value is kept even
// when there is no control to tell. For a string the address is that of a std::string, not of
// characters. Null text counts as empty.
int VendaraPartAttribute::setFromString(const char* text) {
  std::string t = text ? text : "";
  void* value = nullptr;
  switch (type_) {
    case OIM_LONG:
      longValue_ = leadingSigned(t);
      value = &longValue_;
      break;
    case OIM_UNSIGNEDLONG:
      unsignedLongValue_ = leadingUnsigned(t);
      value = &unsignedLongValue_;
      break;
    case OIM_STRING:
      stringValue_ = t;
      value = &stringValue_;
      break;
    default:
      return 0;
  }
  DControl* live = interface_ ? interface_->get_P_DControl() : nullptr;
  if (!live) return 0;
  OIM_ATTR_TYPE type = type_;
  return live->setObjectAttributeValue(name_.c_str(), type, value);
}

// Converts like setFromString but into locals, so asking about a text leaves the stored value
// alone.
int VendaraPartAttribute::validate(const char* text) {
  std::string t = text ? text : "";
  std::int32_t l = 0;
  std::uint32_t u = 0;
  std::string s;
  void* value = nullptr;
  switch (type_) {
    case OIM_LONG:
      l = leadingSigned(t);
      value = &l;
      break;
    case OIM_UNSIGNEDLONG:
      u = leadingUnsigned(t);
      value = &u;
      break;
    case OIM_STRING:
      s = t;
      value = &s;
      break;
    default:
      return 0;
  }
  // The live part's own check, which asks the part library (VALIDATE); the design-time check
  // alone would never reach the library.
  auto* live = interface_ ? dynamic_cast<DVendaraPart*>(interface_->get_P_DControl()) : nullptr;
  if (!live) return 0;
  const OIM_ATTR_TYPE type = type_;
  return live->validateObjectAttributeValue(name_.c_str(), type, value);
}

std::string VendaraPartAttribute::asStringValue() const {
  switch (type_) {
    case OIM_LONG: return std::to_string(longValue_);
    case OIM_UNSIGNEDLONG: return std::to_string(unsignedLongValue_);
    case OIM_STRING: return stringValue_;
    default: return std::string();
  }
}

std::string VendaraPartAttribute::asString() const {
  // Indexed by the type number, so the order must follow OIM_ATTR_TYPE; the test below keeps
  // larger numbers out of the table.
  static const char* const kTypes[] = {"no type, ", "long, ", "unsigned long, ", "string, "};
  std::string s = "<" + name_ + "> ";
  s += valid_ ? "valid, " : "not valid, ";
  s += type_ <= 3 ? kTypes[type_] : "no type, ";
  s += gettable_ ? "gettable, " : "not gettable, ";
  s += settable_ ? "settable, " : "not settable, ";
  s += persistent_ ? "persistent, " : "not persistent, ";
  s += runTime_ ? "runtime, " : "not runtime, ";
  s += enumerated_ ? "enumerated <" + enumeration_ + ">, " : std::string("not enumerated, ");
  s += hasRange_ ? "range (" + std::to_string(range_.first) + "," + std::to_string(range_.second) + "), "
                 : std::string("no range, ");
  s += type_ == 0 || type_ > 3 ? std::string("no value, ") : "value = <" + asStringValue() + ">, ";
  s += "Description <" + description_ + ">, ";
  s += "Error <" + errorString_ + ">";
  return s;
}

ActionLink::ActionLink(const char* eventName, unsigned long subroutineType, const char* subroutineName,
                       long subroutineIndex)
    : eventName_(eventName ? eventName : ""),
      subroutineType_(static_cast<std::uint32_t>(subroutineType)),
      subroutineName_(subroutineName ? subroutineName : ""),
      subroutineIndex_(static_cast<std::int32_t>(subroutineIndex)) {}

bool ActionLink::operator==(const ActionLink& o) const {
  return eventName_ == o.eventName_ && subroutineType_ == o.subroutineType_ &&
         subroutineName_ == o.subroutineName_ && subroutineIndex_ == o.subroutineIndex_;
}
