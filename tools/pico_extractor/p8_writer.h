#pragma once
// The .p8 text cartridge written from a memory image, the code text and the label.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pico_extractor/label.h"
#include "pico_extractor/png_cart.h"

namespace pico_extractor {

using MemoryImage = std::span<const std::uint8_t, MEM_IMAGE_SIZE>;

constexpr std::string_view P8_HEADER = "pico-8 cartridge // http://www.pico-8.com";
constexpr std::string_view P8_VERSION = "version 43";

// The lines of each section; an empty result leaves the section out.
std::vector<std::string> extract_gfx_section(MemoryImage mem);
std::vector<std::string> extract_label_section(const Label& label);
std::vector<std::string> extract_gff_section(MemoryImage mem);
std::vector<std::string> extract_map_section(MemoryImage mem);
std::vector<std::string> extract_sfx_section(MemoryImage mem);
std::vector<std::string> extract_music_section(MemoryImage mem);

void write_cart_to_p8(std::ostream& out, MemoryImage mem, std::string_view code_text, const Label& label);

}  // namespace pico_extractor
