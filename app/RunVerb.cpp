// velmora run DOC COMMAND: runs a command that a loaded plug-in registered, by its English
// name, answering its prompts from the command line or the terminal, and saves the changed
// document when asked.

#include "app/ConsoleUserInterface.h"
#include "app/ExitCode.h"
#include "app/HostSession.h"
#include "app/ImageOptionFlags.h"
#include "app/ImageSize.h"
#include "app/InterruptScope.h"
#include "app/JsonProgress.h"
#include "app/OutputCheck.h"
#include "app/Program.h"
#include "app/RunReport.h"
#include "app/RunRequest.h"
#include "app/Verbs.h"
#include "geometry/UdimTiles.h"
#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoCommand.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/CRhinoObject.h"
#include "plugin/CommandChecks.h"
#include "transfer/ImageNameTemplate.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>

namespace
{
// The command line's texts, not yet split or checked; ReadRunArguments turns them into a request.
// The options are bound to these fields, so the struct must not move between definition and run.
struct CRunArguments
{
  std::string m_document;
  std::string m_command;
  std::vector<std::string> m_select;
  bool m_bSelectAll = false;
  std::vector<std::string> m_answers; // PROMPT=VALUE
  std::vector<std::string> m_picks;   // "A,B": one pick's objects
  std::vector<std::string> m_options; // "Name=value"
  std::string m_image;
  std::string m_size;
  std::string m_save_path;
  bool m_bForce = false;
  std::vector<std::string> m_also_writes; // further files the command writes, named in answers
  CImageOptionFlags m_image_flags;
  // The three option pointers tell an option that was not given from one given with an empty text,
  // by their count.
  const CLI::Option* m_image_option = nullptr;
  const CLI::Option* m_size_option = nullptr;
  const CLI::Option* m_save_option = nullptr;
};

// Exit code for each command result.
struct CResultRow
{
  CRhinoCommand::result m_result;
  int m_exit_code;
  const char* m_outcome; // null: success, nothing to say
};
// The failure row must stay last, because ResultRow falls back to the last row. Each outcome text
// is put after the command's name, as in "BakeTextures had nothing to do".
const CResultRow result_rows[] = {
    {CRhinoCommand::success, exit_success, nullptr},
    {CRhinoCommand::cancel, exit_cancelled, "was cancelled or picked nothing"},
    {CRhinoCommand::nothing, exit_cancelled, "had nothing to do"},
    {CRhinoCommand::failure, exit_failed, "failed"},
};

// A result outside the table counts as a failure.
const CResultRow& ResultRow(CRhinoCommand::result result)
{
  for (const CResultRow& row : result_rows)
    if (row.m_result == result) return row;
  return result_rows[std::size(result_rows) - 1];
}

// The names for the message about an unknown command, in the table's order, or "none" when the
// table is empty.
std::string KnownCommands()
{
  const CRhinoCommandTable& table = RhinoApp().CommandTable();
  std::string names;
  for (int i = 0; i < table.CommandCount(); i++)
    names += (names.empty() ? "" : ", ") + ON_wString(table.Command(i)->EnglishCommandName()).ToUtf8();
  return names.empty() ? "none" : names;
}

// The run verb's texts as a request: --answer PROMPT=VALUE, --pick A,B and --option NAME=VALUE.
bool ReadRunArguments(const CRunArguments& args, CRunRequest& request, std::string& error)
{
  request.m_document = args.m_document;
  request.m_command = args.m_command;
  request.m_select = args.m_select;
  request.m_bSelectAll = args.m_bSelectAll;
  // The optional fields are set only when the option was given, so the request can tell no answer
  // from an empty one.
  if (args.m_image_option->count() > 0) request.m_image = args.m_image;
  if (args.m_size_option->count() > 0) request.m_size = args.m_size;
  for (const std::string& answer : args.m_answers)
  {
    // Only the first '=' splits, so a value may hold more of them: "Name=a=b" answers the prompt
    // "Name" with "a=b".
    const std::size_t equals = answer.find('=');
    if (equals == std::string::npos)
    {
      error = "bad --answer " + answer + ": expected PROMPT=VALUE";
      return false;
    }
    // When a prompt is answered twice, the later answer replaces the earlier one.
    request.m_answers[answer.substr(0, equals)] = answer.substr(equals + 1);
  }
  for (const std::string& pick : args.m_picks)
  {
    // Each --pick adds its own list, even an empty one, because the lists answer the object
    // prompts in turn.
    std::vector<std::string>& objects = request.m_picks.emplace_back();
    for (std::size_t start = 0; start <= pick.size();)
    {
      // The last name has no comma after it, so the end of the text stands in for one. "A,,B"
      // gives A, skips the empty name at position 2, then gives B and leaves the loop with start
      // at 5, past the size of 4.
      const std::size_t comma = std::min(pick.find(',', start), pick.size());
      if (comma > start) objects.push_back(pick.substr(start, comma - start));
      start = comma + 1;
    }
  }
  for (const std::string& option : args.m_options)
  {
    const std::size_t equals = option.find('=');
    // An option needs a name, so "=value" is refused here as well as a text without '='.
    if (equals == std::string::npos || equals == 0)
    {
      error = "bad --option " + option + ": expected NAME=VALUE";
      return false;
    }
    request.m_options.emplace_back(option.substr(0, equals), option.substr(equals + 1));
  }
  request.m_image_flags = args.m_image_flags;
  // A bare --save stores an empty path, which RunCommandRequest takes as the document's own.
  if (args.m_save_option->count() > 0) request.m_save = args.m_save_path;
  request.m_bForce = args.m_bForce;
  request.m_also_writes = args.m_also_writes;
  return true;
}
} // namespace

