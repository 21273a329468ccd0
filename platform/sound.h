#pragma once
// The program's sounds: numbered WAV files in the program folder
// (<program>/resource/sound/<id>.wav; 159 is the two-tone alert of the pop-ups).
//
// PlaySoundResource never blocks its caller: it hands the sound to the player and
// returns at once. One sound plays at a time: a new play stops the one still playing.
// Without a sound device, a sound server or the sound library (libcanberra, loaded at
// run time) nothing is heard and nothing fails. Tests install a RecordingSoundPlayer.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvi {

// The alert sound of the message pop-up and the ring of the call pop-ups.
inline constexpr int kSoundAlert = 159;

// Where a sound lives: <ProgramDir()>/resource/sound/<id>.wav.
std::string SoundResourcePath(int id);

// What plays the files. Start must return at once; it replaces a sound still playing.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void Start(const std::string& path) = 0;
    virtual void Stop() = 0;
};

// Replaces the player (null: back to the library's player).
void SetSoundPlayer(std::shared_ptr<SoundPlayer> player);
std::shared_ptr<SoundPlayer> GetSoundPlayer();

// Starts sound `id` and returns at once; false only when the file is missing.
bool PlaySoundResource(int id);
// Stops what plays.
void StopSound();

// The recording fake: every start is kept, and a sound "plays" until Finish or the next
// start ends it.
class RecordingSoundPlayer : public SoundPlayer {
public:
    void Start(const std::string& path) override;
    void Stop() override;
    // The sound that plays now ends by itself.
    void Finish();
    std::vector<std::string> Started() const;
    bool Playing() const;
    // Sounds cut short by a later start or a stop.
    int Interrupted() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> started_;
    bool playing_ = false;
    int interrupted_ = 0;
};

// The library's player on a thread of its own (every library call happens there, so
// even a slow sound server never holds the caller). Exposed for its own tests.
class CanberraSoundPlayer : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;  // stops the sound and joins the thread
    void Start(const std::string& path) override;
    void Stop() override;
    // True once the library is loaded and its context opened (false without a device).
    bool Available() const;
    // Requests handled so far by the player's thread (for tests).
    int Handled() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvi
