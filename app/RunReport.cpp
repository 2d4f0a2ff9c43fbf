/*
 * Collects what a run did and turns it into a JSON record or a text table. BeginItem appends an
 * item, and Add, Failed and EndItem then work on the last one. Images refer to their item by
 * index, so the items must stay in the order they were added. Add has to come before EndItem, or
 * the sink is not given those images. ToJson and SummaryTable only read this state, and they show
 * negative counts as not measured instead of as zero.
 */
#include "app/RunReport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace
{
// "png" of "out/a.PNG"; empty without an extension.
std::string FileFormat(const std::string& path)
{
  std::string extension = std::filesystem::path(path).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  // std::tolower is defined only for unsigned char values and EOF, and a plain char from a
  // non-ASCII path may be negative, hence the parameter's type.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "jpeg" ? "jpg" : extension;
}

// Fractions in JSON: rounded to six digits, so that records compare and read well.
nlohmann::ordered_json Fraction(std::int64_t part, std::int64_t whole)
{
  // A negative part means not counted and gives null, as does an empty whole, which also keeps the
  // division below from dividing by zero.
  if (part < 0 || whole <= 0) return nullptr;
  // For 1 of 3 this rounds 333333.33 to 333333 and gives 0.333333.
  return std::round(1e6 * static_cast<double>(part) / static_cast<double>(whole)) / 1e6;
}

// Rounds to milliseconds, so 1.23456 becomes 1.235; a negative time means not measured and gives
// null.
nlohmann::ordered_json Seconds(double seconds)
{
  if (seconds < 0.0) return nullptr;
  return std::round(1e3 * seconds) / 1e3;
}

// "99.5%" or "-" when not counted.
std::string Percent(std::int64_t part, std::int64_t whole)
{
  if (part < 0 || whole <= 0) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}
} // namespace

// Marks the run as a set, which makes ToJson list its items.
void CRunReport::BeginItem(const std::string& name, std::size_t count)
{
  m_bSet = true;
  m_items.emplace_back().m_name = name;
  if (m_sink) m_sink->ItemStarted(m_items.size() - 1, count, name);
}

void CRunReport::EndItem(int exit_code, double seconds)
{
  // Without an item there is nothing to end, and back() on an empty vector would be undefined.
  if (m_items.empty()) return;
  CRunReportItem& item = m_items.back();
  item.m_exit_code = exit_code;
  item.m_seconds = seconds;
  if (!m_sink) return;
  std::vector<CRhinoWrittenImage> images;
  // The images of the whole run share one list, so those of this item are picked out by their
  // index.
  for (const CRunReportImage& image : m_images)
    if (image.m_item == m_items.size() - 1) images.push_back(image.m_image);
  m_sink->ItemFinished(m_items.size() - 1, item, images);
}

void CRunReport::Add(const std::vector<CRhinoWrittenImage>& images,
                     const std::vector<std::string>& warning_lines)
{
  // A single command begins no item, so one is made here for the images to refer to. m_bSet stays
  // false, and ToJson then leaves the item list empty.
  if (m_items.empty()) m_items.emplace_back();
  for (const CRhinoWrittenImage& image : images)
    m_images.push_back({image, m_items.size() - 1});
  const std::string prefix = "warning: ";
  // rfind from position 0 matches only at the start of the line: "warning: low" is stored as
  // "low", and a line without the prefix is stored whole.
  for (const std::string& line : warning_lines)
    m_warnings.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
}

// The first reason wins at both levels. If item 0 fails with "a" and item 1 with "b", the run's
// error stays "a" while item 1 keeps "b".
void CRunReport::Failed(const std::string& reason)
{
  if (m_error.empty()) m_error = reason;
  if (!m_items.empty() && m_items.back().m_error.empty()) m_items.back().m_error = reason;
}

