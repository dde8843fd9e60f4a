/*
 * Builds two canvas trees, one for the full-screen advert and one for the banner, and then keeps
 * them matched to the SDK's state. The constructor stores references to the changing pieces in
 * Parts. Each Sync compares the SDK's overlay with showing_ and lastShownFor_: ShowAdvert loads
 * the content once per advert, SyncPanel refreshes what moves with time, HideAdvert clears up.
 * Control flows one way: the close button only tells the SDK, and the panel disappears when a
 * later Sync finds no overlay. The banner icon and the adverts share the picture cache behind
 * PictureOf.
 */
#include "platform/ads/AdOverlayView.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <glm/glm.hpp>
#include <iostream>
#include <optional>

#include "engine/assets/Sprite.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "platform/ads/DesktopAdSdk.h"

namespace platform {

namespace {

using engine::Object;

// The advert's look: a dark stage, a lighter card around the creative, one warm accent.
constexpr glm::vec4 kBackdrop{0.055f, 0.063f, 0.09f, 1};
constexpr glm::vec4 kCard{0.13f, 0.15f, 0.2f, 1};
constexpr glm::vec4 kCardInner{0.18f, 0.21f, 0.29f, 1};
constexpr glm::vec4 kAccent{1.0f, 0.77f, 0.22f, 1};
constexpr glm::vec4 kInk{0.07f, 0.08f, 0.11f, 1};
constexpr glm::vec4 kWhite{1, 1, 1, 1};
constexpr glm::vec4 kSoftWhite{1, 1, 1, 0.9f};
constexpr glm::vec4 kMuted{0.72f, 0.75f, 0.82f, 1};
// White at low opacity, so the countdown's plate tints the dark backdrop instead of hiding it.
constexpr glm::vec4 kPill{1, 1, 1, 0.14f};
constexpr glm::vec4 kGo{0.2f, 0.78f, 0.36f, 1};
constexpr glm::vec4 kBannerPaper{0.98f, 0.97f, 0.94f, 1};
constexpr glm::vec4 kBannerEdge{0.86f, 0.84f, 0.8f, 1};

// The panel is laid out on a tall phone's reference canvas; the banner strip's size comes in the
// ad network's density-independent pixels, so its canvas is a phone's width in those.
constexpr glm::vec2 kPanelReference{1080, 1920};
constexpr glm::vec2 kBannerReference{360, 640};
// The creative keeps the 9:16 of the house adverts and leaves room above and below.
constexpr glm::vec2 kCreativeSize{810, 1440};
// Added on each side of the creative: 810 x 1440 becomes a card of 838 x 1468.
constexpr float kCardBorder = 14;
// Countdown seconds are shown rounded up, so "Close in 1" lasts until the control appears.
constexpr double kSecondsTolerance = 1e-6;

// Where an element sits in its parent. Anchors and pivots are fractions with y running downwards,
// so {0, 0} is the top left and {0.5, 1} the middle of the bottom edge; a negative y offset there
// lifts the element. The field order matters, because callers fill it with positional braces.
struct Placement {
  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 offset{0, 0};
  glm::vec2 size{0, 0};
  bool stretch = false;  // spans the parent, `size` added to it
};

// With stretch the two anchors span the whole parent and p.anchor is ignored; size then becomes a
// difference from the parent's size, so zero fills it exactly. Otherwise anchorMax keeps its
// default and size is the element's own.
Object& Element(engine::Scene& scene, Object& parent, const char* name, const Placement& p) {
  Object& object = scene.CreateObject(name, &parent);
  auto& rect = object.AddComponent<engine::RectTransform>();
  rect.anchor = p.stretch ? glm::vec2(0) : p.anchor;
  if (p.stretch) rect.anchorMax = glm::vec2(1);
  rect.pivot = p.pivot;
  rect.offset = p.offset;
  rect.size = p.size;
  return object;
}

Placement Fill() {
  Placement p;
  p.stretch = true;
  return p;
}

// Touches are off unless asked for, so decoration does not catch a finger. Just the advert's
// backdrop and the banner strip ask for them.
engine::Image& Paint(Object& object, glm::vec4 color, bool takesTouches = false) {
  auto& image = object.AddComponent<engine::Image>();
  image.color = color;
  image.raycastTarget = takesTouches;
  return image;
}

// Returns the label so that callers can keep a reference to the texts that change later, the
// countdown and the reward line.
engine::Text& Write(Object& object, std::string text, float size, glm::vec4 color,
                    bool bold = false, engine::TextAlign align = engine::TextAlign::Center) {
  auto& label = object.AddComponent<engine::Text>();
  label.text = std::move(text);
  label.fontSize = size;
  label.color = color;
  label.bold = bold;
  label.align = align;
  return label;
}

// Makes a root object without a parent. The advert and the banner each need their own, since they
// differ in reference resolution and sort order.
Object& Canvas(engine::Scene& scene, const char* name, glm::vec2 reference, int order) {
  Object& root = scene.CreateObject(name);
  auto& canvas = root.AddComponent<engine::Canvas>();
  canvas.settings.referenceResolution = reference;
  canvas.settings.scaleMode = engine::CanvasScale::Expand;
  canvas.settings.sortOrder = order;
  return root;
}

// Does nothing when the object no longer exists, so the view can still be synced after parts of
// the scene are destroyed.
void SetActive(const engine::Ref<Object>& object, bool active) {
  if (Object* o = object.Get()) o->SetActive(active);
}

// Asks for activity in the hierarchy: a child left switched on under a hidden panel counts as
// inactive. A destroyed object counts as inactive too.
bool IsActive(const engine::Ref<Object>& object) {
  const Object* o = object.Get();
  return o && o->IsActiveInHierarchy();
}

}  // namespace

// References into the scene, not ownership, so each use checks Get() first. The header only
// declares this type; the destructor is defined in this file because unique_ptr needs the complete
// type to delete it.
struct AdOverlayView::Parts {
  engine::Ref<Object> panel;
  engine::Ref<engine::Image> picture;
  engine::Ref<Object> clip;
  engine::Ref<engine::VideoPlayer> player;
  engine::Ref<Object> placeholder;
  engine::Ref<Object> countdown;
  engine::Ref<engine::Text> countdownText;
  engine::Ref<Object> close;
  engine::Ref<Object> reward;
  engine::Ref<engine::Text> rewardText;
  engine::Ref<engine::RectTransform> progress;

