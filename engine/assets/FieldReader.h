// Checked reading of designer records from JSON: typed fields with defaults, required fields,
// unknown fields caught as typos, references to objects and assets, and every mistake reported
// as one line naming the file, the object and the field.
//
// A loader reads the fields of one record with a FieldReader:
//   r.Require("radius", c.radius);      // missing: "SphereCollider.radius: missing required field"
//   r.Read("speed", c.speed);           // optional: absent leaves the default in place
//   r.Read("target", c.target);         // Ref<Object>: "Body/Tip" from the top of the tree
//   r.Read("tip", c.tip);               // Ref<SomeComponent>: "Body/Tip" or "Body/Tip#DartTip"
//   r.Read("material", c.material);     // std::shared_ptr<const Material>: an asset id
//   r.Read("balloons", c.balloons);     // std::vector<...> of any of these
//   r.Finish();                         // fields nobody asked for are errors (typos)
//
// Value formats:
//   bool                true / false (no 0 / 1)
//   int                 a whole number that fits 32 bits (2 and 2.0 are fine, 2.5 is not)
//   float, double       any number (a float must fit a 32-bit float)
//   std::string         a string
//   glm::vec2/3/4       an array of exactly 2 / 3 / 4 numbers
//   glm::quat           [x, y, z] Euler angles in degrees, turning about x first, then y, then z
//                       (fixed axes: q = qz * qy * qx); or [w, x, y, z], normalised
//   colour (ReadColor)  [r, g, b] or [r, g, b, a] with numbers 0..1 (alpha 1 when left out), or
//                       "#RRGGBB" / "#RRGGBBAA" in hexadecimal; byte arrays like [255, 0, 0] are
//                       refused rather than guessed
//   enum                a name from a table (ReadEnum, or an EnumNames<E> specialisation)
//   Curve               see Curve.h
//   records             an object; the type has `void LoadFields(FieldReader&, T&)` found by
//                       argument-dependent lookup, or the loader passes one (ReadRecord)
//   std::vector<T>      an array of T (replaces the default list)
//   std::optional<T>    null or absent: empty
//   Ref<Object>         a path from the top of the tree: "" or "." is the top (a template's
//                       root); "Body/Tip" a descendant by names. In a scene file the first name
//                       is a root object's. null: empty.
//   Ref<T>, T a         "path" (the first component of the object that is a T) or
//   component           "path#TypeName" (the first component of that registered type, which must
//                       be a T). null: empty.
//   shared_ptr<const T> an asset id, looked up in the AssetLibrary as a T. null: empty.
#pragma once

#include <concepts>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/assets/Curve.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Json.h"
#include "engine/core/LoadResult.h"

namespace engine {

class AssetLibrary;
class Object;

// Finds what a reference path names inside the tree being built (a template copy, a scene file).
class ReferenceResolver {
 public:
  virtual ~ReferenceResolver() = default;
  // The object at `path` from the top of the tree; nullptr, with `why` filled, when none.
  virtual Object* FindObject(std::string_view path, std::string& why) const = 0;
  // The first component of `object` created from the registered type `typeName`, or nullptr.
  virtual Component* FindComponent(const Object& object, std::string_view typeName) const = 0;
  // The registered name of a component type, for messages.
  virtual std::string NameOfType(const std::type_info& type) const = 0;
};

// Shared by every reader of one load: the file name for messages, where asset ids and
// references resolve (either may be absent: a settings file has no tree to refer into), and the
// first error. Later errors are dropped, and reads after the first error do nothing, so a load
// ends with exactly one line.
class ReadContext {
 public:
  explicit ReadContext(std::string file, const AssetLibrary* assets = nullptr,
                       const ReferenceResolver* references = nullptr)
      : file_(std::move(file)), assets_(assets), references_(references) {}

  const std::string& File() const { return file_; }
  const AssetLibrary* Assets() const { return assets_; }
  const ReferenceResolver* References() const { return references_; }
  void SetReferences(const ReferenceResolver* references) { references_ = references; }

  // Records "<file>: <objectPath>: <field>: <what>" (empty parts left out) unless an error is
  // already recorded.
  void Fail(std::string_view objectPath, std::string_view field, std::string_view what);
  bool Failed() const { return error_.has_value(); }
  const std::optional<LoadError>& Error() const { return error_; }
  LoadResult<void> Result() const {
    return error_ ? LoadResult<void>(*error_) : LoadResult<void>();
  }

