#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/pipes.h"
#include "platform/sys/process.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pipes = platform::pipes;

namespace {
std::string fifo(const std::string& name) {
  const std::string p = testsupport::make_temp_dir("fifo") + "/" + name;
  EXPECT_TRUE(pipes::make_fifo(p, 0666));
  return p;
}
}  // namespace

TEST(Pipes, MakeFifoSetsExactModeDespiteUmask) {
  const std::string p = fifo("pico8.vid");
  EXPECT_TRUE(platform::fs::is_fifo(p));
  auto r = platform::process::run("stat -c %a " + platform::process::shell_quote(p));
  EXPECT_EQ(r.out, "666\n");
  EXPECT_FALSE(pipes::make_fifo(p, 0666)) << "an existing name is not replaced";
}

TEST(Pipes, BetweenTwoThreadsWithBlockingOpens) {
  const std::string p = fifo("link");
  std::atomic<int> writer_fd{-1};
  std::thread writer([&] {
    int fd = pipes::open_write(p);  // blocks until the reader opens
    writer_fd = fd;
    const std::uint8_t msg[] = {'P', 'I', 'C', 'O'};
    EXPECT_TRUE(pipes::write(fd, msg, sizeof msg));
  });
  int rfd = pipes::open_read(p);  // blocks until the writer opens
  ASSERT_GE(rfd, 0);
  writer.join();
  std::uint8_t buf[16];
  long n = pipes::read_wait(rfd, buf, sizeof buf, 2000);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "PICO");
  EXPECT_EQ(pipes::read(rfd, buf, sizeof buf), 0) << "an empty pipe reads as nothing, it does not block";
  pipes::close(writer_fd);
  EXPECT_EQ(pipes::read(rfd, buf, sizeof buf), 0) << "a gone writer reads as nothing too";
  pipes::close(rfd);
}

TEST(Pipes, WriteToAGoneReaderFailsWithoutASignal) {
  const std::string p = fifo("in");
  int rfd = -1;
  std::thread reader([&] { rfd = pipes::open_read(p); });
  int wfd = pipes::open_write(p);
  reader.join();
  ASSERT_GE(wfd, 0);
  pipes::close(rfd);
  const std::uint8_t rec[8] = {2, 4, 1, 0, 0, 0, 1, 0};
  EXPECT_FALSE(pipes::write(wfd, rec, sizeof rec));
  pipes::close(wfd);
}

TEST(Pipes, BetweenTwoProcesses) {
  const std::string p = fifo("vid");
  auto pid = platform::process::start_background("printf 'from-child' > " + platform::process::shell_quote(p));
  ASSERT_TRUE(pid);
  int fd = pipes::open_read_timeout(p, 5000);
  ASSERT_GE(fd, 0);
  std::string got;
  std::uint8_t buf[64];
  const auto deadline = platform::now_ms() + 3000;
  while (got.size() < 10 && platform::now_ms() < deadline) {
    long n = pipes::read_wait(fd, buf, sizeof buf, 100);
    if (n > 0) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  }
  EXPECT_EQ(got, "from-child");
  pipes::close(fd);
  platform::process::wait_for(*pid, 2000);

  // And the other way: we write, a child process reads.
  const std::string q = fifo("in");
  const std::string out = testsupport::make_temp_dir("out") + "/got.txt";
  auto reader = platform::process::start_background("cat " + platform::process::shell_quote(q) + " > " +
                                                    platform::process::shell_quote(out));
  ASSERT_TRUE(reader);
  int wfd = pipes::open_write_timeout(q, 5000);
  ASSERT_GE(wfd, 0);
  const std::uint8_t msg[] = {'o', 'k'};
  EXPECT_TRUE(pipes::write(wfd, msg, 2));
  pipes::close(wfd);
  ASSERT_TRUE(platform::process::wait_for(*reader, 5000));
  EXPECT_EQ(testsupport::read_file(out), "ok");
}

TEST(Pipes, FarSideThatNeverOpensTimesOut) {
  const std::string p = fifo("lonely");
  auto t0 = platform::now_ms();
  EXPECT_EQ(pipes::open_write_timeout(p, 200), -1);
  EXPECT_EQ(pipes::open_read_timeout(p, 200), -1);
  auto waited = platform::now_ms() - t0;
  EXPECT_GE(waited, 350);
  EXPECT_LT(waited, 3000);
  EXPECT_EQ(pipes::open_read_timeout(testsupport::temp_root() + "/missing-fifo", 100), -1);
}

TEST(Pipes, APokeWakesABlockedOpen) {
  const std::string p = fifo("old");
  std::atomic<bool> returned{false};
  std::atomic<int> fd{-2};
  std::thread blocked([&] {
    fd = pipes::open_read(p);
    returned = true;
  });
  platform::sleep_ms(100);
  EXPECT_FALSE(returned.load()) << "the open waits for a writer";
  // The poke: open for writing, write a word, close.
  int w = pipes::open_write_timeout(p, 2000);
  ASSERT_GE(w, 0);
  const std::uint8_t poke[] = {'p', 'o', 'k', 'e'};
  pipes::write(w, poke, 4);
  pipes::close(w);
  blocked.join();
  EXPECT_TRUE(returned.load());
  EXPECT_GE(fd.load(), 0);
  pipes::close(fd);
}
