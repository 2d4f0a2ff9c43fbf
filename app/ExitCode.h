#pragma once
// The program's exit codes.

enum EExitCode : int
{
  exit_success = 0,
  exit_cancelled = 1, // the user cancelled, or nothing was picked
  exit_bad_input = 2, // bad arguments, or a document, mesh, image or module that cannot be read
  exit_failed = 3,    // the command or the work it asked for failed
};
