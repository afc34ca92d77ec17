/*
 * Drives VideoLink over real FIFOs against ShimEnd, which stands at the far end. LinkFixture
 * starts a link on its own temporary directory, and connect() brings both ends together; the tests
 * then send records one way and packets the other. The echo in a packet is what takes records off
 * the link's pending list. The link works beside the test, so results are polled with wait_until,
 * which also drains the UI queue, and a packets_framed() count shows when written packets have
 * been taken in.
 */
#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/sys/ui_queue.h"
#include "runtime/video_link.h"
#include "support/temp_home.h"
#include "test_shim_end.h"

#include <gtest/gtest.h>

#include <functional>

using namespace runtime;
using namespace runtime::link;
using testsupport::ShimEnd;

namespace {

// Drains the UI queue before each check in the loop, because the test thread plays the UI thread
// and work posted to it would otherwise not run. The condition is tried once more after the
// deadline, so even a timeout of 0 gives one check.
bool wait_until(const std::function<bool()>& cond, int timeout_ms = 3000) {
  const auto deadline = platform::now_ms() + timeout_ms;
  while (platform::now_ms() < deadline) {
    platform::drain_ui_queue();
    if (cond()) return true;
    platform::sleep_ms(2);
  }
  return cond();
}

// Packs the first four bytes with p[0] highest, so 10 20 30 ff (hex) gives 0x102030ff, the form
// write_packet takes.
std::uint32_t first_pixel(const VideoLink::Picture& p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The member order matters: shim is built from dir, so dir has to be declared before it.
struct LinkFixture : ::testing::Test {
  std::string dir = testsupport::make_temp_dir("package");
  std::unique_ptr<VideoLink> link;
  ShimEnd shim{dir};
  std::uint32_t shown = 0;
  int presents = 0;
  std::vector<bool> loading;

  // The FIFOs exist before the link starts, and the loading handler is set before start() so that
  // the first notice is recorded too.
  void SetUp() override {
    ShimEnd::make_pipes(dir);
    link = std::make_unique<VideoLink>(dir);
    link->set_loading_handler([this](bool v) { loading.push_back(v); });
    link->start();
  }

  // allow_connection() comes first: the shim's open waits for the other end and gives up after its
  // timeout. It also drops records queued earlier, so tests queue their keys after this call.
  void connect() {
    link->allow_connection();
    ASSERT_TRUE(shim.open());
    ASSERT_TRUE(wait_until([&] { return link->connected(); }));
  }

  // Presents as the UI thread's frame step would.
  bool present() {
    bool got = link->present([&](const VideoLink::Picture& p) { shown = first_pixel(p); });
    presents += got;
    return got;
  }

  // Presents on every poll, since shown changes only when the link hands over a picture. It starts
  // at 0, so waiting for colour 0 would succeed at once.
  bool shows(std::uint32_t rgba) {
    return wait_until([&] {
      present();
      return shown == rgba;
    });
  }

  // Leaves out records that need no acknowledgement, so that the sequence numbers can be compared
  // with what send_keys returned.
  std::vector<std::uint16_t> key_seqs(const std::vector<Record>& rs) {
    std::vector<std::uint16_t> out;
    for (const auto& r : rs)
      if (needs_ack(r)) out.push_back(record_seq(r));
    return out;
  }

  // Sends key codes 4, 5, 6 and so on as one batch. The sequence number is read from the newest
  // frame record straight after each send, before the flush moves the records to the input queue.
  std::vector<std::uint16_t> send_keys(int n) {
    std::vector<std::uint16_t> seqs;
    for (int i = 0; i < n; ++i) {
      link->send_key(4 + i, true, false, 0);
      seqs.push_back(record_seq(link->frame_records().back()));
    }
    link->flush_frame_records();
    return seqs;
  }
};

}  // namespace

TEST_F(LinkFixture, OpensInputFirstThenVideoAndShowsPackets) {
  EXPECT_FALSE(link->has_pico_started());
  connect();
  EXPECT_TRUE(link->has_pico_started());
  ASSERT_TRUE(shim.write_packet(NAV_GAME | NAV_MUTED, 0, 0x102030ff));
  EXPECT_TRUE(shows(0x102030ff));
  EXPECT_EQ(link->navstate(), NAV_GAME | NAV_MUTED);
  EXPECT_FALSE(present()) << "the same picture is not presented twice";
  // The handler may run later than the picture arrives, hence the wait for the last notice to be
  // false.
  ASSERT_TRUE(wait_until([&] { return !loading.empty() && loading.back() == false; }));
  EXPECT_EQ(loading.front(), true) << "the loading indicator shows while connecting";
}

// Two keys, one character and one mouse record go out in one flush. Three of the four need an
// acknowledgement.
TEST_F(LinkFixture, RecordsReachTheShimInOrderInOneBatch) {
  connect();
  link->send_key(225, true, false, MOD_SHIFT);
  link->send_key(4, true, false, MOD_SHIFT);
  link->send_input(65);
  link->send_mouse(10, 20, 1);
  EXPECT_EQ(link->input_queue_size(), 0u) << "records wait for the end of the frame";
  link->flush_frame_records();
  auto got = shim.drain_records();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0][1], 225);
  EXPECT_EQ(got[1][1], 4);
  EXPECT_EQ(got[2][0], DAVRO_EVENT_CHAREV);
  EXPECT_EQ(got[3], encode_mouse_record(10, 20, 1));
  EXPECT_EQ(record_seq(got[1]), next_seq_after(record_seq(got[0])));
  ASSERT_TRUE(wait_until([&] { return link->pending_ack_count() == 3; })) << "the mouse record is not kept";
  // Echoing the last of the three sequence numbers acknowledges the two before it as well, so the
  // count goes from 3 to 0.
  shim.write_packet(0, record_seq(got[2]), 0xffffffff);
  EXPECT_TRUE(wait_until([&] { return link->pending_ack_count() == 0; }));
}

