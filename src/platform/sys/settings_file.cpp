/*
 * Converts settings between typed values in memory and TOML text. parse() lets toml++ read the
 * text, then turns each top-level table into a Dict through from_table and from_node, which call
 * each other for nested values; serialize() walks the same shapes the other way through put and
 * append. Types that TOML lacks travel as small tagged tables, and keys pass through file_key on
 * the way out and key_of on the way in, so both directions must change together. One value that
 * cannot be converted makes the whole parse fail.
 */
#include "platform/sys/settings_file.h"

#include <charconv>
#include <sstream>
#include <toml++/toml.h>

#include "platform/sys/utf8.h"

namespace platform::settings {

bool Value::as_bool(bool fallback) const {
  if (auto* b = get_if<bool>()) return *b;
  return fallback;
}
// A float is cut toward zero: 2.9 reads as 2 and -2.9 as -2.
std::int64_t Value::as_int(std::int64_t fallback) const {
  if (auto* i = get_if<std::int64_t>()) return *i;
  if (auto* d = get_if<double>()) return static_cast<std::int64_t>(*d);
  return fallback;
}
double Value::as_float(double fallback) const {
  if (auto* d = get_if<double>()) return *d;
  if (auto* i = get_if<std::int64_t>()) return static_cast<double>(*i);
  return fallback;
}
std::string Value::as_string(const std::string& fallback) const {
  if (auto* s = get_if<std::string>()) return *s;
  return fallback;
}
Color Value::as_color(Color fallback) const {
  if (auto* c = get_if<Color>()) return *c;
  return fallback;
}
Vec2 Value::as_vec2(Vec2 fallback) const {
  if (auto* p = get_if<Vec2>()) return *p;
  return fallback;
}
List Value::as_list() const {
  if (auto* l = get_if<List>()) return *l;
  return {};
}
Dict Value::as_dict() const {
  if (auto* d = get_if<Dict>()) return *d;
  return {};
}

namespace {

// Colours, pairs and strings that are not UTF-8 are tables tagged with this key; a dictionary key
// never starts with "__".
constexpr const char* kTypeKey = "__type";

// TOML text is UTF-8: other bytes (a folder name from an old filesystem) are kept as hex digits
// so that they come back exactly.
std::string to_hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Read as unsigned: a negative char would shift to a negative index into the digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Reverses to_hex and takes capital digits too. An odd length or any other character gives
// nullopt; empty input gives an empty string.
std::optional<std::string> from_hex(std::string_view hex) {
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "c3" gives 12 * 16 + 3 = 195, the byte 0xC3.
    out += char(hi * 16 + lo);
  }
  return out;
}

// toml++ 3.3 writes a key with a tab, a line break or a single quote bare, and the file then no
// longer parses: such a key is written as this prefix and its bytes in hex.
constexpr std::string_view kHexKeyPrefix = "__key_";

// The key a'b becomes __key_612762; a key without these characters is written as it is.
std::string file_key(const std::string& key) {
  if (key.find_first_of("\t\n'") == std::string::npos) return key;
  return std::string(kHexKeyPrefix) + to_hex(key);
}

// A prefixed key whose rest is not whole hex pairs is kept as it stands instead of failing the
// parse.
std::string key_of(std::string_view file_key) {
  if (file_key.starts_with(kHexKeyPrefix))
    if (auto key = from_hex(file_key.substr(kHexKeyPrefix.size()))) return *key;
  return std::string(file_key);
}

std::optional<Value> from_node(const toml::node& n);

// A string under the type tag selects a special value; without one the table is a plain
// dictionary. An unknown tag or a tagged table of the wrong shape gives nullopt, not a partly
// filled value.
std::optional<Value> from_table(const toml::table& t) {
  if (auto tag = t[kTypeKey].value<std::string>()) {
    if (*tag == "color") {
      auto* arr = t["rgba"].as_array();
      if (!arr || arr->size() != 4) return std::nullopt;
      Color c;
      float* f[] = {&c.r, &c.g, &c.b, &c.a};
      for (size_t i = 0; i < 4; ++i) {
        // value<double> also accepts a whole number, so a hand-written 1 works as well as 1.0.
        auto v = (*arr)[i].value<double>();
        if (!v) return std::nullopt;
        *f[i] = static_cast<float>(*v);
      }
      return Value(c);
    }
    if (*tag == "bytes") {
      auto hex = t["hex"].value<std::string>();
      if (!hex) return std::nullopt;
      auto bytes = from_hex(*hex);
      if (!bytes) return std::nullopt;
      return Value(std::move(*bytes));
    }
    if (*tag == "vector2") {
      auto* arr = t["xy"].as_array();
      if (!arr || arr->size() != 2) return std::nullopt;
      auto x = (*arr)[0].value<double>();
      auto y = (*arr)[1].value<double>();
      if (!x || !y) return std::nullopt;
      return Value(Vec2{static_cast<float>(*x), static_cast<float>(*y)});
    }
    return std::nullopt;
  }
  Dict d;
  for (const auto& [k, v] : t) {
    auto val = from_node(v);
    if (!val) return std::nullopt;
    // emplace keeps the first entry if two file keys decode to the same name, such as ab and
    // __key_6162.
    d.emplace(key_of(k.str()), std::move(*val));
  }
  return Value(std::move(d));
}

// Recurses through tables and arrays; one bad element discards the whole value around it.
std::optional<Value> from_node(const toml::node& n) {
  if (auto* b = n.as_boolean()) return Value(b->get());
  if (auto* i = n.as_integer()) return Value(static_cast<std::int64_t>(i->get()));
  if (auto* f = n.as_floating_point()) return Value(f->get());
  if (auto* s = n.as_string()) return Value(s->get());
  if (auto* t = n.as_table()) return from_table(*t);
  if (auto* a = n.as_array()) {
    List l;
    for (const auto& e : *a) {
      auto v = from_node(e);
      if (!v) return std::nullopt;
      l.push_back(std::move(*v));
    }
    return Value(std::move(l));
  }
  return std::nullopt;  // dates and times are not settings
}

void put(toml::table& t, const std::string& key, const Value& v);

// A float written with the digits a float holds (0.0078, not 0.007799999788403511).
double tidy(float f) {
  char buf[32];
  // Without a precision, to_chars gives the shortest text that reads back as the same float.
  // Parsing that text as a double turns 0.1f into 0.1.
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0;
  std::from_chars(buf, r.ptr, d);
  return d;
}

// Reuses put for list elements: the value goes into a throwaway table and its node is moved to the
// array. A null leaves no node there, so a list of three with one null is written with two
// elements.
void append(toml::array& a, const Value& v) {
  toml::table holder;
  put(holder, "x", v);
  if (auto* n = holder.get("x")) a.push_back(std::move(*n));
}

void put(toml::table& t, const std::string& plain_key, const Value& v) {
  const std::string key = file_key(plain_key);
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // TOML has no null, so nothing is written and the key is absent when the file is read
        // again.
        if constexpr (std::is_same_v<T, std::monostate>) {
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (platform::is_valid_utf8(x))
            t.insert_or_assign(key, x);
          else
            t.insert_or_assign(key, toml::table{{kTypeKey, "bytes"}, {"hex", to_hex(x)}});
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> ||
                             std::is_same_v<T, double>) {
          // The three types stay apart in the text: a double of 1 is printed as 1.0 and does not
          // come back as an integer.
          t.insert_or_assign(key, x);
        } else if constexpr (std::is_same_v<T, Color>) {
          t.insert_or_assign(key, toml::table{{kTypeKey, "color"},
                                              {"rgba", toml::array{tidy(x.r), tidy(x.g), tidy(x.b), tidy(x.a)}}});
        } else if constexpr (std::is_same_v<T, Vec2>) {
          t.insert_or_assign(key, toml::table{{kTypeKey, "vector2"}, {"xy", toml::array{tidy(x.x), tidy(x.y)}}});
        } else if constexpr (std::is_same_v<T, List>) {
          toml::array a;
          for (const auto& e : x) append(a, e);
          t.insert_or_assign(key, std::move(a));
        } else if constexpr (std::is_same_v<T, Dict>) {
          toml::table sub;
          for (const auto& [k, e] : x) put(sub, k, e);
          t.insert_or_assign(key, std::move(sub));
        }
      },
      v.storage());
}

}  // namespace

