// Widget gallery: one of each widget of the scene tree, usable with mouse, touch, keyboard
// (arrows, Tab, Enter/Space, Escape) and a gamepad (d-pad, A confirms, B closes).
//
//   tindral-gallery [--frames N] [--screenshot file.png] [--script]
// --frames ends after N frames; --screenshot saves the last frame there; --script plays a short
// scripted walk through the widgets (for unattended runs).
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/texture.h"
#include "platform/input/events.h"
#include "platform/sys/log.h"
#include "platform/ui/button.h"
#include "platform/ui/color_button.h"
#include "platform/ui/containers.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/scene_tree.h"
#include "platform/ui/selector.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "platform/window/window.h"

namespace {

using namespace platform;
using namespace platform::ui;

// Makes opaque RGBA pixels in squares of 4: x = 0, y = 0 takes `b`, and x = 4, y = 0 takes `a`.
// Channels are cut, not rounded, so 0.64 becomes 163, and the alpha of both colours is ignored.
gfx::TexturePtr checker_texture(int size, Color a, Color b) {
  std::vector<std::uint8_t> px(std::size_t(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Color c = ((x / 4 + y / 4) % 2) ? a : b;
      std::uint8_t* p = &px[(std::size_t(y) * size + x) * 4];
      p[0] = std::uint8_t(c.r * 255);
      p[1] = std::uint8_t(c.g * 255);
      p[2] = std::uint8_t(c.b * 255);
      p[3] = 255;
    }
  return gfx::Texture::create(size, size, px, gfx::Filter::Nearest);
}

// A 24×24 frame: 6-pixel border in one colour, the middle in another (for the nine-patch).
gfx::TexturePtr frame_texture() {
  const int n = 24;
  std::vector<std::uint8_t> px(std::size_t(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      bool edge = x < 6 || y < 6 || x >= n - 6 || y >= n - 6;
      // A corner pixel also counts as edge, so the colour choices below must test the corner
      // first. (0, 0) is corner, (0, 10) is edge and (10, 10) is middle.
      bool corner = (x < 6 || x >= n - 6) && (y < 6 || y >= n - 6);
      std::uint8_t* p = &px[(std::size_t(y) * n + x) * 4];
      p[0] = corner ? 255 : edge ? 41 : 29;
      p[1] = corner ? 0 : edge ? 173 : 43;
      p[2] = corner ? 77 : edge ? 255 : 83;
      p[3] = 255;
    }
  return gfx::Texture::create(n, n, px, gfx::Filter::Nearest);
}

Label* caption(Node* parent, const std::string& text, int size = 18) {
  auto* l = parent->make_child<Label>("", text);
  l->set_font_size(size);
  l->set_color(Color(0.75f, 0.8f, 0.95f, 1));
  return l;
}

// The fixed minimum width of the caption lines up the widgets of different rows. The row is
// returned so that the caller can add its widgets after the caption.
HBox* row(Node* parent, const std::string& name, const std::string& text) {
  auto* r = parent->make_child<HBox>(name);
  r->set_separation(16);
  auto* l = caption(r, text);
  l->set_custom_minimum_size({220, 0});
  return r;
}

// Fills the tree in its constructor and keeps plain pointers to nodes made there. Several
// callbacks capture `this`, so the object has to stay at its address for as long as the tree can
// run them.
class Gallery {
 public:
  explicit Gallery(SceneTree& tree) : tree_(tree) { build(); }

  void open_window();
  Node* screen() const { return screen_; }
  Button* press_button = nullptr;
  Selector* selector = nullptr;
  Slider* slider = nullptr;
  ColorButton* color = nullptr;
  // Written by the colour button's handler and read by the frame callback in main, which passes it
  // to the window each frame.
  Color clear_color = Color(0.0078f, 0.0157f, 0.0235f, 1);

 private:
  void build();
  SceneTree& tree_;
  Control* screen_ = nullptr;
  // The lasting strong reference to the function that restarts the ball's tween. The callbacks
  // hold only weak ones, so without this the ball would stop after its first round.
  std::shared_ptr<std::function<void()>> loop_;
};

void Gallery::build() {
  screen_ = tree_.root()->make_child<Control>("Gallery");
  screen_->set_anchors_preset(AnchorPreset::FULL_RECT);
  screen_->set_pointer_filter(PointerFilter::IGNORE);

  auto* scroll = screen_->make_child<ScrollContainer>("Scroll");
  scroll->set_anchors_preset(AnchorPreset::FULL_RECT);
  scroll->set_follow_focus(true);
  auto* margin = scroll->make_child<MarginContainer>("Margin", 24);
  auto* col = margin->make_child<VBox>("Column");
  col->set_separation(14);

  auto* title = col->make_child<Label>("Title", "Tindral widget gallery");
  title->set_font_size(30);
  auto* hint = col->make_child<Label>(
      "Hint",
      "Arrows or the d-pad move the focus, Tab steps through it, Enter, Space or the A button press, Escape or "
      "B close lists and windows. Drag or use the wheel to scroll.");
  hint->set_wrap(true);
  hint->set_font_size(16);
  hint->set_color(Color(0.8f, 0.8f, 0.8f, 1));

  auto* r1 = row(col, "ButtonRow", "Button");
  press_button = r1->make_child<Button>("PressBtn", "Press me");
  auto* count = r1->make_child<Label>("Count", "pressed 0 times");
  // Shared, because the handler runs long after build() has returned; a reference to a local
  // counter would dangle.
  auto presses = std::make_shared<int>(0);
  press_button->pressed.subscribe(count, [count, presses] {
    count->set_text("pressed " + std::to_string(++*presses) + " times");
  });

  auto* r2 = row(col, "ToggleRow", "Toggle button");
  auto* toggle = r2->make_child<Button>("ToggleBtn", "Off");
  toggle->set_toggle_mode(true);
  toggle->toggled.subscribe(toggle, [toggle](bool on) { toggle->set_text(on ? "On" : "Off"); });
  auto* icon_btn = r2->make_child<Button>("IconBtn", "With icon");
  icon_btn->set_icon(checker_texture(16, Color(1, 0.64f, 0), Color(0.1f, 0.1f, 0.1f)));
  auto* disabled = r2->make_child<Button>("DisabledBtn", "Disabled");
  disabled->set_disabled(true);

  auto* r3 = row(col, "SwitchRow", "Switch");
  auto* sw = r3->make_child<Switch>("ToggleBezel", "Bezel");
  auto* sw_state = r3->make_child<Label>("SwitchState", "off");
  sw->toggled.subscribe(sw_state, [sw_state](bool on) { sw_state->set_text(on ? "on" : "off"); });

  auto* r4 = row(col, "SelectorRow", "Selector");
  selector = r4->make_child<Selector>("OptionOrientation");
  for (const char* t : {"Auto", "Landscape", "Reversed landscape", "Portrait", "Reversed portrait"})
    selector->add_item(t);
  auto* sel_state = r4->make_child<Label>("SelectorState", "Auto");
  // The handler ignores the index it is given and asks the selector for its text, so the label
  // follows the selector's own state.
  selector->item_selected.subscribe(sel_state, [this, sel_state](int) { sel_state->set_text(selector->selected_text()); });

  auto* r5 = row(col, "SliderRow", "Slider");
  slider = r5->make_child<Slider>("SliderSaturation");
  slider->set_custom_minimum_size({260, 24});
  slider->set_range(0, 2);
  slider->set_step(0.05);
  slider->set_value(1);
  auto* minus = r5->make_child<Button>("Minus", "-");
  auto* plus = r5->make_child<Button>("Plus", "+");
  // The value is set before the handler is subscribed, so this first text is written by hand and
  // has to agree with it.
  auto* value = r5->make_child<Label>("Value", "1.00");
  auto show = [value](double v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    value->set_text(buf);
  };
  slider->value_changed.subscribe(value, show);
  minus->pressed.subscribe(slider, [this] { slider->nudge(-1); });
  plus->pressed.subscribe(slider, [this] { slider->nudge(1); });

  auto* r6 = row(col, "TextRow", "Text field");
  auto* field = r6->make_child<TextField>("UserName");
  field->set_placeholder("BBS user name");
  field->set_custom_minimum_size({300, 0});
  auto* echo = r6->make_child<Label>("Submitted", "");
  field->text_submitted.subscribe(echo, [echo](const std::string& t) { echo->set_text("submitted: " + t); });

  auto* r7 = row(col, "ColorRow", "Colour button");
  color = r7->make_child<ColorButton>("ColorPickerBG", clear_color);
  color->set_custom_minimum_size({80, 0});
  auto presets = ColorButton::default_presets();
  // Adds the starting background to the presets, so the user can pick it again after trying other
  // colours.
  presets.push_back(clear_color);
  color->set_presets(presets);
  color->set_picker_scale(1.5f);
  auto* hex = r7->make_child<Label>("Hex", to_hex_color(clear_color));
  color->color_changed.subscribe(hex, [this, hex](Color c) {
    hex->set_text(to_hex_color(c));
    clear_color = c;
  });

  auto* r8 = row(col, "ImageRow", "Images");
  auto checker = checker_texture(32, Color(0.16f, 0.68f, 1), Color(0.11f, 0.17f, 0.33f));
  // All three boxes share one 32×32 checker. At 120×64 their proportions differ from the
  // picture's, which makes the stretch modes easy to tell apart.
  for (auto [name, mode] : {std::pair{"Scale", StretchMode::SCALE}, std::pair{"Aspect", StretchMode::KEEP_ASPECT_CENTERED},
                            std::pair{"Tile", StretchMode::TILE}}) {
    auto* img = r8->make_child<TextureImage>(name, checker);
    img->set_ignore_texture_size(true);
    img->set_custom_minimum_size({120, 64});
    img->set_stretch_mode(mode);
  }
  auto* nine = r8->make_child<NinePatchImage>("NinePatch", frame_texture());
  // Must equal the 6-pixel border drawn by frame_texture(); another value would cut through the
  // border or take in part of the middle.
  nine->set_patch_margins(gfx::Sides::all(6));
  nine->set_custom_minimum_size({160, 64});

  auto* r9 = row(col, "WindowRow", "Full-screen window");
  auto* open = r9->make_child<Button>("OpenWindow", "Open window");
  open->pressed.subscribe(open, [this] { open_window(); });

  auto* r10 = row(col, "TweenRow", "Tween (back in/out)");
  auto* track = r10->make_child<Control>("Track");
  track->set_custom_minimum_size({300, 24});
  auto* ball = track->make_child<Panel>("Ball", StyleBox::flat(Color(1, 0.47f, 0.66f, 1)));
  ball->set_rect({0, 0, 24, 24});
  // The pointer is made before the function it will hold, so that the body can refer to itself.
  // Each run starts one tween, and the end of that tween starts the next run. A strong capture
  // inside the function would be a cycle that is never freed.
  auto loop = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> weak_loop = loop;  // the gallery holds it, not itself
  *loop = [this, ball, weak_loop] {
    auto t = tree_.create_tween(ball);
    auto set_x = [ball](float x) { ball->set_position({x, 0}); };
    // The track is 300 wide and the ball 24, so 276 is the position where the ball touches the
    // right end.
    t->to(set_x, 0, 276, 1.2, Ease::BACK_IN_OUT).interval(0.3).to(set_x, 276, 0, 1.2, Ease::BACK_IN_OUT).interval(0.3);
    t->on_finished([weak_loop] {
      if (auto f = weak_loop.lock()) (*f)();
    });
  };
  (*loop)();
  loop_ = loop;  // kept alive by the gallery
  // The starting point for keyboard and gamepad use. The scripted walk in main counts its steps
  // from this button.
  press_button->grab_focus();
}

// Builds the window apart from the tree, hands it over, then wires its buttons and its closing,
// and last starts the pop-in and moves the focus.
void Gallery::open_window() {
  auto w = std::make_unique<Window>("DemoWindow");
  w->set_background(Color(0, 0, 0, 0.8f));
  w->set_closes_on_back(true);
  auto* centre = w->make_child<CenterContainer>("Centre");
  centre->set_anchors_preset(AnchorPreset::FULL_RECT);
  StyleBox frame = StyleBox::flat(Color(0.1f, 0.1f, 0.1f, 1), 40).with_border(Color::white(), 4);
  frame.expand = gfx::Sides::all(10);
  auto* panel = centre->make_child<Panel>("Panel", frame);
  auto* col = panel->make_child<VBox>("Column");
  col->set_separation(30);
  auto* text = col->make_child<Label>("Text", "A full-screen window. It sees input first and closes on back.");
  text->set_align(HAlign::CENTER);
  auto* buttons = col->make_child<HBox>("Buttons");
  buttons->set_alignment(BoxContainer::Align::CENTER);
  auto* no = buttons->make_child<Button>("NO", "NO");
  auto* yes = buttons->make_child<Button>("YES", "YES");
  // The tree takes ownership here and `w` is empty afterwards, so the rest of the method works
  // through the returned pointer.
  Window* win = tree_.add_window(std::move(w));
  // Modal: what it leaves unused stops here, so it answers cancel itself.
  win->set_input_handler([win](const InputEvent& e) {
    // Both the press and the release of cancel or menu are reported as used, so the release does
    // not travel on alone; only the press closes the window.
    auto a = win->ui_action(e);
    if (!a || (a->action != UIAction::CANCEL && a->action != UIAction::MENU)) return false;
    if (a->pressed) win->close();
    return true;
  });
  no->pressed.subscribe(win, [win] { win->close(); });
  yes->pressed.subscribe(win, [win] { win->close(); });
  // Has to be read before YES takes the focus at the end, or the window would remember its own
  // button. With no focused control the lifetime is an empty weak pointer, which counts as
  // expired, and nothing is restored.
  auto* back = dynamic_cast<Control*>(tree_.focus_owner());
  win->closed.subscribe(forever(), [this, back_life = back ? back->lifetime() : std::weak_ptr<const void>{}, back] {
    // Checked now and again when the deferred call runs, because the control may be destroyed in
    // between.
    if (!back_life.expired()) tree_.call_deferred([back, back_life] {
      if (!back_life.expired()) back->grab_focus();
    });
  });
  // Pops in: opacity and scale with a back curve, from the panel's centre.
  tree_.update_layout();
  win->set_opacity(0);
  // Read after the layout update, which gives the new panel its place. These resting values are
  // what the animation works from.
  Vec2 size = panel->size(), pos = panel->position();
  auto t = tree_.create_tween(win);
  // The shift keeps the panel's centre still while it grows: at k = 0.6 a panel 200 wide is 120
  // wide and sits 40 further right, and at k = 1 the shift is 0. The back curve overshoots, so k
  // passes 1 for a moment and the shift turns negative.
  t->to([win](float a) { win->set_opacity(a); }, 0, 1, 0.25, Ease::CUBIC_OUT)
      .parallel()
      .to([panel, size, pos](float k) {
        panel->set_scale(k);
        // The qualified name calls Item's version directly, whatever a derived class declares
        // under the same name.
        panel->Item::set_position(pos + size * (1 - k) * 0.5f);
      }, 0.6f, 1.0f, 0.35, Ease::BACK_OUT);
  yes->grab_focus();
}

}  // namespace

// Sets up the window, the tree and the gallery, connects them by callbacks and runs frames until
// the window ends or the limit is reached. The callbacks refer to locals of this function, so they
// are usable only while it runs. Returns 2 for bad arguments and 1 when the window or the
// screenshot fails.
int main(int argc, char** argv) {
  long max_frames = -1;
  std::string screenshot;
  bool script = false;
  for (int i = 1; i < argc; ++i) {
    // An option that lacks its value fails this test and falls through to the usage message.
    if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) max_frames = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) screenshot = argv[++i];
    else if (!std::strcmp(argv[i], "--script")) script = true;
    else {
      std::fprintf(stderr, "usage: %s [--frames N] [--screenshot file.png] [--script]\n", argv[0]);
      return 2;
    }
  }

