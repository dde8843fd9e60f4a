// A small score box: a title, "score / target" and a success or failure look with a popping
// image. Ready for a mission or target-score feature; nothing in the game drives it yet.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class MissionBoxUI : public engine::Component {
 public:
  std::string_view TypeName() const override { return "MissionBoxUI"; }

  // Sets the title and the target, puts the box in its normal look and shows it.
  void Initialize(const std::string& title, int score);
  void DrawScore(int score);
  void DrawDefault();
  void DrawSucces();
  void DrawFail();

  int TargetScore() const { return _targetScore; }

  // Designer-set.
  engine::Ref<engine::Text> _title;
  engine::Ref<engine::Text> _score;
  engine::Ref<engine::Image> _succesImage;
  engine::Ref<engine::Image> _failImage;

 private:
  void SetScoreText(int score);
  void SetScoreColor(const glm::vec4& color);
  void Pop(engine::Image* image);

  const glm::vec4 _defaultColor{1, 1, 1, 1};
  const glm::vec4 _successColor{28 / 255.0f, 244 / 255.0f, 58 / 255.0f, 1};
  const glm::vec4 _failColor{242 / 255.0f, 72 / 255.0f, 44 / 255.0f, 1};
  int _targetScore = 0;
};

}  // namespace game
