#pragma once
// The scene tree's nodes. A node has a name, a parent and ordered children that it owns; the app
// finds nodes by relative path ("Arranger/kbanchor/SettingsBtn"), by ancestor name and by group.
// Item adds what is drawn: position, scale, draw order and opacity. Layer starts a separate
// drawing layer.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/renderer.h"
#include "platform/gfx/shader.h"
#include "platform/input/events.h"
#include "platform/ui/geometry.h"
#include "platform/ui/signal.h"
#include "platform/ui/theme.h"

namespace platform::ui {

using input::InputEvent;

class SceneTree;
class Item;
class Control;
class Layer;

class Node {
 public:
  explicit Node(std::string name = {});
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  Node* parent() const { return parent_; }
  SceneTree* tree() const { return tree_; }
  bool is_inside_tree() const { return tree_ != nullptr; }

  // --- Children ---
  // Adds `child` at the end (or at `index`) and returns it. A child that already has a parent
  // cannot be given (unique_ptr ownership makes that impossible).
  template <class T>
  T* add_child(std::unique_ptr<T> child, std::ptrdiff_t index = -1) {
    T* raw = child.get();
    insert_child_node(std::unique_ptr<Node>(std::move(child)), index);
    return raw;
  }
  template <class T, class... A>
  T* make_child(A&&... args) {
    return add_child(std::make_unique<T>(std::forward<A>(args)...));
  }
  // Detaches a child and hands it back (null when it is not a child). Prefer queue_free() while
  // the tree walks (during process, input or signals).
  std::unique_ptr<Node> remove_child(Node* child);
  // Moves a child to `index` among its siblings (clamped).
  void move_child(Node* child, std::size_t index);
  std::size_t child_count() const { return children_.size(); }
  Node* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // Position among the parent's children (0 for a node without parent).
  std::size_t index_in_parent() const;

  // --- Lookup ---
  // Relative path: names separated by '/', ".." is the parent, "." this node; a leading '/'
  // starts at the tree's root (whose own name is not part of the path). Empty path: this node.
  Node* find(std::string_view path) const;
  template <class T>
  T* find_as(std::string_view path) const {
    return dynamic_cast<T*>(find(path));
  }
  // First descendant with that name, depth first, parent before children.
  Node* find_descendant(std::string_view name) const;
  // Nearest ancestor (not this node) with that name.
  Node* find_ancestor(std::string_view name) const;
  template <class T>
  T* find_ancestor_of_type() const {
    for (Node* n = parent_; n; n = n->parent_)
      if (auto* t = dynamic_cast<T*>(n)) return t;
    return nullptr;
  }
  bool is_ancestor_of(const Node* other) const;
  // "/Main/Arranger/kbanchor" style path from the root, for logs.
  std::string path() const;

  // --- Groups ---
  void add_to_group(std::string_view group);
  void remove_from_group(std::string_view group);
  bool is_in_group(std::string_view group) const;
  const std::vector<std::string>& groups() const { return groups_; }

  // --- Look ---
  // A theme for this node and everything under it (null: the ancestors' look).
  void set_theme(ThemePtr theme);
  const ThemePtr& theme() const { return theme_; }

  // --- Visibility ---
  bool is_visible() const { return visible_; }
  void set_visible(bool visible);
  void show() { set_visible(true); }
  void hide() { set_visible(false); }
  // This node and all its ancestors are visible.
  bool is_visible_in_tree() const;

  // --- Life ---
  // Removes and destroys the node at the end of the current frame step (or of the next one when
  // no step runs now); safe from callbacks while the tree walks.
  void queue_free();
  bool is_queued_for_deletion() const { return queued_free_; }
  // This node or an ancestor is queued for freeing.
  bool is_going_away() const;
  // A weak handle that expires when the node is destroyed (owner of observers, tweens, timers).
  std::weak_ptr<const void> lifetime() const { return life_; }

  // --- Per-frame work and input ---
  void set_process_enabled(bool on) { process_enabled_ = on; }
  bool process_enabled() const { return process_enabled_; }
  // Input seen before the controls (windows and screen roots): input() is called, top-most
  // node first, for nodes with this switched on.
  void set_input_enabled(bool on);
  bool input_enabled() const { return input_enabled_; }
  // A handler for input() without subclassing; switches input on.
  void set_input_handler(std::function<bool(const InputEvent&)> handler);

  // Tells the tree that what this node draws changed, so the next frame is drawn (every setter
  // of a drawn state calls it; see SceneTree::take_changed).
  void mark_changed() const;

  // Fast type checks (no dynamic_cast in the tree's walks).
  Item* as_item() { return item_; }
  const Item* as_item() const { return item_; }
  Control* as_control() { return control_; }
  const Control* as_control() const { return control_; }
  Layer* as_layer() { return layer_; }
  const Layer* as_layer() const { return layer_; }

  Signal<> visibility_changed;
  Signal<> tree_entered;
  Signal<> tree_exiting;

 protected:
  // Once per frame step, parent before children, with the step's seconds.
  virtual void process(double dt) { (void)dt; }
  // Input before the controls; return true to consume.
  virtual bool input(const InputEvent& event);
  // After the node (and its children) entered a tree.
  virtual void on_enter_tree() {}
  // Before the node leaves the tree (children first).
  virtual void on_exit_tree() {}
  // The first time the node entered a tree, after its children.
  virtual void on_ready() {}
  virtual void on_visibility_changed() {}
  virtual void on_child_added(Node* child) { (void)child; }
  virtual void on_child_removed(Node* child) { (void)child; }
  virtual void on_child_moved() {}

  Item* item_ = nullptr;
  Control* control_ = nullptr;
  Layer* layer_ = nullptr;

 private:
  friend class SceneTree;
  void insert_child_node(std::unique_ptr<Node> child, std::ptrdiff_t index);
  void propagate_enter(SceneTree* tree);
  void propagate_exit();
  void propagate_visibility();

  std::string name_;
  Node* parent_ = nullptr;
  SceneTree* tree_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::string> groups_;
  std::shared_ptr<int> life_;
  std::function<bool(const InputEvent&)> input_handler_;
  ThemePtr theme_;
  bool visible_ = true;
  bool queued_free_ = false;
  bool ready_ = false;
  bool process_enabled_ = true;
  bool input_enabled_ = false;
};

// What a drawn item gets: the renderer (its transform already the item's own, so drawing is in
// local units) and the colour multiplier of the item's modulate chain (opacity in .a).
struct DrawContext {
  gfx::Renderer& renderer;
  Color modulate;
  float scale = 1.0f;  // the item's global scale (the larger axis), for crisp text
  void fill_rect(const Rect& r, Color c) const { renderer.fill_rect(r, c * modulate); }
};

class Item : public Node {
 public:
  explicit Item(std::string name = {});

  Vec2 position() const { return position_; }
  virtual void set_position(Vec2 p);
  Vec2 scale() const { return scale_; }
  void set_scale(Vec2 s);
  void set_scale(float s) { set_scale(Vec2{s, s}); }

  // Draw order: higher z draws later (above) and gets pointer input first. Relative z adds the
  // parent's.
  int z() const { return z_; }
  void set_z(int z);
  bool z_relative() const { return z_relative_; }
  void set_z_relative(bool relative);
  int effective_z() const;

  // Colour multiplier passed down to the children; opacity is its alpha.
  Color modulate() const { return modulate_; }
  void set_modulate(Color c);
  float opacity() const { return modulate_.a; }
  void set_opacity(float a) { set_modulate(Color(modulate_.r, modulate_.g, modulate_.b, a)); }
  // Multiplies only this item's own drawing, not the children's.
  Color self_modulate() const { return self_modulate_; }
  void set_self_modulate(Color c);
  // The product of the modulate chain up to the layer or root.
  Color effective_modulate() const;
  float effective_opacity() const { return effective_modulate().a; }

  // Children are clipped to this item's rectangle (controls: their size).
  bool clips_children() const { return clip_children_; }
  void set_clip_children(bool clip);

  // Local → window pixels, through the chain of items up to the enclosing layer.
  Transform2D global_transform() const;
  Vec2 global_position() const { return global_transform().offset; }
  Vec2 to_local(Vec2 global) const { return global_transform().inverse_apply(global); }
  Vec2 to_global(Vec2 local) const { return global_transform().apply(local); }

  // The drawing layer: this item's own when set, else the enclosing one's (0 outside any).
  int layer_number() const;
  // Puts this item and everything under it on a drawing layer of its own (positions still
  // follow the parent). clear_draw_layer() goes back to the enclosing layer.
  void set_draw_layer(int layer);
  void clear_draw_layer();
  bool has_draw_layer() const { return has_own_layer_; }

  // The item's own rectangle in local units (controls: their size); empty for a bare item.
  virtual Rect local_rect() const { return {}; }

  // A shader program the item's own drawing goes through (a screen effect, a tint); null: plain.
  // Children are not affected.
  void set_material(gfx::ShaderProgramPtr program);
  const gfx::ShaderProgramPtr& material() const { return material_; }

 protected:
  friend class SceneTree;
  // Draws the item; the renderer's transform is the item's global transform.
  virtual void draw(DrawContext& ctx) { (void)ctx; }

 private:
  Vec2 position_{0, 0};
  Vec2 scale_{1, 1};
  int z_ = 0;
  bool z_relative_ = true;
  bool clip_children_ = false;
  bool has_own_layer_ = false;
  int own_layer_ = 0;
  Color modulate_ = Color::white();
  Color self_modulate_ = Color::white();
  gfx::ShaderProgramPtr material_;
};

// A separate drawing layer: everything under it draws above lower layers (and gets input
// first), with positions relative to the layer's offset rather than to the parent.
class Layer : public Node {
 public:
  explicit Layer(std::string name = {}, int layer = 1);
  int layer() const { return layer_number_; }
  void set_layer(int layer);
  Vec2 offset() const { return offset_; }
  void set_offset(Vec2 o) {
    if (offset_ == o) return;
    offset_ = o;
    mark_changed();
  }

 private:
  int layer_number_;
  Vec2 offset_{0, 0};
};

}  // namespace platform::ui
