/*
 * Wraps POSIX calls and std::filesystem so that failures come back as false or nullopt with an
 * optional lower-case message. The text and byte functions share read_raw and write_raw, and
 * write_raw and write_atomic share the loop in write_fd_all. Because cleanup calls can change
 * errno, it is saved or turned into text before they run. The one state kept between calls is the
 * counter that names temporary files.
 */
#include "platform/sys/files.h"

#include "platform/sys/clock.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace stdfs = std::filesystem;

namespace platform::fs {

namespace {
std::string lower(std::string s) {
  // tolower is undefined for negative values, hence the step through unsigned char.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
void set_error(std::string* error, int err) {
  if (error) *error = lower(std::strerror(err));
}
void set_error(std::string* error, const std::error_code& ec) {
  if (error) *error = lower(ec.message());
}
bool stat_of(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// write() may take fewer bytes than offered, so the loop goes on from where it stopped: if 4096 of
// 10000 are taken, 5904 remain. On false, errno still holds the reason for the caller.
bool write_fd_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The old content is gone as soon as open() succeeds, so a later failure leaves an empty or
// partial file; write_atomic avoids that. Mode 0644, less the umask, counts only when the file is
// created.
bool write_raw(const std::string& path, const char* data, size_t n, std::string* error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    set_error(error, errno);
    return false;
  }
  bool ok = write_fd_all(fd, data, n);
  int err = errno;
  // Some file systems report a failed write only at close. An earlier write error takes precedence
  // over it.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) set_error(error, err);
  return ok;
}

template <typename T>
std::optional<T> read_raw(const std::string& path, std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    set_error(error, errno);
    return std::nullopt;
  }
  struct stat st {};
  // open() accepts a folder for reading, so it is turned away here with a clear error.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    set_error(error, EISDIR);
    return std::nullopt;
  }
  T out;
  // The size is only a hint for reserving memory. Files under /proc report 0 yet have content, and
  // a file may grow meanwhile, so the loop reads until read() returns 0.
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      set_error(error, errno);
      ::close(fd);
      return std::nullopt;
    }
    if (r == 0) break;
    out.insert(out.end(), buf, buf + r);
  }
  ::close(fd);
  return out;
}
}  // namespace

// lstat looks at the link itself, which is why a dangling link exists here while is_file and
// is_dir, which follow links, are both false for it.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}
bool is_file(const std::string& path) {
  struct stat st {};
  return stat_of(path, st) && S_ISREG(st.st_mode);
}
bool is_dir(const std::string& path) {
  struct stat st {};
  return stat_of(path, st) && S_ISDIR(st.st_mode);
}
bool is_symlink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
// Does not follow links: a link to a FIFO gives false.
bool is_fifo(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}
// The regular-file test matters because folders usually carry execute bits too. access() asks for
// the calling user, not whether just anyone may run it.
bool is_executable(const std::string& path) {
  struct stat st {};
  return stat_of(path, st) && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> read_text(const std::string& path, std::string* error) {
  return read_raw<std::string>(path, error);
}
std::optional<std::vector<std::uint8_t>> read_bytes(const std::string& path, std::string* error) {
  return read_raw<std::vector<std::uint8_t>>(path, error);
}

bool write_text(const std::string& path, std::string_view text, std::string* error) {
  return write_raw(path, text.data(), text.size(), error);
}
bool write_bytes(const std::string& path, std::span<const std::uint8_t> data, std::string* error) {
  return write_raw(path, reinterpret_cast<const char*>(data.data()), data.size(), error);
}

bool write_atomic(const std::string& path, std::string_view data, std::string* error) {
  // A name of its own per call, so two threads writing the same file never share a temporary.
  static std::atomic<unsigned> counter{0};
  // Beside the target, because rename() cannot cross file systems. The process id separates
  // processes and the counter separates calls: "a.txt.tmp-4711-0", then "a.txt.tmp-4711-1".
  std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  // The new file keeps the old one's permissions.
  struct stat old {};
  // The mask 07777 keeps the setuid, setgid and sticky bits along with the ordinary permissions
  // and drops the file type.
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    set_error(error, errno);
    return false;
  }
  // open() reduces the mode by the umask: 0664 under umask 022 would become 0644. fchmod puts the
  // full mode back.
  if (::fchmod(fd, mode) != 0) { /* keep going: the umask-limited mode is still safe */ }
  // Flushed before the rename, so that after a crash the final name does not stand for data that
  // never reached the disk.
  bool ok = write_fd_all(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // Reached only with a complete, closed file; on any failure before this the target is untouched.
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    set_error(error, err);
  }
  return ok;
}

bool copy_file(const std::string& from, const std::string& to, std::string* error, int* error_code) {
  std::error_code ec;
  stdfs::copy_file(from, to, stdfs::copy_options::overwrite_existing, ec);
  if (ec) {
    set_error(error, ec);
    // Written only on failure; after a success the caller's variable keeps its old value.
    if (error_code) *error_code = ec.value();
    return false;
  }
  return true;
}