  engine::Ref<Object> banner;
  engine::Ref<engine::RectTransform> strip;
};

// Both builders write into parts_, and BuildBanner also uses the picture cache. That works because
// all the members are initialised before the body runs.
AdOverlayView::AdOverlayView(engine::Scene& scene, DesktopAdSdk& ads)
    : scene_(scene), ads_(ads), parts_(std::make_unique<Parts>()) {
  BuildBanner();
  BuildPanel();
}

// The objects belong to the scene, which may already be gone.
AdOverlayView::~AdOverlayView() = default;

void AdOverlayView::BuildPanel() {
  Parts& p = *parts_;
  Object& panel = Canvas(scene_, "AdOverlay", kPanelReference, kPanelSortOrder);
  p.panel = &panel;
  // Opaque and a touch target over the whole screen: nothing reaches the game underneath.
  Paint(Element(scene_, panel, "Backdrop", Fill()), kBackdrop, true);

  // Lifted 40 units above the centre: on the 1920-unit reference height it spans 186 to 1654,
  // leaving more room below for the reward line and the install plate than above for the badge and
  // countdown.
  Object& card = Element(scene_, panel, "Card",
                         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, kCreativeSize + 2 * kCardBorder});
  Paint(card, kCard);
  Object& creative =
      Element(scene_, card, "Creative", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, kCreativeSize});
  Paint(creative, kCardInner);

  // Without a house advert (or with a picture that cannot be read) the card shows the house
  // line instead, so the advert never looks empty.
  Object& placeholder = Element(scene_, creative, "HouseLine", Fill());
  p.placeholder = &placeholder;
  Write(Element(scene_, placeholder, "Title", {{0.5f, 0.42f}, {0.5f, 0.5f}, {0, 0}, {760, 160}}),
        "popfield", 120, kAccent, true);
  Write(Element(scene_, placeholder, "Line", {{0.5f, 0.42f}, {0.5f, 0.5f}, {0, 150}, {760, 80}}),
        "New stages every day", 52, kSoftWhite);

  // Picture and clip fill the same rectangle as the house line; ShowAdvert decides which of the
  // three are on. White leaves the sprite's own colours unchanged.
  Object& picture = Element(scene_, creative, "Picture", Fill());
  p.picture = &Paint(picture, kWhite);
  p.picture->preserveAspect = true;
  Object& clip = Element(scene_, creative, "Clip", Fill());
  p.clip = &clip;
  auto& player = clip.AddComponent<engine::VideoPlayer>();
  player.isLooping = true;
  player.SetDirectAudioMute(0, true);
  p.player = &player;

  // How far the advert has played towards its close control, along the top edge.
  Object& progress = Element(scene_, panel, "Progress", {{0, 0}, {0, 0}, {0, 0}, {0, 10}});
  p.progress = progress.GetComponent<engine::RectTransform>();
  Paint(progress, kAccent);

  Object& badge = Element(scene_, panel, "Badge", {{0, 0}, {0, 0}, {44, 52}, {112, 64}});
  Paint(badge, kAccent);
  Write(Element(scene_, badge, "Label", Fill()), "Ad", 40, kInk, true);

  Object& countdown = Element(scene_, panel, "Countdown", {{1, 0}, {1, 0}, {-44, 48}, {300, 72}});
  p.countdown = &countdown;
  Paint(countdown, kPill);
  p.countdownText = &Write(Element(scene_, countdown, "Label", Fill()), "", 38, kWhite, true);

  // A round control: a disc glyph behind the cross, both drawn from the font's distance
  // fields, so the edge stays smooth at any screen size.
  Object& close = Element(scene_, panel, "Close", {{1, 0}, {0.5f, 0.5f}, {-104, 96}, {128, 128}});
  p.close = &close;
  // The handler holds this view's address, so the view must be alive whenever the button can be
  // clicked. PressClose itself decides whether the advert may close yet.
  close.AddComponent<engine::Button>().AddClickHandler([this] { ads_.PressClose(); });
  // The disc glyph sits low in its line: lifted so that it centres on the cross.
  Write(Element(scene_, close, "Disc", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -16}, {200, 200}}),
        "\u25CF", 170, kSoftWhite);
  Write(Element(scene_, close, "Cross", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 2}, {128, 128}}), "\u2715",
        60, kInk, true);

  Object& reward =
      Element(scene_, panel, "Reward", {{0.5f, 1}, {0.5f, 0.5f}, {0, -250}, {1000, 70}});
  p.reward = &reward;
  p.rewardText = &Write(Element(scene_, reward, "Label", Fill()), "", 42, kWhite);

  // Only looks like a button: it has no click handler and takes no touches.
  Object& cta = Element(scene_, panel, "Play", {{0.5f, 1}, {0.5f, 1}, {0, -64}, {540, 112}});
  Paint(cta, kGo);
  Write(Element(scene_, cta, "Label", Fill()), "INSTALL", 52, kWhite, true);
  Write(Element(scene_, panel, "Note", {{0.5f, 1}, {0.5f, 1}, {0, -20}, {1000, 40}}),
        "Advertisement", 28, kMuted);

  panel.SetActive(false);
  SetActive(p.close, false);
}

