/*
 * Turns JSON values into typed C++ values and records the first mistake as a one-line message. A
 * FieldReader takes a key from its object, wraps the value in a labelled ValueReader and passes it
 * to a FieldType conversion. The readers of one load share a ReadContext; once it holds an error,
 * Take returns null, so a loader may ignore single results and test at the end. Finish has to
 * follow the reads, because it compares the object's keys with those asked for. References and
 * asset ids are looked up through the resolver and library that the context points to.
 */
#include "engine/assets/FieldReader.h"

#include <cxxabi.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/assets/AssetLibrary.h"
#include "engine/core/Object.h"

namespace engine {
namespace {

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Levenshtein distance with a single row of the table: before step i, row[j] is the cost of
// turning the first i - 1 characters of a into the first j of b. A swap of neighbours costs two,
// so "raduis" is 2 away from "radius".
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Keep the old row[j] before it is overwritten; it is the diagonal neighbour of the next
      // column.
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// A number that fits a float, or false after saying why not.
bool ReadFloatNumber(const ValueReader& v, const Json& node, float& out, std::string_view what) {
  if (!node.is_number()) return v.Expected(what);
  const double value = node.get<double>();
  // Compared as a double, before the cast, since converting a double outside float's range is
  // undefined behaviour.
  if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
    return v.Fail("out of range for a 32-bit float, got " + JsonExcerpt(node));
  out = static_cast<float>(value);
  return true;
}

// Exactly `count` numbers.
bool ReadFloats(const ValueReader& v, float* out, size_t count) {
  const std::string what = "an array of " + std::to_string(count) + " numbers";
  const Json& node = v.Node();
  if (!node.is_array() || node.size() != count) return v.Expected(what);
  for (size_t i = 0; i < count; ++i)
    if (!ReadFloatNumber(v, node[i], out[i], what)) return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kColourForms =
    "a colour: [r, g, b] or [r, g, b, a] with numbers 0..1, or \"#RRGGBB\" or \"#RRGGBBAA\"";

bool ReadHexColour(const ValueReader& v, const std::string& text, glm::vec4& out) {
  // Seven characters are '#' and three byte pairs, nine add the alpha pair.
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return v.Expected(kColourForms);
  glm::vec4 colour(0, 0, 0, 1);
  // Pair i sits at 1 + 2i and 2 + 2i. "#FF8000" runs for i = 0, 1, 2 and stops at i = 3 because 7
  // < 7 is false, leaving alpha at 1; its green is 8 * 16 + 0 = 128, stored as 128 / 255, about
  // 0.502.
  for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    const int high = HexDigit(text[1 + i * 2]);
    const int low = HexDigit(text[2 + i * 2]);
    if (high < 0 || low < 0) return v.Expected(kColourForms);
    colour[static_cast<int>(i)] = static_cast<float>(high * 16 + low) / 255.0f;
  }
  out = colour;
  return true;
}

// Reads the array form of a key. Left-out tangents are 0, so [0.5, 2] gives time 0.5, value 2 and
// flat tangents.
bool ReadCurveKey(const ValueReader& v, CurveKey& key) {
  const Json& node = v.Node();
  constexpr std::string_view what =
      "a curve key [time, value] or [time, value, inTangent, outTangent]";
  if (!node.is_array() || (node.size() != 2 && node.size() != 4)) return v.Expected(what);
  float numbers[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < node.size(); ++i)
    if (!ReadFloatNumber(v, node[i], numbers[i], what)) return false;
  key = CurveKey{numbers[0], numbers[1], numbers[2], numbers[3]};
  return true;
}

// The object form of a key. The results of Require can be dropped because a failure stays in the
// context, where the Finish in ReadRecordValue sees it.
void LoadCurveKeyFields(FieldReader& r, CurveKey& key) {
  r.Require("time", key.time);
  r.Require("value", key.value);
  r.Read("inTangent", key.inTangent);
  r.Read("outTangent", key.outTangent);
}

}  // namespace

void ReadContext::Fail(std::string_view objectPath, std::string_view field, std::string_view what) {
  // The first error wins: what follows it is often just a consequence.
  if (error_) return;
  std::string line = file_;
  if (!objectPath.empty()) line += ": " + std::string(objectPath);
  if (!field.empty()) line += ": " + std::string(field);
  line += ": ";
  line += what;
  // Names and excerpts come from the data and may hold line breaks, which would split the one-line
  // message.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  error_ = LoadError{std::move(line)};
}

bool ValueReader::Fail(std::string_view what) const {
  context_->Fail(objectPath_, label_, what);
  return false;
}

bool ValueReader::Expected(std::string_view what) const {
  return Fail("expected " + std::string(what) + ", got " + JsonExcerpt(*node_));
}

// Does no bounds check: the value must be an array and `index` below its size, as the callers here
// make sure by looping over the node. The result borrows the same object path and a node inside
// this one, so both must outlive it.
ValueReader ValueReader::Element(size_t index) const {
  return ValueReader(*context_, objectPath_, label_ + "[" + std::to_string(index) + "]",
                     (*node_)[index]);
}

FieldReader::FieldReader(ReadContext& context, std::string objectPath, std::string prefix,
                         const Json& node)
    : context_(&context),
      objectPath_(std::move(objectPath)),
      prefix_(std::move(prefix)),
      node_(&node) {
  // Uses the members, as the parameters were moved from above. The recorded error makes later
  // Takes return null, so a loader can carry on without testing for this.
  if (!node.is_object())
    context.Fail(objectPath_, prefix_, "expected an object with fields, got " + JsonExcerpt(node));
}

std::string FieldReader::LabelOf(std::string_view key) const {
  if (prefix_.empty()) return std::string(key);
  return prefix_ + "." + std::string(key);
}

const Json* FieldReader::Take(std::string_view key) {
  // Marked before any early return, so an optional key that is absent still counts as known and
  // can be suggested by Finish. The key is copied, so the caller's text need not live on.
  asked_.emplace_back(key);
  if (context_->Failed() || !node_->is_object()) return nullptr;
  const auto found = node_->find(key);
  return found == node_->end() ? nullptr : &*found;
}

// Does not mark the key: one that is merely tested here is still reported by Finish as unknown.
bool FieldReader::Has(std::string_view key) const {
  return node_->is_object() && node_->contains(key);
}

// Marks the key just when it is missing; when it is present, the read that follows marks it
// through Take.
bool FieldReader::RequirePresent(std::string_view key) {
  if (context_->Failed()) return false;
  if (Has(key)) return true;
  asked_.emplace_back(key);
  return Fail(key, "missing required field");
}

bool FieldReader::Fail(std::string_view key, std::string_view what) {
  context_->Fail(objectPath_, LabelOf(key), what);
  return false;
}

// An earlier error makes this false without looking at the keys, since a loader that stopped early
// has not asked for all of its fields.
bool FieldReader::Finish() {
  if (context_->Failed()) return false;
  if (allowUnknown_) return true;
  for (const auto& [key, value] : node_->items()) {
    if (std::find(asked_.begin(), asked_.end(), key) != asked_.end()) continue;
    std::string what = "unknown field";
    const std::string* closest = nullptr;
    size_t best = 3;  // suggest only near misses
    for (const std::string& asked : asked_) {
      const size_t distance = EditDistance(key, asked);
      // Starting from 3, distances 1 and 2 qualify, and the strict test keeps the earliest asked
      // key on a tie. The second condition stops very short names from matching anything: "y" is 1
      // away from "x", but 1 < 1 is false, so no suggestion is made.
      if (distance < best && distance < asked.size()) {
        best = distance;
        closest = &asked;
      }
    }
    if (closest) what += " (did you mean " + Quoted(*closest) + "?)";
    return Fail(key, what);
  }
  return true;
}

bool FieldReader::ReadColor(std::string_view key, glm::vec4& out) {
  const Json* node = Take(key);
  return node && ReadColorValue(ValueReader(*context_, objectPath_, LabelOf(key), *node), out);
}

bool FieldReader::FailEnum(const ValueReader& v, std::span<const std::string_view> names) {
  std::string list;
  for (const std::string_view name : names) list += (list.empty() ? "" : ", ") + std::string(name);
  // A string is a wrong name; another kind of value is a wrong type, so the message differs.
  if (v.Node().is_string())
    return v.Fail("unknown name " + JsonExcerpt(v.Node()) + " (one of: " + list + ")");
  return v.Expected("one of: " + list);
}

bool FieldType<bool>::Read(const ValueReader& v, bool& out) {
  if (!v.Node().is_boolean()) return v.Expected("true or false");
  out = v.Node().get<bool>();
  return true;
}

bool FieldType<int>::Read(const ValueReader& v, int& out) {
  const Json& node = v.Node();
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  const auto outOfRange = [&] {
    return v.Fail("out of range for a 32-bit integer, got " + JsonExcerpt(node));
  };
  int64_t value = 0;
  // Tested first because is_number_integer is also true for unsigned values. The range check comes
  // before the cast: 18446744073709551615 would otherwise wrap to -1 and pass the check at the
  // end.
  if (node.is_number_unsigned()) {
    if (node.get<uint64_t>() > static_cast<uint64_t>(kMax)) return outOfRange();
    value = static_cast<int64_t>(node.get<uint64_t>());
  } else if (node.is_number_integer()) {
    value = node.get<int64_t>();
  } else if (node.is_number_float()) {
    // 3.0 is a whole number a designer may well write.
    const double number = node.get<double>();
    if (!std::isfinite(number) || std::floor(number) != number) return v.Expected("a whole number");
    // Both limits are exact in a double. The test precedes the cast because converting a double
    // that does not fit the integer type is undefined behaviour.
    if (number < static_cast<double>(kMin) || number > static_cast<double>(kMax))
      return outOfRange();
    value = static_cast<int64_t>(number);
  } else {
    return v.Expected("a whole number");
  }
  // Needed for the signed branch, for example -3000000000; the other two have checked their range
  // already.
  if (value < kMin || value > kMax) return outOfRange();
  out = static_cast<int>(value);
  return true;
}

bool FieldType<float>::Read(const ValueReader& v, float& out) {
  return ReadFloatNumber(v, v.Node(), out, "a number");
}

bool FieldType<double>::Read(const ValueReader& v, double& out) {
  if (!v.Node().is_number()) return v.Expected("a number");
  out = v.Node().get<double>();
  return true;
}

bool FieldType<std::string>::Read(const ValueReader& v, std::string& out) {
  if (!v.Node().is_string()) return v.Expected("a string");
  out = v.Node().get<std::string>();
  return true;
}

bool FieldType<glm::vec2>::Read(const ValueReader& v, glm::vec2& out) {
  // Filled apart from `out`, so a failure halfway leaves the caller's default whole. The vec3 and
  // vec4 conversions do the same.
  glm::vec2 value;
  if (!ReadFloats(v, &value.x, 2)) return false;
  out = value;
  return true;
}

bool FieldType<glm::vec3>::Read(const ValueReader& v, glm::vec3& out) {
  glm::vec3 value;
  if (!ReadFloats(v, &value.x, 3)) return false;
  out = value;
  return true;
}

bool FieldType<glm::vec4>::Read(const ValueReader& v, glm::vec4& out) {
  glm::vec4 value;
  if (!ReadFloats(v, &value.x, 4)) return false;
  out = value;
  return true;
}

bool FieldType<glm::quat>::Read(const ValueReader& v, glm::quat& out) {
  const Json& node = v.Node();
  constexpr std::string_view what =
      "a rotation: [x, y, z] Euler angles in degrees or a [w, x, y, z] quaternion";
  if (!node.is_array() || (node.size() != 3 && node.size() != 4)) return v.Expected(what);
  float n[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < node.size(); ++i)
    if (!ReadFloatNumber(v, node[i], n[i], what)) return false;
  if (node.size() == 3) {
    // The rightmost factor acts first, so the order of the product matters. With [90, 90, 0] the y
    // axis turns to z about x, then to x about y; reversed, it would end at z.
    const glm::quat qx = glm::angleAxis(glm::radians(n[0]), glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(glm::radians(n[1]), glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(glm::radians(n[2]), glm::vec3(0, 0, 1));
    out = qz * qy * qx;
    return true;
  }
  const glm::quat q(n[0], n[1], n[2], n[3]);
  const float length = glm::length(q);
  // Written as a negation so that NaN fails too. [0, 0, 0, 0] has no direction to normalise, and
  // huge components can overflow the length to infinity, which the second test catches.
  if (!(length > 1e-6f) || !std::isfinite(length))
    return v.Fail("a rotation quaternion must have a length, got " + JsonExcerpt(node));
  out = q / length;
  return true;
}

// Accepts three forms. The array form takes its keys as arrays and the object form takes them as
// objects; the two do not mix. Keys go to the Curve in the order written.
bool FieldType<Curve>::Read(const ValueReader& v, Curve& out) {
  const Json& node = v.Node();
  if (node.is_number()) {
    float value = 0;
    if (!ReadFloatNumber(v, node, value, "a number")) return false;
    out = Curve::Constant(value);
    return true;
  }
  std::vector<CurveKey> keys;
  if (node.is_array()) {
    keys.resize(node.size());
    for (size_t i = 0; i < node.size(); ++i)
      if (!ReadCurveKey(v.Element(i), keys[i])) return false;
  } else if (node.is_object()) {
    // Reuses this value's label as prefix, so a bad time in the second key of "size" is reported
    // at "size.keys[1].time".
    FieldReader fields(v.Context(), std::string(v.ObjectPath()), v.Label(), node);
    if (!fields.Has("keys")) return fields.Fail("keys", "missing required field");
    fields.ReadList("keys", keys, LoadCurveKeyFields);
    if (!fields.Finish()) return false;
  } else {
    return v.Expected("a curve: {\"keys\": [...]}, [[time, value], ...] or a number");
  }
  out = Curve(std::move(keys));
  return true;
}

bool ReadColorValue(const ValueReader& v, glm::vec4& out) {
  const Json& node = v.Node();
  if (node.is_string()) return ReadHexColour(v, node.get_ref<const std::string&>(), out);
  if (!node.is_array() || (node.size() != 3 && node.size() != 4)) return v.Expected(kColourForms);
  glm::vec4 colour(0, 0, 0, 1);
  for (size_t i = 0; i < node.size(); ++i) {
    float component = 0;
    if (!ReadFloatNumber(v, node[i], component, kColourForms)) return false;
    if (component < 0 || component > 1) {
      // A component in this range looks like a byte, so [255, 0, 0] gets the hint about
      // hexadecimal, while 300 or -0.5 gets the plain message.
      if (component > 1 && component <= 255)
        return v.Fail("colour components are 0..1 (write bytes as \"#RRGGBB\"), got " +
                      JsonExcerpt(node));
      return v.Fail("colour components are 0..1, got " + JsonExcerpt(node));
    }
    colour[static_cast<int>(i)] = component;
  }
  out = colour;
  return true;
}

namespace {

// The object a reference path names; nullptr after recording why not. `component` receives the
// part after '#', if any.
Object* ResolvePath(const ValueReader& v, std::string_view& component, bool allowComponent) {
  if (!v.Node().is_string()) return v.Expected("a reference path"), nullptr;
  const ReferenceResolver* resolver = v.Context().References();
  if (!resolver)
    return v.Fail("references to objects only work in templates and scene files"), nullptr;
  std::string_view path = v.Node().get_ref<const std::string&>();
  // "Body/Tip#DartTip" splits into the path "Body/Tip" and the component "DartTip". Both are views
  // into the JSON string and stay valid as long as the node does.
  const size_t hash = path.find('#');
  if (hash != std::string_view::npos) {
    if (!allowComponent)
      return v.Fail("takes an object, but " + Quoted(path) + " names a component"), nullptr;
    component = path.substr(hash + 1);
    path = path.substr(0, hash);
  }
  std::string why;
  Object* object = resolver->FindObject(path, why);
  if (!object) v.Fail(why);
  return object;
}

}  // namespace

// The null case comes first, so an empty reference works even in a context without a resolver.
bool FieldType<Ref<Object>>::Read(const ValueReader& v, Ref<Object>& out) {
  if (v.Node().is_null()) {
    out = nullptr;
    return true;
  }
  std::string_view component;
  Object* object = ResolvePath(v, component, false);
  if (!object) return false;
  out = Ref<Object>(object);
  return true;
}

namespace detail {

std::string TypeDisplayName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates the name with malloc, so it is copied into the string and then
  // released with free. If demangling fails, the raw name is used.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : type.name();
  std::free(name);
  return result;
}

// `isA` stands in for the dynamic_cast to the wanted type, which keeps this code out of the
// template; a component of a derived type therefore matches as well.
Component* ResolveComponent(const ValueReader& v, const std::type_info& type,
                            bool (*isA)(Component&)) {
  std::string_view typeName;
  Object* object = ResolvePath(v, typeName, true);
  if (!object) return nullptr;
  // ResolvePath has succeeded, so the resolver is not null and the node is a string.
  const ReferenceResolver& resolver = *v.Context().References();
  const std::string& text = v.Node().get_ref<const std::string&>();
  const std::string_view path = std::string_view(text).substr(0, text.find('#'));
  const std::string wanted = resolver.NameOfType(type);
  // A trailing '#' with nothing after it leaves this empty and is treated as a plain path.
  if (!typeName.empty()) {
    Component* found = resolver.FindComponent(*object, typeName);
    if (!found) return v.Fail(Quoted(path) + " has no " + std::string(typeName)), nullptr;
    if (!isA(*found))
      return v.Fail(Quoted(text) + " is a " + std::string(typeName) + ", not a " + wanted), nullptr;
    return found;
  }
  // Without a type name, the first match in the object's component order is taken, passing over
  // those already marked destroyed.
  for (const auto& component : object->GetComponents())
    if (!component->IsDestroyed() && isA(*component)) return component.get();
  v.Fail(Quoted(path) + " has no " + wanted);
  return nullptr;
}

bool ResolveAsset(const ValueReader& v, const std::type_info& type,
                  std::shared_ptr<const void>& out) {
  const Json& node = v.Node();
  if (node.is_null()) {
    out = nullptr;
    return true;
  }
  if (!node.is_string()) return v.Expected("an asset id");
  const AssetLibrary* assets = v.Context().Assets();
  if (!assets) return v.Fail("asset ids cannot be resolved here");
  const std::string& id = node.get_ref<const std::string&>();
  // The caller casts this untyped pointer back to its own type without a check, so the library
  // must return an asset of exactly the type asked for.
  out = assets->FindAny(type, id);
  if (out) return true;
  // Tells an id that exists under another type from one that is not there at all.
  if (assets->HasAnyType(id))
    return v.Fail("asset " + Quoted(id) + " is not a " + TypeDisplayName(type));
  return v.Fail("unknown asset id " + Quoted(id));
}

}  // namespace detail
}  // namespace engine
