/*
 * Carries input records to the console and pictures back over two pipes, with a detached reader
 * thread on one side and the UI thread on the other. Both halves meet in Shared: the queues, flags
 * and buffer indices change under `lock`, the pipe ids and overlay values are atomics. Each reader
 * turn acts on a reset, opens a missing pipe, writes the queue, then reads and frames at most one
 * packet. A packet's echo trims the records awaiting acknowledgement, and its picture goes to a
 * free buffer for present(). The reader opens nothing until allow_connection() is called;
 * hold_connection() makes it close the pipes again.
 */
#include "runtime/video_link.h"

#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/sys/pipes.h"
#include "platform/sys/thread.h"
#include "platform/sys/ui_queue.h"
#include "runtime/packet_framer.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace runtime {

using link::Record;

// Everything the reader thread touches lives here, held by shared_ptr: a reader that wakes after
// the hub went away finds it intact.
struct VideoLink::Shared : std::enable_shared_from_this<VideoLink::Shared> {
  std::string vid_path;
  std::string in_path;

  std::atomic<bool> thread_active{false};
  // -1 means closed. The reader stores and closes the ids; the UI thread just reads them.
  std::atomic<int> vid_pipe_id{-1};
  std::atomic<int> in_pipe_id{-1};
  std::atomic<std::uint8_t> current_navstate{0};
  std::atomic<int> raw_master_state{0};
  std::atomic<int> raw_volume{256};
  std::atomic<bool> metrics_enabled{false};
  std::atomic<int> packets{0};
  std::atomic<std::size_t> high_water{0};

  mutable std::mutex lock;
  // Guarded by `lock`:
  bool reset_requested = false;
  // True from the start, as nothing is open yet, so a first launch need not wait for the reader.
  bool pipe_reset_complete = true;
  bool connection_allowed = false;
  // Set while the reader may be inside an open call. Both ids can still be -1 then, so
  // hold_connection() needs this flag to know that a pipe may be about to appear.
  bool pipe_opening = false;
  bool pico_started = false;
  std::deque<Record> input_queue;
  // Written records whose sequence number has not been echoed yet, oldest first. They are kept so
  // that ack_check() can queue them again.
  std::deque<Record> pending_acks;
  std::uint16_t shim_last_echo_seq = 0;
  // Packets in a row that carried the same echo; it counts video packets, not UI frames.
  int frames_since_ack_advance = 0;
  // -1 until the first picture is complete.
  int ready_index = -1;
  // Counts completed pictures: three of them bring ready_index back to the same buffer, so
  // "is there a newer picture" is asked of this count, not of the index.
  std::uint64_t ready_seq = 0;
  int uploading_index = -1;
  int fps_frame_count = 0;
  float metrics_pipe_interval = 0.f;

  // Filled and uploaded without the lock. That works because the indices are chosen under it: the
  // reader never picks the ready or the uploading buffer, and the UI thread takes just the ready
  // one.
  std::array<VideoLink::Picture, 3> buffers{};
  // Wakes the reader from its wait on the video pipe (records queued, a reset, teardown).
  const int waker = platform::pipes::make_waker();
  ~Shared() { platform::pipes::close_waker(waker); }
  std::function<void(bool)> loading_handler;  // set before start, UI thread only

  // Reader-only state.
  int write_head = 0;
  PacketFramer framer;
  std::int64_t last_picture_us = -1;
  bool loading_shown = false;
  // False until the first request, so that the first one is posted even when it equals the initial
  // loading_shown.
  bool loading_known = false;
  std::vector<Record> write_batch;
  std::vector<Record> written;

  void run();
  void turn();
  void request_loading(bool visible);
  void close_pipes();
  void process_packet(const std::uint8_t* packet);
  void ack_check(std::uint16_t echo);
};

namespace {
std::atomic<std::uint16_t> g_seq{0};
}

