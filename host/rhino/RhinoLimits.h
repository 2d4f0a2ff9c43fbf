#pragma once
// The limits the host puts on what outside input may ask for, in one place (and in
// docs/document-format.md). Each refusal is one line naming the place and the limit.

#include <cstddef>
#include <cstdint>

namespace RhinoLimits
{
// Nesting depth of rendering-kit contents (a top-level content is depth 1).
constexpr int MaxContentDepth = 64;
// Nesting depth of JSON arrays and objects in a document, checked while parsing.
constexpr int MaxJsonDepth = 256;
// Total faces of the meshes of one document, each object's counted.
constexpr std::int64_t MaxDocumentFaces = 50'000'000;
// Faces and vertices of the copies made for the objects that name a mesh file another
// object named already (the file is read once; a surface object's copy counts twice, for
// its render meshes): a few bytes of a document ask for each. Held to what renders and
// exports in well under 3 GB (about 210 bytes a vertex in export at most).
constexpr std::int64_t MaxRepeatedMeshSize = 10'000'000;
// Vertices of the meshes one glTF file makes (each node's copy of a mesh counted), checked
// before they are read.
constexpr std::int64_t MaxMeshFileVertices = 50'000'000;
// Total faces of the built-in surfaces of one document: a few bytes of a document ask for
// them, so they are held to what bakes in well under 3 GB (about 1.5 KB a face at most).
constexpr std::int64_t MaxBuiltInSurfaceFaces = 1 << 20;
// Segments of a built-in surface: per side, and their product.
constexpr int MaxSurfaceSegments = 1024;
constexpr std::int64_t MaxSurfaceSegmentProduct = 1 << 17; // 512 x 256: a box of them bakes in about 1.3 GB
// Sizes of a built-in surface and its origin's coordinates, model units (a magnitude): its
// points then stay far within single precision, and so do the products that its normals,
// areas and rays take of them.
constexpr double MaxSurfaceExtent = 1e10;
// An image read from a file: per side, and pixels.
constexpr int MaxImageSide = 16384;
constexpr std::int64_t MaxImagePixels = 64ll << 20;
// One chunk of rows or one tile of an OpenEXR image, decoded, in bytes: the library sizes
// its buffers from the header's word alone.
constexpr std::int64_t MaxImageChunkBytes = 256ll << 20;
// Decoded images alive at once in a run, in bytes (each file counts once).
constexpr std::size_t MaxTextureBytes = std::size_t(2) << 30;
// Pixels of an output image or a render, the rasterizer's own buffers counted as pixels.
constexpr std::int64_t MaxOutputPixels = 256ll << 20;
// Pixels a render's triangles ask of the rasterizer: their bounding boxes on the frame,
// summed (CRhinoRasterizer::PixelWork). Layers of large textured triangles cost some 25 ns a
// pixel, so this holds a render to about 13 s; a model seen whole at the largest render size
// asks for a few times the frame.
constexpr std::int64_t MaxRenderPixelWork = std::int64_t(1) << 29;
// Bytes of an input file read whole into memory (documents, mesh and image files).
constexpr std::size_t MaxInputFileBytes = std::size_t(1) << 30;
// The mesh reader process that reads the import library's formats: its address space (2 GiB
// above what a mesh file may be, 3 GiB), its CPU time, and the bytes it may hand back.
constexpr std::uint64_t MaxMeshReaderBytes = MaxInputFileBytes + (std::uint64_t(2) << 30);
constexpr int MaxMeshReaderCpuSeconds = 30;
constexpr std::size_t MaxMeshHandbackBytes = std::size_t(2) << 30;
} // namespace RhinoLimits
