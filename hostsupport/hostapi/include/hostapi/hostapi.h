#pragma once
// hostapi: host APIs and the toolset's host programs for workstation programs, through the host
// communication library (hostcommw). Every exported function returns a small result: 0 success,
// 1-6 and 24 communication failures, 7 no memory, 10-17, 19, 30, 32, 42, 43 host exceptions,
// 12 a host exception not in the table, 31 a host program that ended with a message, 1002-1206,
// 1099 and 1110 workstation file errors.
#include <cstdint>
#include <string>

extern "C" {
// The calling thread's current server: every host call of the thread goes to it. 0, or 24 when
// the thread already uses 21 other servers (the name is then refused and nothing changes).
std::int32_t SetServer(const char* name);
// The same for a blank-padded name of 8 characters, cut in place at its first blank.
std::int32_t VSetServer(char* name8);
const char* GetServer();
const char* GetCacheFileName();

// Results in the 1000 range for a workstation error number.
std::int32_t SetDosRC(std::uint32_t error);

// Fixed-width host fields and C strings, in place; a width of 0 stands for 10. The buffer has
// room for width + 1 bytes.
void KarnParmToPCParm(char* buffer, std::int32_t width);
void PCParmToQMWParm(char* buffer, const char* defaultText, std::int32_t width);

// The diagnostic sounds: silent (1) unless the marker file SOUNDON is in the directory the
// setting DURNDIR (programs named WQTE...) or MELKDIR names; 0 after playing.
std::int32_t HapiBeep(std::int32_t type, std::int32_t unused);
std::int32_t VTuneBeep(std::int32_t* type, std::int32_t* unused);

// Code of the last host-communication call and of the last list request, per thread.
extern thread_local std::int32_t apiRtnCode;
extern thread_local std::int32_t HapiRC;
}

// 1-based positions of the first and second slash outside double quotes of a qualified name.
std::int32_t FirstSlashPosition(const std::string& name);
std::int32_t SecondSlashPosition(const std::string& name);
