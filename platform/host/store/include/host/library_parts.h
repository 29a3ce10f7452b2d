#pragma once
// What the emulated host's application development manager keeps beside its library parts
// (host/store.h): the last change of each part, as the toolset's update after a put reports it.
#include <optional>
#include <string>
#include <string_view>

namespace platform::host {

struct LibraryPartChange {
  std::string hostName;  // the member the update named, "LIB/FILE(MBR)"
  std::string stamp;     // 16 characters: the stamp the update gave
};

// Records the change of an existing part; false when there is no such part or a field cannot
// be kept (a host name of more than 33 characters, a stamp that is not 16 printable characters).
bool setLibraryPartChange(std::string_view server, std::string_view name,
                          const LibraryPartChange& change);
// The part's last recorded change, if any.
std::optional<LibraryPartChange> libraryPartChange(std::string_view server, std::string_view name);

}  // namespace platform::host