std::uint16_t VideoLink::_next_seq() {
  std::uint16_t cur = g_seq.load();
  std::uint16_t next;
  do {
    // A failed exchange reloads `cur`, so the successor is worked out again from the value another
    // caller has just stored.
    next = link::next_seq_after(cur);
  } while (!g_seq.compare_exchange_weak(cur, next));
  return next;
}

VideoLink::VideoLink(std::string package_dir) : shared_(std::make_shared<Shared>()) {
  shared_->vid_path = package_dir + "/" + std::string(link::PIPE_VID);
  shared_->in_path = package_dir + "/" + std::string(link::PIPE_IN);
  main_thread_input_buffer_.reserve(64);
  shared_->write_batch.reserve(64);
  shared_->written.reserve(64);
}

// The flag is cleared before the wake-up; the other way round, the reader could wake, still see
// true and wait again. The handler is dropped here on the UI thread, so a loading request still in
// the UI queue finds nothing to call. The reader's own shared_ptr keeps Shared and its waker until
// run() returns.
VideoLink::~VideoLink() {
  shared_->thread_active = false;
  platform::pipes::wake(shared_->waker);
  shared_->loading_handler = nullptr;
}

void VideoLink::set_loading_handler(std::function<void(bool)> handler) {
  shared_->loading_handler = std::move(handler);
}

void VideoLink::start() {
  if (started_) return;
  started_ = true;
  shared_->thread_active = true;
  // The thread gets its own reference to Shared and never touches the VideoLink itself.
  auto s = shared_;
  platform::start_detached_thread("pipe-reader", [s] { s->run(); });
}

void VideoLink::Shared::run() {
  platform::sleep_ms(START_DELAY_MS);
  while (thread_active.load()) turn();
  close_pipes();
}

// Reader thread only: the two loading flags have no lock. Posting on a change alone keeps repeated
// open attempts from filling the UI queue.
void VideoLink::Shared::request_loading(bool visible) {
  if (loading_known && loading_shown == visible) return;
  loading_known = true;
  loading_shown = visible;
  // The handler lives on the UI thread and is cleared when the link goes away.
  std::weak_ptr<Shared> weak = weak_from_this();
  platform::post_to_ui([weak, visible] {
    if (auto s = weak.lock())
      if (s->loading_handler) s->loading_handler(visible);
  });
}

void VideoLink::Shared::close_pipes() {
  // The id is swapped for -1 before the close, so other threads stop seeing the number before the
  // system can hand it out again.
  int v = vid_pipe_id.exchange(-1);
  if (v >= 0) platform::pipes::close(v);
  int i = in_pipe_id.exchange(-1);
  if (i >= 0) platform::pipes::close(i);
}

