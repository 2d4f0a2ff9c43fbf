#pragma once
// Verbs that are a plug-in command under a plainer name run it through the run verb, so
// that they behave exactly as `velmora run` does: the same prompts, messages and codes.

#include <string>
#include <vector>

class CProgram;

// Runs `velmora run` with `arguments` (as they would follow "run" on the command line) and
// returns its exit code; arguments the run verb refuses give exit_bad_input with its reason.
int RunThroughRunVerb(const CProgram& program, const std::vector<std::string>& arguments);
