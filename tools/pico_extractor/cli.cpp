/*
 * Turns PICO-8 cartridge PNGs named on the command line into a raw dump, a memory image, Lua text
 * and a .p8 cart beside each input. run() picks and resolves the paths and hands them one by one
 * to convert_file(), which reads the file with limits, decodes the picture and takes the hidden
 * bytes from it. Those bytes must pass the digest check before anything is saved. Results travel
 * back as bools: a failed save or cart is noted and the work goes on, so the exit code sums up the
 * whole run. Output files go through an OutputSink, so the conversion itself does not depend on
 * the disk.
 */
#include "pico_extractor/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "pico_extractor/decompress_mini.h"
#include "pico_extractor/decompress_pxa.h"
#include "pico_extractor/glyph_table.h"
#include "pico_extractor/label.h"
#include "pico_extractor/p8_writer.h"
#include "pico_extractor/png_cart.h"

namespace fs = std::filesystem;

namespace pico_extractor {

namespace {

// The view borrows the bytes, so they must outlive it; zero bytes inside are kept because the
// length is passed along.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string lower(std::string text) {
  // The step through unsigned char is needed because tolower() is undefined for negative values,
  // which a plain char can hold for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads a regular file of at most MAX_CART_FILE_BYTES. A folder, a device or a named pipe is never
// opened for reading (a pipe would wait for a writer, a device never end); the open does not wait
// either, and what was opened is checked again. "" on success, else the diagnostic line.
std::string read_cart_file(const std::string& path, std::vector<std::uint8_t>& data) {
  struct stat st {};
  // stat() follows symbolic links, so a link to a regular file is accepted.
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means that a part of the path is a file and not a folder, as in "a.png/b.png"; for
    // the user that is simply not found.
    if (errno == ENOENT || errno == ENOTDIR) return "Error: File not found: " + path;
    return "Error: Cannot read " + path + ": " + lower(std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return "Error: Not a regular file: " + path;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "Error: Cannot read " + path + ": " + lower(std::strerror(errno));
  // The branches below fill this in instead of returning, so that they share the close at the end.
  std::string problem;
  // fstat() fills st again from the opened file, so the size used from here on belongs to what is
  // really read, even if the path was replaced after the first look.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = "Error: Not a regular file: " + path;
  } else if (static_cast<std::uint64_t>(st.st_size) > MAX_CART_FILE_BYTES) {
    problem = "Error: File too large: " + path + " (" + std::to_string(st.st_size) + " bytes; a cart is far smaller)";
  } else {
    // An empty file gives an empty vector and skips the loop. That counts as success here and is
    // left for the PNG decoder to judge.
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    // The size was looked at before: a file that grows meanwhile is read only that far.
    while (have < data.size()) {
      const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = "Error: Cannot read " + path + ": " + lower(std::strerror(errno));
        break;
      }
      // The end came early because the file shrank after its size was taken; the resize after the
      // loop then cuts off the part that was never filled.
      if (n == 0) break;
      have += static_cast<std::size_t>(n);
    }
    data.resize(have);
  }
  ::close(fd);
  return problem;
}

// The case does not matter, so "CART.P8.PNG" counts as well.
bool ends_with_png(const std::string& arg) { return lower(arg).ends_with(".png"); }

}  // namespace

bool FileSink::save(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only now; that is why fail()
  // is asked after the close.
  out.close();
  return !out.fail();
}

bool convert_cart_png(std::span<const std::uint8_t> png, const std::string& path, std::ostream& out, OutputSink& sink,
                      std::size_t max_pixels) {
  Picture picture;
  // Tells the two failures apart: when it is set, picture already carries the width and height
  // from the header, which the message prints.
  bool too_large = false;
  if (!decode_png(png, picture, max_pixels, &too_large)) {
    if (too_large)
      out << "Error: Image too large: its header claims " << picture.width << " x " << picture.height << " pixels.\n";
    else
      out << "Error: Failed to load image.\n";
    return false;
  }
  return convert_picture(picture, path, out, sink);
}

