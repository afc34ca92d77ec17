/*
 * Nodes own their children through unique_ptr, and the code here keeps parent links, tree
 * membership and drawn state consistent as that ownership changes. Insertion links a child and
 * then walks its subtree into the tree; removal walks it out first and unlinks it afterwards, so
 * callbacks on both sides can still look up and down the hierarchy. Setters report to the tree
 * either that the picture changed or that the draw and input order must be rebuilt. Values such as
 * transform, z, colour and layer number are not cached: each query climbs the parents.
 */
#include "platform/ui/node.h"

#include <algorithm>

#include "platform/sys/log.h"
#include "platform/ui/control.h"
#include "platform/ui/scene_tree.h"

namespace platform::ui {

namespace detail {
// Nodes queued for freeing while outside any tree; the next frame step of any tree frees them.
std::vector<std::pair<std::weak_ptr<const void>, Node*>>& orphan_free_queue() {
  // The weak handle expires with its node, so an entry whose node died first can be recognised
  // without touching the raw pointer.
  static std::vector<std::pair<std::weak_ptr<const void>, Node*>> q;
  return q;
}
}  // namespace detail

Node::Node(std::string name) : name_(std::move(name)), life_(std::make_shared<int>(0)) {}

Node::~Node() {
  // Children go first, last to first, each while still attached (so their exit sees the tree).
  while (!children_.empty()) {
    // The child leaves the vector before its exit callbacks run, so the loop always shrinks, while
    // its parent_ and tree_ are still set for lookups upward.
    std::unique_ptr<Node> c = std::move(children_.back());
    children_.pop_back();
    if (c->tree_) c->propagate_exit();
    c->parent_ = nullptr;
  }
  life_.reset();
}

void Node::set_theme(ThemePtr theme) {
  if (theme == theme_) return;
  theme_ = std::move(theme);
  Theme::bump_generation();
  mark_changed();
}

std::size_t Node::index_in_parent() const {
  if (!parent_) return 0;
  for (std::size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return i;
  return 0;
}

void Node::insert_child_node(std::unique_ptr<Node> child, std::ptrdiff_t index) {
  if (!child) return;
  Node* raw = child.get();
  if (raw == this || raw->is_ancestor_of(this)) {
    platform::log("SceneTree: refused to add '" + raw->name() + "' under itself");
    return;
  }
  raw->parent_ = this;
  // With three children, index 1 makes the new one second, while -1 and 3 both append.
  if (index < 0 || static_cast<std::size_t>(index) >= children_.size())
    children_.push_back(std::move(child));
  else
    children_.insert(children_.begin() + index, std::move(child));
  // The child is already in its final place, so its enter callbacks can find parent and siblings;
  // on_child_added follows them.
  if (tree_) raw->propagate_enter(tree_);
  on_child_added(raw);
  if (tree_) tree_->mark_order_dirty();
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  if (child->tree_) child->propagate_exit();
  // The exit callbacks may have reordered the children.
  it = std::find_if(children_.begin(), children_.end(),
                    [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
  // A callback may have taken the child out itself; its new owner has it, so there is nothing to
  // hand back.
  if (it == children_.end()) return nullptr;
  std::unique_ptr<Node> out = std::move(*it);
  children_.erase(it);
  out->parent_ = nullptr;
  on_child_removed(child);
  if (tree_) tree_->mark_order_dirty();
  return out;
}

void Node::move_child(Node* child, std::size_t index) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
  if (it == children_.end()) return;
  std::unique_ptr<Node> c = std::move(*it);
  children_.erase(it);
  // Clamped after the erase, so index is the final position: moving A to 2 in A B C D gives B C A
  // D. The node never leaves the tree, so no enter or exit callbacks run.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(c));
  on_child_moved();
  if (tree_) tree_->mark_order_dirty();
}

// on_enter_tree runs top down, before the existing children have the tree; tree_entered and
// on_ready run bottom up, once the children are in.
void Node::propagate_enter(SceneTree* tree) {
  tree_ = tree;
  tree->node_entered(this);
  on_enter_tree();
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_enter(tree);
  tree_entered.emit();
  // ready_ is never cleared here, so a node that is removed and added again gets no second
  // on_ready.
  if (!ready_) {
    ready_ = true;
    on_ready();
  }
}

void Node::propagate_exit() {
  // The size is checked again at each step because an exit callback may have removed siblings.
  for (std::size_t i = children_.size(); i-- > 0;)
    if (i < children_.size()) children_[i]->propagate_exit();
  tree_exiting.emit();
  on_exit_tree();
  if (tree_) tree_->node_exiting(this);
  // Cleared last, so the signal and on_exit_tree can still use the tree.
  tree_ = nullptr;
}

Node* Node::find(std::string_view path) const {
  const Node* n = this;
  if (!path.empty() && path.front() == '/') {
    if (!tree_) return nullptr;
    n = tree_->root();
    path.remove_prefix(1);
  }
  while (!path.empty() && n) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts are skipped, so "a//b" and "a/b/" both mean "a/b".
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Above the root this becomes null, which ends the loop and returns null.
      n = n->parent_;
      continue;
    }
    const Node* next = nullptr;
    // Among siblings with equal names the first wins, and the search does not come back to try the
    // others.
    for (const auto& c : n->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    n = next;
  }
  return const_cast<Node*>(n);
}

Node* Node::find_descendant(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c.get();
    // The whole subtree is searched before the next sibling, so a deep match under the first child
    // beats a direct second child of that name.
    if (Node* d = c->find_descendant(name)) return d;
  }
  return nullptr;
}

Node* Node::find_ancestor(std::string_view name) const {
  for (Node* n = parent_; n; n = n->parent_)
    if (n->name_ == name) return n;
  return nullptr;
}

bool Node::is_ancestor_of(const Node* other) const {
  for (const Node* n = other ? other->parent_ : nullptr; n; n = n->parent_)
    if (n == this) return true;
  return false;
}

// The root's name is left out, matching what find() expects of a leading '/': Ok under Main under
// the root gives "/Main/Ok". A node without parent gives "/".
std::string Node::path() const {
  if (!parent_) return "/";
  std::vector<const Node*> chain;
  for (const Node* n = this; n->parent_; n = n->parent_) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) out += "/" + (*it)->name_;
  return out;
}

