// "ZRNB4COD" for tests: the COBOL compile prompter's entry, scripted by the environment.
//   ZRNB4COD_LOG     appends "flags|object|record length" for each call
//   ZRNB4COD_RESULT  the result (1, accepted, when unset)
//   ZRNB4COD_VERIFY  set: word 1160 of the returned record is 1 (verify after the dialog)
//   ZRNB4COD_SHORT   set: returns a record of 10 bytes
//   ZRNB4COD_OPEN    "directory|file": the file to open after verifying (words 1144 and 1148 1)
// The returned record is the one given, or for a default run 1,184 bytes of "D".
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern "C" __attribute__((visibility("default"))) int VANTntryPoint(
    void*, const std::string* object, const std::string*, uint32_t* flags, uint32_t, int32_t*,
    std::string& settings, std::string&) {
  if (const char* log = std::getenv("ZRNB4COD_LOG"))
    std::ofstream(log, std::ios::app) << *flags << '|' << *object << '|' << settings.size() << '\n';
  const char* result = std::getenv("ZRNB4COD_RESULT");
  int rc = result ? std::atoi(result) : 1;
  if (!rc) return 0;
  if (*flags & 1u) settings.assign(1184, 'D');
  if (settings.size() < 1184) settings.resize(1184, '\0');
  int32_t verify = std::getenv("ZRNB4COD_VERIFY") ? 1 : 0;
  std::memcpy(&settings[1160], &verify, 4);
  if (const char* open = std::getenv("ZRNB4COD_OPEN")) {
    std::string o = open, dir = o.substr(0, o.find('|')), file = o.substr(o.find('|') + 1);
    std::memset(&settings[1026], 0, 13 + 105);
    std::memcpy(&settings[1026], file.data(), file.size() < 12 ? file.size() : 12);
    std::memcpy(&settings[1039], dir.data(), dir.size() < 104 ? dir.size() : 104);
    int32_t on = 1;
    std::memcpy(&settings[1144], &on, 4);
    std::memcpy(&settings[1148], &on, 4);
  }
  if (std::getenv("ZRNB4COD_SHORT")) settings.assign(10, 'S');
  return rc;
}
