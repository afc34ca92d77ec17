#pragma once
// Files and folders. Every operation reports failure as false / nullopt and, where asked,
// the system's short error text in lower case (for status lines shown to the user).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

bool exists(const std::string& path);  // anything, also a dangling link
bool is_file(const std::string& path);
bool is_dir(const std::string& path);
bool is_symlink(const std::string& path);
bool is_fifo(const std::string& path);
bool is_executable(const std::string& path);  // a regular file with an execute bit

std::optional<std::string> read_text(const std::string& path, std::string* error = nullptr);
std::optional<std::vector<std::uint8_t>> read_bytes(const std::string& path, std::string* error = nullptr);

bool write_text(const std::string& path, std::string_view text, std::string* error = nullptr);
bool write_bytes(const std::string& path, std::span<const std::uint8_t> data, std::string* error = nullptr);
// Writes a temporary file beside `path`, flushes it and renames it over `path`: readers see the
// old file or the new one, never a half-written one.
bool write_atomic(const std::string& path, std::string_view data, std::string* error = nullptr);

// `error_code`, when asked: the system's error number of a failure.
bool copy_file(const std::string& from, const std::string& to, std::string* error = nullptr,
               int* error_code = nullptr);
// Moves a damaged file out of the way, never over another: to "<path>.bad-<UTC date>-<time>",
// with "-2", "-3"... added when that name is taken. The new name, or nullopt.
std::optional<std::string> keep_aside(const std::string& path, std::string* error = nullptr);
bool rename(const std::string& from, const std::string& to, std::string* error = nullptr);
bool remove(const std::string& path, std::string* error = nullptr);      // a file, link or empty folder
bool remove_all(const std::string& path, std::string* error = nullptr);  // recursive; true when gone
bool make_dirs(const std::string& path, std::string* error = nullptr);   // with parents; true if it exists
bool set_mode(const std::string& path, unsigned mode, std::string* error = nullptr);

struct DirEntry {
  std::string name;
  bool is_dir = false;
  bool is_file = false;
  bool is_symlink = false;
};
// Entries of a folder (without "." and ".."), in no particular order; nullopt when it cannot be opened.
std::optional<std::vector<DirEntry>> list(const std::string& path, std::string* error = nullptr);

// Modification time in Unix seconds.
std::optional<std::int64_t> mtime(const std::string& path);
std::optional<std::uint64_t> file_size(const std::string& path);
// Bytes this user may still write on the file system that holds `path`.
std::optional<std::uint64_t> available_bytes(const std::string& path);

// Path helpers (pure string work).
std::string join(std::string_view a, std::string_view b);
std::string file_name(std::string_view path);   // last component
std::string parent_dir(std::string_view path);  // without trailing "/"
std::string current_dir();

}  // namespace platform::fs
