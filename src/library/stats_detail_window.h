#pragma once
// The play statistics of one cart by file (its versions): a window over the statistics editor
// with the cart's title and author, one line per file name (time and launches) and a close
// button; the cancel action closes it too.
#include <map>
#include <optional>
#include <string>

#include "library/activity_log_analyzer.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace library {

class StatsDetailWindow : public platform::ui::Window {
 public:
  static constexpr const char* NAME = "StatsDetailWindow";
  static constexpr int DEFAULT_FONT_SIZE = 12;

  struct Details {
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::map<std::string, PlayCounts, std::less<>> sub_carts;
    std::optional<int> font_size;
  };

  StatsDetailWindow();
  void setup(const Details& details);

  platform::ui::Label* title_label() const { return title_; }
  platform::ui::Label* author_label() const { return author_; }
  platform::ui::VBox* lines() const { return lines_; }
  platform::ui::Button* close_button() const { return close_; }

  // "celeste-2.p8 " for celeste-2.p8.png: the file name without its last extension, and a space.
  static std::string file_caption(const std::string& file_name);

 protected:
  bool input(const platform::ui::InputEvent& e) override;

 private:
  platform::ui::Label* title_ = nullptr;
  platform::ui::Label* author_ = nullptr;
  platform::ui::ScrollContainer* scroll_ = nullptr;
  platform::ui::VBox* lines_ = nullptr;
  platform::ui::Button* close_ = nullptr;
};

}  // namespace library
