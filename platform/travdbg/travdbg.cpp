// travdbg /e[HOST] /jJOB/USER/NUMBER /i PROGRAM: loads the debugger engine, initialises it
// (connecting to the host), prepares PROGRAM in the job when one is named and runs it to its
// end, and terminates the engine (which tells the launcher that the debugging ended). With no
// debug host configured (VQDRNDEBUGHOST unset or empty) it runs the embedded simulated host for
// the session.
#include "host/store.h"
#include "platform/system/library.h"
#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "platform/system/program_options.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ps = platform::system;

namespace {
const char kUsage[] =
    "usage: travdbg /e[HOST] /j[JOB/USER/NUMBER] [/i PROGRAM]\n"
    "Drives the debugger engine through one program: initialise (connecting to the debug host),\n"
    "prepare PROGRAM in the job, run it to its end, terminate. Without VQDRNDEBUGHOST it starts\n"
    "the embedded simulated host (hostsim) and stops it at the end. Status 0, or 1 when a\n"
    "request failed.\n"
    "  --help, --version   this text; the toolset's version\n";

using Bytes = std::vector<unsigned char>;
using Connect = int();
using Send = int(const void*, std::uint32_t);
using Receive = int(void**, std::uint32_t*, std::uint32_t*, std::uint32_t, std::uint32_t,
                    unsigned char);
using Disconnect = int();

void u32(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
}
void u16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<unsigned char>(v >> 8));
  b.push_back(static_cast<unsigned char>(v));
}
void text(Bytes& b, const std::string& s) {
  u16(b, static_cast<std::uint16_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
// A request: code, length, fields.
Bytes request(std::uint32_t code, const Bytes& fields) {
  Bytes b;
  u32(b, code);
  u32(b, static_cast<std::uint32_t>(8 + fields.size()));
  b.insert(b.end(), fields.begin(), fields.end());
  return b;
}

struct Engine {
  ps::Library library;
  Send* send = nullptr;
  Receive* receive = nullptr;
  // Sends a request and reads its reply and change packets; the reply's return code, or -1.
  // `reply` receives the reply packet itself.
  long exchange(const Bytes& req, std::string* message = nullptr, Bytes* reply = nullptr) {
    if (send(req.data(), static_cast<std::uint32_t>(req.size())) != 0) return -1;
    long rc = -1;
    for (int i = 0; i < 10000; ++i) {
      void* buffer = nullptr;
      std::uint32_t size = 0, count = 0;
      if (receive(&buffer, &size, &count, 0, 0, 0) != 0) return -1;
      if (count == 0 || !buffer) break;
      const auto* p = static_cast<const unsigned char*>(buffer);
      if (i == 0 && reply) reply->assign(p, p + count);
      if (i == 0 && count >= 16) {
        rc = (long(p[4]) << 24) | (long(p[5]) << 16) | (long(p[6]) << 8) | p[7];
        std::uint32_t at = (std::uint32_t(p[12]) << 24) | (std::uint32_t(p[13]) << 16) |
                           (std::uint32_t(p[14]) << 8) | p[15];
        if (message && at && at + 2 <= count) {
          std::uint32_t n = (std::uint32_t(p[at]) << 8) | p[at + 1];
          if (at + 2 + n <= count) message->assign(reinterpret_cast<const char*>(p + at + 2), n);
        }
      }
    }
    return rc;
  }
};

std::uint16_t at16(const Bytes& b, std::size_t at) {
  return b.size() < at + 2 ? 0 : static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// Runs the prepared program until it has ended: ExecuteProgram (2) with the action "run" (5),
// once more after each stop short of the end (a breakpoint, a watch, an exception). False,
// after saying why, when a request fails or the program keeps stopping.
bool runToTheEnd(Engine& engine, const std::string& program) {
  constexpr std::uint16_t ended = 3;
  for (int stops = 0; stops < 1000; ++stops) {
    // The thread (not read: the job's current thread runs), the action, a byte not read, the
    // location of a run to a line (part, view, file, line) and the step count, all unused here.
    Bytes run;
    u32(run, 0);
    run.push_back(5);
    run.push_back(0);
    for (int i = 0; i < 2; ++i) u16(run, 0);
    for (int i = 0; i < 3; ++i) u32(run, 0);
    std::string message;
    Bytes reply;
    long rc = engine.exchange(request(2, run), &message, &reply);
    if (rc != 0 || reply.size() < 30) {
      std::fprintf(stderr, "travdbg: run %s: %ld %s\n", program.c_str(), rc, message.c_str());
      return false;
    }
    // The reply body: the thread at 24, then why it stopped.
    if (at16(reply, 28) == ended) return true;
  }
  std::fprintf(stderr, "travdbg: run %s: the program did not end\n", program.c_str());
  return false;
}

// Starts hostsim on a free port of loopback; its port, or 0.
int startHostsim(ps::Process& sim, std::string& outFile) {
  const std::string tmp = ps::temporaryDirectory();
  if (tmp.empty()) return 0;
  outFile = tmp + "/travdbg-hostsim-" + std::to_string(ps::currentProcessId()) + ".out";
  ps::ProcessOptions o;
  o.standardInput = "/dev/null";
  o.standardOutput = outFile;
  std::string program = "hostsim";
  const std::string dir = ps::programDirectory();
  if (!dir.empty())
    if (auto p = ps::findOnPath("hostsim", {dir})) program = *p;
  sim = ps::Process::start(program, {"-port", "0", "-hostdir", platform::host::storeRoot()}, o);
  if (!sim.started()) return 0;
  const std::string prefix = "hostsim: listening on 127.0.0.1:";
  for (int i = 0; i < 2000 && sim.running(); ++i) {
    std::ifstream in(outFile);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(prefix, 0) == 0) return std::atoi(line.c_str() + prefix.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (int rc = ps::answerStandardOptions(argc, argv, "travdbg", kUsage); rc >= 0) return rc;
  std::string host, job, program;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("/e", 0) == 0) host = a.substr(2);
    else if (a.rfind("/j", 0) == 0) job = a.substr(2);
    else if (a == "/i" && i + 1 < argc) program = argv[++i];
  }

  ps::Process sim;
  std::string simOut;
  const char* configured = std::getenv("VQDRNDEBUGHOST");
  if (host.empty() && (!configured || !*configured)) {
    const int port = startHostsim(sim, simOut);
    if (!port) {
      std::fputs("travdbg: the simulated host did not start\n", stderr);
      if (sim.started()) sim.kill();
      return 1;
    }
    ::setenv("VQDRNDEBUGHOST", "127.0.0.1", 1);
    ::setenv("VQDRNDBGPORT", std::to_string(port).c_str(), 1);
  }
  auto stopSim = [&] {
    if (sim.started()) {
      sim.kill(15);
      if (sim.wait(std::chrono::seconds(5)).timedOut()) {
        sim.kill();
        sim.wait();
      }
    }
    if (!simOut.empty()) std::remove(simOut.c_str());
  };

  Engine engine;
  engine.library = ps::Library::load("dbgengine");
  auto* connect = engine.library.entryAs<Connect>("remote_connect");
  auto* disconnect = engine.library.entryAs<Disconnect>("remote_disconnect");
  engine.send = engine.library.entryAs<Send>("remote_send");
  engine.receive = engine.library.entryAs<Receive>("remote_receive");
  if (!connect || !disconnect || !engine.send || !engine.receive || connect() != 0) {
    std::fprintf(stderr, "travdbg: the debugger engine cannot be used: %s\n",
                 engine.library.error().c_str());
    stopSim();
    return 1;
  }

  int status = 0;
  // Initialise (29): front-end level 302, then the engine's arguments.
  Bytes init;
  u32(init, 302);
  u16(init, 0);
  u32(init, 8 + 10);
  text(init, "/e" + host);
  std::string message;
  long rc = engine.exchange(request(29, init), &message);
  if (rc != 0) {
    std::fprintf(stderr, "travdbg: initialise: %ld %s\n", rc, message.c_str());
    status = 1;
  } else if (!program.empty()) {
    // PrepareProgram (30): the offsets of the name, the parameters, three unused words and the
    // job, then the texts.
    Bytes prep;
    const std::uint32_t fixed = 8 + 6 * 4;
    const std::uint32_t nameAt = fixed, parmsAt = nameAt + 2 + std::uint32_t(program.size()),
                        jobAt = parmsAt + 2;
    for (std::uint32_t w : {nameAt, parmsAt, 0u, 0u, 0u, jobAt}) u32(prep, w);
    text(prep, program);
    text(prep, "");
    text(prep, job);
    message.clear();
    rc = engine.exchange(request(30, prep), &message);
    if (rc != 0) {
      std::fprintf(stderr, "travdbg: prepare %s: %ld %s\n", program.c_str(), rc, message.c_str());
      status = 1;
    } else {
      if (!runToTheEnd(engine, program)) status = 1;
      // TerminateProgram (25) lets the job go again.
      message.clear();
      rc = engine.exchange(request(25, {}), &message);
      if (rc != 0) {
        std::fprintf(stderr, "travdbg: end %s: %ld %s\n", program.c_str(), rc, message.c_str());
        status = 1;
      }
    }
  }
  // Terminate (42): the engine tells the launcher that the debugging ended.
  if (engine.exchange(request(42, {})) != 0) status = 1;
  disconnect();
  stopSim();
  return status;
}