void AdOverlayView::BuildBanner() {
  Parts& p = *parts_;
  const DesktopAdSdkConfig& config = ads_.Config();
  // At least one unit each way, so a zero or negative setting cannot give the strip an empty or
  // inverted rectangle.
  const glm::vec2 size(std::max(config.bannerWidth, 1), std::max(config.bannerHeight, 1));
  const float h = size.y;
  Object& root = Canvas(scene_, "AdBanner", kBannerReference, kBannerSortOrder);
  p.banner = &root;
  Object& strip = Element(scene_, root, "Strip", {{0.5f, 1}, {0.5f, 1}, {0, 0}, size});
  p.strip = strip.GetComponent<engine::RectTransform>();
  // A banner takes the touches on it, as a real one does (it would open the advertiser).
  Paint(strip, kBannerEdge, true);
  Object& paper = Element(scene_, strip, "Paper", Fill());
  // Two units smaller than the strip in each direction and centred, which leaves a one-unit rim of
  // the edge colour around the paper.
  paper.GetComponent<engine::RectTransform>()->size = {-2, -2};
  Paint(paper, kBannerPaper);

  // The first house advert's picture as the icon, the studio's line beside it, a play button.
  Object& icon = Element(scene_, paper, "Icon", {{0, 0.5f}, {0, 0.5f}, {4, 0}, glm::vec2(h - 8)});
  Paint(icon, kAccent);
  // Without a readable picture the icon stays a plain accent square. A file loaded here is already
  // cached when the same advert goes full screen.
  if (!config.houseAds.empty() && !config.houseAds.front().picture.empty())
    if (auto picture = PictureOf(config.houseAds.front().picture)) {
      auto& image = Paint(Element(scene_, icon, "Picture", Fill()), kWhite);
      image.sprite = std::move(picture);
      image.preserveAspect = true;
    }
  Object& tag = Element(scene_, paper, "Tag", {{0, 0}, {0, 0}, {0, 0}, {h * 0.42f, h * 0.28f}});
  Paint(tag, kAccent);
  Write(Element(scene_, tag, "Label", Fill()), "Ad", h * 0.2f, kInk, true);

  const float buttonWidth = h * 1.5f;
  // What remains beside the icon and the button, but never less than the strip's height. For a 320
  // x 50 strip the button is 75 wide and the text 320 - 50 - 75 - 16 = 179: it runs from 54 to
  // 233, and the button starts at 237 on the 318-wide paper.
  const float textWidth = std::max(size.x - h - buttonWidth - 16, h);
  Write(Element(scene_, paper, "Title",
                {{0, 0.5f}, {0, 0.5f}, {h + 4, -h * 0.16f}, {textWidth, h * 0.4f}}),
        "More free games", h * 0.3f, kInk, true, engine::TextAlign::Left);
  Write(Element(scene_, paper, "Line",
                {{0, 0.5f}, {0, 0.5f}, {h + 4, h * 0.2f}, {textWidth, h * 0.3f}}),
        "From the makers of popfield", h * 0.22f, glm::vec4(0.35f, 0.37f, 0.42f, 1), false,
        engine::TextAlign::Left);
  Object& play =
      Element(scene_, paper, "Play", {{1, 0.5f}, {1, 0.5f}, {-6, 0}, {buttonWidth, h * 0.6f}});
  Paint(play, kGo);
  Write(Element(scene_, play, "Label", Fill()), "PLAY", h * 0.28f, kWhite, true);
  root.SetActive(false);
}

