/*
 * Checks how JSON text becomes typed C++ values and pins the error lines a mistake produces. The
 * record tests go through a fixture that parses the text and then runs LoadFields over a Settings,
 * descending into a ColourPair for each array element and looking material ids up in the fixture's
 * asset library. Others build a ReadContext and a reader by hand, then look in the context for the
 * error that the reader left there. The remaining tests call ParseJson and LoadJsonFile directly,
 * for positions, duplicate keys, nesting, size limits and key order. Failures come back as a
 * LoadResult that tests false and carries one message.
 */
#include "engine/assets/FieldReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "AssetTestTypes.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/core/Json.h"

namespace engine {
namespace {

using assettest::Material;
using assettest::TempDir;

enum class Feel { Soft, Hard };

}  // namespace

// A specialization has to sit in a namespace that encloses its template, so the unnamed namespace
// is closed before this and opened again after it.
template <>
struct EnumNames<Feel> {
  // The order here is the order of the list in error messages: "one of: Soft, Hard".
  static constexpr EnumName<Feel> names[] = {{"Soft", Feel::Soft}, {"Hard", Feel::Hard}};
};

namespace {

// A settings record the way the game writes them: defaults in one place, one loader.
struct ColourPair {
  std::shared_ptr<const Material> mainMaterial;
  glm::vec4 mainColor{1};
  glm::vec4 opColor{1};
};

// Runs once for each element of colorPairs. The reader it gets already carries the element's path,
// so an error here comes out as "colorPairs[0].mainColor: ...".
void LoadFields(FieldReader& r, ColourPair& pair) {
  r.Require("mainMaterial", pair.mainMaterial);
  r.RequireColor("mainColor", pair.mainColor);
  r.ReadColor("opColor", pair.opColor);
}

struct Settings {
  float swipeDelta = 0.5f;
  int interstitialInterval = 30;
  std::string title = "popfield";
  glm::vec3 offset{0, 1, 0};
  Feel feel = Feel::Soft;
  std::vector<Feel> feels;
  std::optional<float> limit;
  std::vector<ColourPair> colorPairs;
};

// Each initializer in Settings doubles as the default: Read leaves the member as it was when the
// key is absent, whereas Require makes an absent key an error.
void LoadFields(FieldReader& r, Settings& s) {
  r.Require("swipeDelta", s.swipeDelta);
  r.Read("interstitialInterval", s.interstitialInterval);
  // Has to follow the Read, since it tests the member's present value. With the key absent that is
  // the default 30, which passes; a written -5 is reported under the field name given here.
  r.Check(s.interstitialInterval >= 0, "interstitialInterval", "must not be negative");
  r.Read("title", s.title);
  r.Read("offset", s.offset);
  // No name table is passed, unlike a ReadEnum call: the names come from the EnumNames
  // specialization above, for the single value and for the list alike.
  r.Read("feel", s.feel);
  r.Read("feels", s.feels);
  // An absent key leaves the optional empty, so "not written" stays distinct from any number.
  r.Read("limit", s.limit);
  r.Read("colorPairs", s.colorPairs);
}

class SettingsRecord : public ::testing::Test {
 protected:
  // Two assets of different types, so that an id of the wrong type can be told from an id that
  // does not exist.
  SettingsRecord() {
    assets.Register<Material>("mat_red", std::make_shared<const Material>(Material{"red"}));
    assets.Register<std::string>("not_a_material", std::make_shared<const std::string>("x"));
  }
  // A syntax error returns before any field is read, leaving out untouched. The library passed at
  // the end is what material ids are resolved against.
  LoadResult<void> Load(const char* text, Settings& out) {
    LoadResult<Json> json = ParseJson(text, "settings.json");
    if (!json) return json.Error();
    return LoadRecord(
        *json, "settings.json", "GameSettings.Settings", out,
        [](FieldReader& r, Settings& s) { LoadFields(r, s); }, &assets);
  }
  AssetLibrary assets;
};

TEST_F(SettingsRecord, ReadsWhatIsWrittenAndKeepsDefaultsForTheRest) {
  Settings s;
  // The 2 is an integer in JSON and is still accepted for a float field.
  const LoadResult<void> result = Load(R"({
    "swipeDelta": 2,
    "feels": ["Hard", "Soft"],
    "colorPairs": [{"mainMaterial": "mat_red", "mainColor": "#FF8000"},
                   {"mainMaterial": "mat_red", "mainColor": [0, 0.5, 1, 0.25], "opColor": [1, 1, 0]}]
  })",
                                       s);
  ASSERT_TRUE(result) << result.Error().message;
  EXPECT_EQ(s.swipeDelta, 2);
  EXPECT_EQ(s.interstitialInterval, 30);
  EXPECT_EQ(s.title, "popfield");
  EXPECT_EQ(s.offset, glm::vec3(0, 1, 0));
  EXPECT_FALSE(s.limit.has_value());
  EXPECT_EQ(s.feels, (std::vector<Feel>{Feel::Hard, Feel::Soft}));
  ASSERT_EQ(s.colorPairs.size(), 2u);
  EXPECT_EQ(s.colorPairs[0].mainMaterial->name, "red");
  // Compares pointers: the record shares the library's material and does not hold a copy of it.
  EXPECT_EQ(s.colorPairs[0].mainMaterial, assets.Find<Material>("mat_red"));
  // "#FF8000" is FF = 255, 80 = 128 and 00 = 0, each divided by 255; with no alpha digits, alpha
  // is 1.
  EXPECT_EQ(s.colorPairs[0].mainColor, glm::vec4(1, 128 / 255.f, 0, 1));
  EXPECT_EQ(s.colorPairs[0].opColor, glm::vec4(1));  // the record's default
  EXPECT_EQ(s.colorPairs[1].mainColor, glm::vec4(0, 0.5f, 1, 0.25f));
  // Three components were written, so alpha is filled in as 1.
  EXPECT_EQ(s.colorPairs[1].opColor, glm::vec4(1, 1, 0, 1));
}

