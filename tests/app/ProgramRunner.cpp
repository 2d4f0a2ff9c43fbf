/*
 * Runs the program in a forked child and gathers its exit code and what it wrote to both output
 * streams. Both public runners open a descriptor for standard input and hand it to one shared
 * helper, which closes it. The helper sends output to files rather than pipes, so the child cannot
 * block on a full pipe while the parent only waits, and reads them once the child has ended.
 */
#include "tests/app/ProgramRunner.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace
{
// RunVelmora with `in` (open, closed here) as standard input.
CProgramRun RunWithInput(int in, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env, const std::string& cwd,
                         const CProgramLimits& limits)
{
  const CTestFolder folder;
  const std::string out_path = folder / "out", err_path = folder / "err";

  std::map<std::string, std::string> variables;
  for (char** e = environ; *e; e++)
  {
    const char* eq = std::strchr(*e, '=');
    // Splits at the first '=', so "A=b=c" gives the name A and the value "b=c".
    if (eq) variables[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
  for (const auto& [name, value] : env)
    if (value.empty())
      variables.erase(name);
    else
      variables[name] = value;
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : variables)
    env_texts.push_back(name + "=" + value);

  const std::string program = VELMORA_BIN_DIR "/velmora";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // These pointers reach into env_texts, which must not grow or change from here until the exec.
  std::vector<char*> envp;
  for (std::string& e : env_texts)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  // Everything the child needs is made before the fork: after it, only calls that are safe
  // in a child of a threaded process.
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  CProgramRun run;
  const pid_t pid = fork();
  if (pid == 0)
  {
    // Sets the soft and hard limit alike, so the program cannot raise it again; 0 leaves the
    // inherited limit.
    const auto limit = [](int resource, rlim_t value)
    {
      const rlimit r{value, value};
      return value == 0 || setrlimit(resource, &r) == 0;
    };
    // dup2 clears close-on-exec on its copies, so 0, 1 and 2 survive the exec while the originals
    // close.
    if ((!cwd.empty() && chdir(cwd.c_str()) != 0) || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0 || !limit(RLIMIT_AS, limits.m_address_space_bytes) ||
        !limit(RLIMIT_CPU, limits.m_cpu_seconds))
      _exit(127);
    // A pending alarm outlives execve, so it counts against the program itself.
    if (limits.m_wall_seconds) alarm(limits.m_wall_seconds);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (pid > 0)
  {
    int status = 0;
    waitpid(pid, &status, 0);
    // A run ended by SIGALRM (14) gives 142; if fork failed, the code stays -1.
    run.m_exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  for (int fd : {in, out, err})
    close(fd);
  run.m_out = ReadFileBytes(out_path);
  run.m_err = ReadFileBytes(err_path);
  return run;
}

} // namespace

CProgramRun RunVelmora(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env, const std::string& cwd,
                       const CProgramLimits& limits)
{
  return RunWithInput(open("/dev/null", O_RDONLY | O_CLOEXEC), args, env, cwd, limits);
}

CProgramRun RunVelmoraOnTerminal(const std::vector<std::string>& args, const std::string& typed,
                                 const std::vector<std::pair<std::string, std::string>>& env,
                                 unsigned int wall_seconds)
{
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {};
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode{};
  if (terminal < 0 || tcgetattr(terminal, &mode) != 0) return {};
  // Only echo is cleared: line mode must stay on, since it is what turns ^D into end of input.
  // `typed` should end with a line break, as after "yes" alone ^D would merely hand over "yes".
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(terminal, TCSANOW, &mode);
  // Lines wait in the terminal's input until they are read; ^D at a line's start ends the input.
  const std::string input = typed + "\x04";
  if (write(master, input.data(), input.size()) != static_cast<ssize_t>(input.size())) return {};
  CProgramLimits limits;
  limits.m_wall_seconds = wall_seconds;
  CProgramRun run = RunWithInput(terminal, args, env, {}, limits);
  // Held open until the run is over, because closing the master hangs up the terminal.
  close(master);
  return run;
}

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  // "a\n\nb\n" gives "a", "" and "b": the final break adds no empty line, and empty text gives
  // none.
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}