// The stall rule has two conditions: at least four pending records, and ten packets in a row with
// an unchanged echo. The test goes up to the edge of both before it crosses them.
TEST_F(LinkFixture, ThreePendingNeverResetFourStalledAreReplayedFirst) {
  connect();
  platform::LogCapture log;
  auto first = send_keys(3);
  ASSERT_EQ(key_seqs(shim.drain_records()), first);
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(shim.write_packet(0, 0, 0x000000ff));
  ASSERT_TRUE(wait_until([&] { return link->packets_framed() == 15; }));
  EXPECT_TRUE(shim.drain_records(300).empty()) << "three pending records are never replayed";
  EXPECT_FALSE(log.contains("Pipe Watchdog"));

  // The shim takes the first record: two stay pending and the stall count starts again.
  ASSERT_TRUE(shim.write_packet(0, first[0], 0x000000ff));
  // Echo 0 took none of the three: it needs first[0] to bring the count from 3 to 2.
  ASSERT_TRUE(wait_until([&] { return link->pending_ack_count() == 2; }));
  auto more = send_keys(2);
  ASSERT_EQ(key_seqs(shim.drain_records()), more);
  // Waits until all four are pending, so that the nine packets below are counted against four
  // records.
  ASSERT_TRUE(wait_until([&] { return link->pending_ack_count() == 4; }));
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(shim.write_packet(0, first[0], 0x000000ff));
  // 15 packets, then 1, then 9 make 25.
  ASSERT_TRUE(wait_until([&] { return link->packets_framed() == 25; }));
  EXPECT_FALSE(log.contains("Pipe Watchdog")) << "nine unchanged echoes are not yet a stall";
  ASSERT_TRUE(shim.write_packet(0, first[0], 0x000000ff));
  ASSERT_TRUE(wait_until([&] { return log.contains("Pipe Watchdog: input ack stalled"); }));
  auto newer = send_keys(1);  // queued after the stall: must come after the replay
  // The pipes are closed and opened again; the shim's ends stay valid FIFO ends, so the replay
  // arrives on them.
  std::vector<std::uint16_t> expected = {first[1], first[2], more[0], more[1], newer[0]};
  EXPECT_EQ(key_seqs(shim.drain_records(500)), expected);
  EXPECT_TRUE(wait_until([&] { return link->connected(); }));
  // The newest echo clears all five replayed records.
  shim.write_packet(0, newer.back(), 0x000000ff);
  EXPECT_TRUE(wait_until([&] { return link->pending_ack_count() == 0; }));
}

// Fourteen packets are more than the ten that make a stall, but the echo alternates between two
// values, so the run of equal echoes starts over each time. The subtraction wraps in 16 bits, for
// example 1 - 100 gives 65437.
TEST_F(LinkFixture, AnEchoChangeThatAcknowledgesNothingRestartsTheCount) {
  connect();
  platform::LogCapture log;
  auto seqs = send_keys(4);
  ASSERT_EQ(shim.drain_records().size(), 4u);
  // Echoes that move but stay before the first pending record.
  const std::uint16_t before = static_cast<std::uint16_t>(seqs[0] - 100);
  for (int i = 0; i < 14; ++i) shim.write_packet(0, static_cast<std::uint16_t>(before + (i % 2)), 0x000000ff);
  ASSERT_TRUE(wait_until([&] { return link->packets_framed() == 14; }));
  EXPECT_EQ(link->pending_ack_count(), 4u);
  EXPECT_FALSE(log.contains("Pipe Watchdog"));
  // Ten unchanged echoes now stall it.
  for (int i = 0; i < 10; ++i) shim.write_packet(0, before + 1, 0x000000ff);
  // The last of the fourteen (i = 13) already carried before + 1, so these ten repeat it.
  EXPECT_TRUE(wait_until([&] { return log.contains("Pipe Watchdog: input ack stalled"); }));
  EXPECT_EQ(key_seqs(shim.drain_records(500)), seqs) << "the four are written again";
}

