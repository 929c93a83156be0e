// CalendarScene: the hub between working days. Two episode sheets of two days each (the four
// shifts of room 1), each day locked, current or completed with its star and hidden mouse; a
// day starts the game scene, and the shop and the quit question are one click away.
#pragma once

#include "frontend/scenes/CuvScene.h"

namespace Ovra {
class ParticleEffect;
class Sprite;
} // namespace Ovra

namespace Cuv {

class CuvPlayer;

class CalendarScene : public CuvScene
{
public:
    class _Factory : public Ovra::Factory
    {
    public:
        explicit _Factory(Ovra::SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(Ovra::LuaState* state) override { CalendarScene::registerLuaClass(state); }
        Ovra::SmartPtr<Ovra::iRefCountImpl> create(const Ovra::LuaVar& desc) override;

    private:
        Ovra::SceneManager* m_sceneManager;
    };

    static constexpr int EpisodeCount = 2;
    static constexpr int DaysPerEpisode = 2;

    explicit CalendarScene(Ovra::SceneManager* sceneManager = nullptr);

    // The sheets and days from the blueprints, the current day's glow, the music, the
    // game-completed announcement and, once per profile, the "played before" question.
    void build() override;
    // "day" (from a node: its tag is the day), "play", "exit", "shop", and "CHANGE_PLAYER" or
    // "NEW_PLAYER" from the profile dialogs.
    void handleCommand(const Ovra::utf8string& command, Ovra::GameNode* sender) override;

    // Enables the unlocked days and shows the completed days' stars and mice.
    void updateDayStates();
    // The "played before" answers: recorded for the analytics, the question closed at once.
    void answerPlayedBeforeYes();
    void answerPlayedBeforeNo();
    // The announcement after the fourth day was won, on the first calendar after the win and
    // after each start of the game: the dialog "gamecompleted" with its back, share and invite
    // buttons, confetti ("confettiSettings") and sparkles ("sparkleSettings").
    void showGameCompleted();
    // A share that did not go through, while the announcement is open: the share-failure box.
    void onMessage(const Ovra::Message& message) override;

    int getSelectedDay() const { return m_SelectedDay; }
    bool wasCalendarSeenBefore() const { return m_CalendarSeenBefore; }

    // Day k of room 1 for the current player's unlocked room and shift.
    static bool isDayUnlocked(const CuvPlayer& player, int day);
    static bool isDayCompleted(const CuvPlayer& player, int day);
    // The names of a sheet ("cal1") and of a day item on it ("day1_2").
    static Ovra::utf8string sheetName(int episode);
    static Ovra::utf8string dayName(int episode, int day);

    // "CalendarScene" on "CuvScene".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The share page of the subject, from the global "facebookPostURL"; a missing or
    // unusable address opens nothing and records nothing.
    void shareOnFacebook(const Ovra::utf8string& subject);
    // The invite page: the text of the global "facebookRequestURL", as it is.
    void inviteFriends();
    // One fall of a confetti piece from the start y (its own, else above the window) to the
    // window's bottom with a new colour, place, drift and speed; the next starts when it ends.
    void setupConfettiPiece(const Ovra::LuaVar& settings, const Ovra::SmartPtr<Ovra::Sprite>& piece,
                            bool keepY);
    // One flight of a sparkle from the emitter's place, fading; the next starts when it ends.
    void restartSparkle(const Ovra::LuaVar& settings, const Ovra::SmartPtr<Ovra::ParticleEffect>& effect);
    // Builds one sheet with its days; null when the blueprint makes no sheet.
    Ovra::SmartPtr<Ovra::Sprite> makeSheet(const CuvPlayer& player, int episode, float x);
    void playCalendarMusic();
    void askPlayedBefore(CuvPlayer& player);
    void answerPlayedBefore(bool playedBefore);
    void playSelectedDay();
    void openShop();
    // Another profile became current: the calendar is entered again to show its days.
    void showCurrentPlayer();

    int m_SelectedDay = 1;
    bool m_CalendarSeenBefore = false;
};

} // namespace Cuv
