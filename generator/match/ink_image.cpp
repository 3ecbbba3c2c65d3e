/*
 * Turns pictures and drawn text into grey ink images, where 0 is ground and 1 is full ink, and
 * prepares them for comparison. `picture_ink` separates ink from ground using the brightness
 * histogram. `blurred` smooths with a separable Gaussian, and `ink_bounds` uses that blur to find
 * the box of strong ink. `straighten` removes a slight slant by trying shears, and
 * `scale_to_height` resamples a box to a fixed height, rows first and then columns.
 */
#include "match/ink_image.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace generate_font_previews {

namespace {

float luma(const std::uint8_t* p) {
  // Rec. 601 luma weights, scaled so black gives 0 and white gives 1.
  return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
}

// The value below which `share` of the histogram's 256 bins' count lies.
float percentile(const std::array<std::size_t, 256>& histogram, std::size_t total, double share) {
  // With `total` 100 and `share` 0.02, `wanted` is 2, so the result is the bin holding the
  // third-darkest pixel, scaled to 0..1.
  const auto wanted = static_cast<std::size_t>(share * static_cast<double>(total));
  std::size_t seen = 0;
  for (int i = 0; i < 256; ++i) {
    seen += histogram[i];
    if (seen > wanted) return static_cast<float>(i) / 255.0f;
  }
  return 1;
}

// Linear interpolation along one axis of a line of samples, clamped at its ends.
float sample(const InkImage& image, double x, double y) {
  // Outside the image the result is 0, no ink, so the rows a shear adds read as ground.
  if (x < 0 || y < 0 || x > image.width - 1 || y > image.height - 1) return 0;
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
  const auto fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
  const float top = image.at(x0, y0) * (1 - fx) + image.at(x1, y0) * fx;
  const float bottom = image.at(x0, y1) * (1 - fx) + image.at(x1, y1) * fx;
  return top * (1 - fy) + bottom * fy;
}

// Resamples one axis: out[i] averages the input over [i * step, (i + 1) * step) when shrinking
// and interpolates between samples when enlarging.
std::vector<float> resample_line(const float* in, std::ptrdiff_t in_stride, int in_size,
                                 int out_size) {
  std::vector<float> out(static_cast<std::size_t>(out_size));
  const double step = static_cast<double>(in_size) / out_size;
  for (int i = 0; i < out_size; ++i) {
    // Shrinking is a box filter that weighs partly covered inputs by their share. With 10 inputs
    // and 4 outputs, step is 2.5 and `out[1]` takes half of input 2 plus inputs 3 and 4, divided
    // by 2.5.
    if (step > 1) {
      const double a = i * step, b = (i + 1) * step;
      double sum = 0;
      for (int k = static_cast<int>(a); k < std::min(static_cast<double>(in_size), b); ++k) {
        const double lo = std::max<double>(a, k), hi = std::min<double>(b, k + 1);
        sum += in[k * in_stride] * (hi - lo);
      }
      out[i] = static_cast<float>(sum / step);
    } else {
      // Enlarging maps output pixel centres to input positions, clamped to the ends. With 2 inputs
      // and 4 outputs, output 0 lands at -0.25 (clamped to 0) and output 1 at 0.25.
      const double x = std::clamp((i + 0.5) * step - 0.5, 0.0, in_size - 1.0);
      const int k = static_cast<int>(x);
      const int k1 = std::min(k + 1, in_size - 1);
      const double f = x - k;
      out[i] = static_cast<float>(in[k * in_stride] * (1 - f) + in[k1 * in_stride] * f);
    }
  }
  return out;
}

}  // namespace

InkImage picture_ink(const RgbImage& picture) {
  InkImage out(picture.width, picture.height);
  std::array<std::size_t, 256> histogram{};
  const std::size_t n = out.ink.size();
  for (std::size_t i = 0; i < n; ++i) {
    out.ink[i] = luma(&picture.pixels[i * 3]);
    // The bin is the rounded luma in 0..255; `min` keeps a value of exactly 1 in bin 255.
    ++histogram[std::min(255, static_cast<int>(out.ink[i] * 255 + 0.5f))];
  }
  // An empty picture returns here, before `percentile` divides a zero total.
  if (n == 0) return out;
  // Text covers a minority of its line's box: the median is the ground, and the ink is the
  // tail that lies farther from it.
  const float ground = percentile(histogram, n, 0.5);
  const float dark = percentile(histogram, n, 0.02);
  const float light = percentile(histogram, n, 0.98);
  // Ink is whichever tail lies farther from the median. With ground 0.9, dark 0.1 and light 0.95,
  // dark wins and span is -0.8, so a pixel at 0.1 gets t = 1.
  const bool dark_ink = ground - dark >= light - ground;
  const float ink_level = dark_ink ? dark : light;
  const float span = ink_level - ground;
  // A span under 1/64, about 4 of 255 levels, means no distinct ink, so the image is left blank.
  if (std::abs(span) < 1.0f / 64) {
    std::fill(out.ink.begin(), out.ink.end(), 0.0f);
    return out;
  }
  // A ground's noise and a JPEG's ringing reach a little way towards the ink; cut that off.
  constexpr float floor = 0.2f;
  for (float& v : out.ink) {
    const float t = (v - ground) / span;
    // After the floor is cut off, t = 0.2 maps to 0 and t = 0.6 to 0.5.
    v = std::clamp((t - floor) / (1 - floor), 0.0f, 1.0f);
  }
  return out;
}

