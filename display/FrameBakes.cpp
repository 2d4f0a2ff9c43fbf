#include "display/FrameBakes.h"

#include "baking/BakingNeedChecker.h"
#include "host/rhino/CDisplayPipelineAttributes.h"
#include "host/rhino/CRhinoApp.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>

// The one progress meter of all the bakes: rows drawn (a bake served by the cache counts
// its rows at once), shown from the thread that made it only, and only once some bake draws.
class CFrameBakes::CMeter
{
public:
  explicit CMeter(std::int64_t total_rows) : m_total(std::max<std::int64_t>(total_rows, 1)) {}

  void Drawing() { m_bDrawing = true; }
  void Add(int rows)
  {
    m_done += rows;
    if (std::this_thread::get_id() == m_thread) Show();
  }
  void Finish()
  {
    if (!m_bShown) return;
    const CRhinoReportScope direct(nullptr);
    RhinoApp().StatusBarProgressMeterPos(Upper());
    RhinoApp().StatusBarProgressMeterEnd();
  }

private:
  int Upper() const { return static_cast<int>(std::min<std::int64_t>(m_total, INT_MAX)); }
  void Show()
  {
    const CRhinoReportScope direct(nullptr);
    if (!m_bShown)
    {
      if (!m_bDrawing) return;
      RhinoApp().StatusBarProgressMeterStart(0, Upper(), L"Baking");
      m_bShown = true;
    }
    RhinoApp().StatusBarProgressMeterPos(
        static_cast<int>(std::min(m_done.load(), m_total) * Upper() / m_total));
  }

  const std::int64_t m_total;
  const std::thread::id m_thread = std::this_thread::get_id();
  std::atomic<std::int64_t> m_done{0};
  std::atomic<bool> m_bDrawing{false};
  bool m_bShown = false; // the making thread's only
};

// One bake of the frame and the reports it gave while it ran.
struct CFrameBakes::CBake final : IRhinoReportSink
{
  CBake(std::unique_ptr<CTextureBaker> baker, CMeter& meter) : m_baker(std::move(baker)), m_meter(meter) {}

  void Warning(const std::string& text, const std::string& topic) override
  {
    const std::lock_guard lock(m_mutex);
    m_warnings.emplace_back(text, topic);
  }
  void ProgressStart(int, int) override { m_meter.Drawing(); }
  void ProgressPos(int pos) override
  {
    m_meter.Add(pos - m_rows);
    m_rows = pos;
  }
  void ProgressEnd() override {}

  std::unique_ptr<CTextureBaker> m_baker;
  CBakeKey m_key{};
  CBakeResult m_result;
  CMeter& m_meter;
  int m_rows = 0;     // of its meter, as last reported (on the bake's calling thread)
  std::mutex m_mutex; // guards m_warnings: rows on several threads may warn
  std::vector<std::pair<std::string, std::string>> m_warnings; // text, topic
};

CFrameBakes::CFrameBakes(std::span<const CBakeChannel> channels,
                         const std::vector<const CRhinoObject*>& objects, const CRhinoDoc* doc, int width,
                         int height)
    : m_channels(channels), m_width(width), m_height(height)
{
  m_bakes.resize(objects.size() * channels.size());
  for (std::size_t i = 0; i < objects.size(); i++)
    m_object_index.emplace(objects[i], i);

  // The need checks, bakers and keys, an object's channels in order on one thread.
  std::atomic<std::int64_t> count{0};
  std::vector<std::unique_ptr<CTextureBaker>> bakers(m_bakes.size());
  std::vector<CBakeKey> keys(m_bakes.size());
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, objects.size(), 1),
      [&](const tbb::blocked_range<std::size_t>& range)
      {
        for (std::size_t i = range.begin(); i < range.end(); i++)
        {
          CDisplayPipelineAttributes display; // as the pipeline starts each object
          CChannelAttributes channel_attrs;
          channel_attrs.m_pObject = objects[i];
          channel_attrs.m_nChannel = CSupportChannels::SC_SETUPDISPLAYATTRIBUTES;
          for (std::size_t c = 0; c < channels.size(); c++)
          {
            if (!objects[i] || !CBakingNeedChecker(channels[c], &display, &channel_attrs, doc).NeedsBaking())
              continue;
            std::unique_ptr<CTextureBaker>& baker = bakers[i * channels.size() + c];
            // Display bakes draw no seam lines.
            baker = std::make_unique<CTextureBaker>(channels[c], width, height, false, objects[i]);
            keys[i * channels.size() + c] = baker->ComputeBakeKey(baker->Channel().m_key_seed);
            count++;
          }
        }
      },
      tbb::simple_partitioner());
  m_meter = std::make_unique<CMeter>(count * height);

  // One writer per cache entry: the first bake of each key in frame order.
  std::unordered_map<unsigned int, std::size_t> writers;
  std::vector<CBake*> first, followers;
  for (std::size_t i = 0; i < m_bakes.size(); i++)
  {
    if (!bakers[i]) continue;
    m_bakes[i] = std::make_unique<CBake>(std::move(bakers[i]), *m_meter);
    m_bakes[i]->m_key = keys[i];
    const bool bFollows = !writers.emplace(keys[i].m_key, i).second;
    (bFollows ? followers : first).push_back(m_bakes[i].get());
  }

  // Each bake's own parallel work is isolated: a thread that waits inside one bake does not
  // start another bake on top of it, which would hold up the end of the first.
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, first.size(), 1),
      [&](const tbb::blocked_range<std::size_t>& range)
      {
        for (std::size_t i = range.begin(); i < range.end(); i++)
          tbb::this_task_arena::isolate([&] { Run(*first[i]); });
      },
      tbb::simple_partitioner());
  for (CBake* bake : followers)
    Run(*bake);
  m_meter->Finish();
}

CFrameBakes::~CFrameBakes() = default;

void CFrameBakes::Run(CBake& bake)
{
  {
    const CRhinoReportScope scope(&bake);
    bake.m_result = bake.m_baker->BakeImage(bake.m_key);
  }
  // The conduit draws from the image; the encoded file is the cache's business.
  std::vector<unsigned char>().swap(bake.m_result.m_png);
  bake.m_baker.reset();
  bake.m_meter.Add(m_height - bake.m_rows);
}

bool CFrameBakes::Take(const CRhinoObject* object, std::size_t channel, int width, int height,
                       CBakeResult& result)
{
  const auto found = m_object_index.find(object);
  if (found == m_object_index.end() || width != m_width || height != m_height || channel >= m_channels.size())
    return false;
  std::unique_ptr<CBake>& bake = m_bakes[found->second * m_channels.size() + channel];
  if (!bake) return false;
  for (const auto& [text, topic] : bake->m_warnings)
    RhinoApp().Warning(text, topic);
  result = std::move(bake->m_result);
  bake.reset();
  return true;
}
