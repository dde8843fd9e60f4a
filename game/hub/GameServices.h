// The outside services the game is handed when it is composed: the display settings, the save
// store, remote settings, HTTP, the audio device, haptics and the phone SDKs' front ends (adverts,
// social network, browser). Whoever composes the game owns each one and keeps it alive as long as
// the game: the program builds real devices and desktop stand-ins, a test may hand in doubles.
#pragma once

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
};

}  // namespace game
