#pragma once
// hostcomm: the toolset's host communication library, over the emulated host (platform/host).
//
// Return codes (0 is success; the host API helpers map the others):
//   1          no such server, or an empty server name
//   4          the server is configured but cannot be reached
//   7          no memory
//   8          the descriptor is refused: a count above 25, a parameter outside the total
//              length, or a type other than 2 (output) and 3 (input)
//   14         a null argument, or a program name longer than 21 characters
//   18         a text conversion failed (the CCSID has no tables)
//   19         the program ended normally with a diagnostic message (id in the return block)
//   805306375  the program was not found (in the library, or in the job's library list)
//   805306376  the program or command ended with an escape message (id in the return block)
//   805306377  the program name is not LIB/PGM
//   805306626  the library of LIB/PGM does not exist
// A fault injected on the emulated host answers the code it names.
//
// Return block: u16 size, u16, u16 (workstation byte order), set by the caller. A call that
// ended with a message leaves its 7-character id at byte 12 and its 100 characters of data,
// blank-padded, at byte 19, both in the workstation code page; nothing is written at or beyond
// the size the first word gives.
#include <cstdint>

extern "C" {

// Runs the host program "LIB/PGM" ("*LIBL/PGM": through the job's library list) on the server.
// The descriptor holds u16 total data length, u16 count (at most 25) and `count` triples of u16
// offset, length and type; only those triples are read. Every parameter's range of `data` is
// copied to the host and back, inputs too.
std::int32_t HCXC_Run_Server_Pgm(const char* program, const char* server, void* descriptor,
                                 void* data, void* returnBlock);

// The server's CCSID; 0 on success. A query that reaches the server is logged as kind "CCSID".
std::int32_t HCXC_Get_Server_CCSID(const char* server, std::uint16_t* ccsid);

// Runs one host CL command on the server (ADDLIBLE, CRTDUPOBJ, CALL).
std::int32_t HCXC_Run_Host_Cmd(const char* server, const char* command, void* returnBlock);
}