void VideoLink::Shared::turn() {
  // 1. A reset request closes both pipes.
  bool reset;
  {
    // The request is taken and cleared in one step; one made after this point stays set for the
    // next turn.
    std::lock_guard g(lock);
    reset = reset_requested;
    reset_requested = false;
  }
  if (reset) {
    // Drops a half-received packet, whose bytes would otherwise be joined to the first ones of the
    // next connection.
    framer.reset();
    close_pipes();
    std::lock_guard g(lock);
    // Set after both closes, since is_pipe_reset_complete() promises that the pipes are released.
    pipe_reset_complete = true;
  }

  // 2.-5. Connect, one open attempt per turn, input pipe first.
  const bool needed = vid_pipe_id.load() == -1 || in_pipe_id.load() == -1;
  bool allowed;
  {
    // Permission is read and pipe_opening set under one lock. A hold_connection() from the UI
    // thread therefore comes either before, and no open is tried, or after, and sees the attempt.
    std::lock_guard g(lock);
    allowed = connection_allowed;
    pipe_opening = needed && allowed;
  }
  if (needed && !allowed) {
    platform::sleep_ms(HELD_WAIT_MS);
    return;
  }
  if (needed) {
    request_loading(true);
    bool ok;
    // With both pipes closed, one turn opens the input pipe and returns below; the next opens the
    // video pipe and carries on to the transfer.
    if (in_pipe_id.load() == -1) {
      int fd = platform::pipes::open_write(in_path);
      ok = fd >= 0;
      if (ok) in_pipe_id = fd;
      else platform::log("Pipe Thread: Failed to open " + in_path);
    } else {
      int fd = platform::pipes::open_read(vid_path);
      ok = fd >= 0;
      if (ok) {
        // Room for a few packets, so a writer a little ahead never waits on a half-read packet.
        platform::pipes::set_buffer_size(fd, static_cast<int>(4 * link::TOTAL_PACKET_SIZE));
        vid_pipe_id = fd;
        std::lock_guard g(lock);
        // The video pipe is opened last, so this also means that both are open. It stays true
        // after a disconnect, until the next allow_connection().
        pico_started = true;
      } else {
        platform::log("Pipe Thread: Failed to open " + vid_path);
      }
    }
    if (!ok) platform::sleep_ms(FAILED_OPEN_WAIT_MS);
    {
      // Cleared after the new id is stored. In the reverse order hold_connection() could find no
      // id and no attempt, and report the pipes released while one is open.
      std::lock_guard g(lock);
      pipe_opening = false;
    }
    if (vid_pipe_id.load() == -1 || in_pipe_id.load() == -1) return;
  }
  request_loading(false);

  // 6. Write the queued records, one write each.
  write_batch.clear();
  {
    // The queue is copied out so that a slow pipe write never makes the UI thread wait for the
    // lock.
    std::lock_guard g(lock);
    write_batch.assign(input_queue.begin(), input_queue.end());
    input_queue.clear();
  }
  if (!write_batch.empty()) {
    written.clear();
    const int in_fd = in_pipe_id.load();
    std::size_t failed_at = write_batch.size();
    // Stops at the first failure to keep the order. With five records and a failure at index 2,
    // records 0 and 1 count as written and 2, 3 and 4 go back to the queue.
    for (std::size_t i = 0; i < write_batch.size(); ++i) {
      if (!platform::pipes::write(in_fd, write_batch[i].data(), link::RECORD_SIZE)) {
        failed_at = i;
        break;
      }
      if (link::needs_ack(write_batch[i])) written.push_back(write_batch[i]);
    }
    std::lock_guard g(lock);
    pending_acks.insert(pending_acks.end(), written.begin(), written.end());
    if (failed_at < write_batch.size()) {
      platform::log("Pipe Thread: Input write failed, " + std::to_string(write_batch.size() - failed_at) +
                    " record(s) kept for the next connection");
      // Put in front, because the UI thread may have queued newer records during the writes.
      input_queue.insert(input_queue.begin(), write_batch.begin() + static_cast<long>(failed_at), write_batch.end());
      reset_requested = true;
      pipe_reset_complete = false;
    }
  }

  // 7. Read at most one packet's worth.
  const int vid_fd = vid_pipe_id.load();
  // The wait ends early for a packet, or for records to write and requests to act on (waker).
  bool hung_up = false;
  long n = platform::pipes::read_wait(vid_fd, waker, framer.write_ptr(), framer.write_space(), READ_WAIT_MS, hung_up);
  if (n <= 0) {
    // With the writer gone every wait returns at once: retry at the empty-read pace instead.
    if (hung_up || n < 0) platform::pipes::wait_for_wake(waker, EMPTY_READ_WAIT_MS);
    // Also the normal way out after a timeout or a wake-up; the next turn looks at resets and
    // queued records first.
    return;
  }
  framer.commit(static_cast<std::size_t>(n));
  if (framer.high_water() > high_water.load()) high_water = framer.high_water();

  // 8. Frame at most one packet.
  bool lost = false;
  const std::uint8_t* packet = framer.frame(lost);
  if (lost) platform::log("Pipe: Lost Sync! Rescanning...");
  if (packet) process_packet(packet);
}