// Returns true only if each step that was tried worked. A mismatched digest stops at once with
// nothing saved, while a failed save only clears ok and the remaining files are still written.
bool convert_picture(const Picture& picture, const std::string& path, std::ostream& out, OutputSink& sink) {
  const std::size_t pixels = picture.pixel_count();
  out << "Image Size: " << picture.width << " x " << picture.height << " (" << pixels << " pixels)\n";

  const std::vector<std::uint8_t> hidden = extract_hidden_bytes(picture);
  const DigestCheck digest = check_digest(hidden);
  if (digest.state == DigestState::MISMATCH) {
    out << "Error: Cartridge integrity check failed (SHA1 mismatch)!\n";
    out << "Calculated: " << to_hex(digest.calculated) << "\n";
    out << "Stored:     " << to_hex(digest.stored) << "\n";
    return false;
  }
  // A state that is neither a match nor a mismatch goes on without a message.
  if (digest.state == DigestState::MATCH) out << "Integrity check passed (SHA1 match).\n";

  bool ok = true;
  const std::string bin_path = path + ".bin";
  if (sink.save(bin_path, as_text(hidden))) {
    out << "Saved raw data to: " << bin_path << "\n";
  } else {
    out << "Error: Could not save to " << bin_path << "\n";
    ok = false;
  }
  // Too few bytes for a whole cart: the raw dump is all there is, and this is no failure. The
  // fixed offsets used below rely on this check, as first() and subspan() do not test their
  // bounds.
  if (hidden.size() < CART_SIZE) return ok;

  const std::span<const std::uint8_t> all(hidden);
  const std::string ram_path = path + ".ram.bin";
  if (sink.save(ram_path, as_text(all.first(MEM_IMAGE_SIZE)))) {
    out << "Saved RAM (GFX/SFX) to: " << ram_path << "\n";
  } else {
    ok = false;
  }

  const std::span<const std::uint8_t> code_area = all.subspan(CODE_ADDR, CODE_SIZE);
  out << "Code Section Header (hex): " << to_hex(code_area.first(8)) << "\n";
  std::string code_text;
  switch (detect_code_format(code_area)) {
    case CodeFormat::MINI:
      out << "Detected Compressed Code (:c:)\n";
      code_text = pico8_to_utf8(decompress_mini(code_area, &out));
      break;
    case CodeFormat::PXA: {
      out << "Detected PXA Compressed Code (\\0pxa)\n";
      const PxaResult pxa = decompress_pxa(code_area, &out);
      // Whatever was unpacked before the failure is still written to the .lua and .p8 files, but
      // the cart counts as failed.
      if (!pxa.ok) ok = false;
      code_text = pico8_to_utf8(pxa.code);
      break;
    }
    // Raw code has no length taken from a header here, so the whole code area goes to the
    // conversion.
    case CodeFormat::RAW:
      out << "Detected Raw Code\n";
      code_text = pico8_to_utf8(code_area);
      break;
  }
  const std::string lua_path = path + ".lua";
  if (sink.save(lua_path, code_text)) {
    out << "Saved Lua Code (UTF-8) to: " << lua_path << "\n";
  } else {
    ok = false;
  }

  // The label comes from the visible picture, not from the hidden bytes.
  const Label label = extract_label_from_png(picture);
  std::ostringstream p8;
  write_cart_to_p8(p8, MemoryImage(hidden.data(), MEM_IMAGE_SIZE), code_text, label);
  const std::string p8_path = path + ".p8";
  if (sink.save(p8_path, p8.view())) {
    out << "Saved complete P8 cart to: " << p8_path << "\n";
  } else {
    ok = false;
  }
  return ok;
}

bool convert_file(const std::string& path, std::ostream& out, OutputSink& sink) {
  out << "Processing: " << path << "\n";
  std::vector<std::uint8_t> data;
  if (const std::string problem = read_cart_file(path, data); !problem.empty()) {
    out << problem << "\n";
    return false;
  }
  // A cart that makes the decoder or a decompressor throw becomes one error line and a false, so
  // run() can go on with the next one.
  try {
    return convert_cart_png(data, path, out, sink);
  } catch (const std::exception& e) {
    out << "Error: Cannot convert " << path << ": " << e.what() << "\n";
    return false;
  }
}

// An absolute path or one with a colon is returned unchanged. Otherwise the current folder wins
// over the base folder: with base "/opt/t", "a.png" becomes "/opt/t/a.png" only if it is missing
// here and present there.
std::string resolve_cart_path(const std::string& arg, const std::string& base_folder) {
  if (arg.starts_with('/') || arg.find(':') != std::string::npos) return arg;
  // With an error code, exists() answers false for a path it cannot look up instead of throwing.
  std::error_code ec;
  if (fs::exists(arg, ec) || base_folder.empty()) return arg;
  const std::string beside_tool = (fs::path(base_folder) / arg).string();
  // Found nowhere: the messages name the path as it was given.
  return fs::exists(beside_tool, ec) ? beside_tool : arg;
}

std::vector<std::string> collect_cart_paths(const std::vector<std::string>& args, const std::string& base_folder) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--script") {
      // Skips the option's value too, so {"--script", "x.png", "a.png"} yields only a.png. If
      // --script comes last, the loop simply ends.
      ++i;
      continue;
    }
    if (ends_with_png(args[i])) paths.push_back(resolve_cart_path(args[i], base_folder));
  }
  return paths;
}

std::string tool_base_folder(const char* argv0) {
  std::error_code ec;
  // On Linux this link names the running program whatever argv[0] says. Without it argv[0] is made
  // absolute, and the current folder is the last resort.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.parent_path().string();
  if (argv0 && *argv0) {
    const fs::path absolute = fs::absolute(argv0, ec);
    if (!ec) return absolute.parent_path().string();
  }
  return fs::current_path(ec).string();
}

// Returns 2 with the usage text on err when no argument names a PNG, 1 when at least one cart
// failed, and 0 when all went well.
int run(const std::vector<std::string>& args, const std::string& base_folder, std::ostream& out, std::ostream& err) {
  const std::vector<std::string> paths = collect_cart_paths(args, base_folder);
  if (paths.empty()) {
    err << USAGE;
    return 2;
  }
  out << "--- Starting PICO-8 PNG Extraction ---\n";
  out << "Processing " << paths.size() << " file(s) from arguments:\n";
  for (const std::string& path : paths) out << "  - " << path << "\n";

  FileSink sink;
  bool all_ok = true;
  for (const std::string& path : paths) {
    // The call comes first and its result is only noted, so one bad cart does not keep the later
    // ones from being converted.
    if (!convert_file(path, out, sink)) all_ok = false;
  }
  out << "--- Extraction Complete ---\n";
  out.flush();
  return all_ok ? 0 : 1;
}

}  // namespace pico_extractor
