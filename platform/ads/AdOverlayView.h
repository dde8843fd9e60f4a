// Shows what the ad stand-in puts on screen as interface objects of the scene: the full-screen
// advert (house picture or muted clip, countdown, close control) and the banner strip.
// It is a scene system that brings its objects in step with DesktopAdSdk::Overlay() and
// Banner() at the start of every frame (after the SDK's update, before touches are handed out)
// and again just before drawing. Headless the same objects exist and are laid out, so the hit
// test and the bot see the advert, but nothing is drawn.
//
// Contract: add it to the scene after the system that updates the SDK and before the touch
// input, so that a finger in the frame an advert appears already lands on the panel. The SDK
// must outlive the scene. The objects are made once, inactive, and are only switched on and off
// afterwards, so the scene's set of objects does not change with adverts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {
class Object;
struct Sprite;
}  // namespace engine

namespace platform {

class DesktopAdSdk;
struct AdOverlay;

class AdOverlayView final : public engine::SceneSystem {
 public:
  // Canvas orders: above every screen of the game; the advert covers the banner too.
  static constexpr int kPanelSortOrder = 1000;
  static constexpr int kBannerSortOrder = 900;

  AdOverlayView(engine::Scene& scene, DesktopAdSdk& ads);
  ~AdOverlayView() override;
  AdOverlayView(const AdOverlayView&) = delete;
  AdOverlayView& operator=(const AdOverlayView&) = delete;

  // Brings the objects in step with the SDK now (the frame does this by itself).
  void Sync();

  void OnInput(engine::Scene&) override { Sync(); }
  void OnRender(engine::Scene&) override { Sync(); }

  // The full-screen panel's root (a canvas), active while an advert covers the game.
  engine::Object* Panel() const;
  // The close control while it is offered, otherwise nothing. A click on it closes the advert.
  engine::Object* CloseControl() const;
  // The banner strip's root (a canvas), active while the banner is shown.
  engine::Object* BannerStrip() const;

  // What the panel says now ("" when hidden), for tests and the developer overlay.
  std::string CountdownText() const;
  std::string RewardText() const;

 private:
  struct Parts;

  void BuildPanel();
  void BuildBanner();
  void ShowAdvert(const AdOverlay& overlay);
  void HideAdvert();
  void SyncPanel(const AdOverlay& overlay);
  void SyncBanner();
  // The house picture as a sprite, read once per file; nothing when it cannot be read.
  std::shared_ptr<const engine::Sprite> PictureOf(const std::string& file);

  engine::Scene& scene_;
  DesktopAdSdk& ads_;
  std::unique_ptr<Parts> parts_;
  bool showing_ = false;
  double lastShownFor_ = 0;
  struct Picture {
    std::string file;
    std::shared_ptr<const engine::Sprite> sprite;
  };
  std::vector<Picture> pictures_;
  std::vector<std::string> badClips_;  // reported once each
};

}  // namespace platform
