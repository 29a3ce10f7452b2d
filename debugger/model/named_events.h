#pragma once
// The named events the engine signals for its launcher: "DBGSEM01" when a program has been
// prepared for debugging, "DBGSEM02" when the debugging run ends or a request fails with a
// debugger exception. The engine only opens them: an event that does not exist (the engine was
// started without the launcher) is left alone.
#include <string_view>

namespace dbgreq {

inline constexpr const char* programPreparedEvent = "DBGSEM01";
inline constexpr const char* debugEndedEvent = "DBGSEM02";

// Opens the event and sets it when it exists; answers whether it existed.
bool signal_named_event(std::string_view name);

}  // namespace dbgreq
