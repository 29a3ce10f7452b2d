// The host object list dialog of the toolset's host file dialog library: lists host objects of
// the asked types and lets the user choose some. Until the host list library serves the lists,
// the objects come from a source the program installs (a test installs a fixed list); without
// one the dialog lists nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvel/window.h"

namespace prompters {

struct HostObject {
  std::string system;   // the host's name
  std::string library;
  std::string name;
  std::string type;     // "*SRVPGM", "*BNDDIR", "*MODULE"
};

using HostObjectSource = std::function<std::vector<HostObject>(const std::vector<std::string>& types)>;
void setHostObjectSource(HostObjectSource source);

// The names in a chosen-objects text: of each blank-separated word the text after its first
// ">"; words without one are skipped.
std::vector<std::string> chosenObjectNames(const std::string& fileName);

struct _OpnDlgParms {
  unsigned char flags[16];
};

class IFileQMWDialog {
 public:
  class Settings {
   public:
    Settings& setObjectListDialog(const std::string& objectType, const std::string& reserved);
    Settings& addObjectType(const std::string& objectType, const std::string& reserved);
    const std::vector<std::string>& objectTypes() const { return types_; }

   private:
    std::vector<std::string> types_;
  };
  enum Style : unsigned { singleSelection = 0, multiSelection = 1 };
  static Style defaultStyle() { return singleSelection; }

  // Window id of the list dialog and of its list of objects.
  static constexpr unsigned long dialogId = 2100, listId = 2101;

  IFileQMWDialog(corvel::IWindow* owner, const Settings& settings, unsigned style,
                 _OpnDlgParms* parms);
  ~IFileQMWDialog();
  IFileQMWDialog(const IFileQMWDialog&) = delete;
  IFileQMWDialog& operator=(const IFileQMWDialog&) = delete;

  // Runs the dialog modally.
  void showModally();
  bool pressedOK() const { return ok_; }
  // Index 0: the chosen objects as blank-separated words "<SYSTEM>LIB/OBJECT" (the list
  // shows them without the opening "<").
  std::string fileName(unsigned int index) const;

 private:
  corvel::IWindow* owner_;
  Settings settings_;
  unsigned style_;
  bool ok_ = false;
  std::vector<std::string> chosen_;
};

}  // namespace prompters