nlohmann::ordered_json CRunReport::ToJson(const std::string& version, int exit_code, double seconds) const
{
  nlohmann::ordered_json outputs = nlohmann::ordered_json::array();
  for (const CRunReportImage& entry : m_images)
  {
    const CRhinoWrittenImage& image = entry.m_image;
    // Widened before multiplying: 65536 x 65536 pixels would overflow a 32-bit int.
    const std::int64_t pixels = std::int64_t(image.m_width) * image.m_height;
    // A file that is no image (export's glTF file) has no size, bits or coverage.
    const bool bImage = image.m_width > 0;
    const auto number = [&](auto value)
    { return bImage ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr); };
    // Coverage is a share of all pixels, but hits are a share of the covered ones: 1000 pixels
    // with 500 covered and 400 hit give 0.5 and 0.8. An empty object name and tile 0 become null.
    outputs.push_back(
        {{"path", image.m_path},
         {"object",
          image.m_object.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(image.m_object)},
         {"map", image.m_map},
         {"tile", image.m_tile == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(image.m_tile)},
         {"width", number(image.m_width)},
         {"height", number(image.m_height)},
         {"bits", number(image.m_bits)},
         {"format", FileFormat(image.m_path)},
         {"coverage", Fraction(image.m_covered, pixels)},
         {"hits", Fraction(image.m_hit, image.m_covered)},
         {"seconds", Seconds(image.m_seconds)},
         {"item", entry.m_item}});
  }
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  // The item that Add makes for a single command is left out here. The conditional yields a
  // temporary vector, which the range-for keeps alive for the whole loop.
  for (const CRunReportItem& item : m_bSet ? m_items : std::vector<CRunReportItem>())
    items.push_back({{"name", item.m_name},
                     {"status", item.m_exit_code == 0 ? "ok" : "failed"},
                     {"exit_code", item.m_exit_code},
                     {"error", item.m_error.empty() ? nlohmann::ordered_json(nullptr)
                                                    : nlohmann::ordered_json(item.m_error)},
                     {"seconds", Seconds(item.m_seconds)}});
  nlohmann::ordered_json record = {
      {"velmora", version},
      {"command", m_command},
      {"status", exit_code == 0 ? "ok" : "failed"},
      {"exit_code", exit_code},
      {"error", m_error.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(m_error)},
      {"outputs", outputs},
      {"items", items},
      {"warnings", m_warnings},
      {"seconds", Seconds(seconds)}};
  // Merged last, so a fact whose key the record already has replaces that value; new keys go to
  // the end.
  if (m_facts.is_object())
    for (const auto& [key, value] : m_facts.items())
      record[key] = value;
  return record;
}

std::vector<std::string> CRunReport::SummaryTable() const
{
  // Rows: the objects in the order first written, then failed items; columns: the maps in
  // the order first written.
  std::vector<std::string> objects, maps;
  // The linear searches keep names in the order first seen, which a sorted set would lose.
  for (const CRunReportImage& entry : m_images)
  {
    const CRhinoWrittenImage& image = entry.m_image;
    if (std::find(objects.begin(), objects.end(), image.m_object) == objects.end())
      objects.push_back(image.m_object);
    if (std::find(maps.begin(), maps.end(), image.m_map) == maps.end()) maps.push_back(image.m_map);
  }
  std::vector<std::vector<std::string>> cells;
  cells.push_back({"target"});
  for (const std::string& map : maps)
    cells.front().push_back(map);
  for (const std::string& object : objects)
  {
    // The row starts with the object's name. The reference holds because `cells` does not grow
    // again until the next object.
    std::vector<std::string>& row = cells.emplace_back(1, object);
    for (const std::string& map : maps)
    {
      // A tiled bake's images add up into one cell.
      std::int64_t covered = 0, hit = 0, pixels = 0;
      double seconds = 0.0;
      bool bAny = false, bHits = false, bCounted = true;
      for (const CRunReportImage& entry : m_images)
      {
        const CRhinoWrittenImage& image = entry.m_image;
        if (image.m_object != object || image.m_map != map) continue;
        bAny = true;
        // One uncounted image makes the whole cell "-", since a sum over the others would
        // understate the coverage.
        bCounted = bCounted && image.m_covered >= 0;
        // A negative count is a mark and not a number, so it must not lower the sum.
        covered += std::max<std::int64_t>(image.m_covered, 0);
        bHits = image.m_hit >= 0;
        hit += std::max<std::int64_t>(image.m_hit, 0);
        pixels += std::int64_t(image.m_width) * image.m_height;
        seconds += std::max(image.m_seconds, 0.0);
      }
      // An object without this map still gets a cell, so every row has as many cells as the
      // header.
      if (!bAny)
      {
        row.push_back("");
        continue;
      }
      char time[32];
      std::snprintf(time, sizeof time, " %.1f s", seconds);
      // Two tiles of 100 pixels with 50 and 100 covered, 50 and 70 hit, and 2 seconds together
      // give "75.0% hit 80.0% 2.0 s".
      row.push_back(Percent(bCounted ? covered : -1, pixels) +
                    (bHits ? " hit " + Percent(hit, covered) : "") + time);
    }
  }
  std::vector<std::string> lines;
  std::vector<std::size_t> widths(cells.front().size(), 0);
  for (const auto& row : cells)
    for (std::size_t c = 0; c < row.size(); c++)
      widths[c] = std::max(widths[c], row[c].size());
  for (const auto& row : cells)
  {
    std::string line;
    // Columns are two spaces apart and padded to their widest cell, except the last one.
    for (std::size_t c = 0; c < row.size(); c++)
      line += (c ? "  " : "") + row[c] + std::string(c + 1 < row.size() ? widths[c] - row[c].size() : 0, ' ');
    // Empty cells at the end of a row leave only padding, which is cut here.
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    lines.push_back(line);
  }
  for (const CRunReportItem& item : m_items)
    if (item.m_exit_code != 0)
      lines.push_back("failed: " + (item.m_name.empty() ? std::string("the run") : item.m_name) + ": " +
                      item.m_error);
  return lines;
}
