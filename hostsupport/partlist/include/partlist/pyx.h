#pragma once
// The exceptions of partlist: thrown by value, caught by reference; PyxException catches all.
// Each carries the source module that threw it ("ascfile", "vendreg", "vndctlmg", "vendllcp",
// "myrwseq") and the line of the throw.
#include <string>

class PyxException {
 public:
  PyxException(const char* module, int line) : module_(module ? module : ""), line_(line) {}
  virtual ~PyxException() = default;
  const char* module() const { return module_.c_str(); }
  int line() const { return line_; }

 private:
  std::string module_;
  int line_;
};

#define PARTLIST_PYX_EXCEPTION(name)               \
  class name : public PyxException {               \
   public:                                          \
    using PyxException::PyxException;               \
  }
// A file that cannot be opened, a sequence position out of range.
PARTLIST_PYX_EXCEPTION(PyxExBadInput);
// A part library that cannot be found or loaded, or lacks an entry point.
PARTLIST_PYX_EXCEPTION(PyxExBadVendorDLL);
// An entry point asked for without a name.
PARTLIST_PYX_EXCEPTION(PyxExBadVendorDLLProcName);
// A class not registered, of another vendor type, or refused by its vendor.
PARTLIST_PYX_EXCEPTION(PyxExBadVendorType);
// No memory, or a vendor reported a lack of resources.
PARTLIST_PYX_EXCEPTION(PyxExResources);
// A registration table missing or malformed.
PARTLIST_PYX_EXCEPTION(PyxExBadRegTable);
#undef PARTLIST_PYX_EXCEPTION
