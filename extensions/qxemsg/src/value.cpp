// The value object through which the extension reads and writes editor parameters.
#include "qxemsg.h"

#include "quiledit/extension.h"

#include <cstring>
#include <vector>

using qxemsg::copyName;

QUILValue::QUILValue() = default;
QUILValue::QUILValue(int v, const char* name) : value(std::to_string(v)), parm(copyName(name)) {}
QUILValue::QUILValue(const char* v, const char* name) : value(v ? v : ""), parm(copyName(name)) {}
QUILValue::QUILValue(const std::string& v, const char* name) : value(v), parm(copyName(name)) {}
QUILValue::QUILValue(const QUILValue& other)
    : value(other.value), rc(other.rc), parm(copyName(other.parm)) {}
QUILValue::~QUILValue() { delete[] parm; }

QUILValue& QUILValue::operator=(int v) {
  value = std::to_string(v);
  return *this;
}
QUILValue& QUILValue::operator=(const char* v) {
  value = v ? v : "";
  return *this;
}
QUILValue& QUILValue::operator=(const std::string& v) {
  value = v;
  return *this;
}
QUILValue& QUILValue::operator=(const QUILValue& other) {
  if (this == &other) return *this;
  char* copy = copyName(other.parm);
  delete[] parm;
  parm = copy;
  value = other.value;
  rc = other.rc;
  return *this;
}

void QUILValue::setParm(const char* name) {
  // The name may be the held one itself.
  char* copy = copyName(name);
  delete[] parm;
  parm = copy;
}

QUILValue& QUILValue::query(const char* name) {
  if (name) setParm(name);
  if (!parm) return *this;
  std::vector<char> answer(QUIL_QUERY_ANSWER, '\0');
  const char* got = QuilQuery(parm, answer.data());
  // The answer repeats the item and a blank before the value; an item that answers nothing
  // more has an empty value.
  size_t skip = std::strlen(parm) + 1;
  value = got && std::strlen(got) > skip ? std::string(got + skip) : std::string();
  return *this;
}

QUILValue& QUILValue::set(const char* name, const char* v) {
  if (name) setParm(name);
  if (v) value = v;
  std::string line = "SET " + std::string(parm ? parm : "") + " " + value;
  rc = QuilCommand(line.c_str());
  return *this;
}
