// The transfer's pixel loop on several threads gives the bytes and the counts of one
// thread, for every map, on the bundled example (a source with a planar-mapped checker and
// a decal), with the offset cage, a cage object and padding.

#include "transfer/TransferBaker.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoObject.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
constexpr int kManyThreads = 7;

struct CThreadRun
{
  CRhinoDib m_image;
  CTransferResult m_result;
};

CThreadRun TransferOn(int threads, const CTransferBaker& baker)
{
  CThreadRun run;
  tbb::task_arena(threads).execute([&] { run.m_result = baker.Bake(run.m_image); });
  return run;
}
} // namespace

TEST(TransferThreads, EveryMapGivesTheBytesOfOneThread)
{
  std::string error;
  const std::unique_ptr<CRhinoDoc> doc =
      CRhinoDocumentFile::Read(VELMORA_SOURCE_DIR "/examples/transfer.velmora", error);
  ASSERT_TRUE(doc) << error;
  RhinoApp().SetActiveDoc(doc.get());
  const CRhinoObject* low = doc->FindObject(L"Low");
  const CRhinoObject* detailed = doc->FindObject(L"Detailed");
  ASSERT_TRUE(low && detailed);
  // A cage object: the low mesh pushed out, more along the axis than across it.
  ON_SimpleArray<const ON_Mesh*> meshes;
  ASSERT_EQ(low->GetMeshes(ON::default_mesh, meshes), 1);
  ON_Mesh pushed = *meshes[0];
  for (ON_3fPoint& p : pushed.m_V)
    p = ON_3fPoint(p.x * 1.04f, p.y * 1.04f, p.z * 1.3f);
  const CRhinoObject* cage = doc->AddObject(CRhinoObject::CreateMeshObject(std::move(pushed)));

  struct
  {
    ETransferMap m_map;
    const CRhinoObject* m_cage;
    int m_padding;
  } const rows[] = {
      {ETransferMap::normal_object, nullptr, 0},  {ETransferMap::normal_tangent, nullptr, 0},
      {ETransferMap::normal_tangent, cage, 3},    {ETransferMap::appearance, nullptr, 2},
      {ETransferMap::ambient_occlusion, cage, 0}, {ETransferMap::height, nullptr, 0},
  };
  constexpr int W = 97, H = 53; // bands that do not divide the rows evenly
  for (const auto& row : rows)
  {
    SCOPED_TRACE(testing::Message() << TransferMapRow(row.m_map).m_name << (row.m_cage ? " cage" : "")
                                    << " padding " << row.m_padding);
    CTransferOptions options;
    options.m_map = row.m_map;
    options.m_image.m_padding = row.m_padding;
    const CTransferBaker baker(W, H, low, {detailed, low}, row.m_cage, options);
    const CThreadRun one = TransferOn(1, baker), many = TransferOn(kManyThreads, baker);
    ASSERT_TRUE(one.m_result.m_bDone) << one.m_result.m_error;
    ASSERT_TRUE(many.m_result.m_bDone) << many.m_result.m_error;
    EXPECT_GT(one.m_result.m_hit, 0);
    EXPECT_EQ(many.m_result.m_covered, one.m_result.m_covered);
    EXPECT_EQ(many.m_result.m_hit, one.m_result.m_hit);
    int differing_rows = 0;
    for (int y = 0; y < H; y++)
      differing_rows +=
          std::memcmp(one.m_image.Row(y), many.m_image.Row(y), 3 * static_cast<std::size_t>(W)) != 0;
    EXPECT_EQ(differing_rows, 0);
  }
  RhinoApp().SetActiveDoc(nullptr);
}
