// "ZRNBPV" for tests: the COBOL program verifier's entry, scripted by the environment.
//   ZRNBPV_LOG      appends "server|name|events|local|word1156" for each call
//   ZRNBPV_EVENTS   a file copied to the events file
//   ZRNBPV_OUTCOME  the result (0 when unset)
//   ZRNBPV_STOP     set: waits (at most ten seconds) for the editor's stop flag
#include "quiledit/extension.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

extern "C" int32_t EditInitQueryStop(int32_t** address);

extern "C" __attribute__((visibility("default"))) int qlnmpv(EditHandle*, const char* server,
                                                             const char* name, const char* events,
                                                             unsigned char* options, const char*,
                                                             int, int, char local) {
  if (const char* log = std::getenv("ZRNBPV_LOG")) {
    int32_t word = 0;
    std::memcpy(&word, options + 1156, 4);
    std::ofstream(log, std::ios::app) << server << '|' << name << '|' << events << '|'
                                      << int(local) << '|' << word << '\n';
  }
  // The glue must clear this word after every call.
  int32_t one = 1;
  std::memcpy(options + 1156, &one, 4);
  if (const char* from = std::getenv("ZRNBPV_EVENTS")) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream(events, std::ios::binary) << in.rdbuf();
  }
  if (std::getenv("ZRNBPV_STOP")) {
    int32_t* stop = nullptr;
    EditInitQueryStop(&stop);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stop && !*stop && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const char* outcome = std::getenv("ZRNBPV_OUTCOME");
  return outcome ? std::atoi(outcome) : 0;
}
