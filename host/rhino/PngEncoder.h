#pragma once
// PNG encoding of 24-bit images, fast: the rows are filtered and compressed in bands on the
// threads of the current task arena, each band an independent run of deflate blocks
// (libdeflate) that ends on a byte boundary with an empty stored block, the last band's
// blocks ending the stream; the bands are joined into one zlib stream, one IDAT chunk per
// band, with the Adler-32 combined. The band split depends on the image size only, so the
// file's bytes do not depend on the number of threads.

#include <cstddef>
#include <vector>

// Appends the PNG file of a width x height RGB image (8 bits per channel, no alpha) to
// `out`; `top_row` is the top row of the picture, rows `stride` bytes apart, each of
// 3 * width bytes. False, `out` unchanged, for a side below 1 or above 2^31 - 1 or memory
// that cannot be had.
bool RhinoEncodePng(const unsigned char* top_row, std::size_t stride, int width, int height,
                    std::vector<unsigned char>& out);
