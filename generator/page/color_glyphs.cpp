#include "page/color_glyphs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace generate_font_previews {

namespace {

// Which source pixels make one output pixel along an axis, and how much each counts.
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

// Shrinking, each output pixel is the average of the source area it covers; enlarging, it lies
// between the two source pixels nearest to its centre.
std::vector<Taps> taps_for(int from, int to) {
  const double scale = static_cast<double>(from) / to;
  std::vector<Taps> taps(static_cast<std::size_t>(to));
  for (int i = 0; i < to; ++i) {
    Taps& t = taps[static_cast<std::size_t>(i)];
    if (scale >= 1) {
      const double lo = i * scale, hi = std::min<double>(from, (i + 1) * scale);
      t.first = static_cast<int>(lo);
      for (int j = t.first; j < hi; ++j) {
        const double w = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
        t.weights.push_back(static_cast<float>(w / (hi - lo)));
      }
    } else {
      const double center = std::clamp((i + 0.5) * scale - 0.5, 0.0, from - 1.0);
      t.first = std::min(static_cast<int>(center), from - 1);
      const double f = center - t.first;
      t.weights.push_back(static_cast<float>(1 - f));
      if (t.first + 1 < from) t.weights.push_back(static_cast<float>(f));
    }
  }
  return taps;
}

}  // namespace

std::size_t scale_pixels_work_bytes(int width, int rows, int to_width, int channels) noexcept {
  static_cast<void>(width);
  return static_cast<std::size_t>(to_width) * static_cast<std::size_t>(rows) *
         static_cast<std::size_t>(channels) * sizeof(float);
}

void scale_pixels(const std::uint8_t* from, int width, int rows, std::ptrdiff_t pitch, int channels,
                  std::uint8_t* to, int to_width, int to_rows) {
  const std::vector<Taps> across = taps_for(width, to_width);
  const std::vector<Taps> down = taps_for(rows, to_rows);
  // Across first, into rows of to_width pixels, then down.
  std::vector<float> wide(static_cast<std::size_t>(to_width) * rows * channels);
  for (int r = 0; r < rows; ++r) {
    const std::ptrdiff_t row_index = pitch >= 0 ? r : r - (rows - 1);
    const std::uint8_t* src = from + row_index * pitch;
    float* dst = &wide[static_cast<std::size_t>(r) * to_width * channels];
    for (int x = 0; x < to_width; ++x) {
      const Taps& t = across[static_cast<std::size_t>(x)];
      for (int c = 0; c < channels; ++c) {
        float sum = 0;
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
          sum += t.weights[k] * src[(t.first + static_cast<int>(k)) * channels + c];
        }
        dst[x * channels + c] = sum;
      }
    }
  }
  for (int y = 0; y < to_rows; ++y) {
    const Taps& t = down[static_cast<std::size_t>(y)];
    std::uint8_t* dst = to + static_cast<std::size_t>(y) * to_width * channels;
    for (int i = 0; i < to_width * channels; ++i) {
      float sum = 0;
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        sum +=
            t.weights[k] * wide[(static_cast<std::size_t>(t.first) + k) * to_width * channels + i];
      }
      dst[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
    }
  }
}

void lay_over(std::uint8_t* to, int to_width, int x, int y, const std::uint8_t* coverage, int width,
              int rows, std::ptrdiff_t pitch, FT_Color color) {
  for (int r = 0; r < rows; ++r) {
    const std::ptrdiff_t row_index = pitch >= 0 ? r : r - (rows - 1);
    const std::uint8_t* src = coverage + row_index * pitch;
    std::uint8_t* dst = to + (static_cast<std::size_t>(y + r) * to_width + x) * BGRA;
    for (int c = 0; c < width; ++c, dst += BGRA) {
      const unsigned a = div255(src[c] * unsigned{color.alpha});
      if (a == 0) continue;
      const unsigned keep = 255 - a;
      const auto over = [&](unsigned value, std::uint8_t below) {
        return static_cast<std::uint8_t>(std::min(255u, div255(value * a) + div255(below * keep)));
      };
      dst[0] = over(color.blue, dst[0]);
      dst[1] = over(color.green, dst[1]);
      dst[2] = over(color.red, dst[2]);
      dst[3] = over(255, dst[3]);
    }
  }
}

}  // namespace generate_font_previews
