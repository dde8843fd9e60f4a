/*
 * Draws a debug panel over the game's picture and shares the window's input with the game. Create
 * installs three hooks: a window listener that feeds events to the debug UI, a filter that holds
 * presses back from touch input, and a drawer that the renderer calls. Each drawn frame ends by
 * noting whether the UI wants the mouse, and the filter goes by that note until the next one. The
 * hooks carry a bare pointer to the overlay, so the destructor removes them before it takes the UI
 * down.
 */
#include "app/DevOverlay.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "app/GameApp.h"
#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "game/dev/DevTools.h"
#include "platform/haptics/DesktopHaptics.h"

namespace app {

namespace {

// Opaque, so that the panel reads the same over a bright sky and a dark stage.
const ImVec4 kPanelBackground(0.08f, 0.09f, 0.11f, 1.0f);
constexpr float kTimeScalePresets[] = {0.0f, 0.25f, 1.0f, 2.0f};
const ImVec4 kProblemColour(1.0f, 0.55f, 0.45f, 1.0f);

}  // namespace

bool IsOverlayToggle(const SDL_Event& event, bool typing) {
  if (event.type != SDL_KEYDOWN || event.key.repeat) return false;
  const SDL_Keycode key = event.key.keysym.sym;
  // The backquote is a character a text field may want; F1 is never typed.
  return key == SDLK_F1 || (key == SDLK_BACKQUOTE && !typing);
}

bool HeldBackFromGame(const SDL_Event& event, bool overlayWantsMouse) {
  if (!overlayWantsMouse) return false;
  return event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_FINGERDOWN;
}

std::unique_ptr<DevOverlay> DevOverlay::Create(engine::Window& window, GameApp& game, bool shown,
                                               std::string& error) {
  engine::Scene& scene = game.GetScene();
  auto* render = scene.GetSystem<engine::RenderSystem>();
  if (!render) {
    error = "the developer overlay needs the renderer";
    return nullptr;
  }
  std::unique_ptr<DevOverlay> overlay(
      new DevOverlay(window, *render, engine::TouchInput::Of(scene)));
  overlay->tools_ =
      std::make_unique<game::DevTools>(scene, game.GetContainer(), &game.GetHaptics());
  // The stage field starts out showing the override already in force.
  overlay->stageInput_ = overlay->tools_->OverrideStage();

  IMGUI_CHECKVERSION();
  overlay->context_ = ImGui::CreateContext();
  // The debug UI library works on one current context, so each entry point that uses it selects
  // this one first.
  ImGui::SetCurrentContext(overlay->context_);
  ImGuiIO& io = ImGui::GetIO();
  // Nothing of the overlay is written next to wherever the game was started.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui::GetStyle().Colors[ImGuiCol_WindowBg] = kPanelBackground;

  window.MakeCurrent();
  overlay->platformReady_ = ImGui_ImplSDL2_InitForOpenGL(window.SdlWindow(), window.GlContext());
  // Tried only after the platform half has started, so rendererReady_ alone tells whether both
  // did. On failure the destructor runs on the half-built overlay and uses the two flags to shut
  // down just what was started.
  if (overlay->platformReady_)
    overlay->rendererReady_ = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!overlay->rendererReady_) {
    error = "the developer overlay cannot start its debug UI on this OpenGL context";
    return nullptr;
  }

  // The pointer stays good when the returned unique_ptr is moved, because the overlay itself does
  // not move.
  DevOverlay* self = overlay.get();
  overlay->listenerId_ =
      window.AddEventListener([self](const SDL_Event& event) { self->OnEvent(event); });
  overlay->touches_.SetWindowEventFilter(
      [self](const SDL_Event& event) { return !HeldBackFromGame(event, self->WantsMouse()); });
  render->SetOverlayDrawer([self] { self->Draw(); });
  overlay->SetShown(shown);
  return overlay;
}

DevOverlay::DevOverlay(engine::Window& window, engine::RenderSystem& render,
                       engine::TouchInput& touches)
    : window_(window), render_(render), touches_(touches) {}

DevOverlay::~DevOverlay() {
  // The three hooks are installed together, so a listener id stands for all of them; it is still 0
  // when Create gave up early.
  if (listenerId_) {
    window_.RemoveEventListener(listenerId_);
    touches_.SetWindowEventFilter({});
    render_.SetOverlayDrawer({});
  }
  if (!context_) return;
  ImGui::SetCurrentContext(context_);
  // Shutting the renderer half down deletes OpenGL objects, which needs the window's context
  // current. The halves go in the reverse of their starting order, and the UI context goes last
  // because both keep their state in it.
  window_.MakeCurrent();
  if (rendererReady_) ImGui_ImplOpenGL3_Shutdown();
  if (platformReady_) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context_);
}