std::optional<Store> parse(std::string_view text, std::string* error) {
  try {
    toml::table root = toml::parse(text);
    Store store;
    for (const auto& [name, node] : root) {
      auto* section = node.as_table();
      if (!section) {
        if (error) *error = "value outside a section: " + std::string(name.str());
        return std::nullopt;
      }
      auto v = from_table(*section);
      // A section carrying a type tag can convert to a colour, pair or string. It is refused here,
      // because as_dict would turn it into an empty section.
      if (!v || !v->is<Dict>()) {
        if (error) *error = "bad value in section " + std::string(name.str());
        return std::nullopt;
      }
      store.emplace(key_of(name.str()), v->as_dict());
    }
    return store;
  } catch (const toml::parse_error& e) {
    if (error) {
      std::ostringstream os;
      os << e.description() << " (line " << e.source().begin.line << ")";
      *error = os.str();
    }
    return std::nullopt;
  }
}

// Each section is wrapped as a Dict value, so put treats it like any nested dictionary. Store and
// toml::table are both sorted by key, so equal stores give equal text.
std::string serialize(const Store& store) {
  toml::table root;
  for (const auto& [name, section] : store) put(root, name, Value(section));
  std::ostringstream os;
  os << root << '\n';
  return os.str();
}

}  // namespace platform::settings
