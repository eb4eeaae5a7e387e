#pragma once
// What audio set-up and shut-down use of the application: the sound option store and its
// file. The application implements it.
namespace AppHost
{
class Config;
}

namespace App
{
class SoundOptionsHost
{
public:
    virtual AppHost::Config& GetSoundOptions() = 0;
    virtual bool LoadSoundOptions() = 0;
    virtual bool SaveSoundOptions() = 0;

protected:
    ~SoundOptionsHost() = default;
};
} // namespace App