void Node::add_to_group(std::string_view group) {
  if (!is_in_group(group)) groups_.emplace_back(group);
}

void Node::remove_from_group(std::string_view group) {
  std::erase_if(groups_, [group](const std::string& g) { return g == group; });
}

bool Node::is_in_group(std::string_view group) const {
  return std::any_of(groups_.begin(), groups_.end(), [group](const std::string& g) { return g == group; });
}

void Node::set_visible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  propagate_visibility();
}

void Node::propagate_visibility() {
  on_visibility_changed();
  visibility_changed.emit();
  if (tree_) tree_->node_visibility_changed(this);
}

bool Node::is_visible_in_tree() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

bool Node::is_going_away() const {
  for (const Node* n = this; n; n = n->parent_)
    if (n->queued_free_) return true;
  return false;
}

void Node::queue_free() {
  if (queued_free_) return;
  queued_free_ = true;
  if (tree_)
    tree_->queue_free(this);
  else
    detail::orphan_free_queue().emplace_back(life_, this);
}

void Node::set_input_enabled(bool on) {
  if (input_enabled_ == on) return;
  input_enabled_ = on;
  if (tree_) tree_->mark_order_dirty();
}

void Node::set_input_handler(std::function<bool(const InputEvent&)> handler) {
  input_handler_ = std::move(handler);
  set_input_enabled(true);
}

bool Node::input(const InputEvent& event) { return input_handler_ ? input_handler_(event) : false; }

// --- Item ---

Item::Item(std::string name) : Node(std::move(name)) { item_ = this; }

void Node::mark_changed() const {
  if (tree_) tree_->mark_changed();
}

void Item::set_position(Vec2 p) {
  // Returning on an equal value keeps an assignment repeated every frame from requesting a redraw.
  if (position_ == p) return;
  position_ = p;
  mark_changed();
}

void Item::set_scale(Vec2 s) {
  if (scale_ == s) return;
  scale_ = s;
  mark_changed();
}

void Item::set_modulate(Color c) {
  if (modulate_ == c) return;
  modulate_ = c;
  mark_changed();
}

void Item::set_self_modulate(Color c) {
  if (self_modulate_ == c) return;
  self_modulate_ = c;
  mark_changed();
}

void Item::set_clip_children(bool clip) {
  if (clip_children_ == clip) return;
  clip_children_ = clip;
  mark_changed();
}

void Item::set_material(gfx::ShaderProgramPtr program) {
  if (material_ == program) return;
  material_ = std::move(program);
  mark_changed();
}

void Item::set_z(int z) {
  if (z_ == z) return;
  z_ = z;
  // z affects the sorted order, not only the picture, so the order is marked dirty.
  if (tree()) tree()->mark_order_dirty();
}

void Item::set_z_relative(bool relative) {
  if (z_relative_ == relative) return;
  z_relative_ = relative;
  if (tree()) tree()->mark_order_dirty();
}

int Item::effective_z() const {
  int z = z_;
  if (!z_relative_ || has_own_layer_) return z;
  for (const Node* n = parent(); n && !n->as_layer(); n = n->parent()) {
    if (const Item* it = n->as_item()) {
      z += it->z_;
      // An ancestor that is absolute or has its own layer still adds its z, then ends the climb: z
      // 1 under 2 under an absolute 10 gives 13, whatever lies above.
      if (!it->z_relative_ || it->has_own_layer_) break;
    }
  }
  return z;
}

Color Item::effective_modulate() const {
  Color c = modulate_;
  for (const Node* n = parent(); n && !n->as_layer(); n = n->parent())
    if (const Item* it = n->as_item()) c = c * it->modulate_;
  return c;
}

Transform2D Item::global_transform() const {
  Transform2D t{position_, scale_};
  for (const Node* n = parent(); n; n = n->parent()) {
    if (const Layer* l = n->as_layer()) {
      // A layer's offset replaces everything above it, so the climb stops.
      t = Transform2D{l->offset(), {1, 1}}.then_inner(t);
      break;
    }
    // Built from the inside out: x 5 under a parent at x 10 with scale 2 lands at 20. An item's
    // own draw layer plays no part.
    if (const Item* it = n->as_item()) t = Transform2D{it->position_, it->scale_}.then_inner(t);
  }
  return t;
}

int Item::layer_number() const {
  if (has_own_layer_) return own_layer_;
  for (const Node* n = parent(); n; n = n->parent()) {
    if (const Layer* l = n->as_layer()) return l->layer();
    if (const Item* it = n->as_item(); it && it->has_own_layer_) return it->own_layer_;
  }
  return 0;
}

void Item::set_draw_layer(int layer) {
  has_own_layer_ = true;
  own_layer_ = layer;
  if (tree()) tree()->mark_order_dirty();
}

void Item::clear_draw_layer() {
  has_own_layer_ = false;
  if (tree()) tree()->mark_order_dirty();
}

// --- Layer ---

Layer::Layer(std::string name, int layer) : Node(std::move(name)), layer_number_(layer) { layer_ = this; }

void Layer::set_layer(int layer) {
  if (layer_number_ == layer) return;
  layer_number_ = layer;
  if (tree()) tree()->mark_order_dirty();
}

}  // namespace platform::ui
