#pragma once
// Part registration tables ("wqtnctrl.tbl", "wqtebldr.tbl"): one line a part class,
// "<class> <library> <CPP|YMP> [<fourth word> [<definition file>]]"; "#include <table>" reads
// another table in place; other lines beginning with "#" are comments.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The whole-file line reader.
class TextFile {
 public:
  // Opens and reads `path` (binary; the mode is accepted and not used); PyxExBadInput when it
  // cannot be opened.
  static std::unique_ptr<TextFile> readTextFile(const std::string& path, const char* mode = "r");
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  // 1 with the next line in the buffer (cut at its first carriage return), 0 when there are no
  // more. A line longer than size-1 characters is cut, and lastLineTooLong() tells.
  int readLine(char* buffer, int size = 2048);
  bool lastLineTooLong() const { return tooLong_; }

 private:
  TextFile() = default;
  std::FILE* file_ = nullptr;  // only when the whole file could not be held
  std::string buffer_;
  std::size_t next_ = 0;
  bool tooLong_ = false;
};

class VendorRegistryEntry {
 public:
  explicit VendorRegistryEntry(const std::string& line);
  VendorRegistryEntry(const VendorRegistryEntry&) = default;
  VendorRegistryEntry& operator=(const VendorRegistryEntry&) = default;
  // The vendor type is not compared.
  bool operator==(const VendorRegistryEntry& other) const;

  const std::string& className() const { return className_; }
  const std::string& dllName() const { return dllName_; }
  const std::string& vendorType() const { return vendorType_; }
  const std::string& fourthWord() const { return fourthWord_; }
  const std::string& definitionFileName() const { return definitionFileName_; }

 private:
  std::string dllName_;
  std::string fourthWord_;
  std::string definitionFileName_;
  std::string className_;
  std::string vendorType_;
};

class VendorRegistry {
 public:
  // Reads the table; PyxExBadRegTable when it is missing or malformed.
  explicit VendorRegistry(const std::string& tableName);
  VendorRegistry(const VendorRegistry&) = delete;
  VendorRegistry& operator=(const VendorRegistry&) = delete;
  ~VendorRegistry();

  void loadTable(const std::string& fileName);
  // Forgets everything and reads the table again (the constructor's when `fileName` is none).
  void reloadTable(const char* fileName = nullptr);

  // The field of the first entry of the class (the second word of a two-word key), or none.
  const char* vendorTypeOf(const char* key) const;
  const char* dllNameOf(const char* key) const;
  const char* definitionFileOf(const char* key) const;
  const char* fourthWordOf(const char* key) const;

  // The "CPP" class names, each followed by a blank; kept until the next reload.
  std::string cppClassNames();
  // For every "YMP" entry: class, definition file, library, each followed by a blank.
  std::string vendorPartInfo();

  unsigned long numberOfEntries() const { return entries_.size(); }
  const VendorRegistryEntry* entry(unsigned long position) const;

 private:
  const VendorRegistryEntry* find(const char* key) const;
  void load(const std::string& fileName, std::vector<std::string>& reading);

  std::string cppNames_;
  std::string partInfo_;
  std::string tableName_;
  std::vector<std::unique_ptr<VendorRegistryEntry>> entries_;
};
