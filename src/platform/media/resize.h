#pragma once
// Scaling a picture to a new size. Both return an empty image (and log) when the source is empty
// or the target size is not allowed (image_size_allowed).
#include <functional>

#include "platform/media/image.h"

namespace platform::media {

// Each output pixel takes the source pixel under its centre: cheap, blocky, exact colours.
Image resize_nearest(const Image& src, int width, int height);
// The same into `out`, reusing its storage: for repeated resizes while a size keeps changing.
bool resize_nearest_into(const Image& src, int width, int height, Image& out);

// Lanczos-3, separable. The filter widens when shrinking so that fine detail averages instead of
// aliasing; near the borders the weights of the taps that fall inside the picture are
// renormalised, so borders neither darken nor brighten. Colours are filtered premultiplied by
// alpha, so transparent pixels (whatever colour they store) do not bleed into their neighbours.
Image resize_lanczos(const Image& src, int width, int height);

// The same, split into bands of rows. `run` hands a helper task to other threads (a worker pool);
// the caller works on the bands too and returns when all are done, so it never waits for a pool
// that is busy (also when the caller itself runs on that pool).
using TaskRunner = std::function<void(std::function<void()>)>;
Image resize_lanczos(const Image& src, int width, int height, const TaskRunner& run, int bands);

}  // namespace platform::media
