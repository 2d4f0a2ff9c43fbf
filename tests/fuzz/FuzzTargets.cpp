#include "tests/fuzz/FuzzTargets.h"

#include "app/ImageSize.h"
#include "host/opennurbs/ON_BinaryArchive.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/ImageDecoding.h"
#include "host/rhino/RhinoBase64.h"
#include "host/rhino/RhinoPlyMeshReader.h"
#include "plugin/SettingsChunk.h"
#include "ui/controls/OrvIntegerNumberEdit.h"

#include <memory>
#include <vector>

namespace
{
// Documents name no real folder: mesh and image files they name are not found.
constexpr const char* kDocumentPath = "/nonexistent-velmora-fuzz/fuzz.velmora";

CFuzzOutcome Outcome(bool bAccepted, std::string error)
{
  return {bAccepted, bAccepted ? std::string() : std::move(error)};
}

CFuzzOutcome ReadDocument(const std::string& text)
{
  std::string error;
  const std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::ReadText(text, kDocumentPath, error);
  return Outcome(doc != nullptr, error);
}

CFuzzOutcome Document(const std::uint8_t* data, std::size_t size)
{
  return ReadDocument(std::string(reinterpret_cast<const char*>(data), size));
}

// Base64 text of a plug-in record; what decodes must encode back to the same text.
CFuzzOutcome Base64(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<unsigned char> bytes;
  if (!RhinoBase64Decode(text, bytes)) return Outcome(false, "not base64");
  return Outcome(RhinoBase64Encode(bytes) == text, "decoded text that does not encode back");
}

CFuzzOutcome Record(const std::uint8_t* data, std::size_t size)
{
  ON_BinaryArchive archive(std::vector<unsigned char>(data, data + size));
  CSettingsChunk chunk;
  if (!CSettingsChunk::Read(archive, chunk)) return Outcome(false, "record refused");
  // What is in force must be what the page can show.
  const bool bInRange =
      chunk.m_width >= 8 && chunk.m_width <= 4096 && chunk.m_height >= 8 && chunk.m_height <= 4096;
  return Outcome(bInRange, "a size outside the page's range was taken");
}

CFuzzOutcome Image(const std::uint8_t* data, std::size_t size)
{
  CRhinoDecodedImage image;
  std::string reason;
  const bool ok = RhinoDecodeImage(data, size, image, reason);
  if (ok && image.m_rgb.size() != std::size_t(image.m_width) * image.m_height * 3)
    return Outcome(false, "pixels and size disagree");
  return Outcome(ok, reason);
}

CFuzzOutcome Mesh(const std::uint8_t* data, std::size_t size)
{
  ON_Mesh mesh;
  std::string reason;
  const bool ok = RhinoReadPlyMesh(data, size, mesh, reason);
  if (ok)
    for (const ON_MeshFace& f : mesh.m_F)
      for (int k = 0; k < 4; k++)
        if (f.vi[k] < 0 || f.vi[k] >= mesh.VertexCount())
          return Outcome(false, "a face outside the vertices");
  return Outcome(ok, reason);
}

CFuzzOutcome Size(const std::uint8_t* data, std::size_t size)
{
  int width = 0, height = 0;
  const bool ok = ParseImageSize(std::string(reinterpret_cast<const char*>(data), size), width, height);
  if (ok && (width < 1 || height < 1 || width > 65536 || height > 65536))
    return Outcome(false, "a side out of range");
  return Outcome(ok, "bad size");
}

// Text typed into the integer number edit, as UTF-32 code units from the bytes.
CFuzzOutcome NumberText(const std::uint8_t* data, std::size_t size)
{
  std::wstring text;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    text += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
  const COrvIntegerNumberEdit edit;
  const double value = edit.ParseValue(text.c_str());
  return Outcome(value == value, "the parsed value is not a number");
}

constexpr CFuzzTarget kTargets[] = {
    {"document", Document}, {"record", Record}, {"base64", Base64},          {"image", Image},
    {"mesh", Mesh},         {"size", Size},     {"number-text", NumberText},
};
} // namespace

std::span<const CFuzzTarget> VelmoraFuzzTargets()
{
  return kTargets;
}

const CFuzzTarget* VelmoraFindFuzzTarget(const std::string& name)
{
  for (const CFuzzTarget& t : kTargets)
    if (name == t.m_name) return &t;
  return nullptr;
}
