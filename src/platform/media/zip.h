#pragma once
// Reading zip archives in place. One archive object is not safe to use from two threads at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::media {

struct ZipEntry {
  std::string name;         // as stored, "/" separated; folder entries end in "/"
  std::uint64_t size = 0;   // uncompressed bytes
  bool is_dir = false;
  // Stored as a symbolic link (Unix attributes); its content is the link's target text.
  bool is_symlink = false;
};

class ZipArchive {
 public:
  // Entries larger than this are refused when read, so a hostile archive cannot exhaust memory.
  static constexpr std::uint64_t MAX_ENTRY_BYTES = 256ull << 20;

  // nullopt when the file is missing or not a readable zip; *error then holds the short reason
  // in lower case (for example "not a zip archive").
  static std::optional<ZipArchive> open(const std::string& path, std::string* error = nullptr);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  const std::string& path() const { return path_; }
  // Every entry in archive order.
  const std::vector<ZipEntry>& entries() const { return entries_; }
  // Index of the entry with exactly this name, or -1.
  int find(const std::string& name) const;
  bool contains(const std::string& name) const { return find(name) >= 0; }

  // Whole content of one entry; nullopt (with a log line) when it is missing, a folder, too
  // large, or fails to decompress or to match its checksum.
  std::optional<std::vector<std::uint8_t>> read(int index, std::string* error = nullptr) const;
  std::optional<std::vector<std::uint8_t>> read(const std::string& name, std::string* error = nullptr) const;

 private:
  struct Handle;
  ZipArchive() = default;
  std::unique_ptr<Handle> handle_;
  std::string path_;
  std::vector<ZipEntry> entries_;
};

}  // namespace platform::media