// Runs twice a frame, so it must be harmless to repeat: with unchanged SDK state the second call
// restarts nothing and writes the same values.
void AdOverlayView::Sync() {
  const std::optional<AdOverlay>& overlay = ads_.Overlay();
  if (overlay) {
    // A new advert (another creative, or the same one over again) starts the panel afresh.
    if (!showing_ || overlay->shownFor + kSecondsTolerance < lastShownFor_) ShowAdvert(*overlay);
    // Kept for the next comparison. Time on screen only grows within one advert, so a drop from
    // 3.2 to 0.02 means a new one, while an equal value from the second call of a frame does not.
    lastShownFor_ = overlay->shownFor;
    SyncPanel(*overlay);
  } else if (showing_) {
    HideAdvert();
  }
  SyncBanner();
}

void AdOverlayView::ShowAdvert(const AdOverlay& overlay) {
  Parts& p = *parts_;
  showing_ = true;
  std::shared_ptr<const engine::Sprite> picture;
  if (!overlay.creative.picture.empty()) picture = PictureOf(overlay.creative.picture);
  if (engine::Image* image = p.picture.Get()) {
    // A null sprite also switches the image off; otherwise the white rectangle could cover the
    // house line.
    image->sprite = picture;
    image->SetEnabled(picture != nullptr);
  }
  SetActive(p.placeholder, picture == nullptr);
  const bool hasClip = !overlay.creative.clip.empty();
  if (engine::VideoPlayer* player = p.player.Get()) {
    // Ends the previous advert's clip first, also when the new advert has none.
    player->Stop();
    if (hasClip) {
      player->SetClip(engine::VideoClip{overlay.creative.clip});
      // Muted again before playing, so silence does not depend on SetClip keeping the earlier
      // setting.
      player->SetDirectAudioMute(0, true);
      player->Play();
      // A failing clip is tried again each time its advert appears, but badClips_ limits the
      // warning to one per file.
      const std::string& error = player->Error();
      if (!error.empty() &&
          std::find(badClips_.begin(), badClips_.end(), overlay.creative.clip) == badClips_.end()) {
        badClips_.push_back(overlay.creative.clip);
        engine::Log(engine::LogLevel::Warning)
            << "ad SDK: " << error << " (the picture is shown instead)\n";
      }
    }
  }
  SetActive(p.clip, hasClip);
  SetActive(p.reward, overlay.format == AdFormat::Rewarded);
  // Switched on last, when the content is already in place.
  SetActive(p.panel, true);
}

void AdOverlayView::HideAdvert() {
  Parts& p = *parts_;
  showing_ = false;
  // The next advert restarts the panel through showing_ in any case; this drops the old time along
  // with it.
  lastShownFor_ = 0;
  if (engine::VideoPlayer* player = p.player.Get()) player->Stop();
  SetActive(p.close, false);
  SetActive(p.panel, false);
}