// `error` must be empty on entry, because the loop over the command options reports a bad image
// option only through it.
bool ReadRunAnswers(const CRunRequest& args, CConsoleUserInterface::CAnswers& answers, std::string& error)
{
  answers.m_image_path = args.m_image;
  if (args.m_size)
  {
    int width = 0, height = 0;
    if (!ParseImageSize(*args.m_size, width, height))
    {
      error = "bad --size " + *args.m_size + ": expected WxH, whole numbers of pixels from 1 to 65536";
      return false;
    }
    answers.m_width = width;
    answers.m_height = height;
  }
  answers.m_strings = args.m_answers;
  answers.m_picks = args.m_picks;
  // Image options given as command options go through the same door as the flags.
  CImageOptionFlags image_flags = args.m_image_flags;
  // An option that the image door does not take is passed on to the command under its own name.
  for (const auto& [name, value] : args.m_options)
    if (!TakeImageOptionNamed(name, value, image_flags, error)) answers.m_options.emplace_back(name, value);
  // The return value above says whether an option was taken, not whether its value was good, so a
  // bad value shows up only here.
  if (!error.empty()) return false;
  if (!ReadImageOptionFlags(image_flags, answers.m_image_options, answers.m_given_image_options, error))
    return false;
  // Comes last because the check needs the bit depth read just above. Without the request's flag
  // or without an image it is skipped and the answers are good.
  return !args.m_bCheckImageFormat || !args.m_image ||
         CRhinoFloatImage::CheckOutputFormat(*args.m_image, answers.m_image_options.m_bits, error);
}

