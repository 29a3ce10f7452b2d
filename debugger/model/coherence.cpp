#include "model/coherence.h"

#include <iostream>
#include <string>

namespace dbgmodel {

void writeCoherenceReport(std::ostream& out, const char* checkName, const char* expression,
                          const char* file, long line) {
    static const char stars[] = "******************************************************\n";
    // Built whole and written at once, so that the report reaches the stream whole.
    std::string r;
    r += stars;
    r += "Failure:     ";
    r += checkName ? checkName : "";
    r += "\n";
    r += "Failed expr: ";
    r += expression && *expression ? expression : "unknown";
    r += "\n";
    r += "File:        ";
    r += file ? file : "";
    r += "\n";
    r += "Line:        ";
    r += std::to_string(line);
    r += ".\n";
    r += stars;
    r += "\n";
    out << r;
    out.flush();
}

void writeCoherenceReport(const char* checkName, const char* expression, const char* file,
                          long line) {
    writeCoherenceReport(std::cerr, checkName, expression, file, line);
}

}  // namespace dbgmodel
