/*
 * Decides whether a landed dart was a miss and, if so, plays a puff and a thud. A throw clears the
 * burst flag and remembers the dart, a burst sets the flag, and the landing uses up the dart and
 * puffs only if the flag is still clear, so the events have to arrive in that order. PuffAt places
 * the element over the landing point and runs one sequence that scales, fades and finally hides
 * it.
 */
#include "game/ui/MissPuffUI.h"

#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/darts/Dart.h"
#include "game/darts/DartDisplay.h"
#include "game/feedback/AudioHandler.h"
#include "game/feedback/MainCam.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/world/Hierarchy.h"
#include "game/world/PlayEvents.h"

namespace game {

namespace {

// The images of the puff and its pieces, with their own opacities at full strength.
struct Faded {
  engine::Ref<engine::Image> image;
  float alpha;
};

// Walks the object and its whole subtree, recording each image's opacity as it is at the time of
// the call.
void Collect(engine::Object& object, std::vector<Faded>& out) {
  if (auto* image = object.GetComponent<engine::Image>())
    out.push_back({engine::Ref<engine::Image>(image), image->color.a});
  for (engine::Object* child : object.GetChildren()) Collect(*child, out);
}

}  // namespace

void MissPuffUI::Inject(engine::Container& container) {
  _gameManager.Resolve(container);
  _mainCam.Resolve(container);
  _audio = container.TryResolve<AudioHandler>();
}

void MissPuffUI::OnCreate() {
  PlayEvents& events = PlayEvents::Of(GetScene());
  _thrown = events.thrown.Subscribe([this](engine::Unit) { OnThrown(); });
  _burst = events.burst.Subscribe([this](BalloonTypes) { _burstSinceThrow = true; });
  _landed = events.landed.Subscribe([this](engine::Unit) { OnLanded(); });
  if (engine::RectTransform* puff = _puff.Get()) puff->GetObject().SetActive(false);
}

// The dart in the hand is the one that leaves it.
void MissPuffUI::OnThrown() {
  _burstSinceThrow = false;
  Stage* stage = _gameManager->ActiveStage();
  Dart* dart = stage ? stage->ActiveDart() : nullptr;
  _flying = engine::Ref<Dart>(dart);
}

void MissPuffUI::OnLanded() {
  Dart* dart = _flying.Get();
  // Forgotten before the early return below, so another landing without a throw in between finds
  // no dart and shows nothing.
  _flying = {};
  // What flies is the dart's display; the dart's own object stays where the hand held it.
  const DartDisplay* display = dart ? dart->Display() : nullptr;
  if (!display || _burstSinceThrow) return;
  PuffAt(display->Position());
  PlayThud();
}

void MissPuffUI::PlayThud() {
  if (_audio) _audio->Play_miss();
}

bool MissPuffUI::IsPuffing() const {
  return _sequence.IsActive();
}

void MissPuffUI::PuffAt(const glm::vec3& landing) {
  engine::RectTransform* puff = _puff.Get();
  const engine::Camera* camera = _mainCam->Camera();
  if (!puff || !camera) return;
  const engine::Canvas* canvas = FindInAncestors<engine::Canvas>(puff->GetObject(), true);
  // Screen pixels divided by the canvas scale give canvas units: at scale 2, a point at (600, 400)
  // becomes the offset (300, 200). Without a canvas the pixels are used as they are, and a scale
  // of zero or less is refused before the division.
  const float scale = canvas ? canvas->settings.ScaleFor(glm::vec2(camera->ViewportSize())) : 1.0f;
  if (scale <= 0) return;
  puff->anchor = {0, 0};
  // The centred pivot keeps the puff over the landing point while it grows.
  puff->pivot = {0.5f, 0.5f};
  puff->offset = glm::vec2(camera->WorldToScreenPoint(landing)) / scale;

  engine::Object& object = puff->GetObject();
  object.SetActive(true);
  object.SetLocalScale(glm::vec3(kStartScale));
  // Shared, because the tween's setter and the completion callback still use the list after this
  // function has returned.
  auto images = std::make_shared<std::vector<Faded>>();
  Collect(object, *images);
  // Strength multiplies each image's own opacity, so one recorded at 0.8 shows 0.4 at half
  // strength and the images keep their proportions.
  auto fade = [images](float strength) {
    for (Faded& f : *images)
      if (engine::Image* image = f.image.Get()) image->color.a = f.alpha * strength;
  };
  fade(1.0f);
  if (_sequence.IsActive()) _sequence.Kill();
  _sequence = engine::Tweens(*this).NewSequence(this);
  auto strength = std::make_shared<float>(1.0f);
  engine::Ref<engine::Object> ref(&object);
  _sequence.Append(engine::DoScale(object, kEndScale, kPuffSeconds))
      .Join(engine::Tweens(*this).DoFloat([strength] { return *strength; },
                                          [strength, fade](float v) {
                                            *strength = v;
                                            fade(v);
                                          },
                                          0.0f, kPuffSeconds, this))
      .OnComplete([ref, fade] {
        // Puts the recorded opacities back before hiding: the next puff reads them from the images
        // again, and would be invisible if they stayed at zero.
        fade(1.0f);
        if (engine::Object* o = ref.Get()) o->SetActive(false);
      });
}

}  // namespace game
