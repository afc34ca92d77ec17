#pragma once
// The renderer's one drawing primitive.
#include "platform/gfx/geometry.h"

namespace platform::gfx {

// One quad in window pixels, corners in order top-left, top-right, bottom-right, bottom-left.
struct Quad {
  Vec2 pos[4];
  Vec2 uv[4];
  Color color;
  Rect dest;  // the quad's bounding rectangle in window pixels (for shader uniforms)
};

}  // namespace platform::gfx