std::optional<std::string> keep_aside(const std::string& path, std::string* error) {
  // Uses the replaceable process clock, so a test can fix the name: at 1700000000 the file "x"
  // becomes "x.bad-20231114-221320".
  const std::time_t now = static_cast<std::time_t>(platform::unix_now());
  std::tm utc {};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string base = path + ".bad-" + stamp;
  // Tries the plain name, then "-2" to "-999"; when all 999 are taken the result is EEXIST.
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    // RENAME_NOREPLACE: an earlier file of this name is never overwritten, even by a race.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    // These codes can mean that the file system or the kernel lacks the flag, so another way is
    // tried before giving up.
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without it: a hard link fails on an existing name as well.
      if (::link(path.c_str(), aside.c_str()) == 0) {
        ::unlink(path.c_str());
        return aside;
      }
      if (errno == EEXIST) continue;
    }
    // errno here comes from the last call that failed: the link if it was tried, else the rename.
    set_error(error, errno);
    return std::nullopt;
  }
  set_error(error, EEXIST);
  return std::nullopt;
}

bool rename(const std::string& from, const std::string& to, std::string* error) {
  // The leading :: selects the C library function; without it the name would find this function
  // itself.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    set_error(error, errno);
    return false;
  }
  return true;
}

bool remove(const std::string& path, std::string* error) {
  if (::remove(path.c_str()) != 0) {
    set_error(error, errno);
    return false;
  }
  return true;
}

bool remove_all(const std::string& path, std::string* error) {
  std::error_code ec;
  // A path that does not exist is no error here, unlike in remove(), which fails for it.
  stdfs::remove_all(path, ec);
  if (ec) {
    set_error(error, ec);
    return false;
  }
  return true;
}

bool make_dirs(const std::string& path, std::string* error) {
  std::error_code ec;
  stdfs::create_directories(path, ec);
  // What counts is whether the folder is there afterwards, so an error is ignored if, say, another
  // process made it meanwhile.
  if (ec && !is_dir(path)) {
    set_error(error, ec);
    return false;
  }
  if (!is_dir(path)) {
    set_error(error, ENOTDIR);
    return false;
  }
  return true;
}

bool set_mode(const std::string& path, unsigned mode, std::string* error) {
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    set_error(error, errno);
    return false;
  }
  return true;
}

std::optional<std::vector<DirEntry>> list(const std::string& path, std::string* error) {
  std::error_code ec;
  // Passing `ec` makes a folder that cannot be opened an ordinary failure instead of an exception.
  stdfs::directory_iterator it(path, ec);
  if (ec) {
    set_error(error, ec);
    return std::nullopt;
  }
  std::vector<DirEntry> out;
  for (const auto& e : it) {
    DirEntry d;
    d.name = e.path().filename().string();
    // Errors for a single entry are dropped: one that cannot be examined stays in the list with
    // its flags false. The folder and file tests follow links, so a link to a folder has both
    // is_symlink and is_dir set.
    std::error_code e2;
    d.is_symlink = e.is_symlink(e2);
    d.is_dir = e.is_directory(e2);
    d.is_file = e.is_regular_file(e2);
    out.push_back(std::move(d));
  }
  return out;
}

std::optional<std::int64_t> mtime(const std::string& path) {
  struct stat st {};
  if (!stat_of(path, st)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_mtime);
}

// Follows links, so it gives the size of the target.
std::optional<std::uint64_t> file_size(const std::string& path) {
  struct stat st {};
  if (!stat_of(path, st)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> available_bytes(const std::string& path) {
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
  // f_bavail leaves out blocks reserved for root and counts in units of f_frsize: 1000 blocks of
  // 4096 give 4096000 bytes. Both are widened first so the product is computed in 64 bits.
  return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

// Puts a single "/" at the seam: "a/" and "/b" give "a/b". A leading "/" in `b` does not make it
// replace `a`, and an empty side returns the other unchanged.
std::string join(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  if (out.back() != '/') out.push_back('/');
  while (!b.empty() && b.front() == '/') b.remove_prefix(1);
  out.append(b);
  return out;
}

// Trailing slashes are ignored: "/a/b/" gives "b". For "/" the result is empty.
std::string file_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto pos = path.rfind('/');
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

// "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives ".", so the result can be used as a
// folder.
std::string parent_dir(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto pos = path.rfind('/');
  if (pos == std::string_view::npos) return ".";
  if (pos == 0) return "/";
  return std::string(path.substr(0, pos));
}

// Empty when the current folder cannot be determined, as the error is taken by `ec` and not
// thrown.
std::string current_dir() {
  std::error_code ec;
  return stdfs::current_path(ec).string();
}

}  // namespace platform::fs
