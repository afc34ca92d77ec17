#pragma once
// Typed values of the settings file and their text form (TOML: one table per section). Every
// value keeps its type: bool, integer, float, string, RGBA colour, pair of floats, list,
// dictionary.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::settings {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Color&) const = default;
};
struct Vec2 {
  float x = 0, y = 0;
  bool operator==(const Vec2&) const = default;
};

class Value;
using List = std::vector<Value>;
using Dict = std::map<std::string, Value>;

class Value {
 public:
  using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Color, Vec2, List, Dict>;
  Value() = default;
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(std::int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(float f) : v_(static_cast<double>(f)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(Color c) : v_(c) {}
  Value(Vec2 p) : v_(p) {}
  Value(List l) : v_(std::move(l)) {}
  Value(Dict d) : v_(std::move(d)) {}

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  template <typename T>
  bool is() const { return std::holds_alternative<T>(v_); }
  template <typename T>
  const T* get_if() const { return std::get_if<T>(&v_); }

  // Lenient reads: the value when it has that type (an integer also reads as a float), else the
  // fallback.
  bool as_bool(bool fallback = false) const;
  std::int64_t as_int(std::int64_t fallback = 0) const;
  double as_float(double fallback = 0) const;
  std::string as_string(const std::string& fallback = "") const;
  Color as_color(Color fallback = {}) const;
  Vec2 as_vec2(Vec2 fallback = {}) const;
  List as_list() const;
  Dict as_dict() const;

  const Storage& storage() const { return v_; }
  bool operator==(const Value& o) const { return v_ == o.v_; }

 private:
  Storage v_;
};

// Section name -> its keys.
using Store = std::map<std::string, Dict>;

// nullopt (and the parser's message in `error`) when the text is not a valid settings file.
std::optional<Store> parse(std::string_view text, std::string* error = nullptr);
std::string serialize(const Store& store);

}  // namespace platform::settings
