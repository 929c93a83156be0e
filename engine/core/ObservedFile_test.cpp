// The observed-file base: its names and its default answers, and a subclass that receives
// the content a service delivers.
#include "core/ObservedFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Ovra {
namespace {

TEST(ObservedFile, KeepsItsTextsAndAnswersByDefault)
{
    // The literal is split because a hex escape takes in every hex digit that follows: joined, the
    // "e" would become part of the last escape.
    const utf8string path = "/saved/Gr\xC3\xBC\xC3\x9F"
                            "e/players.dat";
    path.length(); // counted, so the copy's cached count can be checked
    auto file = std::make_shared<ObservedFile>("players.dat", path, "");
    EXPECT_EQ(file->getFileName(), "players.dat");
    EXPECT_EQ(file->getFilePath(), path);
    EXPECT_EQ(file->getFilePath().cachedLength(), path.length());
    EXPECT_TRUE(file->getExtraText().empty());

    const char content[] = "players = {}";
    // The size less one leaves out the terminator, so 12 of the array's 13 bytes are passed.
    EXPECT_TRUE(file->contentChanged(content, sizeof content - 1, 0));
    EXPECT_TRUE(file->contentVersionChanged(3, content, sizeof content - 1, 0));
    EXPECT_TRUE(file->firstQuery());
    EXPECT_TRUE(file->lastQuery());
    EXPECT_FALSE(file->countQuery(0));
    EXPECT_FALSE(file->countQuery(-1));
    EXPECT_TRUE(file->countQuery(1));
}

TEST(ObservedFile, SubclassReceivesDeliveredContent)
{
    class Recorder : public ObservedFile
    {
    public:
        Recorder() : ObservedFile("players.dat", "/p/players.dat", "") {}
        bool contentChanged(const void* content, std::size_t length, int) override
        {
            // Copying by length keeps the zero byte in the middle: all 3 bytes arrive, where a
            // copy up to the terminator would stop after "a". The string also owns its bytes, so
            // it does not depend on the caller's buffer.
            received.assign(static_cast<const char*>(content), length);
            return true;
        }
        std::string received;
    };
    auto recorder = std::make_shared<Recorder>();
    std::shared_ptr<ObservedFile> observed = recorder;
    const char bytes[] = {'a', '\0', 'b'};
    EXPECT_TRUE(observed->contentChanged(bytes, sizeof bytes, 7));
    EXPECT_EQ(recorder->received, std::string(bytes, sizeof bytes));
    // Not overridden by the subclass, so the base answers.
    EXPECT_TRUE(observed->countQuery(2));
}

} // namespace
} // namespace Ovra
