// A stand-in page renderer for tests of the ordered run, whose pages can finish out of list order
// on purpose.
#pragma once

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "generate_font_previews.h"

namespace test_support {

// Writes each page as its font's file name and fails the fonts that `fails` picks. Fonts are
// numbered by the digits ending their stem ("f07.ttf" is 7). When out of order, each
// even-numbered page waits until the next number's page is done (a second at most, so that a
// run on one thread only slows down), so on several threads pages finish out of list order.
class OutOfOrderPages {
 public:
  OutOfOrderPages(bool out_of_order, std::function<bool(const std::filesystem::path&)> fails)
      : out_of_order_(out_of_order), fails_(std::move(fails)) {}

  // As the run draws a picture; the picture's face plays no part.
  void operator()(const std::filesystem::path& font, const generate_font_previews::FacePage&,
                  const std::filesystem::path& out) {
    (*this)(font, out);
  }

  void operator()(const std::filesystem::path& font, const std::filesystem::path& out) {
    const std::optional<int> n = number_of(font);
    if (out_of_order_ && n && *n % 2 == 0) {
      std::unique_lock lock(mutex_);
      done_with_.wait_for(lock, std::chrono::seconds(1), [&] { return done_.count(*n + 1) > 0; });
    }
    const bool broken = fails_(font);
    if (!broken) {
      std::filesystem::create_directories(out.parent_path());
      std::ofstream(out, std::ios::binary) << font.filename().string();
    }
    {
      std::lock_guard lock(mutex_);
      if (n) done_.insert(*n);
      order_.push_back(n.value_or(-1));
    }
    done_with_.notify_all();
    if (broken) {
      throw generate_font_previews::PreviewError("broken " + font.filename().string());
    }
  }

  // The numbers of the pages in the order they were done (-1 for a font without one).
  std::vector<int> order() {
    std::lock_guard lock(mutex_);
    return order_;
  }

  static std::optional<int> number_of(const std::filesystem::path& font) {
    const std::string stem = font.stem().string();
    std::size_t digits = stem.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(stem[digits - 1]))) --digits;
    if (digits == stem.size()) return std::nullopt;
    return std::stoi(stem.substr(digits));
  }

 private:
  const bool out_of_order_;
  const std::function<bool(const std::filesystem::path&)> fails_;
  std::mutex mutex_;
  std::condition_variable done_with_;
  std::set<int> done_;
  std::vector<int> order_;
};

}  // namespace test_support
