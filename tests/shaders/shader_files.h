#pragma once
// The packaged shader programs: the picture effects and the button tint.
#include <array>
#include <ostream>
#include <string>

namespace shadertest {

struct ShaderFile {
  const char* name;
  bool picture_effect;  // takes SATURATION and STRENGTH; else the button tint
};

inline constexpr std::array<ShaderFile, 11> kShaderFiles = {{
    {"retro_v2", true},
    {"retro_v3", true},
    {"lcd3x", true},
    {"lcd_gbc", true},
    {"lcd_transparency", true},
    {"dot_matrix", true},
    {"zfast_crt", true},
    {"crt_hyllian", true},
    {"crt_aperture", true},
    {"crt_1tap", true},
    {"hue_shift", false},
}};

// Test names and failure messages show the file, not the bytes.
inline void PrintTo(const ShaderFile& f, std::ostream* os) { *os << f.name; }

inline std::string file_name(const ShaderFile& f) { return std::string(f.name) + ".glsl"; }

}  // namespace shadertest