InkBounds ink_bounds(const InkImage& image) {
  // Speckle is thin: a pixel counts where the ink around it, lightly blurred, is still strong.
  const InkImage soft = blurred(image, 1.0);
  // The bounds start inverted, so the first strong pixel sets them; with no strong pixel the box
  // stays empty and `{}` is returned.
  InkBounds b{image.width, image.height, 0, 0};
  for (int y = 0; y < soft.height; ++y) {
    for (int x = 0; x < soft.width; ++x) {
      if (soft.at(x, y) < 0.3f) continue;
      b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
      b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
    }
  }
  if (b.empty()) return {};
  return b;
}

InkImage straighten(const InkImage& image) {
  if (image.width < 8 || image.height < 4) return image;
  // Shears up to about three degrees either way, in steps of a quarter degree.
  constexpr int STEPS = 12;
  constexpr double STEP = 0.25 * 3.14159265358979 / 180;
  double best_sharpness = -1;
  double best_slope = 0;
  const int rows = image.height;
  std::vector<double> profile;
  // Each shear projects the ink onto rows, splitting each pixel between two neighbouring rows. The
  // sum of squares grows when ink gathers into fewer rows, which happens when the shear matches
  // the text's slant. `offset` pads the profile so `r` and `r + 1` stay inside it.
  for (int s = -STEPS; s <= STEPS; ++s) {
    const double slope = std::tan(s * STEP);
    const double reach = std::abs(slope) * image.width;
    const int offset = static_cast<int>(std::ceil(reach)) + 1;
    profile.assign(static_cast<std::size_t>(rows + 2 * offset), 0.0);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const float v = image.at(x, y);
        if (v == 0) continue;
        const double row = y - slope * (x - image.width / 2.0) + offset;
        const int r = static_cast<int>(row);
        const double f = row - r;
        profile[r] += v * (1 - f);
        profile[r + 1] += v * f;
      }
    }
    double sharpness = 0;
    for (double p : profile) sharpness += p * p;
    // Ties go to the smaller shear, so a straight picture stays untouched.
    if (sharpness > best_sharpness * (1 + 1e-9) || (s == 0 && sharpness >= best_sharpness)) {
      best_sharpness = sharpness;
      best_slope = slope;
    }
  }
  if (best_slope == 0) return image;
  // Margins above and below keep sheared ink inside, since a source row shifts at most |slope|
  // times half the width.
  const int margin = static_cast<int>(std::ceil(std::abs(best_slope) * image.width / 2)) + 1;
  InkImage out(image.width, image.height + 2 * margin);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const double source_y = y - margin + best_slope * (x - image.width / 2.0);
      out.at(x, y) = sample(image, x, source_y);
    }
  }
  return out;
}

// Keeps the box's aspect ratio: a 300 by 50 box scaled to height 20 gets width 120, clamped to
// 1..`max_width`.
InkImage scale_to_height(const InkImage& image, InkBounds bounds, int height, int max_width) {
  const int w = bounds.x1 - bounds.x0, h = bounds.y1 - bounds.y0;
  const int out_w =
      std::clamp(static_cast<int>(std::lround(static_cast<double>(w) * height / h)), 1, max_width);
  // Rows first, then columns.
  InkImage tall(out_w, h);
  for (int y = 0; y < h; ++y) {
    const std::vector<float> line = resample_line(
        &image.ink[static_cast<std::size_t>(bounds.y0 + y) * image.width + bounds.x0], 1, w, out_w);
    std::copy(line.begin(), line.end(), tall.ink.begin() + static_cast<std::ptrdiff_t>(y) * out_w);
  }
  InkImage out(out_w, height);
  for (int x = 0; x < out_w; ++x) {
    // A stride of `out_w` walks down one column of `tall`.
    const std::vector<float> line = resample_line(&tall.ink[x], out_w, h, height);
    for (int y = 0; y < height; ++y) out.at(x, y) = line[y];
  }
  return out;
}

InkImage blurred(const InkImage& image, double sigma) {
  // The radius is three sigmas and at least 1: sigma 1.0 gives 7 taps, normalised below to sum to
  // 1.
  const int radius = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
  std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
  float total = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[i + radius] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
    total += kernel[i + radius];
  }
  for (float& k : kernel) k /= total;
  InkImage across(image.width, image.height), out(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      float sum = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int xx = x + i;
        // Taps past the edge are skipped without renormalising, so ink near the border comes out
        // dimmer.
        if (xx >= 0 && xx < image.width) sum += kernel[i + radius] * image.at(xx, y);
      }
      across.at(x, y) = sum;
    }
  }
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      float sum = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int yy = y + i;
        if (yy >= 0 && yy < image.height) sum += kernel[i + radius] * across.at(x, yy);
      }
      out.at(x, y) = sum;
    }
  }
  return out;
}

}  // namespace generate_font_previews
