#include "platform/media/resize.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "platform/sys/log.h"

namespace platform::media {

namespace {

bool check_sizes(const Image& src, int width, int height, const char* what) {
  if (!src.valid()) {
    platform::log(std::string("Image: ") + what + " of an empty or invalid image");
    return false;
  }
  if (!image_size_allowed(width, height)) {
    platform::log(std::string("Image: ") + what + " to a size that is not allowed: " + std::to_string(width) +
                  "x" + std::to_string(height));
    return false;
  }
  return true;
}

// Source index whose cell [i, i+1) holds the centre of output cell j.
int nearest_source(int j, int src_n, int dst_n) {
  return static_cast<int>((static_cast<std::int64_t>(2 * j + 1) * src_n) / (2 * static_cast<std::int64_t>(dst_n)));
}

constexpr double LOBES = 3.0;

double lanczos(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1.0;
  if (x >= LOBES) return 0.0;
  const double px = std::numbers::pi * x;
  return LOBES * std::sin(px) * std::sin(px / LOBES) / (px * px);
}

// Filter taps of every output index along one axis: output j reads source indices
// start[j] .. start[j] + count[j] - 1 with weights[j * stride ...].
struct Taps {
  std::vector<int> start;
  std::vector<int> count;
  std::vector<float> weights;
  int stride = 0;
  int max_count = 0;
};

Taps make_taps(int src_n, int dst_n) {
  Taps t;
  const double scale = static_cast<double>(dst_n) / src_n;
  const double widen = scale < 1.0 ? 1.0 / scale : 1.0;
  const double support = LOBES * widen;
  t.stride = static_cast<int>(std::ceil(2.0 * support)) + 2;
  t.start.resize(static_cast<std::size_t>(dst_n));
  t.count.resize(static_cast<std::size_t>(dst_n));
  t.weights.assign(static_cast<std::size_t>(dst_n) * static_cast<std::size_t>(t.stride), 0.0f);
  std::vector<double> w(static_cast<std::size_t>(t.stride));
  for (int j = 0; j < dst_n; ++j) {
    const double centre = (j + 0.5) / scale;  // in source units; source pixel i spans [i, i+1)
    // Taps i with |i + 0.5 - centre| < support; at most ceil(2 * support) of them.
    const int lo = std::max(0, static_cast<int>(std::floor(centre - support - 0.5)) + 1);
    const int hi = std::min(src_n, static_cast<int>(std::ceil(centre + support - 0.5)));
    int n = std::min(hi - lo, t.stride);
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
      w[static_cast<std::size_t>(k)] = lanczos((lo + k + 0.5 - centre) / widen);
      sum += w[static_cast<std::size_t>(k)];
    }
    // Trim taps that carry nothing, so the inner loops do no useless work.
    int first = 0;
    while (first < n - 1 && w[static_cast<std::size_t>(first)] == 0.0) ++first;
    while (n - 1 > first && w[static_cast<std::size_t>(n - 1)] == 0.0) --n;
    if (sum <= 1e-12) {  // cannot happen for Lanczos-3 windows, but never divide by ~0
      const int i = std::clamp(static_cast<int>(centre), 0, src_n - 1);
      t.start[static_cast<std::size_t>(j)] = i;
      t.count[static_cast<std::size_t>(j)] = 1;
      t.weights[static_cast<std::size_t>(j) * t.stride] = 1.0f;
      t.max_count = std::max(t.max_count, 1);
      continue;
    }
    t.start[static_cast<std::size_t>(j)] = lo + first;
    t.count[static_cast<std::size_t>(j)] = n - first;
    float* out = &t.weights[static_cast<std::size_t>(j) * t.stride];
    for (int k = first; k < n; ++k) out[k - first] = static_cast<float>(w[static_cast<std::size_t>(k)] / sum);
    t.max_count = std::max(t.max_count, n - first);
  }
  return t;
}

// One premultiplied RGBA pixel; the compiler maps it onto a SIMD register (SSE, NEON).
typedef float Pixel4 __attribute__((vector_size(16)));

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(v + 0.5f); }  // v in [0, 255]

}  // namespace

bool resize_nearest_into(const Image& src, int width, int height, Image& out) {
  if (!check_sizes(src, width, height, "nearest resize")) return false;
  out.width = width;
  out.height = height;
  out.pixels.resize(out.stride() * static_cast<std::size_t>(height));
  std::vector<int> xs(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) xs[static_cast<std::size_t>(x)] = nearest_source(x, src.width, width) * 4;
  int prev_sy = -1;
  for (int y = 0; y < height; ++y) {
    const int sy = nearest_source(y, src.height, height);
    std::uint8_t* to = out.row(y);
    if (sy == prev_sy) {
      std::memcpy(to, out.row(y - 1), out.stride());
      continue;
    }
    const std::uint8_t* from = src.row(sy);
    for (int x = 0; x < width; ++x) std::memcpy(to + static_cast<std::size_t>(x) * 4, from + xs[static_cast<std::size_t>(x)], 4);
    prev_sy = sy;
  }
  return true;
}

Image resize_nearest(const Image& src, int width, int height) {
  Image out;
  if (!resize_nearest_into(src, width, height, out)) return {};
  return out;
}