void DevOverlay::SetShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  // Forgets the last frame's answer, so that a reopened panel holds no presses back until it has
  // been drawn once.
  wantsMouse_ = false;
  // The debug UI sets the cursor's shape every frame it draws; hidden, it would keep the last.
  if (!shown_) SDL_SetCursor(SDL_GetDefaultCursor());
}

void DevOverlay::OnEvent(const SDL_Event& event) {
  ImGui::SetCurrentContext(context_);
  const bool typing = shown_ && ImGui::GetIO().WantTextInput;
  // The toggle press ends here and is not passed to the debug UI, so a backquote that opens the
  // panel is not typed into it.
  if (IsOverlayToggle(event, typing)) {
    SetShown(!shown_);
    return;
  }
  // Fed while hidden too, so that keys and buttons held across a toggle are not stuck.
  ImGui_ImplSDL2_ProcessEvent(&event);
}

void DevOverlay::Draw() {
  // Frame times are kept while hidden, so that the figures are ready when the panel opens.
  const auto now = std::chrono::steady_clock::now();
  // The first call has no earlier frame to measure from and only sets the starting time.
  if (lastFrame_) tools_->AddFrame(std::chrono::duration<double>(now - *lastFrame_).count());
  lastFrame_ = now;
  if (!shown_) return;

  ImGui::SetCurrentContext(context_);
  // The order is fixed by the library: both backends prepare their input and display state before
  // ImGui::NewFrame, and ImGui::Render must close the frame before its draw data is read.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  DrawPanel();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  wantsMouse_ = ImGui::GetIO().WantCaptureMouse;
}

void DevOverlay::DrawPanel() {
  game::DevTools& tools = *tools_;
  // Applies only on first use, so the panel can be dragged afterwards. With no settings file, it
  // starts at this corner again in each run.
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
  ImGui::Begin("Developer", nullptr,
               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);

  const game::FrameTimeStats& frames = tools.Frames();
  ImGui::Text("frame %6.2f ms   1 s avg %6.2f ms", frames.Last() * 1000.0,
              frames.AverageOverLastSecond() * 1000.0);
  const engine::RenderStats& stats = render_.Stats();
  ImGui::Text("%5.1f FPS   %d draw calls", frames.FramesPerSecond(), stats.drawCalls);
  const std::vector<float> history = frames.HistoryMilliseconds();
  // A fixed scale up to two 60 Hz frames keeps the plot still; longer frames stretch it.
  const float top =
      std::max(33.4f, history.empty() ? 0.0f : *std::max_element(history.begin(), history.end()));
  ImGui::PlotLines("##frames", history.data(), static_cast<int>(history.size()), 0,
                   "last 120 frames (ms)", 0.0f, top, ImVec2(260, 48));

  ImGui::Separator();
  // The matching EndDisabled has to run whether or not there are stages, so the controls are
  // greyed out rather than skipped.
  ImGui::BeginDisabled(!tools.HasStages());
  ImGui::SetNextItemWidth(110);
  // Editing the number only changes the field, with negatives raised to 0; the stage changes when
  // Go is pressed.
  if (ImGui::InputInt("##stage", &stageInput_)) stageInput_ = std::max(stageInput_, 0);
  ImGui::SameLine();
  if (ImGui::Button("Go")) tools.GoToStage(stageInput_);
  ImGui::SameLine();
  ImGui::TextUnformatted("stage");
  ImGui::EndDisabled();

  // Read afresh each frame, so the slider also follows changes made by the preset buttons.
  float scale = tools.TimeScale();
  ImGui::SetNextItemWidth(180);
  if (ImGui::SliderFloat("time scale", &scale, 0.0f, game::DevTools::kMaxTimeScale, "%.2f"))
    tools.SetTimeScale(scale);
  for (size_t i = 0; i < std::size(kTimeScalePresets); ++i) {
    if (i > 0) ImGui::SameLine();
    char label[16];
    // The label is also the button's identity within the panel, so presets must print as different
    // texts; these give "0", "0.25", "1" and "2".
    std::snprintf(label, sizeof label, "%g", kTimeScalePresets[i]);
    if (ImGui::Button(label)) tools.SetTimeScale(kTimeScalePresets[i]);
  }

  if (!dataProblem_.empty()) {
    ImGui::Separator();
    ImGui::TextColored(kProblemColour, "designer data: last good data kept");
    // Wrapped to the panel's width: the line names a file path, which can be long.
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 22.0f);
    ImGui::TextUnformatted(dataProblem_.c_str());
    ImGui::PopTextWrapPos();
  }

  ImGui::Separator();
  ImGui::TextUnformatted("haptics (newest first)");
  if (tools.HapticLog().empty()) ImGui::TextDisabled("none yet");
  for (const game::HapticLogEntry& pulse : tools.HapticLog())
    ImGui::Text("%9.2f s  %s", pulse.gameTime, pulse.kind.c_str());
  // Begin needs its End even when the panel is collapsed, so nothing above may return early.
  ImGui::End();
}

}  // namespace app
