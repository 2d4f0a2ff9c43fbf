#pragma once
// The record of one run of the program: every image written, each item of a set with its
// outcome, the warnings and the time. The verbs fill it as they work; --json prints it
// (docs/json-output.md), the set's summary table reads it, and a sink (IRunReportSink) hears of
// each item as it starts and ends.

#include "host/rhino/RhinoWrittenImage.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// One item of a run: a group, a bake entry, or the whole of a single command.
struct CRunReportItem
{
  std::string m_name;     // what the item is ("Body_low", "bake Wheel"); empty for a single run
  int m_exit_code = 0;    // EExitCode
  std::string m_error;    // the one-line reason of a failure; empty on success
  double m_seconds = 0.0; // wall time of the item
};

// Hears of a run's items as they go, from the thread that runs them: for progress lines.
class IRunReportSink
{
public:
  virtual ~IRunReportSink() = default;
  // Item `index` (0-based) of `count` begins.
  virtual void ItemStarted(std::size_t index, std::size_t count, const std::string& name) = 0;
  // It ended (successfully or not: m_exit_code), with the images it wrote.
  virtual void ItemFinished(std::size_t index, const CRunReportItem& item,
                            const std::vector<CRhinoWrittenImage>& images) = 0;
};

struct CRunReportImage
{
  CRhinoWrittenImage m_image;
  std::size_t m_item = 0; // index into CRunReport::m_items
};

class CRunReport
{
public:
  std::string m_command;                 // the verb
  std::vector<CRunReportImage> m_images; // every image written, in order
  std::vector<CRunReportItem> m_items;   // the items of a set (one for a single command)
  std::vector<std::string> m_warnings;   // every warning's text, without "warning: "
  std::string m_error;                   // the first failure's one-line reason; empty: none
  nlohmann::ordered_json m_facts;        // what the verb adds of its own (info's document); null: none
  IRunReportSink* m_sink = nullptr;      // borrowed; null: nobody listens

  // Begins item `name` of `count` (told to the sink); what is added next belongs to it.
  void BeginItem(const std::string& name, std::size_t count);
  // Ends the item begun last with its exit code and wall time (told to the sink).
  void EndItem(int exit_code, double seconds);
  // The images and warnings' lines ("warning: TEXT") a command run made, for the item begun
  // last (the first item, made now, when none was begun).
  void Add(const std::vector<CRhinoWrittenImage>& images, const std::vector<std::string>& warning_lines);
  // Records a failure's reason: the first is kept as the run's, and each as its item's.
  void Failed(const std::string& reason);

  // The run as one JSON object (docs/json-output.md): `version` the program's, `exit_code`
  // the run's, `seconds` its wall time.
  nlohmann::ordered_json ToJson(const std::string& version, int exit_code, double seconds) const;
  // The set's table of targets x maps: each image's coverage, hits and seconds, a failed
  // item's row with its reason. Lines without a trailing newline.
  std::vector<std::string> SummaryTable() const;

private:
  bool m_bSet = false; // items were begun: a set, whose items the record lists
};