void VideoLink::Shared::process_packet(const std::uint8_t* packet) {
  const auto custom = link::decode_custom_bytes(packet);
  current_navstate = custom.navstate;
  raw_master_state = custom.master_state;
  raw_volume = custom.volume;
  ack_check(custom.echo);

  // Fill a buffer that is neither the newest complete one nor being uploaded.
  int target = write_head;
  {
    std::lock_guard g(lock);
    for (int i = 0; i < 3 && (target == ready_index || target == uploading_index); ++i) target = (target + 1) % 3;
  }
  std::memcpy(buffers[target].data(), packet + link::PICTURE_OFFSET, link::DISPLAY_BYTES);

  const std::int64_t now = platform::now_us();
  const bool metrics = metrics_enabled.load();
  {
    std::lock_guard g(lock);
    // Microseconds to milliseconds: a gap of 16700 gives 16.7. The time below is stored even with
    // metrics off, so the first interval after switching them on is measured from the previous
    // picture.
    if (metrics && last_picture_us >= 0) metrics_pipe_interval = static_cast<float>(now - last_picture_us) / 1000.f;
    last_picture_us = now;
    // Published after the copy is finished; from here present() may hand the buffer out.
    ready_index = target;
    ++ready_seq;
    ++fps_frame_count;
  }
  write_head = (target + 1) % 3;
  ++packets;
  platform::wake_ui();  // presented on arrival, not at the next fixed frame
}

// Runs once per packet. A new echo restarts the count and drops records from the front, stopping
// at the first one not yet acknowledged.
void VideoLink::Shared::ack_check(std::uint16_t echo) {
  std::lock_guard g(lock);
  if (echo != shim_last_echo_seq) {
    shim_last_echo_seq = echo;
    frames_since_ack_advance = 0;
    while (!pending_acks.empty() && link::acknowledged(link::record_seq(pending_acks.front()), echo))
      pending_acks.pop_front();
  } else {
    ++frames_since_ack_advance;
  }
  // Needs at least four waiting records and ten packets in a row without a new echo. The records
  // then go ahead of newer input with their old sequence numbers, and the reset makes the reader
  // reconnect before it writes them.
  if (static_cast<int>(pending_acks.size()) > ACK_PENDING_THRESHOLD &&
      frames_since_ack_advance >= ACK_STAGNATION_FRAMES) {
    char line[160];
    std::snprintf(line, sizeof line, "Pipe Watchdog: input ack stalled (pending=%zu, packets=%d, echo=%u)",
                  pending_acks.size(), frames_since_ack_advance, static_cast<unsigned>(echo));
    platform::log(line);
    input_queue.insert(input_queue.begin(), pending_acks.begin(), pending_acks.end());
    pending_acks.clear();
    reset_requested = true;
    pipe_reset_complete = false;
    frames_since_ack_advance = 0;
  }
}

// Reports the reset as complete at once when nothing is open or being opened; otherwise the reader
// does so after closing. Callers poll is_pipe_reset_complete() for the second case.
void VideoLink::hold_connection() {
  std::lock_guard g(shared_->lock);
  shared_->reset_requested = true;
  shared_->connection_allowed = false;
  if (shared_->vid_pipe_id.load() == -1 && shared_->in_pipe_id.load() == -1 && !shared_->pipe_opening)
    shared_->pipe_reset_complete = true;
  else
    shared_->pipe_reset_complete = false;
  platform::pipes::wake(shared_->waker);
}

// Starts a session with empty queues, so that input meant for the previous one is not replayed
// into it. A reset still pending is kept and handled before the first open. The held reader
// notices the permission within about HELD_WAIT_MS.
void VideoLink::allow_connection() {
  std::lock_guard g(shared_->lock);
  shared_->connection_allowed = true;
  shared_->pico_started = false;
  shared_->input_queue.clear();
  shared_->pending_acks.clear();
}

