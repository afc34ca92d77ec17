#pragma once
// The list editors on a real main screen: an app tree 1280 x 720 with the hub (its link to a
// console played by the test, never connected), fresh data and public folders, and frames
// stepped by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/list_editor_base.h"
#include "platform/input/events.h"
#include "platform/ui/scene_tree.h"
#include "runtime/video_streamer.h"
#include "test_shim_end.h"

namespace editortest {

namespace ui = platform::ui;
namespace pin = platform::input;

inline constexpr double DT = 1.0 / 60;

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void frame(double dt = DT);
  void frames(int n);
  void seconds(double s);
  // A key or a game controller button (device 0), down and up with a frame after each.
  void key(const std::string& name);
  void pad(const std::string& button);
  void pad_hold(const std::string& button, bool down);
  void key_hold(const std::string& name, bool down);

  static std::string public_folder();
  static std::string data_folder();
  static std::string favourites_path();
  static void write(const std::string& path, const std::string& content);
  static std::string read(const std::string& path);
  // favourites.txt with `n` lines "|id|key||author|file|Cart <i>".
  static void write_favourites(int n);

  ui::Control* focus() const { return tree->focus_owner(); }
  std::string focus_name() const;
  // The row records of the list in order (what current_items holds).
  template <class Editor>
  static int rows(const Editor* e) { return int(e->current_items.size()); }

  std::string xdg_data, xdg_docs;
  std::unique_ptr<testsupport::ShimEnd> shim;
  std::unique_ptr<ui::SceneTree> tree;
  runtime::PicoVideoStreamer* hub = nullptr;
};

}  // namespace editortest
