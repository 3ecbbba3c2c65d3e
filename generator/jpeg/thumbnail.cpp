#include "jpeg/thumbnail.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "generate_font_previews.h"
#include "jpeg/jpeg_trap.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// A file that ends early decodes to a grey lower part with only a warning from libjpeg;
// a thumbnail of that would pass for a good page, so it is a failure here.
void jpeg_warn_or_bail(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) jpeg_bail(info);
}

// Reads the header and starts decoding to RGB; every local is trivial because error_exit
// longjmps back here.
bool start_decoding(jpeg_decompress_struct* info, JpegTrap* trap, const unsigned char* data,
                    std::size_t size) {
  if (setjmp(trap->jump)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  info->err = jpeg_std_error(&trap->mgr);
  trap->mgr.error_exit = jpeg_bail;
  trap->mgr.emit_message = jpeg_warn_or_bail;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  jpeg_read_header(info, TRUE);
  info->out_color_space = JCS_RGB;
  jpeg_start_decompress(info);
  return true;
}

// Decodes the rows into `pixels`, which holds output_width * output_height * 3 bytes.
bool read_rows(jpeg_decompress_struct* info, JpegTrap* trap, unsigned char* pixels) {
  if (setjmp(trap->jump)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  const std::size_t stride = static_cast<std::size_t>(info->output_width) * 3;
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = pixels + info->output_scanline * stride;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  jpeg_destroy_decompress(info);
  return true;
}

double lanczos3(double x) {
  constexpr double a = 3.0;
  if (x == 0.0) return 1.0;
  if (x <= -a || x >= a) return 0.0;
  const double px = std::numbers::pi * x;
  return a * std::sin(px) * std::sin(px / a) / (px * px);
}

// The taps of one output sample along one axis: first input index and normalised weights.
struct Taps {
  int first = 0;
  std::vector<double> weights;
};

std::vector<Taps> lanczos_taps(int in_size, int out_size) {
  const double scale = static_cast<double>(in_size) / out_size;
  const double widen = std::max(scale, 1.0);  // shrinking widens the filter to avoid aliasing
  const double support = 3.0 * widen;
  std::vector<Taps> taps(static_cast<std::size_t>(out_size));
  for (int i = 0; i < out_size; ++i) {
    const double centre = (i + 0.5) * scale;  // in input pixel coordinates
    const int first = std::max(0, static_cast<int>(std::floor(centre - support + 0.5)));
    const int last = std::min(in_size, static_cast<int>(std::floor(centre + support + 0.5)));
    Taps& t = taps[static_cast<std::size_t>(i)];
    t.first = first;
    double total = 0.0;
    for (int j = first; j < last; ++j) {
      const double w = lanczos3((j + 0.5 - centre) / widen);
      t.weights.push_back(w);
      total += w;
    }
    if (total != 0.0) {
      for (double& w : t.weights) w /= total;
    }
  }
  return taps;
}

}  // namespace

RgbImage decode_jpeg(const unsigned char* data, std::size_t size) {
  jpeg_decompress_struct info{};
  JpegTrap trap{};
  if (!start_decoding(&info, &trap, data, size)) {
    throw PreviewError(std::string("cannot decode JPEG: ") + trap.text);
  }
  if (info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    throw PreviewError("cannot decode JPEG: not an RGB picture");
  }
  RgbImage image;
  try {
    image = RgbImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&info);
    throw PreviewError("cannot decode JPEG: picture too large");
  }
  if (!read_rows(&info, &trap, image.pixels.data())) {
    throw PreviewError(std::string("cannot decode JPEG: ") + trap.text);
  }
  return image;
}

RgbImage decode_jpeg_file(const fs::path& path) {
  std::vector<unsigned char> bytes;
  {
    // In one read: a byte at a time through the stream's iterator took longer than decoding.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw PreviewError("cannot open " + path_text(path));
    const std::streamoff size = in.tellg();
    if (size < 0) throw PreviewError("cannot read " + path_text(path));
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
      throw PreviewError("cannot read " + path_text(path));
    }
  }
  try {
    return decode_jpeg(bytes.data(), bytes.size());
  } catch (const PreviewError& e) {
    throw PreviewError(path_text(path) + ": " + e.what());
  }
}

RgbImage scale_lanczos(const RgbImage& image, int width, int height) {
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0) {
    throw PreviewError("cannot scale an empty picture");
  }
  const std::vector<Taps> across = lanczos_taps(image.width, width);
  const std::vector<Taps> down = lanczos_taps(image.height, height);

  // Horizontal pass into floating point, so that rounding happens once, at the end.
  const std::size_t mid_stride = static_cast<std::size_t>(width) * 3;
  std::vector<float> mid(mid_stride * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = &image.pixels[static_cast<std::size_t>(y) * image.width * 3];
    float* out = &mid[y * mid_stride];
    for (int x = 0; x < width; ++x) {
      const Taps& t = across[static_cast<std::size_t>(x)];
      double r = 0, g = 0, b = 0;
      const std::uint8_t* p = row + static_cast<std::size_t>(t.first) * 3;
      for (double w : t.weights) {
        r += w * p[0], g += w * p[1], b += w * p[2];
        p += 3;
      }
      out[x * 3] = static_cast<float>(r);
      out[x * 3 + 1] = static_cast<float>(g);
      out[x * 3 + 2] = static_cast<float>(b);
    }
  }

  RgbImage result(width, height);
  const auto to_byte = [](double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  };
  std::vector<double> acc(mid_stride);
  for (int y = 0; y < height; ++y) {
    const Taps& t = down[static_cast<std::size_t>(y)];
    std::fill(acc.begin(), acc.end(), 0.0);
    for (std::size_t k = 0; k < t.weights.size(); ++k) {
      const float* in = &mid[(t.first + k) * mid_stride];
      const double w = t.weights[k];
      for (std::size_t i = 0; i < mid_stride; ++i) acc[i] += w * in[i];
    }
    std::uint8_t* out = &result.pixels[static_cast<std::size_t>(y) * mid_stride];
    for (std::size_t i = 0; i < mid_stride; ++i) out[i] = to_byte(acc[i]);
  }
  return result;
}

std::pair<int, int> fit_size(int w, int h, int max_w, int max_h) {
  if (w <= max_w && h <= max_h) return {w, h};
  // The side that binds gets the box's size exactly; the other side takes whichever of the
  // two whole sizes around its exact value keeps the proportions better (the smaller on a tie).
  const double aspect = static_cast<double>(w) / h;
  const auto closest = [aspect](double exact, auto ratio) {
    const int lo = std::max(1, static_cast<int>(std::floor(exact)));
    const int hi = std::max(1, static_cast<int>(std::ceil(exact)));
    return std::abs(aspect - ratio(hi)) < std::abs(aspect - ratio(lo)) ? hi : lo;
  };
  if (static_cast<double>(max_w) / max_h >= aspect) {
    return {closest(max_h * aspect, [&](int n) { return static_cast<double>(n) / max_h; }), max_h};
  }
  return {max_w, closest(max_w / aspect, [&](int n) { return static_cast<double>(max_w) / n; })};
}

RgbImage make_thumbnail(const fs::path& jpg, int max_w, int max_h) {
  RgbImage image = decode_jpeg_file(jpg);
  const auto [w, h] = fit_size(image.width, image.height, max_w, max_h);
  if (w == image.width && h == image.height) return image;
  return scale_lanczos(image, w, h);
}

}  // namespace generate_font_previews
