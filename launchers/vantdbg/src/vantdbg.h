#pragma once
// vantdbg: prepares the debugger's environment and starts the debugger user interface
// (travdbg); with PROMPT N it then calls the program on the host each time the engine has
// prepared it ("DBGSEM01") until the engine says the debugging ended ("DBGSEM02").
#include <string>
#include <string_view>

namespace vantdbg {

// Room of the texts the launcher builds; longer values are refused.
constexpr std::size_t kServerRoom = 63, kProgramRoom = 63, kCommandRoom = 255, kValueRoom = 255;

// The job identity text "JOB/USER/NUMBER" of a job identity block (job name, user name, job
// number: 10, 10 and 6 bytes). Empty for a shorter block or one whose fields are not host names
// (the number: digits).
std::string jobIdentity(std::string_view block);

// The program's whole run over its arguments; the exit status.
int run(int argc, char** argv);

// The help command of a topic: vistel with the book and the topic's words, waited for; its
// exit status.
int showHelp(const std::string& topic);

// A program of the toolset: beside this one, else along PATH.
std::string toolsetProgram(const std::string& name);

}  // namespace vantdbg
