// velmora: the host's front. Loads the plug-in module, opens documents and runs what the
// verbs ask; see `velmora --help` and the README for verbs, flags and exit codes.

#include "app/ExitCode.h"
#include "app/HostSession.h"
#include "app/Program.h"
#include "app/RunReport.h"
#include "app/Verbs.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rdk/CRhRdkSharedTextureCache.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoPlugIn.h"
#include "host/rhino/CRhinoPlugInManager.h"

#include <CLI/CLI.hpp>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace
{
// "velmora 0.1" and the plug-in module's name and version, or why it cannot be loaded.
int PrintVersion(const CProgram& program)
{
  // Printed before the plug-in is loaded, so the program's own version appears even when the load
  // fails and the exit code is exit_bad_input.
  std::printf("velmora %s\n", VELMORA_VERSION);
  CHostSession session(nullptr);
  std::string error;
  if (!session.LoadPlugIn(error)) return program.Fail(exit_bad_input, error);
  const CRhinoPlugInManager& plugins = RhinoApp().PlugIns();
  for (int i = 0; i < plugins.PlugInCount(); i++)
  {
    const CRhinoPlugIn& plugin = *plugins.PlugInInfo(i).m_plugin;
    std::printf("plug-in %s %s (%s)\n", ON_wString(plugin.PlugInName()).ToUtf8().c_str(),
                ON_wString(plugin.PlugInVersion()).ToUtf8().c_str(), plugins.PlugInInfo(i).m_file.c_str());
  }
  return exit_success;
}

// The value of the environment variable `name`; empty when it is unset.
std::string Environment(const char* name)
{
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Opens the shared texture cache that --shared-cache or VELMORA_SHARED_CACHE names, if any.
// False with the reason in `error`.
bool OpenSharedCache(std::string folder, const std::string& max, std::string& error)
{
  if (folder.empty()) folder = Environment("VELMORA_SHARED_CACHE");
  if (folder.empty())
  {
    if (max.empty()) return true;
    error = "--shared-cache-max needs a shared cache (--shared-cache DIR or VELMORA_SHARED_CACHE)";
    return false;
  }
  std::uint64_t max_bytes = 0;
  if (!max.empty() && !CRhRdkSharedTextureCache::ParseSize(max, max_bytes, error))
  {
    error = "--shared-cache-max: " + error;
    return false;
  }
  auto cache =
      CRhRdkSharedTextureCache::Open(folder, Environment("VELMORA_CACHE_KEY_FILE"), max_bytes, error);
  if (!cache) return false;
  CRhRdkSharedTextureCache::Use(std::move(cache));
  return true;
}

// The shared cache at the end of the run: a run that stored nothing trims it to its limit
// (so that a farm can leave the limit to one run), then its line, always when entries
// failed their check, else with --verbose.
void FinishSharedCache(const CProgram& program)
{
  CRhRdkSharedTextureCache* cache = CRhRdkSharedTextureCache::Current();
  if (!cache) return;
  if (cache->Counts().m_stores == 0) cache->Trim();
  const CRhRdkSharedTextureCache::CCounts counts = cache->Counts();
  const std::string line = "shared texture cache: " + std::to_string(counts.m_hits) + " hits, " +
                           std::to_string(counts.m_stores) + " stored, " + std::to_string(counts.m_evicted) +
                           " evicted, " + std::to_string(counts.m_rejected) +
                           " failed their check and were baked again";
  if (counts.m_rejected > 0)
    std::fprintf(stderr, "velmora: %s\n", line.c_str());
  else
    program.Note(line);
}

int Main(int argc, char** argv, CProgram& program)
{
  CLI::App app("velmora: bakes render materials into bitmaps through the Velmora plug-in", "velmora");
  app.footer("Exit codes: 0 success, 1 cancelled or nothing picked, 2 bad arguments or unreadable input "
             "(and warnings with --strict), 3 the command failed.");
  CLI::Option* quiet = app.add_flag("-q,--quiet", program.m_bQuiet, "Show no progress and no notes");
  app.add_flag("-v,--verbose", program.m_bVerbose, "Say what is being done")->excludes(quiet);
  app.add_flag("--strict", program.m_bStrict,
               "End with exit code 2 after the work when anything was warned about");
  app.add_flag("--json", program.m_bJson,
               "Print the run's record as one JSON object on standard output (info, bake, transfer, "
               "bake-set, export; docs/json-output.md)");
  bool bVersion = false;
  app.add_flag("--version", bVersion, "Print the program's and the plug-in's versions");
  int threads = 0;
  app.add_option("--threads", threads,
                 "Threads for the pixel loops and image writing (default: every core; "
                 "1: one thread; more than the cores counts as every core)")
      ->check(CLI::PositiveNumber);
  std::string shared_cache, shared_cache_max;
  app.add_option("--shared-cache", shared_cache,
                 "A texture cache folder that a farm's machines share (also VELMORA_SHARED_CACHE), used "
                 "after the private one; its entries are signed with the farm key in the file that "
                 "VELMORA_CACHE_KEY_FILE names");
  app.add_option("--shared-cache-max", shared_cache_max,
                 "The shared cache's size limit (500M, 10G); the least recently used entries go first");
  std::string up = "y";
  app.add_option("--up", up,
                 "The up axis of OBJ, PLY and other mesh files without one of their own when opened as "
                 "documents (glTF, Collada and FBX say their own)")
      ->check(CLI::IsMember({"y", "z"}))
      ->default_str("y");

  std::vector<std::pair<CLI::App*, CVerbRunner>> runners;
  std::string verbs;
  for (const CVerb& verb : ProgramVerbs())
  {
    CLI::App* sub = app.add_subcommand(verb.m_name, verb.m_summary);
    sub->fallthrough();
    runners.emplace_back(sub, verb.m_define(*sub));
    verbs += (verbs.empty() ? "" : ", ") + std::string(verb.m_name);
  }
  app.require_subcommand(0, 1);
  app.allow_extras(false);

  try
  {
    app.parse(argc, argv);
  }
  catch (const CLI::ParseError& e)
  {
    if (e.get_exit_code() == 0) // --help
      return app.exit(e);
    // A first word that is no verb.
    for (int i = 1; i < argc; i++)
    {
      if (argv[i][0] == '-') continue;
      if ((", " + verbs + ", ").find(", " + std::string(argv[i]) + ", ") == std::string::npos)
        return program.Fail(exit_bad_input, std::string("unknown verb ") + argv[i] + " (verbs: " + verbs +
                                                "; see velmora --help)");
      break;
    }
    return program.Fail(exit_bad_input, std::string(e.what()) + " (see velmora --help)");
  }
  if (bVersion) return PrintVersion(program);

  if (std::string error; !OpenSharedCache(shared_cache, shared_cache_max, error))
    return program.Fail(exit_bad_input, error);

  // The program's pool: every core unless --threads limits it. A count above the cores is
  // capped there: the pool could not use more, and the thread library sizes its tables by it.
  std::optional<tbb::global_control> pool;
  if (threads > 0)
    pool.emplace(tbb::global_control::max_allowed_parallelism,
                 static_cast<std::size_t>(std::min(threads, tbb::info::default_concurrency())));

  CHostSession::s_bMeshFileYUp = up == "y";

  for (const auto& [sub, run] : runners)
    if (sub->parsed())
    {
      const std::string verb = sub->get_name();
      constexpr const char* kJsonVerbs[] = {"info", "bake", "transfer", "bake-set", "export"};
      if (program.m_bJson &&
          std::find(std::begin(kJsonVerbs), std::end(kJsonVerbs), verb) == std::end(kJsonVerbs))
        return program.Fail(exit_bad_input,
                            "--json is for info, bake, transfer, bake-set and export, not " + verb);
      const auto start = std::chrono::steady_clock::now();
      CRunReport report;
      report.m_command = verb;
      program.m_report = &report;
      int code = run(program);
      FinishSharedCache(program);
      code = program.Finish(code);
      if (program.m_bJson)
        std::printf(
            "%s\n",
            report
                .ToJson(VELMORA_VERSION, code,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count())
                .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                .c_str());
      program.m_report = nullptr;
      return code;
    }
  return program.Fail(exit_bad_input, "a verb is required (verbs: " + verbs + "; see velmora --help)");
}
} // namespace

int main(int argc, char** argv)
{
  // Declared outside the try block so that the handlers can still report through it.
  CProgram program;
  RhinoApp().ClearWarnings();
  // Whatever a library throws ends the run with one line, never an abort.
  try
  {
    return Main(argc, argv, program);
  }
  catch (const std::exception& e)
  {
    return program.Fail(exit_failed, std::string("unexpected failure: ") + e.what());
  }
  catch (...)
  {
    return program.Fail(exit_failed, "unexpected failure");
  }
}
