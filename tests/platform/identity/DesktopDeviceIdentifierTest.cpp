/*
 * Feeds made-up machine ids through an injected source function and checks the text derived from
 * them. The result must be 64 lower-case hex characters, repeat for the same machine, differ
 * between machines and be empty when there is no id to derive from. No test reads the real
 * machine's id, so the results do not depend on where they run.
 */
#include "platform/identity/DesktopDeviceIdentifier.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace {

using platform::DesktopDeviceIdentifier;

// The id is captured by value but the counter by pointer, so `reads` must outlive the device. Null
// means no counting.
DesktopDeviceIdentifier::MachineIdSource Fixed(std::optional<std::string> id,
                                               int* reads = nullptr) {
  return [id, reads] {
    if (reads) ++*reads;
    return id;
  };
}

// Empty text passes too, which is why the caller checks the length separately.
bool IsLowerHex(const std::string& text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c)) ||
        std::isupper(static_cast<unsigned char>(c)))
      return false;
  return true;
}

constexpr const char* kMachineId = "4c2d9a0b7e1f4a3d8c6b5e9f0a1b2c3d";

TEST(DesktopDeviceIdentifierTest, DerivesAStableIdentifierThatHidesTheMachineId) {
  int reads = 0;
  DesktopDeviceIdentifier device(Fixed(std::string(kMachineId) + "\n", &reads));
  const std::string id = device.UniqueIdentifier();

  EXPECT_EQ(id.size(), 64u);
  EXPECT_TRUE(IsLowerHex(id)) << id;
  EXPECT_EQ(id.find(kMachineId), std::string::npos);
  EXPECT_NE(id, kMachineId);
  EXPECT_EQ(device.UniqueIdentifier(), id);
  EXPECT_EQ(reads, 1) << "the machine id is read once, then the derived value is kept";

  // Another run on the same machine (the file's trailing newline or not) gives the same text.
  EXPECT_EQ(DesktopDeviceIdentifier(Fixed(kMachineId)).UniqueIdentifier(), id);
  EXPECT_EQ(
      DesktopDeviceIdentifier(Fixed(std::string("  ") + kMachineId + "\r\n")).UniqueIdentifier(),
      id);
}

TEST(DesktopDeviceIdentifierTest, DifferentMachinesGetDifferentIdentifiers) {
  const std::string a = DesktopDeviceIdentifier(Fixed(kMachineId)).UniqueIdentifier();
  // Differs from kMachineId in the last digit only, e instead of d.
  const std::string b =
      DesktopDeviceIdentifier(Fixed("4c2d9a0b7e1f4a3d8c6b5e9f0a1b2c3e")).UniqueIdentifier();
  EXPECT_NE(a, b);
}

TEST(DesktopDeviceIdentifierTest, NoReadableMachineIdGivesAnEmptyIdentifier) {
  // No value, empty text and mere whitespace all count as no id, so trimming has to come before
  // the emptiness check.
  for (const std::optional<std::string>& raw :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>(" \n")}) {
    DesktopDeviceIdentifier device(Fixed(raw));
    EXPECT_EQ(device.UniqueIdentifier(), "");
  }
  // A null source function is accepted as well and must not be called.
  EXPECT_EQ(DesktopDeviceIdentifier(nullptr).UniqueIdentifier(), "");
}

}  // namespace