 private:
  std::string file_;
  const AssetLibrary* assets_;
  const ReferenceResolver* references_;
  std::optional<LoadError> error_;
};

// One JSON value on its way into a C++ value, with the label that names it in messages
// ("colorPairs[1].mainColor"). Short-lived: it views its object path and node.
class ValueReader {
 public:
  ValueReader(ReadContext& context, std::string_view objectPath, std::string label,
              const Json& node)
      : context_(&context), objectPath_(objectPath), label_(std::move(label)), node_(&node) {}

  const Json& Node() const { return *node_; }
  const std::string& Label() const { return label_; }
  std::string_view ObjectPath() const { return objectPath_; }
  ReadContext& Context() const { return *context_; }

  // Records an error about this value. Always false, so a conversion can `return v.Fail(...)`.
  bool Fail(std::string_view what) const;
  // Fails with "expected <what>, got <the value>".
  bool Expected(std::string_view what) const;
  // The element `index` of this array value, labelled "label[index]".
  ValueReader Element(size_t index) const;

 private:
  ReadContext* context_;
  std::string_view objectPath_;
  std::string label_;
  const Json* node_;
};

// How a C++ type is read from a JSON value: `static bool Read(const ValueReader&, T&)`, true
// when `out` was set. Specialise it for a type of your own, or give the type a LoadFields.
template <class T>
struct FieldType;

template <class T>
concept Readable = requires(const ValueReader& v, T& out) {
  { FieldType<T>::Read(v, out) } -> std::same_as<bool>;
};

template <class E>
struct EnumName {
  std::string_view name;
  E value;
};

// Specialise with `static constexpr EnumName<E> names[] = {{"Basic", E::Basic}, ...};` to make an
// enum readable by name anywhere (also inside lists and records).
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  std::span(EnumNames<E>::names);
};

class FieldReader;

template <class T>
struct IsReferenceField : std::false_type {};
template <class T>
struct IsReferenceField<Ref<T>> : std::true_type {};
template <class T>
struct IsReferenceField<std::vector<Ref<T>>> : std::true_type {};

template <class T>
concept FieldRecord = requires(FieldReader& r, T& out) {
  LoadFields(r, out);
};

// The fields of one JSON object. Reads mark their keys; Finish() reports any key left unread,
// unless the loader allowed extras. Not thread-safe; views the node it reads.
class FieldReader {
 public:
  // `prefix` heads every field label ("SphereCollider" gives "SphereCollider.radius"); empty for
  // top-level fields. A node that is not an object is an error at once.
  FieldReader(ReadContext& context, std::string objectPath, std::string prefix, const Json& node);

  // Reads `key` into `out` when present; when absent, `out` keeps its default. True when read.
  template <class T>
  bool Read(std::string_view key, T& out) {
    static_assert(Readable<T>,
                  "no way to read this type: specialise engine::FieldType<T>, give a record a "
                  "LoadFields(FieldReader&, T&), or an enum an EnumNames<E>");
    const Json* node = Take(key);
    return node &&
           FieldType<T>::Read(ValueReader(*context_, objectPath_, LabelOf(key), *node), out);
  }
  // As Read, but a missing key is an error.
  template <class T>
  bool Require(std::string_view key, T& out) {
    return RequirePresent(key) && Read(key, out);
  }
  // Read, for fields that hold references (Ref<...>, or lists of them): says so at the call.
  template <class T>
  bool ReadRef(std::string_view key, T& out) {
    static_assert(IsReferenceField<T>::value, "ReadRef takes a Ref<T> or a std::vector<Ref<T>>");
    return Read(key, out);
  }

  bool ReadColor(std::string_view key, glm::vec4& out);
  bool RequireColor(std::string_view key, glm::vec4& out) {
    return RequirePresent(key) && ReadColor(key, out);
  }

  // An enum by name from the given table.
  template <class E>
  bool ReadEnum(std::string_view key, E& out, std::initializer_list<EnumName<E>> names) {
    const Json* node = Take(key);
    return node && ReadEnumValue(ValueReader(*context_, objectPath_, LabelOf(key), *node), out,
                                 std::span(names.begin(), names.size()));
  }
  template <class E>
  bool RequireEnum(std::string_view key, E& out, std::initializer_list<EnumName<E>> names) {
    return RequirePresent(key) && ReadEnum(key, out, names);
  }