// Leaves open pipes alone; it just keeps the reader from opening new ones once they close.
void VideoLink::block_reconnect() {
  std::lock_guard g(shared_->lock);
  shared_->connection_allowed = false;
}

bool VideoLink::is_pipe_reset_complete() const {
  std::lock_guard g(shared_->lock);
  return shared_->pipe_reset_complete;
}

bool VideoLink::has_pico_started() const {
  std::lock_guard g(shared_->lock);
  return shared_->pico_started;
}

void VideoLink::send_key(int scancode, bool pressed, bool repeat, int modifiers) {
  // The buffer belongs to the UI thread and needs no lock. Keys and characters draw from the same
  // counter, so their numbers follow the order of the calls; mouse records have none.
  main_thread_input_buffer_.push_back(link::encode_key_record(scancode, pressed, repeat, modifiers, _next_seq()));
}

void VideoLink::send_input(int code) {
  main_thread_input_buffer_.push_back(link::encode_char_record(code, _next_seq()));
}

void VideoLink::send_mouse(int x, int y, int mask) {
  main_thread_input_buffer_.push_back(link::encode_mouse_record(x, y, mask));
}

// One lock and one wake-up for the whole frame, however many records it made.
void VideoLink::flush_frame_records() {
  if (main_thread_input_buffer_.empty()) return;
  {
    std::lock_guard g(shared_->lock);
    shared_->input_queue.insert(shared_->input_queue.end(), main_thread_input_buffer_.begin(),
                                main_thread_input_buffer_.end());
  }
  main_thread_input_buffer_.clear();
  platform::pipes::wake(shared_->waker);
}

bool VideoLink::present(const std::function<void(const Picture&)>& upload) {
  int ready;
  {
    std::lock_guard g(shared_->lock);
    ready = shared_->ready_index;
    // Pictures completed between two calls are skipped: if 7 was presented and the count is now 9,
    // picture 9 is shown and 8 never is.
    if (ready == -1 || shared_->ready_seq == presented_seq_) return false;
    presented_seq_ = shared_->ready_seq;
    // Marked under the same lock that read ready_index; otherwise the reader could complete
    // another picture in between and start refilling this buffer.
    shared_->uploading_index = ready;
  }
  read_index_ = ready;
  if (upload) upload(shared_->buffers[ready]);
  std::lock_guard g(shared_->lock);
  shared_->uploading_index = -1;
  return true;
}

std::uint8_t VideoLink::navstate() const { return shared_->current_navstate.load(); }
int VideoLink::raw_master_state() const { return shared_->raw_master_state.load(); }
int VideoLink::raw_volume() const { return shared_->raw_volume.load(); }

// Pictures completed since the previous call; reading clears the count, so it serves a single
// consumer.
int VideoLink::take_fps_frame_count() {
  std::lock_guard g(shared_->lock);
  int n = shared_->fps_frame_count;
  shared_->fps_frame_count = 0;
  return n;
}

float VideoLink::metrics_pipe_interval() const {
  std::lock_guard g(shared_->lock);
  return shared_->metrics_pipe_interval;
}

void VideoLink::set_metrics_enabled(bool on) { shared_->metrics_enabled = on; }

std::size_t VideoLink::pending_ack_count() const {
  std::lock_guard g(shared_->lock);
  return shared_->pending_acks.size();
}
std::size_t VideoLink::input_queue_size() const {
  std::lock_guard g(shared_->lock);
  return shared_->input_queue.size();
}
std::size_t VideoLink::receive_buffer_high_water() const { return shared_->high_water.load(); }
std::uint16_t VideoLink::last_echo() const {
  std::lock_guard g(shared_->lock);
  return shared_->shim_last_echo_seq;
}
int VideoLink::packets_framed() const { return shared_->packets.load(); }
bool VideoLink::connected() const { return shared_->vid_pipe_id.load() >= 0 && shared_->in_pipe_id.load() >= 0; }

}  // namespace runtime
