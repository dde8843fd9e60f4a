/*
 * Runs the combo text and the clear sequences, and keeps the totals a result is judged by. The
 * game state subscription resets the totals on InGame and emits InGame_Play. Each clear method
 * first adds the active stage's counts to the totals, then emits InGame_Prepare and queues timed
 * steps that run after the call has returned. The last clear emits InGame_Success before Result,
 * because the Result handler here reads the sub-state to choose its jingle.
 */
#include "game/ui/InGameUI.h"

#include <algorithm>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/feedback/AudioHandler.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/stages/StageManager.h"

namespace game {

namespace {

// Without a canvas to measure, the reference width of the portrait layout.
constexpr float kReferenceWidth = 1080.0f;

// A tween of a colour's alpha; with nothing to fade it only keeps the time.
engine::Tween FadeAlpha(engine::Scene& scene, glm::vec4* color, const engine::Component* owner,
                        float alpha, float seconds) {
  if (!color || !owner)
    return engine::Tweens(scene).DoFloat([] { return 0.0f; }, [](float) {}, 0, seconds);
  return engine::Tweens(scene).DoFloat([color] { return color->a; },
                                       [color](float a) { color->a = a; }, alpha, seconds, owner);
}

// A missing object still takes up `seconds`, so the steps queued after it keep their times.
engine::Tween ScaleOrWait(engine::Scene& scene, engine::Object* object, float scale,
                          float seconds) {
  if (!object) return engine::Tweens(scene).DoFloat([] { return 0.0f; }, [](float) {}, 0, seconds);
  return engine::DoScale(*object, scale, seconds);
}

// Moves only the horizontal offset; the title's height on the screen stays as laid out.
engine::Tween MoveTitleX(engine::Scene& scene, engine::RectTransform* title, float x,
                         float seconds) {
  if (!title) return engine::Tweens(scene).DoFloat([] { return 0.0f; }, [](float) {}, 0, seconds);
  return engine::Tweens(scene).DoFloat([title] { return title->offset.x; },
                                       [title](float v) { title->offset.x = v; }, x, seconds,
                                       title);
}

}  // namespace

void InGameUI::Inject(engine::Container& container) {
  _gameManager.Resolve(container);
  _stageManager.Resolve(container);
  _audio = container.TryResolve<AudioHandler>();
}

void InGameUI::Initialize() {
  _stateSubscription =
      _gameManager->gameStateSubject.Subscribe([this](GameStates s) { OnGameStateChange(s); });
}

void InGameUI::Show(bool shown) {
  GetObject().SetActive(shown);
}

void InGameUI::OnGameStateChange(GameStates gameState) {
  _gameState = gameState;
  // The clear sequences leave the picture transparent but still active; the next state change
  // switches it off.
  if (engine::RectTransform* celebration = _celebration.Get())
    celebration->GetObject().SetActive(false);
  // InGameNext shows the display too, but keeps the totals and does not emit InGame_Play.
  if (gameState == GameStates::InGame) {
    _dartsCounted = 0;
    _balloonsCounted = 0;
    _stageDone = false;
    _bestCombo = 0;
  }
  if (gameState == GameStates::InGame || gameState == GameStates::InGameNext) {
    Show(true);
    if (gameState == GameStates::InGame)
      _gameManager->subGameStateSubject.Emit(SubGameStates::InGame_Play);
  } else {
    Show(false);
  }
  // Play ends here, cleared or failed: the result screen opens on its jingle.
  if (gameState == GameStates::Result && _audio) {
    // Any other sub-state opens the result without a jingle, so the sub-state has to be set before
    // Result is emitted.
    const SubGameStates sub = _gameManager->SubGameState();
    if (sub == SubGameStates::InGame_Success) _audio->Play_result_success();
    if (sub == SubGameStates::InGame_Fail) _audio->Play_result_fail();
  }
}

// Called first in both clear methods, before the darts are removed or the sweep starts. A second
// call for the same sub-stage would count it twice.
void InGameUI::CountDarts() {
  if (Stage* stage = _gameManager->ActiveStage()) {
    _dartsCounted += stage->ActiveDartCount();
    _balloonsCounted += stage->OriginActiveTargetCount();
  }
}

int InGameUI::BalloonsCounted() const {
  // Once the stage is done the active sub-stage is already in the total, and adding it again would
  // double it.
  if (_stageDone) return _balloonsCounted;
  const Stage* stage = _gameManager->ActiveStage();
  return _balloonsCounted + (stage ? stage->OriginActiveTargetCount() : 0);
}

int InGameUI::DartsUsed() const {
  // With 3 darts in the first sub-stage and 4 in the second, this gives 3 + 4 = 7 during the
  // second, and the stored 7 after the stage is cleared.
  if (_stageDone) return _dartsCounted;
  const Stage* stage = _gameManager->ActiveStage();
  return _dartsCounted + (stage ? stage->ActiveDartCount() : 0);
}

void InGameUI::ComboReaction(int cnt) {
  _bestCombo = std::max(_bestCombo, cnt);
  engine::Text* text = _comboText.Get();
  if (!text) return;
  // Grows by a tenth per burst and stops at double size: 3 bursts give 1.3, 10 or more give 2.0.
  const float s = std::clamp(static_cast<float>(cnt) / 10.0f + 1.0f, 1.0f, 2.0f);
  text->text = "combo " + std::to_string(cnt);
  engine::Object& object = text->GetObject();
  // A text still showing from the last burst punches up from where it stands: in a chain it
  // stays on screen and throbs with every burst instead of blinking out and growing again.
  if (!(text->color.a > 0) || !_comboSeq.IsActive()) object.SetLocalScale(glm::vec3(0));
  // Killed only after the test above, which needs to know whether the old sequence was still
  // running.
  if (_comboSeq.IsActive()) _comboSeq.Kill();
  engine::Scene& scene = GetScene();
  _comboSeq = engine::Tweens(scene).NewSequence(this);
  // The zero-length fade makes the text opaque before it grows, as an earlier fade may have left
  // it at 0. For 3 bursts the scale then peaks at 1.3 and settles at 1.1.
  _comboSeq.Append(FadeAlpha(scene, &text->color, text, 1.0f, 0.0f))
      .Append(engine::DoScale(object, s, 0.1f))
      .Append(engine::DoScale(object, s - 0.2f, 0.1f))
      .Append(FadeAlpha(scene, &text->color, text, 0.0f, 1.8f));
}

std::shared_ptr<const engine::Sprite> InGameUI::GetCelebrationSprite() {
  const Stage* stage = _gameManager->ActiveStage();
  // A sub-stage that gave out a single dart gets the one-shot picture.
  if (stage && stage->ActiveDartCount() == 1) return _oneshotSprite;
  // An empty list is a fault of the data; the one-shot picture stands in rather than nothing.
  if (_celebrationSprites.empty()) return _oneshotSprite;
  // The pick indexes the list, so the size passed as upper bound has to be exclusive. Drawing from
  // the shared generator also moves on the numbers its other users receive.
  const int pick = engine::Random::Shared().Range(0, static_cast<int>(_celebrationSprites.size()));
  return _celebrationSprites[static_cast<size_t>(pick)];
}

engine::Image* InGameUI::PrepareCelebration() {
  engine::RectTransform* celebration = _celebration.Get();
  if (!celebration) return nullptr;
  engine::Object& object = celebration->GetObject();
  object.SetActive(true);
  object.SetLocalScale(glm::vec3(0));
  auto sprite = GetCelebrationSprite();
  engine::Image* image = object.GetComponent<engine::Image>();
  // The object may carry no image; it is still activated and scaled, and the null returned makes
  // the fades plain waits.
  if (image) {
    image->sprite = sprite;
    image->color = {1, 1, 1, 1};
  }
  // The pictures may differ in size, so the rectangle follows each one; without a sprite it keeps
  // its last size.
  if (sprite)
    celebration->size = {static_cast<float>(sprite->width), static_cast<float>(sprite->height)};
  return image;
}

void InGameUI::AppendCelebration(engine::Sequence& sequence, engine::Image* image) {
  engine::Scene& scene = GetScene();
  engine::Object* picture = _celebration ? &_celebration->GetObject() : nullptr;
  glm::vec4* color = image ? &image->color : nullptr;
  // The steps add up to 0.2 + 0.7 + 0.3 = 1.2 s, which is kClearActionTime; change one and the
  // constant and the steps queued after it are out of time. The second scale goes to the value
  // already reached, so it only holds the picture.
  sequence.Append(FadeAlpha(scene, color, image, 1.0f, 0.0f))
      .Append(ScaleOrWait(scene, picture, 2.0f, 0.2f))      // t 0 → 0.2
      .Append(ScaleOrWait(scene, picture, 2.0f, 0.7f))      // held, t 0.2 → 0.9
      .Append(FadeAlpha(scene, color, image, 0.0f, 0.3f));  // t 0.9 → 1.2
}

float InGameUI::ScreenWidth() const {
  // The topmost interface rectangle above the display is the canvas, as wide as the screen.
  const engine::RectTransform* canvas = nullptr;
  // Each rectangle found replaces the one before, so the walk up the parents ends with the
  // topmost.
  for (const engine::Object* o = &GetObject(); o; o = o->GetParent())
    if (const auto* rect = o->GetComponent<engine::RectTransform>()) canvas = rect;
  // A width of zero falls back to the reference width too, since the title would otherwise have no
  // distance to travel.
  return canvas && canvas->size.x > 0 ? canvas->size.x : kReferenceWidth;
}

void InGameUI::OnClearSubStage() {
  CountDarts();
  _gameManager->subGameStateSubject.Emit(SubGameStates::InGame_Prepare);
  if (_audio) _audio->Play_clear();
  engine::RectTransform* title = _nextStageTitle.Get();
  // Hidden until its own step, so a title left on screen does not show during the celebration.
  if (title) title->GetObject().SetActive(false);
  engine::Image* image = PrepareCelebration();
  const float w = ScreenWidth();

  engine::Scene& scene = GetScene();
  engine::Sequence sequence = engine::Tweens(scene).NewSequence(this);
  AppendCelebration(sequence, image);
  // The callbacks run more than a second later, so they hold a handle and look the title up again
  // instead of keeping the pointer.
  engine::Ref<engine::RectTransform> titleRef(title);
  // The darts go before the sweep starts. The title's moves last 0.4 + 0.5 + 0.6 = 1.5 s, the same
  // as kSweepSeconds, so both end at 2.7. On a 1080 wide canvas the title goes from 1620 to 540,
  // rests, and leaves for -1620.
  sequence
      .AppendCallback([this] {
        if (Stage* stage = _gameManager->ActiveStage()) stage->RemoveDarts();
      })
      .AppendCallback([this] { _stageManager->StartRemoveSplash(kSweepSeconds); })
      .AppendCallback([titleRef] {
        if (engine::RectTransform* t = titleRef.Get()) t->GetObject().SetActive(true);
      })
      .Append(MoveTitleX(scene, title, 1.5f * w, 0.0f))   // just off the right edge
      .Append(MoveTitleX(scene, title, 0.5f * w, 0.4f))   // t 1.2 → 1.6
      .Append(MoveTitleX(scene, title, 0.5f * w, 0.5f))   // held, t 1.6 → 2.1
      .Append(MoveTitleX(scene, title, -1.5f * w, 0.6f))  // out past the left edge, t 2.1 → 2.7
      .OnComplete([titleRef] {
        if (engine::RectTransform* t = titleRef.Get()) t->GetObject().SetActive(false);
      });
}

void InGameUI::OnClearStage() {
  CountDarts();
  // Set after CountDarts, so that from here on the getters return the stored totals alone.
  _stageDone = true;
  _gameManager->subGameStateSubject.Emit(SubGameStates::InGame_Prepare);
  if (_audio) _audio->Play_clear();
  engine::Image* image = PrepareCelebration();
  // The callbacks act on the stage cleared now, whatever becomes active meanwhile.
  engine::Ref<Stage> cleared(_gameManager->ActiveStage());

  engine::Scene& scene = GetScene();
  engine::Sequence sequence = engine::Tweens(scene).NewSequence(this);
  AppendCelebration(sequence, image);
  // The picture is already transparent at 1.2, so the last fade changes nothing visible; its 1.8 s
  // leave time for the splashes before the result.
  sequence
      .AppendCallback([cleared] {
        if (Stage* stage = cleared.Get()) {
          stage->RemoveDarts();
          stage->DisappearSplash();
        }
      })
      .Append(FadeAlpha(scene, image ? &image->color : nullptr, image, 0.0f, 1.8f))  // t → 3.0
      .OnComplete([this] {
        _gameManager->subGameStateSubject.Emit(SubGameStates::InGame_Success);
        // This comes back into OnGameStateChange, which hides this object while the completion
        // callback is still running.
        _gameManager->gameStateSubject.Emit(GameStates::Result);
      });
}

}  // namespace game