  window::WindowConfig cfg;
  cfg.title = "Tindral widget gallery";
  auto win = window::AppWindow::create(cfg);
  if (!win) {
    platform::log("Gallery: no window");
    return 1;
  }
  SceneTree tree;
  tree.set_viewport_size(win->size());
  tree.set_text_input_hook([&win](bool show, const std::string& text) {
    if (show) win->show_system_keyboard(text);
    else win->hide_system_keyboard();
  });
  Gallery gallery(tree);

  // The gallery is all UI: the controller navigates everywhere (the d-pad moves the focus or a
  // focused slider, A accepts); cancel and back close the top window.
  tree.set_gamepad_navigation(true);
  // Returns true only when a press closed a window. With none open, or on a release, the event
  // stays unused.
  tree.add_unhandled_listener(forever(), [&tree](const InputEvent& e) {
    auto a = tree.action_of(e);
    if (!a || (a->action != UIAction::CANCEL && a->action != UIAction::MENU)) return false;
    return a->pressed && tree.close_top_window();
  });

  win->set_event_sink([&tree](input::InputEvent& e) { return tree.push_event(e); });
  // The size is set before the step, so the layout works with the current window. The background
  // is passed on after it, so a colour changed during the step shows in the same frame.
  win->set_frame_callback([&](double dt) {
    tree.set_viewport_size(win->size());
    tree.step(dt);
    win->set_clear_color(gallery.clear_color);
  });
  win->set_draw_callback([&tree](gfx::Renderer& r) { tree.draw(r); });

