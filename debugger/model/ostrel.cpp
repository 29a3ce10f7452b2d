#include "model/ostrel.h"

#include <cstdio>

OstrelException::OstrelException(const char* message, const char* className, const char* file,
                                 long line, std::uint16_t id, std::uint32_t returnCode,
                                 unsigned char flag)
    : DbgException(message, className, file, line, id, flag), returnCode_(returnCode) {}

OstrelProcessingException::OstrelProcessingException(const char* message, const char* file,
                                                     long line)
    : OstrelException(message, "Ostrel Processing Exception", file, line, 301, 1) {}

OstrelMemoryException::OstrelMemoryException(const char* file, long line)
    : OstrelException("Ran out of memory", "Ostrel Memory Exception", file, line, 327, 302) {}

OstrelFrontEndException::OstrelFrontEndException(std::uint32_t commandCode,
                                                 std::uint32_t failureNumber,
                                                 std::uint32_t returnCode, const char* file,
                                                 long line)
    : OstrelException(nullptr, "Ostrel FrontEnd Exception", file, line, 303, returnCode),
      commandCode_(commandCode),
      failureNumber_(failureNumber) {
    char text[100];
    std::snprintf(text, sizeof text, "%lu,%lu", static_cast<unsigned long>(commandCode),
                  static_cast<unsigned long>(failureNumber));
    setErrorMessage(text);
}

OstrelDbgAPIException::OstrelDbgAPIException(const std::string& text, std::uint32_t returnCode,
                                             const char* file, long line, std::uint16_t id,
                                             unsigned char flag)
    : OstrelException(text.c_str(), "Ostrel DbgAPI Exception", file, line, id, returnCode, flag),
      text_(text) {}

OstrelDbgAPIException::OstrelDbgAPIException(const DbgException& carried,
                                             std::uint32_t returnCode, const char* file,
                                             long line)
    : OstrelDbgAPIException(carried.messageText(), returnCode, file, line, carried.exceptionID(),
                            carried.flag()) {}
