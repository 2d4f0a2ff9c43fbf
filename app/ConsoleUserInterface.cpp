/*
 * Answers a command's prompts from answers given beforehand and, where there are none, from an
 * input stream if one was passed. Picks are used up in order, strings are found by their prompt
 * text, and options by name. Without a stream, a missing pick or image answer cancels the prompt,
 * while a missing string keeps the command's proposal. Messages, warnings and questions share one
 * output stream, and a progress bar, if there is one, is interrupted before a message line.
 */
#include "app/ConsoleUserInterface.h"

#include "app/ImageOptionFlags.h"
#include "app/ImageSize.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoObject.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

namespace
{
// The id is part of the label even for a named object, so objects sharing a name can be told apart
// in the listing.
std::string ObjectLabel(const CRhinoObject& object)
{
  const ON_3dmObjectAttributes& attributes = object.Attributes();
  std::string label = ON_UuidToString(attributes.m_uuid);
  if (!attributes.m_name.IsEmpty()) label = attributes.m_name.ToUtf8() + " (" + label + ")";
  return label;
}

// A picked object by its number in the listing (1-based), its id or its name; null if none.
const CRhinoObject* FindPickedObject(const CRhinoDoc& doc, const std::string& token)
{
  int number = 0;
  // The whole token must be a number to count as a listing position: "3" gives index 2, while
  // "3a", or a number too large for an int, is looked up as a name or id.
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), number);
  if (ec == std::errc() && end == token.data() + token.size()) return doc.Object(number - 1);
  return doc.FindObject(ON_wString(token.c_str()));
}

// A max of zero or less means no upper limit: 5 objects fit min 1, max 0, but not min 1, max 3.
bool CountFits(int count, int min, int max)
{
  return count >= min && (max <= 0 || count <= max);
}
} // namespace

// A null `in` means nothing can be asked, and a null `progress` means no bar. The streams are
// held, not owned, so they must outlive this object.
CConsoleUserInterface::CConsoleUserInterface(CAnswers answers, std::istream* in, std::ostream& prompts,
                                             std::FILE* progress, bool bQuiet)
    : m_answers(std::move(answers)), m_in(in), m_prompts(prompts), m_bQuiet(bQuiet),
      m_progress(progress ? std::make_unique<CProgressBar>(progress) : nullptr)
{
}

CConsoleUserInterface::~CConsoleUserInterface() = default;

// Reads one line, which may be empty; nullopt means the input has ended. Callers must check m_in
// first, as it is dereferenced here. The flush shows the question before the read blocks.
std::optional<std::string> CConsoleUserInterface::Ask(const std::string& question)
{
  m_prompts << question << std::flush;
  std::string line;
  if (!std::getline(*m_in, line))
  {
    m_prompts << '\n';
    return std::nullopt;
  }
  return line;
}

CRhinoGet::result CConsoleUserInterface::PickObjects(CRhinoDoc& doc, const wchar_t* prompt, int min, int max,
                                                     ON_SimpleArray<const CRhinoObject*>& picked)
{
  if (m_next_pick < m_answers.m_picks.size())
  {
    // The answer is used up even if it then fails, so the next prompt gets the next one. A failed
    // answer cancels without falling back to asking. Its tokens are names or ids only, not listing
    // numbers.
    const std::vector<std::string>& answer = m_answers.m_picks[m_next_pick++];
    ON_SimpleArray<const CRhinoObject*> objects;
    for (const std::string& token : answer)
    {
      const CRhinoObject* object = doc.FindObject(ON_wString(token.c_str()));
      if (!object)
      {
        m_prompts << "no object " << token << '\n';
        return CRhinoGet::cancel;
      }
      // Collected apart from `picked`, so that a cancelled pick leaves the caller's array as it
      // was.
      objects.Append(object);
    }
    if (!CountFits(objects.Count(), min, max)) return CRhinoGet::cancel;
    for (const CRhinoObject* object : objects)
      picked.Append(object);
    return CRhinoGet::object;
  }
  if (!m_in || doc.ObjectCount() == 0) return CRhinoGet::cancel;
  for (int i = 0; i < doc.ObjectCount(); i++)
    m_prompts << "  " << i + 1 << "  " << ObjectLabel(*doc.Object(i)) << '\n';
  const std::string question = ON_wString(prompt).ToUtf8() + " (numbers, names or ids; empty line cancels): ";
  while (const std::optional<std::string> line = Ask(question))
  {
    std::istringstream tokens(*line);
    std::vector<const CRhinoObject*> objects;
    std::string token, unknown;
    while (tokens >> token)
    {
      const CRhinoObject* object = FindPickedObject(doc, token);
      if (!object) unknown = token;
      // A null goes in too, so a line of only unknown names is not mistaken for the empty line
      // that cancels. The check on `unknown` keeps nulls out of `picked`.
      objects.push_back(object);
    }
    if (objects.empty()) return CRhinoGet::cancel;
    if (!unknown.empty())
      m_prompts << "no object " << unknown << '\n';
    else if (!CountFits(static_cast<int>(objects.size()), min, max))
      m_prompts << "pick " << (max == min ? std::to_string(min) : "at least " + std::to_string(min))
                << (max > min ? " and at most " + std::to_string(max) : "") << '\n';
    else
    {
      for (const CRhinoObject* object : objects)
        picked.Append(object);
      return CRhinoGet::object;
    }
  }
  return CRhinoGet::cancel;
}