namespace {

// Output rows [y0, y1) of a Lanczos resize; each call keeps its own ring of filtered rows.
void lanczos_rows(const Image& src, const Taps& tx, const Taps& ty, int y0, int y1, Image& out) {
  const auto src_w = static_cast<std::size_t>(src.width);
  const auto dst_w = static_cast<std::size_t>(out.width);

  // Horizontally filtered source rows, premultiplied, kept in a ring: the vertical windows only
  // move forward, so each source row is filtered once and dropped when no window needs it.
  const int ring = ty.max_count;
  std::vector<Pixel4> ring_rows(static_cast<std::size_t>(ring) * dst_w);
  std::vector<int> ring_holds(static_cast<std::size_t>(ring), -1);
  std::vector<Pixel4> premul(src_w);
  std::vector<const Pixel4*> window(static_cast<std::size_t>(ring));
  std::vector<Pixel4> column_sum(dst_w);

  auto filter_row = [&](int sy, Pixel4* dst) {
    const std::uint8_t* s = src.row(sy);
    for (std::size_t i = 0; i < src_w; ++i, s += 4) {
      const float a = s[3];
      const float k = a * (1.0f / 255.0f);
      premul[i] = Pixel4{s[0] * k, s[1] * k, s[2] * k, a};
    }
    for (std::size_t x = 0; x < dst_w; ++x) {
      const float* w = &tx.weights[x * static_cast<std::size_t>(tx.stride)];
      const Pixel4* p = &premul[static_cast<std::size_t>(tx.start[x])];
      const int n = tx.count[x];
      Pixel4 acc = w[0] * p[0];
      for (int k = 1; k < n; ++k) acc += w[k] * p[k];
      dst[x] = acc;
    }
  };

  for (int y = y0; y < y1; ++y) {
    const int start = ty.start[static_cast<std::size_t>(y)];
    const int n = ty.count[static_cast<std::size_t>(y)];
    const float* w = &ty.weights[static_cast<std::size_t>(y) * static_cast<std::size_t>(ty.stride)];
    for (int k = 0; k < n; ++k) {
      const int sy = start + k;
      const auto slot = static_cast<std::size_t>(sy % ring);
      Pixel4* row = &ring_rows[slot * dst_w];
      if (ring_holds[slot] != sy) {
        filter_row(sy, row);
        ring_holds[slot] = sy;
      }
      window[static_cast<std::size_t>(k)] = row;
    }
    // Sum first, convert after: byte stores may alias anything and would force reloads here.
    for (std::size_t x = 0; x < dst_w; ++x) {
      Pixel4 v = w[0] * window[0][x];
      for (int k = 1; k < n; ++k) v += w[k] * window[static_cast<std::size_t>(k)][x];
      column_sum[x] = v;
    }
    std::uint8_t* o = out.row(y);
    for (std::size_t x = 0; x < dst_w; ++x, o += 4) {
      const Pixel4 v = column_sum[x];
      // Back to straight alpha. Overshoot is clamped: alpha to [0, 255], colour to [0, alpha].
      const float a = std::min(v[3], 255.0f);
      if (a < 0.5f) {
        o[0] = o[1] = o[2] = o[3] = 0;
        continue;
      }
      const float inv = 255.0f / a;
      o[0] = to_byte(std::clamp(v[0], 0.0f, a) * inv);
      o[1] = to_byte(std::clamp(v[1], 0.0f, a) * inv);
      o[2] = to_byte(std::clamp(v[2], 0.0f, a) * inv);
      o[3] = to_byte(a);
    }
  }
}

}  // namespace

Image resize_lanczos(const Image& src, int width, int height) {
  if (!check_sizes(src, width, height, "Lanczos resize")) return {};
  const Taps tx = make_taps(src.width, width);
  const Taps ty = make_taps(src.height, height);
  Image out(width, height);
  lanczos_rows(src, tx, ty, 0, height, out);
  return out;
}

Image resize_lanczos(const Image& src, int width, int height, const TaskRunner& run, int bands) {
  if (!run || bands <= 1) return resize_lanczos(src, width, height);
  if (!check_sizes(src, width, height, "Lanczos resize")) return {};
  // Shared with the helpers, which may start after every band was taken (they then touch
  // nothing but the counter) or even after this call returned.
  struct Job {
    const Image* src;
    Taps tx, ty;
    Image out;
    int bands;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable done_cv;
    int done = 0;
    void work() {
      for (int b; (b = next.fetch_add(1)) < bands;) {
        const int y0 = int(std::int64_t(out.height) * b / bands), y1 = int(std::int64_t(out.height) * (b + 1) / bands);
        lanczos_rows(*src, tx, ty, y0, y1, out);
        std::lock_guard<std::mutex> lock(mutex);
        if (++done == bands) done_cv.notify_all();
      }
    }
  };
  bands = std::min(bands, height);
  auto job = std::make_shared<Job>();
  job->src = &src;
  job->tx = make_taps(src.width, width);
  job->ty = make_taps(src.height, height);
  job->out = Image(width, height);
  job->bands = bands;
  for (int i = 1; i < bands; ++i) run([job] { job->work(); });
  job->work();
  std::unique_lock<std::mutex> lock(job->mutex);
  job->done_cv.wait(lock, [&] { return job->done == job->bands; });
  return std::move(job->out);
}

}  // namespace platform::media
