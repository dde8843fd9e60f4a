// The outside services the game is handed when it is composed: the display settings, the save
// store, remote settings, HTTP, the audio device, haptics, the phone SDKs' front ends (adverts,
// social network, browser) and the reporting package's own context. Whoever composes the game
// owns each one and keeps it alive as long as the game: the assembly (AssembledGame.h) builds real
// devices and desktop stand-ins, in whose place a test may hand in doubles.
#pragma once

namespace Tavilo {
struct ReportingContext;
}
namespace engine {
class AudioDevice;
class Display;
class HttpClient;
class SecureStore;
}  // namespace engine
namespace platform {
class AdSdk;
class BrowserOpener;
class DeviceVibrator;
class HapticFeedback;
class RemoteSettings;
class SocialSdk;
struct AdIdentifiers;
}  // namespace platform

namespace game {

struct GameServices {
  engine::Display& display;
  engine::SecureStore& store;
  platform::RemoteSettings& remoteSettings;
  engine::HttpClient& http;
  engine::AudioDevice& audio;
  platform::HapticFeedback& haptics;
  platform::DeviceVibrator& vibrator;
  platform::AdSdk& ads;
  platform::AdIdentifiers& adIdentifiers;
  platform::SocialSdk& social;
  platform::BrowserOpener& browser;
  // For the publisher's reporting package, whose components take it by injection; it holds
  // nothing of the game's.
  Tavilo::ReportingContext& reporting;
};

}  // namespace game