bool CConsoleUserInterface::PromptForSaveImage(ON_wString& path, int& width, int& height,
                                               CRhinoImageOptions& options)
{
  // Options given but not asked for by this prompt are refused before any question, rather than
  // silently ignored.
  if (const unsigned refused = m_answers.m_given_image_options & ~options.m_asked; refused != 0)
  {
    // Keeps only the lowest set bit, so that one flag is named: 0110 gives 0010.
    const unsigned first = refused & (~refused + 1);
    m_refused_image_option = std::string("takes no ") + ImageOptionFlag(first) +
                             (options.m_why_not_asked ? std::string(": ") + options.m_why_not_asked : "");
    return false;
  }
  std::optional<std::string> file = m_answers.m_image_path;
  if (!file && m_in) file = Ask("Image file: ");
  if (!file || file->empty()) return false;

  int w = width, h = height;
  // Given sizes count only as a pair; with just one of them the size is asked for, or refused when
  // there is no input.
  if (m_answers.m_width && m_answers.m_height)
  {
    w = *m_answers.m_width;
    h = *m_answers.m_height;
  }
  else
  {
    if (!m_in) return false;
    const std::string proposal = std::to_string(width) + "x" + std::to_string(height);
    for (;;)
    {
      const std::optional<std::string> size = Ask("Image size WxH [" + proposal + "]: ");
      if (!size) return false;
      // An empty line accepts the proposal already in w and h, but only if both are positive;
      // otherwise the question is repeated.
      if (size->empty() ? width > 0 && height > 0 : ParseImageSize(*size, w, h)) break;
      m_prompts << "expected WxH, two whole numbers of pixels from 1 to 65536\n";
    }
  }
  // From here on nothing fails, so a refused or cancelled prompt has changed none of the caller's
  // values.
  m_answered_image = *file;
  path = ON_wString(file->c_str());
  width = w;
  height = h;
  // The answers for what the prompt asks; the rest keep the command's proposals.
  const CRhinoImageOptions& given = m_answers.m_image_options;
  if (options.m_asked & image_padding) options.m_padding = given.m_padding;
  if (options.m_asked & image_samples) options.m_samples = given.m_samples;
  if (options.m_asked & image_sample_at) options.m_bSampleAtCentre = given.m_bSampleAtCentre;
  if (options.m_asked & image_bits) options.m_bits = given.m_bits;
  if (options.m_asked & image_dither) options.m_bDither = given.m_bDither;
  if (options.m_asked & image_seams) options.m_bSeams = given.m_bSeams;
  if (options.m_asked & image_udim)
  {
    options.m_bUdim = given.m_bUdim;
    options.m_tiles = given.m_tiles;
    options.m_tile_sizes = given.m_tile_sizes;
  }
  return true;
}

bool CConsoleUserInterface::GetCommandOptions(const wchar_t*, ON_ClassArray<CRhinoCommandOption>& options)
{
  // The answers go into a copy, so an unknown name leaves the command's options untouched even if
  // earlier ones matched.
  ON_ClassArray<CRhinoCommandOption> answered = options;
  for (const auto& [name, value] : m_answers.m_options)
  {
    bool bKnown = false;
    std::string known;
    for (int i = 0; i < answered.Count(); i++)
    {
      const std::string option = answered[i].m_name.ToUtf8();
      // Gathers the names for the message below, which is complete because the loop runs on after
      // a match.
      known += (known.empty() ? "" : ", ") + option;
      if (option != name) continue;
      answered[i].m_value = ON_wString(value.c_str());
      bKnown = true;
    }
    if (!bKnown)
    {
      m_prompts << "no option " << name << " (options: " << known << ")\n";
      return false;
    }
  }
  options = answered;
  return true;
}

CRhinoGet::result CConsoleUserInterface::GetString(const wchar_t* prompt, ON_wString& value)
{
  const std::string question = ON_wString(prompt).ToUtf8();
  std::optional<std::string> answer;
  // The key is the exact prompt text in UTF-8, so a reworded prompt no longer finds its answer.
  if (const auto given = m_answers.m_strings.find(question); given != m_answers.m_strings.end())
    answer = given->second;
  else if (m_in)
  {
    answer = Ask(question + " [" + value.ToUtf8() + "]: ");
    if (!answer) return CRhinoGet::cancel;
  }
  // With an empty answer, or none and no input to ask, the proposal in `value` stands and the
  // prompt still succeeds.
  if (answer && !answer->empty()) value = ON_wString(answer->c_str());
  return CRhinoGet::string;
}

void CConsoleUserInterface::Print(const wchar_t* line)
{
  if (!m_bQuiet) WriteLine(line);
}

void CConsoleUserInterface::PrintWarning(const wchar_t* line)
{
  // Kept as well as written, and written even when quiet, unlike Print.
  m_warnings.push_back(ON_wString(line).ToUtf8());
  WriteLine(line);
}

void CConsoleUserInterface::ImageWritten(const CRhinoWrittenImage& image)
{
  m_written.push_back(image);
}

void CConsoleUserInterface::WriteLine(const wchar_t* line)
{
  if (m_progress) m_progress->Interrupt(); // the bar comes back below the line
  m_prompts << ON_wString(line).ToUtf8() << '\n' << std::flush;
}

void CConsoleUserInterface::ProgressStart(int lower, int upper, const wchar_t* label)
{
  if (m_progress) m_progress->Start(lower, upper, label);
}

void CConsoleUserInterface::ProgressPos(int pos)
{
  if (m_progress) m_progress->Pos(pos);
}

void CConsoleUserInterface::ProgressEnd()
{
  if (m_progress) m_progress->End();
}

void CConsoleUserInterface::ProgressLabel(const wchar_t* label)
{
  if (m_progress) m_progress->SetLabel(label);
}
