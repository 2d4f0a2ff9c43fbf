#include "tests/app/ProgramRunner.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TestFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

CProgramRun RunVelmora(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env, const std::string& cwd,
                       std::uint64_t address_space)
{
  const CTestFolder folder;
  const std::string out_path = folder / "out", err_path = folder / "err";

  std::map<std::string, std::string> variables;
  for (char** e = environ; *e; e++)
  {
    const char* eq = std::strchr(*e, '=');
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

  const std::string velmora = VELMORA_BIN_DIR "/velmora";
  const std::string limit = "--as=" + std::to_string(address_space);
  const std::string program = address_space ? "/usr/bin/prlimit" : velmora;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  if (address_space)
    for (const std::string* a : {&limit, &velmora})
      argv.push_back(const_cast<char*>(a->c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env_texts)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  CProgramRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
  {
    int status = 0;
    waitpid(pid, &status, 0);
    run.m_exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.m_out = ReadFileBytes(out_path);
  run.m_err = ReadFileBytes(err_path);
  return run;
}

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}