  // A scripted walk: the same synthetic events a user would make, one every few frames.
  std::vector<input::InputEvent> steps;
  if (script) {
    // Press and release are separate entries, so one key stroke takes two turns of the injection
    // below.
    auto k = [&](const char* name) {
      steps.push_back(input::make_key(name, true));
      steps.push_back(input::make_key(name, false));
    };
    auto pad = [&](const char* button) {
      steps.push_back(input::make_gamepad_button(0, button, true));
      steps.push_back(input::make_gamepad_button(0, button, false));
    };
    // The number of moves depends on the order of the rows and on the starting focus set in
    // build(). A new focusable row in between means these counts must change too.
    k("Enter");                      // press the button
    k("Down"); k("Down"); k("Down");  // to the selector
    // The list opens on "Auto", the first item, so two moves down reach the third.
    k("Enter"); k("Down"); k("Down"); k("Enter");  // pick "Reversed landscape"
    k("Down"); k("Right"); k("Right");            // slider up two steps
    pad("dpup"); pad("dpup");                     // back to the switch with the d-pad
    pad("a");                                     // flip it
    for (int i = 0; i < 3; ++i) k("Down");        // to the text field
    for (char c : std::string("pico")) {
      // The key is named by its capital while the typed character stays as written: "P" with 'p'.
      // The release carries no character.
      steps.push_back(input::make_key(std::string(1, char(std::toupper(c))), true, 0, char32_t(c)));
      steps.push_back(input::make_key(std::string(1, char(std::toupper(c))), false));
    }
    k("Enter");
    k("Down"); pad("a"); pad("b");  // the colour picker opens and closes
    k("Down"); k("Enter");          // open the window
  }
  std::size_t next = 0;
  while (win->step_frame()) {
    // One event every third frame leaves the tree frames to react in between. The full script has
    // 54 events and so needs about 162 frames; a lower --frames cuts it short.
    if (next < steps.size() && win->frames() % 3 == 0) win->inject(steps[next++]);
    // A negative limit means no limit. The test comes after the frame has run, so --frames 0 still
    // runs one.
    if (max_frames >= 0 && win->frames() >= max_frames) break;
  }
  // Taken after the loop, while the window still exists. A failed save gives a non-zero exit code
  // that an unattended run can notice.
  if (!screenshot.empty() && !win->save_screenshot(screenshot)) return 1;
  return 0;
}