// Goes from checks to work: read the answers, open or borrow the session, select, check every
// output, find the command, run it, report, save. Each failure returns at its own step, so a
// refused argument or output leaves the command unrun, and a failed command leaves the document
// unsaved.
int RunCommandRequest(const CProgram& program, const CRunRequest& args)
{
  // The run is one item, named by its image (or template), else its document.
  if (program.m_json_progress) program.m_json_progress->ItemStarted(args.m_image.value_or(args.m_document));
  CConsoleUserInterface::CAnswers answers;
  std::string error;
  if (!ReadRunAnswers(args, answers, error)) return program.Fail(exit_bad_input, error);
  // Without a terminal the interface gets no input stream, and without progress no stream to draw
  // on.
  CConsoleUserInterface ui(answers, program.CanAsk() ? &std::cin : nullptr, std::cerr,
                           program.ShowsProgress() ? stderr : nullptr, program.m_bQuiet,
                           program.m_json_progress);
  // What the command wrote and warned of goes into the run's record, however the run ends.
  struct CRecordOnExit
  {
    const CProgram& m_program;
    const CConsoleUserInterface& m_ui;
    // Runs on each return from here on. Locals are destroyed in reverse order, so `ui`, made
    // earlier, still exists when its images and warnings are read.
    ~CRecordOnExit()
    {
      if (m_program.m_report) m_program.m_report->Add(m_ui.WrittenImages(), m_ui.Warnings());
    }
  } record{program, ui};
  // Stays empty when a session is borrowed. It is declared after `ui`, so a session of the run's
  // own ends before the interface it was given.
  std::optional<CHostSession> own_session;
  // A borrowed session answers through this run's interface while it runs.
  struct CBorrowedInterface
  {
    bool m_bBorrowed;
    ~CBorrowedInterface()
    {
      // `ui` ends with this function while the borrowed session lives on, so the pointer set below
      // must be cleared first.
      if (m_bBorrowed) RhinoApp().SetUserInterface(nullptr);
    }
  } borrowed{args.m_session != nullptr};
  if (args.m_session)
  {
    RhinoApp().SetUserInterface(&ui);
    // Drops what an earlier run in the same session left selected, which this command would
    // otherwise work on too.
    args.m_session->Document().UnselectAll();
  }
  else
  {
    own_session.emplace(&ui);
    if (!own_session->LoadPlugIn(error) || !own_session->OpenDocument(args.m_document, error))
      return program.Fail(exit_bad_input, error);
  }
  CHostSession& session = args.m_session ? *args.m_session : *own_session;
  CRhinoDoc& doc = session.Document();
  // The flag is part of the loop's condition, so without it no object is visited.
  for (int i = 0; args.m_bSelectAll && i < doc.ObjectCount(); i++)
    doc.Select(doc.Object(i));
  for (const std::string& name : args.m_select)
  {
    const CRhinoObject* object = doc.FindObject(ON_wString(name.c_str()));
    if (!object) return program.Fail(exit_bad_input, "no object named " + name + " in " + args.m_document);
    doc.Select(object);
  }
  // Must run before the selected objects are gathered below, since it may select more of them and
  // their output names have to be checked as well.
  if (args.m_prepare)
    if (std::string refused = args.m_prepare(doc, ui.Answers()); !refused.empty())
      return program.Fail(exit_bad_input, refused);
  // Nothing the run reads or writes twice is overwritten, and every output can be written,
  // before any work; --save may write over the document itself.
  const std::string save_path = !args.m_save || args.m_save->empty() ? args.m_document : *args.m_save;
  // The image files expected from the command, worked out before it runs. They are checked with
  // the other outputs, and with maps or --udim they are also the names reported at the end.
  std::vector<std::string> images;
  // With --udim, the files of each selected object's tiles (none when it touches none: the
  // command says so).
  const CRhinoImageOptions& image_options = answers.m_image_options;
  const bool bUdim = image_options.m_bUdim;
  ON_SimpleArray<const CRhinoObject*> selected;
  doc.SelectedObjects(selected);
  const auto tiles_of = [&](const CRhinoObject& object)
  {
    ON_SimpleArray<const ON_Mesh*> meshes;
    object.GetMeshes(ON::default_mesh, meshes);
    // Without --udim a single tile 0 stands for the whole image, so the loops below run once for
    // each object.
    return bUdim ? UdimTilesToBake(TouchedUdimTiles(meshes), image_options.m_tiles) : std::vector<int>{0};
  };
  // One of three cases fills the list: the path as given, one path for each object's tiles, or a
  // name template expanded for objects, tiles and maps.
  if (answers.m_image_path && args.m_image_maps.empty() && !bUdim) images.push_back(*answers.m_image_path);
  if (answers.m_image_path && args.m_image_maps.empty() && bUdim)
    for (int i = 0; i < selected.Count(); i++)
      for (const int tile : tiles_of(*selected[i]))
        images.push_back(UdimTilePath(*answers.m_image_path, tile));
  if (answers.m_image_path && !args.m_image_maps.empty())
  {
    // The names the command will make, as it makes them: each selected object's tiles and
    // each tile's maps in turn.
    std::vector<CImageNameFields> fields;
    for (int i = 0; i < selected.Count(); i++)
      for (const int tile : tiles_of(*selected[i]))
        for (const std::string& map : args.m_image_maps)
        {
          // Starts from the size that was asked for, or 0 when none was. TileSize takes both by
          // reference, so a tile can have a size of its own before the size goes into the name.
          int width = answers.m_width.value_or(0), height = answers.m_height.value_or(0);
          image_options.TileSize(tile, width, height);
          fields.push_back({CommandObjectName(*selected[i]), map,
                            std::to_string(width) + "x" + std::to_string(height),
                            bUdim ? std::optional<std::string>(std::to_string(tile)) : std::nullopt});
        }
    // With --udim the template is first passed through TileNameTemplate, and each entry of
    // `fields` then carries its tile number.
    if (!ExpandImageNames(bUdim ? TileNameTemplate(*answers.m_image_path) : *answers.m_image_path, fields,
                          images, error))
      return program.Fail(exit_bad_input, error);
  }
  std::vector<CRunOutput> outputs;
  for (const std::string& image : images)
    outputs.push_back({image});
  for (const std::string& path : args.m_also_writes)
    outputs.push_back({path});
  if (args.m_save) outputs.push_back({save_path, true});
  int refused_code = exit_success;
  // Covers images, further files and the saved document in one call, so that clashes between them
  // can be found too. An empty text means accepted; otherwise refused_code holds the exit code.
  if (std::string refused = CheckRunOutputs(outputs, doc, args.m_bForce, refused_code, args.m_also_reads);
      !refused.empty())
    return program.Fail(refused_code, refused);
  const ON_wString command(args.m_command.c_str());
  // An unknown name has to end here, because the result of RunCommand is dereferenced below
  // without a test.
  if (!RhinoApp().CommandTable().FindCommand(command))
    return program.Fail(exit_bad_input,
                        "unknown command " + args.m_command + " (known: " + KnownCommands() + ")");

  program.Note("running " + args.m_command + " on " + doc.Path());
  // The last error belongs to the application and not to this run, so a reason left by an earlier
  // command would otherwise be reported as this one's.
  RhinoApp().SetLastError({});
  // The lambda limits the interrupt scope to the command itself, so it has ended before the result
  // is judged. The returned reference points into the static table and stays valid.
  const CResultRow& row = [&]() -> const CResultRow&
  {
    const CInterruptScope interrupt; // Ctrl-C stops the work
    return ResultRow(*RhinoApp().CommandTable().RunCommand(command, doc));
  }();
  // Tested before the other outcomes, so that a command stopped by Ctrl-C is reported as cancelled
  // whichever unsuccessful result it returned. One that still succeeded counts as a success.
  if (row.m_result != CRhinoCommand::success && CRhinoApp::EscapeKeyPressed())
    return program.Fail(exit_cancelled, CRhinoApp::kCancelledReason);
  // Applies even to a successful command: an image option that was refused makes the run end as
  // bad input.
  if (!ui.RefusedImageOption().empty())
    return program.Fail(exit_bad_input, args.m_command + " " + ui.RefusedImageOption());
  // A failure with a reason is one line, with the exit code of what it was about.
  if (row.m_result == CRhinoCommand::failure && !RhinoApp().LastError().empty())
    return program.Fail(RhinoApp().LastErrorKind() == CRhinoApp::error_kind::input ? exit_bad_input
                                                                                   : row.m_exit_code,
                        RhinoApp().LastError());
  // Gives a likelier cause than the general text when several objects were preselected and the
  // command cancelled.
  if (row.m_result == CRhinoCommand::cancel && args.m_select.size() > 1)
    return program.Fail(row.m_exit_code, args.m_command + " did not take the " +
                                             std::to_string(args.m_select.size()) +
                                             " objects selected with --select (it may pick only one)");
  // Only the success row has no outcome text, so the code below runs only after a success.
  if (row.m_outcome) return program.Fail(row.m_exit_code, args.m_command + " " + row.m_outcome);
  // A name template the command expanded itself (`run` of several objects) says each file.
  const bool bExpanded = ui.AnsweredImagePath().find('{') != std::string::npos && !ui.WrittenImages().empty();
  // At most one of the three reports applies: the single answered path, the files of a template
  // that the command expanded itself, or the names worked out beforehand for maps or --udim.
  if (!ui.AnsweredImagePath().empty() && args.m_image_maps.empty() && !bUdim && !bExpanded)
    program.Say("wrote " + ui.AnsweredImagePath());
  // These names come from what the interface recorded as written, since `images` holds only the
  // template here.
  for (std::size_t i = 0; bExpanded && args.m_image_maps.empty() && !bUdim && i < ui.WrittenImages().size();
       i++)
    program.Say("wrote " + ui.WrittenImages()[i].m_path);
  for (std::size_t i = 0;
       !ui.AnsweredImagePath().empty() && (!args.m_image_maps.empty() || bUdim) && i < images.size(); i++)
    program.Say("wrote " + images[i]);

  // Saving comes after the command's success and its reports, so a failed save does not hide which
  // images were written.
  if (args.m_save)
  {
    if (!session.SaveDocument(save_path, error)) return program.Fail(exit_failed, error);
    program.Say("saved " + save_path);
  }
  // Reached only when everything succeeded, the save included; the failing returns above skip it.
  if (program.m_json_progress) program.m_json_progress->ItemDone();
  return exit_success;
}

