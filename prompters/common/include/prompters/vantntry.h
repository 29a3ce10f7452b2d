// The single export of each prompter library, looked up by name by the toolset programs that
// prompt a host command. The class-library types of its parameters are, on this platform: the
// owner window an opaque window pointer (none for a call without a dialog), the strings
// std::string (the settings record as raw bytes, zero bytes included).
#pragma once

#include <cstdint>
#include <string>

#define VANT_PROMPTER_EXPORT __attribute__((visibility("default")))

extern "C" {

// owner: owner of the modal dialog; objectInfo: handed to every host name check; commandName:
// not read; flagWord: read once (bit 0 rebuild only, plus the prompter's kind bit); reserved:
// 0; rectangle: four integers, the dialog's placement in, its final rectangle out (OK only);
// settingsRecord: the stored record in, the edited record out (OK only); commandTemplate: the
// rebuilt template.
VANT_PROMPTER_EXPORT void VANTntryPoint(void* owner, const std::string* objectInfo,
                                        const std::string* commandName, const uint32_t* flagWord,
                                        uint32_t reserved, int32_t* rectangle,
                                        std::string& settingsRecord,
                                        std::string& commandTemplate);

using VANTntryPointFunction = void (*)(void*, const std::string*, const std::string*,
                                       const uint32_t*, uint32_t, int32_t*, std::string&,
                                       std::string&);
}
