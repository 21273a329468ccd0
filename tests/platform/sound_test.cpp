// The sound layer: a play hands the sound over and returns while it still plays, a new
// play replaces the one that plays, and the library's player is silent without a device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/paths.h"
#include "platform/sound.h"

namespace orvi {
namespace {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "sound_prog";
        std::system(("mkdir -p '" + dir_ + "/resource/sound'").c_str());
        std::ofstream(dir_ + "/resource/sound/159.wav", std::ios::binary) << "RIFF";
        setenv("ORVI_PROGRAM_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        SetSoundPlayer(nullptr);
        unsetenv("ORVI_PROGRAM_DIR");
    }
    std::string dir_;
};

TEST_F(SoundTest, PlayReturnsWhileTheSoundPlaysAndANewPlayReplacesIt) {
    auto fake = std::make_shared<RecordingSoundPlayer>();
    SetSoundPlayer(fake);
    ASSERT_TRUE(PlaySoundResource(kSoundAlert));
    EXPECT_TRUE(fake->Playing());  // returned before the sound ended
    ASSERT_TRUE(PlaySoundResource(kSoundAlert));
    EXPECT_EQ(fake->Interrupted(), 1);
    ASSERT_EQ(fake->Started().size(), 2u);
    EXPECT_EQ(fake->Started()[0], SoundResourcePath(159));
    EXPECT_EQ(SoundResourcePath(159), dir_ + "/resource/sound/159.wav");
    StopSound();
    EXPECT_FALSE(fake->Playing());
    // A sound that is not installed is not played.
    EXPECT_FALSE(PlaySoundResource(160));
    EXPECT_EQ(fake->Started().size(), 2u);
}

TEST_F(SoundTest, LibraryPlayerIsSilentWithoutADeviceAndNeverHoldsTheCaller) {
    // No sound server and no device in the test environment: every play is accepted at
    // once and handled on the player's thread without a failure.
    setenv("PULSE_SERVER", "unix:/nonexistent/pulse", 1);
    {
        CanberraSoundPlayer player;
        for (int i = 0; i < 3; ++i) player.Start(SoundResourcePath(159));
        player.Stop();
        for (int i = 0; i < 2000 && player.Handled() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(player.Handled(), 1);
    }  // joins its thread
    unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace orvi
