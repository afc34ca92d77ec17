#pragma once
// The converter's command line and the conversion of one cart, step by step, with its
// diagnostic lines.
#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pico_extractor/png_cart.h"

namespace pico_extractor {

constexpr std::string_view USAGE =
    "Usage: pico_extractor CART.png [CART.png ...]\n"
    "Converts PICO-8 PNG cartridges. Next to each CART.png it writes CART.png.bin (all hidden bytes),\n"
    "CART.png.ram.bin (the memory image), CART.png.lua (the code as UTF-8) and CART.png.p8 (a text\n"
    "cartridge). A relative path is looked up in the current folder, then in the tool's folder.\n"
    "Exit status: 0 when every cart converted, 1 when any failed, 2 when no cart was named.\n";

// Larger files are refused unread: a cart picture is some tens of kilobytes.
constexpr std::uint64_t MAX_CART_FILE_BYTES = 64u << 20;

// Where the converted files go.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual bool save(const std::string& path, std::string_view bytes) = 0;
};

class FileSink : public OutputSink {
 public:
  bool save(const std::string& path, std::string_view bytes) override;
};

// Keeps every output in memory, keyed by the path it would have been written to.
class MemorySink : public OutputSink {
 public:
  bool save(const std::string& path, std::string_view bytes) override {
    files[path] = std::string(bytes);
    return true;
  }
  std::map<std::string, std::string> files;
};

// Converts a cart picture held in memory; outputs are named by appending to `path`. Returns false
// when the picture is unusable, the digest differs, the code is corrupt or an output was not saved.
bool convert_cart_png(std::span<const std::uint8_t> png, const std::string& path, std::ostream& out, OutputSink& sink,
                      std::size_t max_pixels = DEFAULT_MAX_PIXELS);

// The same from a decoded picture, from the image size line on.
bool convert_picture(const Picture& picture, const std::string& path, std::ostream& out, OutputSink& sink);

// Reads the file at `path` (a regular file of at most MAX_CART_FILE_BYTES) and converts it.
bool convert_file(const std::string& path, std::ostream& out, OutputSink& sink);

// A relative path is taken from the current folder when such a file exists there, else from the
// tool's base folder when it exists there, else as given. Paths starting with "/" or holding ":"
// are used as they are.
std::string resolve_cart_path(const std::string& arg, const std::string& base_folder);

// The ".png" arguments (in any case), resolved, skipping the value that follows "--script".
std::vector<std::string> collect_cart_paths(const std::vector<std::string>& args, const std::string& base_folder);

// The folder the running program lives in.
std::string tool_base_folder(const char* argv0);

// The whole tool: returns the exit status.
int run(const std::vector<std::string>& args, const std::string& base_folder, std::ostream& out, std::ostream& err);

}  // namespace pico_extractor
