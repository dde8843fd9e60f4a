// Component and asset types for the asset tests, registered the way the game registers its own.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Curve.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/Template.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine::assettest {

struct Material {
  std::string name;
};

// Logs its creation hook into the log that the test injector hands it: a hook that ran before
// its injection has no log yet, and so goes missing from the expected sequence.
class Logged : public Component {
 public:
  std::vector<std::string>* log = nullptr;

 protected:
  void OnCreate() override {
    if (log) log->push_back("create:" + GetObject().GetName());
  }
};

class Tip : public Logged {
 public:
  float sharpness = 1;
};

class Spinner : public Logged {
 public:
  float speed = 0;
  int turns = 0;
  Ref<Object> target;
  Ref<Tip> tip;
  std::shared_ptr<const Material> material;
};

enum class Kind { Basic, Bomb, Dark };

class Stage : public Logged {
 public:
  std::vector<Ref<Spinner>> spinners;
  Curve counts;
  Kind kind = Kind::Basic;
  glm::vec4 colour{1};
  std::shared_ptr<const Template> balloon;
};

inline void RegisterTestComponents(ComponentRegistry& registry) {
  registry.Register<Tip>("Tip", [](Tip& c, FieldReader& r) { r.Read("sharpness", c.sharpness); });
  registry.Register<Spinner>("Spinner", [](Spinner& c, FieldReader& r) {
    r.Require("speed", c.speed);
    r.Read("turns", c.turns);
    r.ReadRef("target", c.target);
    r.ReadRef("tip", c.tip);
    r.Read("material", c.material);
  });
  registry.Register<Stage>("Stage", [](Stage& c, FieldReader& r) {
    r.ReadRef("spinners", c.spinners);
    r.Read("counts", c.counts);
    r.ReadEnum("kind", c.kind,
               {{"Basic", Kind::Basic}, {"Bomb", Kind::Bomb}, {"Dark", Kind::Dark}});
    r.ReadColor("colour", c.colour);
    r.Read("balloon", c.balloon);
  });
}

// An injector that logs each injection and hands the component the log.
inline std::function<void(Component&)> LoggingInjector(std::vector<std::string>& log) {
  return [&log](Component& c) {
    log.push_back("inject:" + c.GetObject().GetName());
    if (auto* logged = dynamic_cast<Logged*>(&c)) logged->log = &log;
  };
}

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() /
            ("popfield-assets-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path Write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace engine::assettest