  // A nested record read by `load(FieldReader&, T&)`; its unknown fields are errors too.
  template <class T, class Load>
  bool ReadRecord(std::string_view key, T& out, Load&& load) {
    const Json* node = Take(key);
    return node &&
           ReadRecordValue(ValueReader(*context_, objectPath_, LabelOf(key), *node), out, load);
  }
  // A list of records, each read by `load(FieldReader&, T&)` into a default-made T.
  template <class T, class Load>
  bool ReadList(std::string_view key, std::vector<T>& out, Load&& load) {
    const Json* node = Take(key);
    if (!node) return false;
    const ValueReader list(*context_, objectPath_, LabelOf(key), *node);
    if (!node->is_array()) return list.Expected("an array");
    std::vector<T> items(node->size());
    for (size_t i = 0; i < items.size(); ++i)
      if (!ReadRecordValue(list.Element(i), items[i], load)) return false;
    out = std::move(items);
    return true;
  }

  bool Has(std::string_view key) const;
  // The value of `key` (marked as read) for a conversion no FieldType covers; empty when absent.
  std::optional<ValueReader> TakeValue(std::string_view key) {
    const Json* node = Take(key);
    if (!node) return std::nullopt;
    return ValueReader(*context_, objectPath_, LabelOf(key), *node);
  }

  // Records an error about `key` ("must be greater than 0"). Always false.
  bool Fail(std::string_view key, std::string_view what);
  // The record's own checks after reading: Check(radius > 0, "radius", "must be greater than 0").
  bool Check(bool condition, std::string_view key, std::string_view what) {
    return condition || Fail(key, what);
  }

  // Keys this reader does not know are then ignored instead of reported.
  void AllowUnknownFields() { allowUnknown_ = true; }
  // Marks `key` as known without reading it (handled elsewhere).
  void Skip(std::string_view key) { asked_.emplace_back(key); }
  // Reports the first key (in file order) that no read asked for, with a suggestion when one of
  // the asked keys is close. True when the record read cleanly.
  bool Finish();
  bool Ok() const { return !context_->Failed(); }

  ReadContext& Context() const { return *context_; }
  const std::string& ObjectPath() const { return objectPath_; }
  // "prefix.key", or "key" without a prefix.
  std::string LabelOf(std::string_view key) const;

  // Shared with the FieldType conversions of records and enums.
  template <class T, class Load>
  static bool ReadRecordValue(const ValueReader& v, T& out, Load& load) {
    if (!v.Node().is_object()) return v.Expected("an object");
    FieldReader fields(v.Context(), std::string(v.ObjectPath()), v.Label(), v.Node());
    load(fields, out);
    return fields.Finish();
  }

  template <class E>
  static bool ReadEnumValue(const ValueReader& v, E& out, std::span<const EnumName<E>> names) {
    if (v.Node().is_string()) {
      const auto& text = v.Node().get_ref<const std::string&>();
      for (const auto& entry : names) {
        if (entry.name == text) {
          out = entry.value;
          return true;
        }
      }
    }
    std::vector<std::string_view> known;
    for (const auto& entry : names) known.push_back(entry.name);
    return FailEnum(v, known);
  }
  static bool FailEnum(const ValueReader& v, std::span<const std::string_view> names);

 private:
  // The value of `key` marked as asked; nullptr when absent, when this node is not an object, or
  // after an error.
  const Json* Take(std::string_view key);
  bool RequirePresent(std::string_view key);

  ReadContext* context_;
  std::string objectPath_;
  std::string prefix_;
  const Json* node_;
  std::vector<std::string> asked_;
  bool allowUnknown_ = false;
};

// ---- Conversions of the built-in types (defined in FieldReader.cpp) ----