void AdOverlayView::SyncPanel(const AdOverlay& overlay) {
  Parts& p = *parts_;
  // Countdown and close control share the top right corner, so exactly one of them is switched on.
  SetActive(p.countdown, !overlay.closeAvailable);
  SetActive(p.close, overlay.closeAvailable);
  if (engine::Text* text = p.countdownText.Get()) {
    // The tolerance keeps rounding noise from adding a second: 4.2 left shows 5, but 4.0000005
    // shows 4, not 5. The next line holds the text at 1 when nothing is left.
    const int seconds =
        static_cast<int>(std::ceil(std::max(0.0, overlay.countdownLeft - kSecondsTolerance)));
    text->text = "Close in " + std::to_string(std::max(seconds, 1));
  }
  if (engine::RectTransform* progress = p.progress.Get()) {
    // Time shown plus time left gives the whole countdown: 2 s shown and 3 s left is 0.4, a bar of
    // 432 units out of 1080. A total of zero counts as done, which avoids dividing by it.
    const double total = overlay.shownFor + overlay.countdownLeft;
    const double done = overlay.closeAvailable || total <= 0 ? 1.0 : overlay.shownFor / total;
    progress->size.x = kPanelReference.x * static_cast<float>(std::clamp(done, 0.0, 1.0));
  }
  if (engine::Text* text = p.rewardText.Get()) {
    // Written for interstitials too, where ShowAdvert has switched the line off.
    text->text = overlay.rewardReported ? "Reward earned! Close the ad to collect it"
                                        : "Watch to the end to get your reward";
    text->color = overlay.rewardReported ? kAccent : kWhite;
  }
}

void AdOverlayView::SyncBanner() {
  Parts& p = *parts_;
  // The namespace is needed: inside this class the plain name BannerStrip means the member
  // function.
  const platform::BannerStrip& banner = ads_.Banner();
  const bool shown = banner.created && banner.shown;
  // The object's own active state serves as the memory of what was shown last. The strip therefore
  // takes the SDK's size only at the moment it appears, not while it stays up.
  if (shown == IsActive(p.banner)) return;
  if (shown)
    if (engine::RectTransform* strip = p.strip.Get())
      strip->size = glm::vec2(banner.width, banner.height);
  SetActive(p.banner, shown);
}

// Failures are cached as well, as a null sprite, so an unreadable file is opened and reported
// once. The key is the path exactly as given.
std::shared_ptr<const engine::Sprite> AdOverlayView::PictureOf(const std::string& file) {
  for (const Picture& known : pictures_)
    if (known.file == file) return known.sprite;
  Picture picture{file, nullptr};
  int width = 0, height = 0, channels = 0;
  // Absolute, so the renderer finds it whatever folder it resolves asset files against.
  std::error_code error;
  // The error_code form reports failure without throwing; the check below then treats the file as
  // unreadable.
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  // stbi_info reads the picture's size and channels without decoding its pixels, so this stays
  // cheap and only the header is checked here.
  if (!error && stbi_info(absolute.string().c_str(), &width, &height, &channels) && width > 0 &&
      height > 0) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->id = file;
    sprite->file = absolute.string();
    sprite->width = width;
    sprite->height = height;
    picture.sprite = std::move(sprite);
  } else {
    engine::Log(engine::LogLevel::Warning)
        << "ad SDK: " << file << ": the house advert's picture cannot be read\n";
  }
  pictures_.push_back(picture);
  return picture.sprite;
}

engine::Object* AdOverlayView::Panel() const {
  return parts_->panel.Get();
}

// Null also while the whole panel is hidden, since the check covers the parents.
engine::Object* AdOverlayView::CloseControl() const {
  return IsActive(parts_->close) ? parts_->close.Get() : nullptr;
}

// Returned whether the banner is shown or not; callers must check its activity. It is the canvas
// root, not the strip inside it.
engine::Object* AdOverlayView::BannerStrip() const {
  return parts_->banner.Get();
}

// The label keeps its last text while hidden, so visibility is checked before handing out a copy.
std::string AdOverlayView::CountdownText() const {
  const engine::Text* text = parts_->countdownText.Get();
  return text && IsActive(parts_->countdown) ? text->text : std::string();
}

// Empty for interstitials, whose reward line is off even though SyncPanel fills in its text.
std::string AdOverlayView::RewardText() const {
  const engine::Text* text = parts_->rewardText.Get();
  return text && IsActive(parts_->reward) ? text->text : std::string();
}

}  // namespace platform