TEST_F(SettingsRecord, EachMistakeIsOneLineNamingTheField) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::string head = "settings.json: GameSettings.Settings: ";
  // The numeric limits are probed just outside the range: 2147483648 is one more than a 32-bit
  // integer holds, and 1e39 is above the largest float, about 3.4e38. "swipDelta" is near enough
  // to a real field to earn a suggestion, "colour" is not. The entry with "#00000" also has an
  // unknown "x", yet only the colour is reported, since one load gives one error.
  const Case cases[] = {
      {R"({})", "swipeDelta: missing required field"},
      {R"({"swipeDelta": "big"})", "swipeDelta: expected a number, got \"big\""},
      {R"({"swipeDelta": 1, "swipDelta": 2})",
       "swipDelta: unknown field (did you mean \"swipeDelta\"?)"},
      {R"({"swipeDelta": 1, "colour": 2})", "colour: unknown field"},
      {R"({"swipeDelta": 1, "interstitialInterval": -5})",
       "interstitialInterval: must not be negative"},
      {R"({"swipeDelta": 1, "interstitialInterval": 2147483648})",
       "interstitialInterval: out of range for a 32-bit integer, got 2147483648"},
      {R"({"swipeDelta": 1, "interstitialInterval": 2.5})",
       "interstitialInterval: expected a whole number, got 2.5"},
      {R"({"swipeDelta": 1e39})", "swipeDelta: out of range for a 32-bit float, got 1e+39"},
      {R"({"swipeDelta": 1, "offset": [1, 2]})",
       "offset: expected an array of 3 numbers, got [1,2]"},
      {R"({"swipeDelta": 1, "feel": "Squishy"})",
       "feel: unknown name \"Squishy\" (one of: Soft, Hard)"},
      {R"({"swipeDelta": 1, "feels": ["Soft", 3]})",
       "feels[1]: expected one of: Soft, Hard, got 3"},
      {R"({"swipeDelta": 1, "limit": true})", "limit: expected a number, got true"},
      {R"({"swipeDelta": 1, "colorPairs": {}})", "colorPairs: expected an array, got {}"},
      {R"({"swipeDelta": 1, "colorPairs": [{"mainMaterial": "mat_red"}]})",
       "colorPairs[0].mainColor: missing required field"},
      {R"({"swipeDelta": 1, "colorPairs": [{"mainMaterial": "mat_red", "mainColor": [255, 0, 0]}]})",
       "colorPairs[0].mainColor: colour components are 0..1 (write bytes as \"#RRGGBB\"), got "
       "[255,0,0]"},
      {R"({"swipeDelta": 1, "colorPairs": [{"mainMaterial": "mat_blue", "mainColor": "#000000"}]})",
       "colorPairs[0].mainMaterial: unknown asset id \"mat_blue\""},
      {R"({"swipeDelta": 1, "colorPairs": [{"mainMaterial": "not_a_material", "mainColor": "#000000"}]})",
       "colorPairs[0].mainMaterial: asset \"not_a_material\" is not a engine::assettest::Material"},
      {R"({"swipeDelta": 1, "colorPairs": [{"mainMaterial": "mat_red", "mainColor": "#00000", "x": 1}]})",
       "colorPairs[0].mainColor: expected a colour: [r, g, b] or [r, g, b, a] with numbers 0..1, "
       "or \"#RRGGBB\" or \"#RRGGBBAA\", got \"#00000\""},
      {R"([1, 2])", "expected an object with fields, got [1,2]"},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, so that no value read by an earlier one carries over.
    Settings s;
    const LoadResult<void> result = Load(c.text, s);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.Error().message, head + c.error) << c.text;
  }
}

