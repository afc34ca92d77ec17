// The packaged shader sources against the reference GLSL compiler (glslangValidator), as
// GLSL ES 1.00 and, mechanically translated, as GLSL ES 3.00: drivers differ in how strictly they
// read ES 1.00, and a source that is valid in both profiles avoids most of those differences.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "shader_files.h"
#include "support/temp_home.h"

namespace {

using shadertest::ShaderFile;

std::string source_of(const ShaderFile& f) {
  auto text = platform::fs::read_text(std::string(TINDRAL_SOURCE_DIR) + "/assets/shaders/" + shadertest::file_name(f));
  return text ? *text : std::string();
}

// GLSL ES 1.00 to 3.00: the version line, `in` for `varying`, `texture` for `texture2D` and an
// output variable for gl_FragColor.
std::string to_es3(const std::string& src) {
  std::string out = std::regex_replace(src, std::regex("^#version 100"), "#version 300 es\nout mediump vec4 frag_out;");
  out = std::regex_replace(out, std::regex("\\bvarying\\b"), "in");
  out = std::regex_replace(out, std::regex("\\btexture2D\\b"), "texture");
  out = std::regex_replace(out, std::regex("\\bgl_FragColor\\b"), "frag_out");
  return out;
}

// Runs the validator on `source` as a fragment shader; the result's out/err hold its messages.
platform::process::Result validate(const std::string& dir, const std::string& file, const std::string& source) {
  const std::string path = dir + "/" + file;
  testsupport::write_file(path, source);
  return platform::process::run("glslangValidator -S frag " + platform::process::shell_quote(path));
}

class ShaderSource : public ::testing::TestWithParam<ShaderFile> {};

TEST_P(ShaderSource, CompilesAsEs100AndEs300) {
  const std::string src = source_of(GetParam());
  ASSERT_FALSE(src.empty()) << "missing or empty: " << shadertest::file_name(GetParam());
  // Some mobile drivers reject a version line that is not the first line.
  ASSERT_EQ(src.rfind("#version 100\n", 0), 0u) << "the first line must be #version 100";

  const std::string dir = testsupport::make_temp_dir("glslang");
  auto es1 = validate(dir, std::string(GetParam().name) + "_es100.frag", src);
  ASSERT_TRUE(es1.started) << "cannot run glslangValidator (package glslang-tools)";
  ASSERT_NE(es1.exit_code, 127) << "glslangValidator is not installed (package glslang-tools)";
  EXPECT_EQ(es1.exit_code, 0) << "GLSL ES 1.00:\n" << es1.out << es1.err;

  const std::string es3_source = to_es3(src);
  ASSERT_EQ(es3_source.find("gl_FragColor"), std::string::npos);
  auto es3 = validate(dir, std::string(GetParam().name) + "_es300.frag", es3_source);
  EXPECT_EQ(es3.exit_code, 0) << "GLSL ES 3.00:\n" << es3.out << es3.err << "\nsource:\n" << es3_source;
}

// A full-screen pass on a phone at 60 frames per second affords only a few texture reads.
TEST_P(ShaderSource, ReadsOnlyAFewTexels) {
  const std::string src = source_of(GetParam());
  ASSERT_FALSE(src.empty());
  const std::regex tap("\\btexture2D\\s*\\(");
  std::ptrdiff_t taps = std::distance(std::sregex_iterator(src.begin(), src.end(), tap), std::sregex_iterator());
  EXPECT_GE(taps, 1);
  EXPECT_LE(taps, 5);
}

// A broken source must fail, or the test above proves nothing.
TEST(ShaderValidator, RejectsABrokenSource) {
  const std::string dir = testsupport::make_temp_dir("glslang");
  auto r = validate(dir, "broken.frag",
                    "#version 100\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1); undefined_name; }\n");
  ASSERT_TRUE(r.started);
  EXPECT_NE(r.exit_code, 0) << r.out << r.err;
  // ES 1.00 has no implicit int-to-float conversion; desktop GLSL would accept it.
  auto implicit = validate(dir, "implicit.frag",
                           "#version 100\nprecision mediump float;\nvoid main() { float x = 1; gl_FragColor = vec4(x); }\n");
  EXPECT_NE(implicit.exit_code, 0) << implicit.out << implicit.err;
}

INSTANTIATE_TEST_SUITE_P(Packaged, ShaderSource, ::testing::ValuesIn(shadertest::kShaderFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
