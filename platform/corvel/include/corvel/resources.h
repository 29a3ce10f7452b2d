// Resource libraries: named sets of texts (a dialog's labels and titles, by string id) that a
// program switches between. The application has one user resource library at a time; windows
// load their texts from it. A resource library "ZRNRIBNR" is the string table file
// "ZRNRIBNR.STR" in the library directories (found without regard to case): one string a line,
// the decimal id, one blank and the text; '#' lines and blank lines are ignored.
//
//   std::string before = corvel::IResourceLibrary::userResourceLibrary();
//   if (!corvel::IResourceLibrary::setUserResourceLibrary("ZRNRIBNR")) ...;   // not found
//   label.setText(corvel::IResourceLibrary::loadString(814));
//   corvel::IResourceLibrary::setUserResourceLibrary(before);
#pragma once

#include <string>

namespace corvel {

class IResourceLibrary {
 public:
  // The name of the current user resource library; empty for the application's own, which
  // holds no strings.
  static std::string userResourceLibrary();
  // Makes `name` the user resource library. False, with the current one kept, when no string
  // table of that name is found. The empty name selects the application's own.
  static bool setUserResourceLibrary(const std::string& name);
  // The string with that id from the user resource library, or from `library` when given;
  // empty when there is none.
  static std::string loadString(unsigned long id, const std::string& library = {});
  static bool hasString(unsigned long id, const std::string& library = {});
};

}  // namespace corvel