TEST(FieldReader, ReferencesNeedATreeToPointInto) {
  const Json node = Json::parse(R"({"target": "Body"})");
  // This context is given only a file name and no object tree, so a reference has nothing to be
  // resolved in and the read fails, even though "Body" is a well-formed value.
  ReadContext context("settings.json");
  FieldReader r(context, "Camera", "", node);
  Ref<Object> target;
  EXPECT_FALSE(r.Read("target", target));
  EXPECT_EQ(context.Error()->message,
            "settings.json: Camera: target: references to objects only work in templates and "
            "scene files");
}

TEST(FieldReader, AllowedExtrasAreIgnoredAndTheFirstErrorWins) {
  const Json node = Json::parse(R"({"a": 1, "comment": "for the designer", "b": "x", "c": "y"})");
  ReadContext context("f.json");
  // The third argument becomes a part of its own in the message, as "Camera: " does in the test
  // above, while the fourth is a path joined to the field with a dot, giving "Rec.b".
  FieldReader r(context, "", "Rec", node);
  r.AllowUnknownFields();
  int a = 0;
  int b = 0;
  int c = 0;
  EXPECT_TRUE(r.Read("a", a));
  EXPECT_FALSE(r.Read("b", b));
  EXPECT_FALSE(r.Read("c", c));  // reads after an error do nothing
  // Finish reports the failure of "b" again, so a caller may make all its reads and test the
  // outcome once at the end.
  EXPECT_FALSE(r.Finish());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(context.Error()->message, "f.json: Rec.b: expected a whole number, got \"x\"");
}

