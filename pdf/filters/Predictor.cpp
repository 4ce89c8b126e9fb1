/*
 * Reverses the PNG predictors (Predictor 10 and above) and the TIFF predictor (2) row by row.
 * ShapeOf validates the parameters through CheckPredictorParams, then derives the byte length of a
 * row and the byte distance to the pixel on the left; ApplyPredictor dispatches on the predictor
 * value. PNG rows each start with a tag byte that picks the filter for that row, and the
 * previously decoded row is kept for the "up" terms. TIFF rows add each sample's left neighbour of
 * the same component in place on a copy of the input.
 */
#include "pdf/filters/Predictor.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pdf/filters/Messages.h"

namespace sarvane::pdf {

namespace {

[[noreturn]] void ThrowParam(std::string_view key, int64_t value) {
  throw Error(ErrorCode::Filter, 
      Format(res::SInvalidPredictorParameter, std::string(key) + " " + std::to_string(value)));
}

struct RowShape {
  std::size_t rowBytes;  // bytes of one row without the tag
  std::size_t pixelBytes;  // distance to "the byte to the left", at least 1
};

// Predictor is forced to 10 so the checks always run. For example, columns 5, colors 3, bpc 8 give
// 24 bits per pixel, 15 row bytes and 3 pixel bytes. Columns 10, colors 1, bpc 1 give 2 row bytes
// and 1 pixel byte, raised from 0 by max.
RowShape ShapeOf(int64_t columns, int64_t colors, int64_t bpc) {
  PredictorParams p;
  p.Predictor = 10;
  p.Columns = columns;
  p.Colors = colors;
  p.BitsPerComponent = bpc;
  CheckPredictorParams(p);
  const auto bitsPerPixel = static_cast<std::size_t>(colors * bpc);
  return {(static_cast<std::size_t>(columns) * bitsPerPixel + 7) / 8,
          std::max<std::size_t>(1, bitsPerPixel / 8)};
}

// Returns whichever of a, b, c is nearest to a + b - c, with ties going to a first and then b. For
// example, a=10, b=20, c=15 give p=15 with distances 5, 5, 0, so c is chosen.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

}  // namespace

void CheckPredictorParams(const PredictorParams& params) {
  // ApplyPredictor returns data unchanged for these values, so their parameters are irrelevant.
  if (params.Predictor != 2 && params.Predictor < 10) return;  // nothing uses the rest
  if (params.Columns < 1 || params.Columns > kMaxPredictorColumns)
    ThrowParam("/Columns", params.Columns);
  if (params.Colors < 1 || params.Colors > kMaxPredictorColors)
    ThrowParam("/Colors", params.Colors);
  switch (params.BitsPerComponent) {
    case 1: case 2: case 4: case 8: case 16: break;
    default: ThrowParam("/BitsPerComponent", params.BitsPerComponent);
  }
}

std::string UnpredictPngBytes(std::string_view data, int64_t columns, int64_t colors,
                              int64_t bitsPerComponent) {
  const RowShape shape = ShapeOf(columns, colors, bitsPerComponent);
  const auto* in = reinterpret_cast<const uint8_t*>(data.data());
  const std::size_t size = data.size();
  // A row can be no longer than the data; hostile /Columns must not size buffers.
  const std::size_t rowBytes = std::min(shape.rowBytes, size);
  const std::size_t bpp = shape.pixelBytes;

  std::string out;
  out.reserve(size);
  // Starting at zero makes the first row's "up" and "upper left" terms zero.
  std::vector<uint8_t> above(rowBytes, 0);
  std::size_t pos = 0;
  while (pos < size) {
    const uint8_t tag = in[pos++];
    // The last row may be short, and it is empty if the data ends right after a tag byte.
    const std::size_t n = std::min(rowBytes, size - pos);
    const uint8_t* x = in + pos;
    pos += n;
    const std::size_t start = out.size();
    out.resize(start + n);
    auto* row = reinterpret_cast<uint8_t*>(out.data() + start);
    switch (tag) {
      case 0:
        std::copy(x, x + n, row);
        break;
      case 1:
        // Sums are stored into uint8_t and so wrap modulo 256.
        for (std::size_t i = 0; i < n; ++i) row[i] = x[i] + (i >= bpp ? row[i - bpp] : 0);
        break;
      case 2:
        for (std::size_t i = 0; i < n; ++i) row[i] = x[i] + above[i];
        break;
      case 3:
        for (std::size_t i = 0; i < n; ++i) {
          const int a = i >= bpp ? row[i - bpp] : 0;
          // The sum is formed as int, so values up to 510 are halved before being truncated to a
          // byte.
          row[i] = static_cast<uint8_t>(x[i] + (a + above[i]) / 2);
        }
        break;
      case 4:
        for (std::size_t i = 0; i < n; ++i) {
          const int a = i >= bpp ? row[i - bpp] : 0;
          const int c = i >= bpp ? above[i - bpp] : 0;
          row[i] = static_cast<uint8_t>(x[i] + Paeth(a, above[i], c));
        }
        break;
      default:
        throw Error(ErrorCode::Filter, std::string(sarvane::pdf::res::SImproperPNGAlgorithm));
    }
    // The decoded row becomes "above" for the next row.
    std::copy(row, row + n, above.begin());
  }
  return out;
}

std::string UntiffPredictBytes(std::string_view data, int64_t columns, int64_t colors,
                               int64_t bitsPerComponent) {
  const RowShape shape = ShapeOf(columns, colors, bitsPerComponent);
  // Decoding runs left to right in place, so each left neighbour is already decoded when it is
  // added.
  std::string out(data);
  auto* bytes = reinterpret_cast<uint8_t*>(out.data());
  const std::size_t size = out.size();
  const auto ncolors = static_cast<std::size_t>(colors);
  const auto bpc = static_cast<unsigned>(bitsPerComponent);
  for (std::size_t rowStart = 0; rowStart < size; rowStart += shape.rowBytes) {
    uint8_t* row = bytes + rowStart;
    const std::size_t n = std::min(shape.rowBytes, size - rowStart);
    if (bpc == 8) {
      // Each byte adds the byte colors positions earlier; with 3 colors, byte 3 adds byte 0.
      for (std::size_t i = ncolors; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - ncolors]);
    } else if (bpc == 16) {
      const std::size_t step = 2 * ncolors;
      // Samples are big-endian pairs, summed modulo 65536.
      for (std::size_t i = step; i + 1 < n; i += 2) {
        const unsigned left = (row[i - step] << 8) | row[i - step + 1];
        const unsigned v = (((row[i] << 8) | row[i + 1]) + left) & 0xFFFF;
        row[i] = static_cast<uint8_t>(v >> 8);
        row[i + 1] = static_cast<uint8_t>(v);
      }
    } else {
      // 1, 2 or 4 bits: samples packed from the high bit, never across a byte.
      const unsigned mask = (1u << bpc) - 1;
      const std::size_t samples = n * 8 / bpc;
      const std::size_t rowSamples =
          std::min(samples, static_cast<std::size_t>(columns) * ncolors);
      auto get = [&](std::size_t s) {
        const std::size_t bit = s * bpc;
        // For example, bpc 2 and sample 1 start at bit 2, so the shift is 8 - 2 - 2 = 4.
        return (row[bit / 8] >> (8 - bpc - bit % 8)) & mask;
      };
      for (std::size_t s = ncolors; s < rowSamples; ++s) {
        const unsigned v = (get(s) + get(s - ncolors)) & mask;
        const std::size_t bit = s * bpc;
        const unsigned shift = 8 - bpc - bit % 8;
        row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~(mask << shift)) | (v << shift));
      }
    }
  }
  return out;
}

std::string ApplyPredictor(std::string_view data, const PredictorParams& params) {
  // Every value from 10 up takes the same path, because each row's tag byte, not the predictor
  // value, chooses the filter.
  if (params.Predictor >= 10)
    return UnpredictPngBytes(data, params.Columns, params.Colors, params.BitsPerComponent);
  if (params.Predictor == 2)
    return UntiffPredictBytes(data, params.Columns, params.Colors, params.BitsPerComponent);
  return std::string(data);
}

}  // namespace sarvane::pdf
