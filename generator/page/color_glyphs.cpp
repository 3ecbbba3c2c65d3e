/*
 * Scales colour or coverage bitmaps between sizes and lays palette-coloured layers over a BGRA
 * picture. taps_for works out, for one axis, which source pixels make each output pixel and with
 * what weights. scale_pixels builds these taps for both axes and hands them to scale_channels,
 * which runs a horizontal pass into float rows and then a vertical pass back into bytes. lay_over
 * works on its own: it blends one layer's coverage, weighted by its colour's alpha, over
 * premultiplied BGRA pixels.
 */
#include "page/color_glyphs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace generate_font_previews {

namespace {

// Which source pixels make each output pixel along an axis, and how much each counts: output
// pixel i takes count[i] pixels from first[i] on, their weights from weights[at[i]] on.
struct Taps {
  // All four vectors are filled together in taps_for; first, count and at hold one entry per
  // output pixel.
  std::vector<int> first, count;
  std::vector<std::size_t> at;
  std::vector<float> weights;
};

// Shrinking, each output pixel is the average of the source area it covers; enlarging, it lies
// between the two source pixels nearest to its centre.
Taps taps_for(int from, int to) {
  const double scale = static_cast<double>(from) / to;
  Taps t;
  for (int i = 0; i < to; ++i) {
    t.at.push_back(t.weights.size());
    if (scale >= 1) {
      // For example, from 3 to 2 gives scale 1.5: pixel 0 covers [0, 1.5) and takes weights 0.667
      // and 0.333, and pixel 1 covers [1.5, 3) and takes 0.333 and 0.667. The weights always sum
      // to 1.
      const double lo = i * scale, hi = std::min<double>(from, (i + 1) * scale);
      t.first.push_back(static_cast<int>(lo));
      for (int j = t.first.back(); j < hi; ++j) {
        const double w = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
        t.weights.push_back(static_cast<float>(w / (hi - lo)));
      }
    } else {
      // For example, from 2 to 4 gives scale 0.5. Pixel 1's centre lies at 0.25, so it takes 0.75
      // of source 0 and 0.25 of source 1. Pixel 3's centre, 1.25, is clamped to 1.
      const double center = std::clamp((i + 0.5) * scale - 0.5, 0.0, from - 1.0);
      const int first = std::min(static_cast<int>(center), from - 1);
      const double f = center - first;
      t.first.push_back(first);
      t.weights.push_back(static_cast<float>(1 - f));
      // At the last source pixel only one weight is pushed, so no tap ever reads past the source's
      // edge.
      if (first + 1 < from) t.weights.push_back(static_cast<float>(f));
    }
    // The count is the number of weights this pixel added since its at entry.
    t.count.push_back(static_cast<int>(t.weights.size() - t.at.back()));
  }
  return t;
}

// Both passes with the channels known, so that the compiler can keep each pixel's together.
template <int CHANNELS>
void scale_channels(const std::uint8_t* from, int rows, std::ptrdiff_t pitch, std::uint8_t* to,
                    int to_width, int to_rows, const Taps& across, const Taps& down) {
  const std::size_t row_floats = static_cast<std::size_t>(to_width) * CHANNELS;
  // Across first, into rows of to_width pixels, then down.
  std::vector<float> wide(row_floats * static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    // With a negative pitch, from points at the bottom row. For example, with rows = 3 and pitch =
    // -8, the top row r = 0 lies at offset +16.
    const std::ptrdiff_t row_index = pitch >= 0 ? r : r - (rows - 1);
    const std::uint8_t* src = from + row_index * pitch;
    float* dst = &wide[row_floats * static_cast<std::size_t>(r)];
    for (int x = 0; x < to_width; ++x) {
      float sum[CHANNELS] = {};
      const float* w = &across.weights[across.at[static_cast<std::size_t>(x)]];
      const std::uint8_t* p = src + across.first[static_cast<std::size_t>(x)] * CHANNELS;
      for (int k = 0; k < across.count[static_cast<std::size_t>(x)]; ++k, p += CHANNELS) {
        for (int c = 0; c < CHANNELS; ++c) sum[c] += w[k] * p[c];
      }
      for (int c = 0; c < CHANNELS; ++c) dst[x * CHANNELS + c] = sum[c];
    }
  }
  std::vector<float> sum(row_floats);
  for (int y = 0; y < to_rows; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const float* w = &down.weights[down.at[static_cast<std::size_t>(y)]];
    const std::size_t first = static_cast<std::size_t>(down.first[static_cast<std::size_t>(y)]);
    for (int k = 0; k < down.count[static_cast<std::size_t>(y)]; ++k) {
      const float* row = &wide[row_floats * (first + static_cast<std::size_t>(k))];
      for (std::size_t i = 0; i < row_floats; ++i) sum[i] += w[k] * row[i];
    }
    std::uint8_t* dst = to + row_floats * static_cast<std::size_t>(y);
    for (std::size_t i = 0; i < row_floats; ++i) {
      // Adding 0.5 rounds to nearest; the clamp keeps float error from stepping outside 0..255.
      dst[i] = static_cast<std::uint8_t>(std::clamp(sum[i] + 0.5f, 0.0f, 255.0f));
    }
  }
}

}  // namespace

std::size_t scale_pixels_work_bytes(int width, int rows, int to_width, int channels) noexcept {
  // The width is not needed, because the horizontal pass writes straight into to_width-wide rows.
  static_cast<void>(width);
  return (static_cast<std::size_t>(rows) + 1) * static_cast<std::size_t>(to_width) *
         static_cast<std::size_t>(channels) * sizeof(float);
}

void scale_pixels(const std::uint8_t* from, int width, int rows, std::ptrdiff_t pitch, int channels,
                  std::uint8_t* to, int to_width, int to_rows) {
  const Taps across = taps_for(width, to_width);
  const Taps down = taps_for(rows, to_rows);
  // Any channel count other than BGRA is scaled as one-byte coverage.
  if (channels == BGRA) {
    scale_channels<BGRA>(from, rows, pitch, to, to_width, to_rows, across, down);
  } else {
    scale_channels<1>(from, rows, pitch, to, to_width, to_rows, across, down);
  }
}

void lay_over(std::uint8_t* to, int to_width, int x, int y, const std::uint8_t* coverage, int width,
              int rows, std::ptrdiff_t pitch, FT_Color color) {
  for (int r = 0; r < rows; ++r) {
    const std::ptrdiff_t row_index = pitch >= 0 ? r : r - (rows - 1);
    const std::uint8_t* src = coverage + row_index * pitch;
    std::uint8_t* dst = to + (static_cast<std::size_t>(y + r) * to_width + x) * BGRA;
    for (int c = 0; c < width; ++c, dst += BGRA) {
      // Coverage is scaled by the colour's alpha. For example, coverage 255 at alpha 128 gives a =
      // 128.
      const unsigned a = div255(src[c] * unsigned{color.alpha});
      if (a == 0) continue;
      const unsigned keep = 255 - a;
      const auto over = [&](unsigned value, std::uint8_t below) {
        // This is the premultiplied over operator. Both products stay within 255 * 255, the range
        // div255 allows. The min guards against the two rounded halves summing past 255.
        return static_cast<std::uint8_t>(std::min(255u, div255(value * a) + div255(below * keep)));
      };
      dst[0] = over(color.blue, dst[0]);
      dst[1] = over(color.green, dst[1]);
      dst[2] = over(color.red, dst[2]);
      // The layer counts as opaque in its own alpha, so the result's alpha grows with each layer
      // laid over it.
      dst[3] = over(255, dst[3]);
    }
  }
}

}  // namespace generate_font_previews
