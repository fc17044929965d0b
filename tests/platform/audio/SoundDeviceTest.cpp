// The sound device seam on SDL's dummy driver: the window opens and closes it, and the
// connected player gets each output with the connected sounds in it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/SdlBackends.h"
#include "platform/SoundDevice.h"

namespace {

struct Beep final : platform::SoundLibrary {
  const std::vector<platform::SoundInfo>& sounds() const override { return list; }
  std::vector<float> Render(std::string_view, int rate) const override {
    return std::vector<float>(static_cast<std::size_t>(rate / 10), 0.25f);
  }
  std::vector<platform::SoundInfo> list{{"beep", 0.1, false}};
};

}  // namespace

TEST(SoundDeviceTest, OpenHandsTheConnectedPlayerADeviceOutputAndCloseTakesItBack) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  static const Beep beep;
  std::vector<bool> handed;  // true: an output, false: null
  std::unique_ptr<platform::AudioOutput> current;
  platform::SoundDevice::Connect(beep, [&](std::unique_ptr<platform::AudioOutput> out) {
    handed.push_back(out != nullptr);
    current = std::move(out);
  });
  platform::SoundDevice::Open(platform::CreateSdlMixerOutput);  // as the window opens it
  ASSERT_EQ(handed, std::vector<bool>{true});
  EXPECT_NE(current->Name().find("sdl-mixer"), std::string::npos) << current->Name();
  EXPECT_NE(current->Play(beep.list[0], false, {}), 0u) << "the connected sounds are in the device";

  // A new connection while open: the old player lets go, the new one gets a fresh output.
  std::vector<bool> second;
  platform::SoundDevice::Connect(beep, [&](std::unique_ptr<platform::AudioOutput> out) {
    second.push_back(out != nullptr);
    current = std::move(out);
  });
  EXPECT_EQ(handed, (std::vector<bool>{true, false}));
  EXPECT_EQ(second, std::vector<bool>{true});
  platform::SoundDevice::Close();
  EXPECT_EQ(second, (std::vector<bool>{true, false}));
  EXPECT_EQ(current, nullptr);
  platform::SoundDevice::Close();  // already closed: nothing more is handed over
  EXPECT_EQ(second.size(), 2u);
  platform::SoundDevice::Connect(beep, nullptr);  // nothing may call into this test's locals later
}

// The device holds no backend of its own: the one the window opens it with makes every
// output while it is open, reconnections included, and is let go at Close.
TEST(SoundDeviceTest, TheBackendItIsOpenedWithMakesEachOutputUntilClose) {
  static const Beep beep;
  std::vector<const platform::SoundLibrary*> made;  // the sounds each output was made with
  auto backend = [&](const platform::SoundLibrary& sounds) -> std::unique_ptr<platform::AudioOutput> {
    made.push_back(&sounds);
    return std::make_unique<platform::VirtualMixer>([] { return 0.0; }, "fake device");
  };
  std::vector<std::string> handed;  // each output's name, "" for null
  auto sink = [&](std::unique_ptr<platform::AudioOutput> out) { handed.push_back(out ? out->Name() : ""); };

  platform::SoundDevice::Connect(beep, sink);
  platform::SoundDevice::Open(backend);
  platform::SoundDevice::Connect(beep, sink);  // while open: made again through the same backend
  EXPECT_EQ(made, (std::vector<const platform::SoundLibrary*>{&beep, &beep}));
  EXPECT_EQ(handed, (std::vector<std::string>{"fake device", "", "fake device"}));

  platform::SoundDevice::Close();
  platform::SoundDevice::Connect(beep, sink);  // closed: the backend is gone, nothing opens
  EXPECT_EQ(made.size(), 2u);
  EXPECT_EQ(handed, (std::vector<std::string>{"fake device", "", "fake device", ""}));

  platform::SoundDevice::Open(backend);
  platform::SoundDevice::Open(nullptr);  // no backend: only closes
  EXPECT_EQ(made.size(), 3u);
  EXPECT_EQ(handed.back(), "");
  platform::SoundDevice::Connect(beep, nullptr);
}
