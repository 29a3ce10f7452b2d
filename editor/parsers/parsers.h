#pragma once
// The editor's built-in live parsers: PRREXX and PRQL (REXX programs and the editor's own macro
// files), PRGML (GML markup) and PRC, which names no parser and always fails.
#include "quiledit/records.h"

#include <cstdint>
#include <iosfwd>
#include <string>

extern "C" {
int qlprrexx(DocView* view, char* parameters);
int qlprql(DocView* view, char* parameters);
int qlprc(DocView* view, char* parameters);
int qlprgml(DocView* view, char* parameters);
}

namespace parsers {

// Elements each parser has parsed since the process began: the measure of how far a live
// parse reached (tests and the benchmark compare it before and after a change).
uint64_t rexxElementsParsed();
uint64_t gmlElementsHandled();

// Forgets the keyword table, so that the next PRREXX or PRQL reads "QUILCRX.DAT" again.
void forgetKeywords();
// Forgets every markup table and resets the state PRGML keeps from one command to the next.
void forgetMarkupTables();

// Reads one line of a parser's file, keeping at most `limit` bytes of it (the rest of the line
// is passed over, so an overlong line costs no memory) and no line end; false at the end.
bool readLine(std::istream& in, std::string& line, size_t limit);

}  // namespace parsers