namespace
{
// Turns the texts into a request and runs it the way the other verbs do, so only the splitting of
// texts is particular to this verb.
int Run(const CProgram& program, const CRunArguments& args)
{
  CRunRequest request;
  std::string error;
  if (!ReadRunArguments(args, request, error)) return program.Fail(exit_bad_input, error);
  return RunCommandRequest(program, request);
}
} // namespace

CVerbRunner DefineRunVerb(CLI::App& verb)
{
  // Held by both the bound options and the returned runner, so it outlives this function until the
  // verb has run.
  auto args = std::make_shared<CRunArguments>();
  verb.add_option("DOC", args->m_document, "The document file")->required();
  verb.add_option("COMMAND", args->m_command, "The command's English name, e.g. BakeTextures")->required();
  // An option bound to a vector would otherwise take the words after it as more values. With extra
  // arguments off, each --select takes one, and a DOC or COMMAND that follows stays positional.
  verb.add_option("--select", args->m_select, "Pre-select the object with this name or id (repeatable)")
      ->type_name("NAME|ID")
      ->allow_extra_args(false);
  verb.add_flag("--select-all", args->m_bSelectAll, "Pre-select every object of the document");
  verb.add_option("--answer", args->m_answers, "Answer the text prompt PROMPT with VALUE (repeatable)")
      ->type_name("PROMPT=VALUE")
      ->allow_extra_args(false);
  // Commas are split later, in ReadRunArguments, so one --pick stays one text here and answers one
  // prompt.
  verb.add_option(
          "--pick", args->m_picks,
          "Answer the next object prompt with these objects, by name or id, comma-separated (repeatable)")
      ->type_name("NAME[,NAME...]")
      ->allow_extra_args(false);
  verb.add_option("--option", args->m_options, "Set a command option, e.g. Map=appearance (repeatable)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  args->m_image_option =
      verb.add_option("--image", args->m_image, "Answer the save-image prompt with this file")
          ->type_name("PATH");
  args->m_size_option = verb.add_option("--size", args->m_size, "Answer the save-image prompt with this size")
                            ->type_name("WxH");
  AddImageOptionFlags(verb, args->m_image_flags);
  // The value is optional, so a word directly after --save is taken as its path. To save over DOC,
  // --save must come last or before another option.
  args->m_save_option =
      verb.add_option("--save", args->m_save_path, "Write the changed document (to PATH, else over DOC)")
          ->expected(0, 1)
          ->type_name("[PATH]");
  verb.add_flag("--force", args->m_bForce, "With --save, replace a document file that is read-only");
  verb.add_option("--also-writes", args->m_also_writes,
                  "A further file the command writes (one that an --answer names), checked with the other "
                  "outputs before any work (repeatable)")
      ->type_name("PATH")
      ->allow_extra_args(false);
  // Captures the shared pointer by value; the fields are read when the runner is called, after
  // parsing has filled them.
  return [args](const CProgram& program) { return Run(program, *args); };
}