TEST(FieldReader, WholeNumbersAcrossJsonNumberKinds) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // The parser keeps signed, unsigned and floating numbers apart, and each kind needs its own
  // range check. Narrowed without one, 4294967296 (2^32) would turn into 0 and
  // 18446744073709551615 (2^64 - 1) into -1. "7.0" passes because its value is whole; "1e10" is
  // whole too but does not fit. The value column counts only where ok is true.
  const Case cases[] = {{"7", true, 7},
                        {"7.0", true, 7},
                        {"-2147483648", true, INT32_MIN},
                        {"2147483647", true, INT32_MAX},
                        {"-2147483649", false, 0},
                        {"4294967296", false, 0},
                        {"18446744073709551615", false, 0},
                        {"1e10", false, 0},
                        {"true", false, 0},
                        {"\"7\"", false, 0}};
  for (const Case& c : cases) {
    const Json node = Json::parse(c.text);
    ReadContext context("f.json");
    int value = 0;
    EXPECT_EQ(FieldType<int>::Read(ValueReader(context, "", "n", node), value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(FieldReader, RotationsAreEulerDegreesXThenYThenZOrQuaternions) {
  const auto read = [](const char* text, glm::quat& q) {
    const Json node = Json::parse(text);
    ReadContext context("f.json");
    return FieldType<glm::quat>::Read(ValueReader(context, "", "rotation", node), q);
  };
  glm::quat q;
  ASSERT_TRUE(read("[0, 90, 0]", q));
  // A quarter turn about y takes +z to +x, which fixes the sign of the angle as well as its unit.
  const glm::vec3 forward = q * glm::vec3(0, 0, 1);
  EXPECT_NEAR(forward.x, 1, 1e-6);
  EXPECT_NEAR(forward.z, 0, 1e-6);
  // x first: +z turns to -y about x, which the turn about y then leaves alone.
  ASSERT_TRUE(read("[90, 90, 0]", q));
  // This tells the two orders apart: turning about y first would take +z to +x, which the turn
  // about x leaves there, giving (1, 0, 0) and not (0, -1, 0).
  const glm::vec3 turned = q * glm::vec3(0, 0, 1);
  EXPECT_NEAR(turned.x, 0, 1e-6);
  EXPECT_NEAR(turned.y, -1, 1e-6);
  // Four numbers are a quaternion with w first, and it is brought to unit length: 2 becomes 1.
  ASSERT_TRUE(read("[2, 0, 0, 0]", q));
  EXPECT_EQ(q, glm::quat(1, 0, 0, 0));
  // A quaternion of length zero cannot be scaled to unit length, so it is refused; two numbers fit
  // neither form.
  EXPECT_FALSE(read("[0, 0, 0, 0]", q));
  EXPECT_FALSE(read("[0, 0]", q));
}

TEST(Json, SyntaxErrorsGiveTheFileAndPosition) {
  const LoadResult<Json> bad = ParseJson("{\n  \"name\": \"B\",\n  \"layer\": 1,,\n}", "b.json");
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.Error().message,
              ::testing::StartsWith("b.json: line 3, column 14: syntax error"));
  EXPECT_EQ(bad.Error().message.find('\n'), std::string::npos);

  // The text is 11 characters long, so column 12 is the place just past its end.
  const LoadResult<Json> cut = ParseJson("{\"a\": [1, 2", "cut.json");
  ASSERT_FALSE(cut);
  EXPECT_THAT(cut.Error().message, ::testing::StartsWith("cut.json: line 1, column 12: "));

  // The fault is the inner pair of "r"; the outer one belongs to another object. The last check of
  // this test has the same key at two levels and parses.
  const LoadResult<Json> twice = ParseJson(R"({"a": {"r": 1, "r": 2}, "r": 3})", "twice.json");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.Error().message, "twice.json: the key \"r\" is written twice in one object");

  EXPECT_EQ(ParseJson(" \n\t", "blank.json").Error().message, "blank.json: the file is empty");
  EXPECT_TRUE(ParseJson(R"({"a": {"r": 1}, "r": 3})", "ok.json"));
}

TEST(Json, FoldersAndFilesOverTheLimitAreRefusedUnread) {
  TempDir dir;
  // 3002 bytes with the brackets: over the 2048 used in the cases, and exactly the limit in the
  // final check, which shows that the limit itself is allowed.
  const auto big = dir.Write("big.json", "[" + std::string(3000, ' ') + "]");
  struct Case {
    std::filesystem::path file;
    std::string message;
  };
  const Case cases[] = {
      {dir.Path(), dir.Path().generic_string() + ": is a folder, not a file"},
      {big, big.generic_string() + ": larger than 2 KB; files over that size are refused"},
      // A device has no size to look at first: it is read up to the limit, then refused.
      {"/dev/zero", "/dev/zero: larger than 2 KB; files over that size are refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const LoadResult<Json> loaded = LoadJsonFile(c.file, 2048);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.Error().message, c.message);
  }
  EXPECT_TRUE(LoadJsonFile(big, 3002)) << "a file of exactly the limit is read";
}

TEST(Json, ADuplicateKeyIsFoundAmongManyObjects) {
  // Each object has its own keys; a list of many objects is read in one pass.
  std::string text = "[";
  // Every object repeats the keys "t" and "x", so keys remembered from one object to the next
  // would give a false duplicate. The trailing comma is completed by the last element that each
  // call appends.
  for (int i = 0; i < 20000; ++i) text += R"({"t": 1, "x": 2},)";
  EXPECT_TRUE(ParseJson(text + R"({"t": 1}])", "many.json"));
  const LoadResult<Json> twice =
      ParseJson(text + R"({"t": 1, "x": {"t": 2, "t": 3}}])", "many.json");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.Error().message, "many.json: the key \"t\" is written twice in one object");
}

std::string Repeat(std::string_view piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(Json, NestingDeeperThanTheLimitIsOneLineAtTheBracketThatGoesTooDeep) {
  constexpr size_t kDeep = 100000;
  const std::string tooDeep = ": arrays and objects nested deeper than 512 levels";
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // empty: the text parses
  };
  const Case cases[] = {
      {"deep arrays", Repeat("[", kDeep) + Repeat("]", kDeep), "line 1, column 513" + tooDeep},
      {"deep objects", Repeat(R"({"x":)", kDeep) + "1" + Repeat("}", kDeep),
       "line 1, column 2561" + tooDeep},
      // Another key after the deep value: the object of two keys is where building copied.
      {"deep then another key", "{\n\"a\":" + Repeat("[", kDeep) + Repeat("]", kDeep) + ",\"b\":1}",
       "line 2, column 516" + tooDeep},
      {"deep and never closed", Repeat("[{\"k\":", kDeep), "line 1, column 1537" + tooDeep},
      {"an earlier syntax error wins", "[1,," + Repeat("[", kDeep), "line 1, column 4: syntax"},
      {"exactly the limit", Repeat("[", 512) + Repeat("]", 512), ""},
      {"brackets in strings do not count", "[\"\\\"" + Repeat("[", 1000) + "\"]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LoadResult<Json> parsed = ParseJson(c.text, "deep.json");
    if (c.message.empty()) {
      EXPECT_TRUE(parsed) << parsed.Error().message;
      continue;
    }
    ASSERT_FALSE(parsed);
    EXPECT_THAT(parsed.Error().message, ::testing::StartsWith("deep.json: " + c.message));
    EXPECT_EQ(parsed.Error().message.find('\n'), std::string::npos);
  }
}

TEST(Json, AnObjectOfManyKeysKeepsTheirOrderAndFindsATwiceWrittenOne) {
  // Keys written in an order no sorting gives back; 80,000 of them, read in one pass.
  constexpr int kKeys = 80000;
  std::string text = "{";
  // Leaves a comma at the end, so that each use below can close the object with a last key of its
  // own.
  for (int i = kKeys - 1; i >= 0; --i)
    text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  const LoadResult<Json> many = ParseJson(text + R"("last": {"n": [1, 2]}})", "many.json");
  ASSERT_TRUE(many) << many.Error().message;
  ASSERT_EQ(many->size(), size_t{kKeys + 1});
  int expected = kKeys - 1;
  // Stops once expected falls below 0, which leaves the iterator at "last"; that key is checked
  // separately.
  for (auto it = many->begin(); expected >= 0; ++it, --expected) {
    ASSERT_EQ(it.key(), "k" + std::to_string(expected));
    ASSERT_EQ(it.value(), expected);
  }
  EXPECT_EQ(many->at("last"), Json::parse(R"({"n": [1, 2]})"));
  EXPECT_EQ(many->find("k40000")->get<int>(), 40000);

  const LoadResult<Json> twice = ParseJson(text + R"("k17": 0})", "many.json");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.Error().message, "many.json: the key \"k17\" is written twice in one object");
}

// A server's answer is read the way such JSON commonly is: a key written twice is its last value,
// in the place of the first.
TEST(Json, ADuplicateKeyCanBeTakenAsItsLastValue) {
  const LoadResult<Json> answer = ParseJson(R"({"r": 1, "a": {"x": 1, "x": [2]}, "r": "last"})",
                                            "answer", JsonDuplicateKeys::LastWins);
  ASSERT_TRUE(answer) << answer.Error().message;
  // dump writes keys in their stored order, so this one string checks the values and the places
  // together, in the nested object too.
  EXPECT_EQ(answer->dump(), R"({"r":"last","a":{"x":[2]}})");
}

TEST(Json, FilesThatCannotBeReadSaySo) {
  TempDir dir;
  const LoadResult<Json> missing = LoadJsonFile(dir.Path() / "missing.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Error().message, (dir.Path() / "missing.json").generic_string() +
                                         ": cannot open: No such file or directory");
  // A file of no bytes gives the same message as the text of blanks above.
  const auto empty = dir.Write("empty.json", "");
  EXPECT_EQ(LoadJsonFile(empty).Error().message, empty.generic_string() + ": the file is empty");
  const auto order = dir.Write("order.json", R"({"z": 1, "a": 2, "m": 3})");
  const LoadResult<Json> ordered = LoadJsonFile(order);
  ASSERT_TRUE(ordered);
  EXPECT_EQ(ordered->begin().key(), "z");  // file order kept
}

}  // namespace
}  // namespace engine
