#pragma once
// The label: the 128x128 screenshot drawn into the cart picture, turned back into colour indices.
#include <array>
#include <cstdint>

#include "pico_extractor/png_cart.h"

namespace pico_extractor {

struct Rgb {
  std::uint8_t r, g, b;
};

// The 16 standard and 16 extended colours, as the cart picture draws them.
constexpr std::array<Rgb, 32> PALETTE_6BPP = {{
    {0, 0, 0},       {28, 40, 80},    {124, 36, 80},  {0, 132, 80},    {168, 80, 52},   {92, 84, 76},
    {192, 192, 196}, {252, 240, 232}, {252, 0, 76},   {252, 160, 0},   {252, 236, 36},  {0, 228, 52},
    {40, 172, 252},  {128, 116, 156}, {252, 116, 168}, {252, 204, 168}, {40, 24, 20},   {16, 28, 52},
    {64, 32, 52},    {16, 80, 88},    {116, 44, 40},  {72, 48, 56},    {160, 136, 120}, {240, 236, 124},
    {188, 16, 80},   {255, 108, 36},  {168, 228, 44}, {0, 180, 64},    {4, 88, 180},    {116, 68, 100},
    {255, 108, 88},  {255, 156, 128},
}};

constexpr int LABEL_SIZE = 128;
constexpr int LABEL_X = 16;
constexpr int LABEL_Y = 24;

using Label = std::array<std::uint8_t, LABEL_SIZE * LABEL_SIZE>;

// Palette index 0..31 nearest to a label pixel whose two lowest channel bits carry cart data.
int find_closest_pico8_color(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Indices of the label area, rows from the top. Pixels outside a small picture read as index 0.
Label extract_label_from_png(const Picture& picture);

}  // namespace pico_extractor
