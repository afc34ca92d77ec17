/*
 * Lists an archive's entries once at opening and later unpacks single entries into memory through
 * libzip. open() fills entries_ so that a position there is also libzip's own index, which find()
 * returns and read() passes on. Reading relies on the size recorded at opening, both as a limit
 * and as a final check. The libzip handle stays open as long as the archive object owns it.
 */
#include "platform/media/zip.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>

#include "platform/sys/log.h"

namespace platform::media {

namespace {
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string error_text(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  // lower() works on its own copy, so the text outlives zip_error_fini(), which may free the
  // original.
  std::string text = lower(zip_error_strerror(&e));
  zip_error_fini(&e);
  return text;
}

std::string error_text(zip_error_t* e) { return lower(zip_error_strerror(e)); }
}  // namespace

struct ZipArchive::Handle {
  zip_t* zip = nullptr;
  ~Handle() {
    if (zip) zip_discard(zip);  // read-only: nothing to write back
  }
};

// Defaulted here, where Handle is complete, because unique_ptr needs the full type to delete it.
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

std::optional<ZipArchive> ZipArchive::open(const std::string& path, std::string* error) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!z) {
    const std::string why = error_text(code);
    platform::log("Zip: cannot open " + path + ": " + why);
    if (error) *error = why;
    return std::nullopt;
  }
  ZipArchive archive;
  archive.handle_ = std::make_unique<Handle>();
  archive.handle_->zip = z;
  archive.path_ = path;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  archive.entries_.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    ZipEntry entry;
    // An entry whose data cannot be read is still added, with an empty name and size 0; skipping
    // it would shift the indexes of those behind it.
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) == 0) {
      if (st.valid & ZIP_STAT_NAME) entry.name = st.name;
      if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
    }
    entry.is_dir = !entry.name.empty() && entry.name.back() == '/';
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX)
      entry.is_symlink = S_ISLNK(attributes >> 16);  // the Unix mode sits in the high half
    archive.entries_.push_back(std::move(entry));
  }
  return archive;
}

int ZipArchive::find(const std::string& name) const {
  // With duplicate names the first one wins.
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return static_cast<int>(i);
  return -1;
}

std::optional<std::vector<std::uint8_t>> ZipArchive::read(int index, std::string* error) const {
  auto refuse = [&](const std::string& what, const std::string& why) -> std::optional<std::vector<std::uint8_t>> {
    platform::log("Zip: cannot read " + what + " in " + path_ + ": " + why);
    if (error) *error = why;
    return std::nullopt;
  };
  // A moved-from archive has no handle and is refused here like a bad index.
  if (!handle_ || index < 0 || static_cast<std::size_t>(index) >= entries_.size())
    return refuse("entry " + std::to_string(index), "no such entry");
  const ZipEntry& entry = entries_[static_cast<std::size_t>(index)];
  if (entry.is_dir) return refuse(entry.name, "is a folder");
  if (entry.size > MAX_ENTRY_BYTES) return refuse(entry.name, "entry too large");

  zip_file_t* f = zip_fopen_index(handle_->zip, static_cast<zip_uint64_t>(index), 0);
  if (!f) return refuse(entry.name, error_text(zip_get_error(handle_->zip)));
  // Grow with the data actually delivered: a forged size in the directory costs no memory.
  std::vector<std::uint8_t> data;
  data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, 64ull << 20)));
  std::string why;
  // Read to the end, even past the declared size: libzip checks the CRC only there.
  std::uint8_t buf[65536];
  for (;;) {
    const zip_int64_t r = zip_fread(f, buf, sizeof buf);
    if (r < 0) {
      // The text is copied before zip_fclose() frees the error along with the file.
      why = error_text(zip_file_get_error(f));
      break;
    }
    if (r == 0) break;
    // Checked before the append, so data never holds more than entry.size bytes. With a declared
    // size of 100 and 90 bytes held, a block of 20 is refused.
    if (data.size() + static_cast<std::size_t>(r) > entry.size) {
      why = "entry longer than its declared size";
      break;
    }
    data.insert(data.end(), buf, buf + r);
  }
  zip_fclose(f);
  // An empty entry passes with 0 == 0 and gives an empty vector, not nullopt.
  if (why.empty() && data.size() != entry.size) why = "entry shorter than its declared size";
  if (!why.empty()) return refuse(entry.name, why);
  return data;
}

std::optional<std::vector<std::uint8_t>> ZipArchive::read(const std::string& name, std::string* error) const {
  const int index = find(name);
  // Handled here rather than by passing -1 on, so that the log names the entry that was asked for.
  if (index < 0) {
    platform::log("Zip: no entry " + name + " in " + path_);
    if (error) *error = "no such entry";
    return std::nullopt;
  }
  return read(index, error);
}

}  // namespace platform::media
