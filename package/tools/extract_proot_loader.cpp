// Build-time tool: Debian's proot carries its loader programs inside its own binary. This writes
// them out as files, so that the package can ship prootlb/loader and point PROOT_LOADER at it.
//
//   extract_proot_loader <proot> <folder>
//
// writes <folder>/loader (the loader for proot's own architecture) and, when present,
// <folder>/loader32 (the one for 32-bit programs). Exit status 1 when no loader is found.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

template <typename T>
bool read_at(const std::vector<uint8_t>& data, size_t offset, T& out) {
  if (offset > data.size() || data.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, data.data() + offset, sizeof(T));
  return true;
}

struct Image {
  size_t offset = 0;
  size_t size = 0;
  int elf_class = 0;  // 1: 32-bit, 2: 64-bit
  uint16_t machine = 0;
};

// The extent of a little-endian executable ELF image that starts at `offset`: the furthest of its
// section headers, program headers and segments. Size 0 when the bytes there are not one.
Image image_at(const std::vector<uint8_t>& d, size_t offset) {
  Image img;
  img.offset = offset;
  if (d.size() - offset < 52 || std::memcmp(d.data() + offset, "\x7f" "ELF", 4) != 0) return img;
  const int cls = d[offset + 4];
  if ((cls != 1 && cls != 2) || d[offset + 5] != 1 || d[offset + 6] != 1) return img;
  uint16_t type = 0, machine = 0;
  read_at(d, offset + 16, type);
  read_at(d, offset + 18, machine);
  if (type != 2) return img;  // ET_EXEC: the loaders are static executables
  uint64_t phoff = 0, shoff = 0;
  uint16_t phentsize = 0, phnum = 0, shentsize = 0, shnum = 0;
  if (cls == 2) {
    read_at(d, offset + 32, phoff);
    read_at(d, offset + 40, shoff);
    read_at(d, offset + 54, phentsize);
    read_at(d, offset + 56, phnum);
    read_at(d, offset + 58, shentsize);
    read_at(d, offset + 60, shnum);
  } else {
    uint32_t ph = 0, sh = 0;
    read_at(d, offset + 28, ph);
    read_at(d, offset + 32, sh);
    phoff = ph;
    shoff = sh;
    read_at(d, offset + 42, phentsize);
    read_at(d, offset + 44, phnum);
    read_at(d, offset + 46, shentsize);
    read_at(d, offset + 48, shnum);
  }
  uint64_t end = std::max<uint64_t>(shoff + uint64_t(shnum) * shentsize, phoff + uint64_t(phnum) * phentsize);
  for (uint16_t i = 0; i < phnum; ++i) {
    const size_t ph = offset + size_t(phoff) + size_t(i) * phentsize;
    uint64_t p_offset = 0, p_filesz = 0;
    if (cls == 2) {
      if (!read_at(d, ph + 8, p_offset) || !read_at(d, ph + 32, p_filesz)) return img;
    } else {
      uint32_t o = 0, s = 0;
      if (!read_at(d, ph + 4, o) || !read_at(d, ph + 16, s)) return img;
      p_offset = o;
      p_filesz = s;
    }
    end = std::max(end, p_offset + p_filesz);
  }
  if (end == 0 || end > d.size() - offset) return img;
  img.size = size_t(end);
  img.elf_class = cls;
  img.machine = machine;
  return img;
}

bool write_file(const std::string& path, const uint8_t* data, size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(n));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <proot> <folder>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < 64 || std::memcmp(data.data(), "\x7f" "ELF", 4) != 0) {
    std::fprintf(stderr, "extract_proot_loader: %s is not an ELF file\n", argv[1]);
    return 1;
  }
  const int own_class = data[4];
  bool wrote_loader = false, wrote_loader32 = false;
  for (size_t at = 1; at + 4 <= data.size(); ++at) {
    if (data[at] != 0x7f || std::memcmp(data.data() + at, "\x7f" "ELF", 4) != 0) continue;
    const Image img = image_at(data, at);
    if (img.size == 0) continue;
    const std::string folder = argv[2];
    if (img.elf_class == own_class && !wrote_loader) {
      if (!write_file(folder + "/loader", data.data() + img.offset, img.size)) return 1;
      wrote_loader = true;
    } else if (img.elf_class == 1 && own_class == 2 && !wrote_loader32) {
      if (!write_file(folder + "/loader32", data.data() + img.offset, img.size)) return 1;
      wrote_loader32 = true;
    }
    at += img.size - 1;
  }
  if (!wrote_loader) {
    std::fprintf(stderr, "extract_proot_loader: no loader inside %s\n", argv[1]);
    return 1;
  }
  return 0;
}
