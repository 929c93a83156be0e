// Level: the choice of the background music by mood and room, its pause and volume fades.
#include "world/Level.h"

#include "lua/LuaHost.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "media/SoundManager.h"
#include "player/Player.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"

#include <string>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// Every candidate but the EVENT_ one is built on this stem, and the bare stem is itself the last
// candidate.
const std::string kMusicBase = "MUSIC_R1";
constexpr int kPauseFadeMs = 1000;

// A fade time from the Lua globals, whole ms; 0 when missing.
int fadeGlobal(const char* prefix, bool quick)
{
    Ovra::LuaState* state = Ovra::luaHost().luaState;
    if (!state || !state->interpreter())
        return 0;
    const std::string name = std::string(prefix) + (quick ? "quick" : "slow");
    const LuaVar value = state->getGlobal(name.c_str()).toLuaVar();
    return value.isNumber() ? Ovra::LuaIndexing::truncateToInt(value.toNumber()) : 0;
}

// A field of the table when it has the kind wanted, else its element at the position when
// that has it; nil otherwise.
LuaVar fieldOrAt(const LuaVar& table, const char* key, int index, bool (LuaVar::*wanted)() const)
{
    // The kind is checked before the named field wins, so { music = 7, 'SHOP' } still yields
    // 'SHOP' from position 1.
    LuaVar value = Ovra::LuaTableRef(table, key).toLuaVar();
    if ((value.*wanted)())
        return value;
    value = table.getAt(index);
    return (value.*wanted)() ? value : LuaVar(table.getState());
}

} // namespace

void Level::playMusic()
{
    if (!isLevelActive())
        return;
    // Only the music and the mood are compared, so a new room or fade speed alone does not restart
    // anything.
    if (m_music == m_playingMusic && m_musicMood == m_playingMood)
        return;
    Ovra::SoundManager* sound = Ovra::SoundManager::current();
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    if (!sound || !resources)
        return;
    const Player* player = Player::getCurrent();
    // Without a player the room stays empty, which rules out the two candidates that end in a
    // room.
    const std::string room = player ? std::to_string(player->getCurrentRoom()) : std::string();
    const std::string& mood = m_musicMood.bytes();

    // Candidates go from the most specific to the plainest. Mood "tense" in room 2 tries
    // MUSIC_R1_tense_2, MUSIC_R1_tense, EVENT_tense, MUSIC_R1_2 and then MUSIC_R1.
    std::string chosen = kMusicBase;
    if (!mood.empty() && !room.empty() && hasResource(kMusicBase + "_" + mood + "_" + room, true))
        chosen = kMusicBase + "_" + mood + "_" + room;
    else if (!mood.empty() && hasResource(kMusicBase + "_" + mood, true))
        chosen = kMusicBase + "_" + mood;
    else if (!mood.empty() && hasResource("EVENT_" + mood, true))
        chosen = "EVENT_" + mood;
    else if (!room.empty() && hasResource(kMusicBase + "_" + room, true))
        chosen = kMusicBase + "_" + room;
    else if (!hasResource(kMusicBase, true))
        return; // a later call tries again

    const std::shared_ptr<Ovra::SoundStream> stream = resources->getStream(chosen + ":music");
    sound->playMusic(fadeGlobal("musicFadeOut_", m_quickFade), 1.0f, fadeGlobal("musicFadeIn_", m_quickFade),
                     stream, fadeGlobal("musicFadeDelay_", m_quickFade));
    // Recorded only once a candidate was handed over; the early returns leave the old record, so
    // the comparison at the top still sees a change.
    m_playingMusic = m_music;
    m_playingMood = m_musicMood;
}

void Level::pauseMusic(bool paused)
{
    Ovra::SoundManager* sound = Ovra::SoundManager::current();
    // A pause still fading out counts as stopped, so a repeated pause does not start a second
    // fade.
    const bool stopped = sound && (sound->isPaused() || sound->isPausePending());
    if (paused == stopped)
        return;
    if (paused) {
        sound->pauseMusic(kPauseFadeMs);
        return;
    }
    // Emptying the record makes the comparison in playMusic fail, for example "GAME" against "",
    // so unchanged music starts again.
    m_playingMusic = utf8string();
    playMusic();
}

// Stores the wishes without starting anything; the next playMusic acts on them. A plain text sets
// the mood alone, and table entries of the wrong kind leave the old value.
void Level::setMusicAndMood(const LuaVar& value)
{
    if (value.isString()) {
        m_musicMood = value.toString();
        return;
    }
    if (!value.isTable())
        return;
    const LuaVar music = fieldOrAt(value, "music", 1, &LuaVar::isString);
    if (music.isString())
        m_music = music.toString();
    const LuaVar mood = fieldOrAt(value, "mood", 2, &LuaVar::isString);
    if (mood.isString())
        m_musicMood = mood.toString();
    // Position 2 may hold the flag when no mood is given: { nil, true } sets it there, while {
    // 'SHOP', 'busy', true } finds a text at 2 and goes on to 3.
    LuaVar quick = fieldOrAt(value, "quickFade", 2, &LuaVar::isBoolean);
    if (!quick.isBoolean())
        quick = value.getAt(3);
    if (quick.isBoolean())
        m_quickFade = quick.toBool();
}

void Level::fadeMusic(const LuaVar& value)
{
    // Here the position wins over the named field, the reverse of fieldOrAt. A value that is no
    // table gives the fallbacks, a fade to 0 within 1000 ms.
    const auto number = [&value](int index, const char* key, double fallback) {
        LuaVar entry = value.isTable() ? value.getAt(index) : LuaVar(value.getState());
        if (!entry.isNumber() && value.isTable())
            entry = Ovra::LuaTableRef(value, key).toLuaVar();
        return entry.isNumber() ? entry.toNumber() : fallback;
    };
    const float volume = static_cast<float>(number(1, "volume", 0.0));
    const int duration = Ovra::LuaIndexing::truncateToInt(number(2, "duration", 1000.0));
    Ovra::SoundManager* sound = Ovra::SoundManager::current();
    if (!sound || !Ovra::SoundManager::runningKit())
        return;
    // During a crossfade either stream is enough to go on; with neither there is nothing to fade.
    if (!sound->getCurrentStream() && !sound->getIncomingStream())
        return;
    sound->setStreamVolumeTimed(volume, duration);
}

} // namespace Cuv