template <>
struct FieldType<bool> {
  static bool Read(const ValueReader& v, bool& out);
};
template <>
struct FieldType<int> {
  static bool Read(const ValueReader& v, int& out);
};
template <>
struct FieldType<float> {
  static bool Read(const ValueReader& v, float& out);
};
template <>
struct FieldType<double> {
  static bool Read(const ValueReader& v, double& out);
};
template <>
struct FieldType<std::string> {
  static bool Read(const ValueReader& v, std::string& out);
};
template <>
struct FieldType<glm::vec2> {
  static bool Read(const ValueReader& v, glm::vec2& out);
};
template <>
struct FieldType<glm::vec3> {
  static bool Read(const ValueReader& v, glm::vec3& out);
};
template <>
struct FieldType<glm::vec4> {
  static bool Read(const ValueReader& v, glm::vec4& out);
};
template <>
struct FieldType<glm::quat> {
  static bool Read(const ValueReader& v, glm::quat& out);
};
template <>
struct FieldType<Curve> {
  static bool Read(const ValueReader& v, Curve& out);
};
template <>
struct FieldType<Ref<Object>> {
  static bool Read(const ValueReader& v, Ref<Object>& out);
};

// Colours are vec4s that a reader asks for by name (ReadColor), since [1, 0, 0, 1] alone does
// not say whether a vec4 is a colour.
bool ReadColorValue(const ValueReader& v, glm::vec4& out);

namespace detail {
// "game::Balloon" rather than the mangled name, for messages.
std::string TypeDisplayName(const std::type_info& type);
// The component a reference names; nullptr after recording why not.
Component* ResolveComponent(const ValueReader& v, const std::type_info& type,
                            bool (*isA)(Component&));
// The asset an id names, as the type asked for; false after recording why not. null gives an
// empty pointer.
bool ResolveAsset(const ValueReader& v, const std::type_info& type,
                  std::shared_ptr<const void>& out);
}  // namespace detail

template <class T>
requires std::derived_from<T, Component>
struct FieldType<Ref<T>> {
  static bool Read(const ValueReader& v, Ref<T>& out) {
    if (v.Node().is_null()) {
      out = nullptr;
      return true;
    }
    Component* found = detail::ResolveComponent(v, typeid(T), [](Component& c) {
      // Through a pointer of its own: the cast's null check of a reference's address is
      // one the compiler flags.
      Component* candidate = &c;
      return dynamic_cast<T*>(candidate) != nullptr;
    });
    if (!found) return false;
    out = Ref<T>(dynamic_cast<T*>(found));
    return true;
  }
};

template <class T>
struct FieldType<std::shared_ptr<const T>> {
  static bool Read(const ValueReader& v, std::shared_ptr<const T>& out) {
    std::shared_ptr<const void> found;
    if (!detail::ResolveAsset(v, typeid(T), found)) return false;
    out = std::static_pointer_cast<const T>(std::move(found));
    return true;
  }
};

template <Readable T>
struct FieldType<std::vector<T>> {
  static bool Read(const ValueReader& v, std::vector<T>& out) {
    if (!v.Node().is_array()) return v.Expected("an array");
    std::vector<T> items;
    items.reserve(v.Node().size());
    for (size_t i = 0; i < v.Node().size(); ++i) {
      T item{};
      if (!FieldType<T>::Read(v.Element(i), item)) return false;
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  }
};

template <Readable T>
struct FieldType<std::optional<T>> {
  static bool Read(const ValueReader& v, std::optional<T>& out) {
    if (v.Node().is_null()) {
      out.reset();
      return true;
    }
    T item{};
    if (!FieldType<T>::Read(v, item)) return false;
    out = std::move(item);
    return true;
  }
};

template <NamedEnum E>
struct FieldType<E> {
  static bool Read(const ValueReader& v, E& out) {
    return FieldReader::ReadEnumValue(v, out, std::span<const EnumName<E>>(EnumNames<E>::names));
  }
};

template <FieldRecord T>
requires(!NamedEnum<T>) struct FieldType<T> {
  static bool Read(const ValueReader& v, T& out) {
    auto load = [](FieldReader& r, T& record) { LoadFields(r, record); };
    return FieldReader::ReadRecordValue(v, out, load);
  }
};

// Reads a whole record from `node` with `load(FieldReader&, T&)` and finishes it: the usual way
// to read a settings record. `objectPath` names the record in messages ("GameSettings.Settings").
template <class T, class Load>
LoadResult<void> LoadRecord(const Json& node, const std::string& file, std::string objectPath,
                            T& out, Load&& load, const AssetLibrary* assets = nullptr) {
  ReadContext context(file, assets);
  FieldReader fields(context, std::move(objectPath), "", node);
  load(fields, out);
  fields.Finish();
  return context.Result();
}

}  // namespace engine