// allow_connection() was not called here, so there is no open pipe to wait for and the hold is
// complete without polling.
TEST_F(LinkFixture, HoldWithNothingOpenIsCompleteAtOnce) {
  link->hold_connection();
  EXPECT_TRUE(link->is_pipe_reset_complete());
}

// The hold is a request: it returns before the reader has closed its pipes, and completion has to
// be polled.
TEST_F(LinkFixture, HoldWhileStreamingCompletesOnceTheReaderLetGo) {
  connect();
  link->hold_connection();
  EXPECT_FALSE(link->is_pipe_reset_complete());
  EXPECT_TRUE(wait_until([&] { return link->is_pipe_reset_complete(); }));
  EXPECT_TRUE(shim.input_closed_by_app());
  EXPECT_FALSE(link->connected());
  // Held: the reader does not open again on its own.
  shim.close();
  // The shim's open needs the app at the other end, so a timeout here shows that the link stays
  // away.
  EXPECT_FALSE(shim.open(400));
}

TEST_F(LinkFixture, AllowConnectionDiscardsWhatWasQueuedWhileHeld) {
  link->hold_connection();
  // The flush moves both records to the input queue, where they stay because there is no
  // connection to write them to.
  send_keys(2);
  EXPECT_EQ(link->input_queue_size(), 2u);
  connect();
  EXPECT_EQ(link->input_queue_size(), 0u);
  EXPECT_TRUE(shim.drain_records(300).empty());
  auto fresh = send_keys(1);
  EXPECT_EQ(key_seqs(shim.drain_records()), fresh);
}

TEST_F(LinkFixture, WriteFailureKeepsRecordsForTheNextConnection) {
  connect();
  shim.close();  // the console went away: the next write fails
  platform::LogCapture log;
  auto seqs = send_keys(2);
  ASSERT_TRUE(wait_until([&] { return log.contains("Pipe Thread: Input write failed"); }));
  // Opens the shim's end directly instead of through connect(), whose allow_connection() would
  // discard the very records this test expects.
  ASSERT_TRUE(shim.open());
  EXPECT_EQ(key_seqs(shim.drain_records()), seqs);
}

// The five colours run from 0x000001ff to 0x000005ff. One present() shows the last, while the
// frame count covers all five and is zeroed by taking it.
TEST_F(LinkFixture, NewestPictureWinsAndSkippedOnesStillCount) {
  connect();
  for (std::uint32_t c = 1; c <= 5; ++c) ASSERT_TRUE(shim.write_packet(0, 0, c << 8 | 0xff));
  ASSERT_TRUE(wait_until([&] { return link->packets_framed() == 5; }));
  EXPECT_TRUE(present());
  EXPECT_EQ(shown, (5u << 8) | 0xff);
  EXPECT_EQ(link->take_fps_frame_count(), 5);
  EXPECT_EQ(link->take_fps_frame_count(), 0);
}

// Three pictures bring the reader back to the same one of its three buffers: the newest picture
// must still be presented, whatever the count that arrived between two frames.
TEST_F(LinkFixture, PacketsBetweenTwoFramesAlwaysShowTheNewest) {
  connect();
  ASSERT_TRUE(shim.write_packet(0, 0, 0x000001ff));
  ASSERT_TRUE(wait_until([&] { return link->packets_framed() == 1; }));
  ASSERT_TRUE(present());
  std::uint32_t colour = 1;
  // 3 and 6 bring the reader round to the same buffer, 7 leaves it one further. The colours
  // reached are 4, 10 and 17.
  for (int between : {3, 6, 7}) {
    const int framed = link->packets_framed();
    for (int i = 0; i < between; ++i) ASSERT_TRUE(shim.write_packet(0, 0, (++colour << 8) | 0xff));
    ASSERT_TRUE(wait_until([&] { return link->packets_framed() == framed + between; }));
    EXPECT_TRUE(present()) << between << " packets between two frames";
    EXPECT_EQ(shown, (colour << 8) | 0xff) << between << " packets between two frames";
    EXPECT_FALSE(present()) << "and that picture is not presented again";
  }
}

TEST_F(LinkFixture, CustomBytesAreStored) {
  connect();
  ASSERT_TRUE(shim.write_bytes(testsupport::make_packet(NAV_EDITOR, 0, 0xff, 9, 64)));
  ASSERT_TRUE(wait_until([&] { return link->packets_framed() == 1; }));
  EXPECT_EQ(link->raw_master_state(), 9);
  // The packet carries half the volume, so 64 is read back as 128.
  EXPECT_EQ(link->raw_volume(), 128);
}
