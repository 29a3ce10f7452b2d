// The host name check of the toolset's name check library: the rules KarnOS applies to an
// object name. The prompters rely only on 0 = a valid name, anything else = not valid.
#pragma once

namespace namecheck {

// objectInfo: the caller's object-information text, passed through unchanged; kind 1 asks for
// an object name; result receives 14 bytes the prompters do not read.
int VfyKOSName(const char* objectInfo, const char* name, int kind, char* result);

}  // namespace namecheck
