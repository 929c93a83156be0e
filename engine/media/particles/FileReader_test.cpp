// Reading particle files: every field into the prototype, the defaults, and the files that
// are refused with a reason. The fixture checks that no Lua value is left behind either way.
#include "media/particles/FileReader.h"

#include "media/particles/iDevice.h"
#include "testing/LuaTesting.h"
#include "testing/ParticleKitTesting.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

using namespace Ovra;
using namespace Ovra::Particles;
using namespace Ovra::Testing;

namespace {

// Worked out in float here but in double by the reader, so angle checks use EXPECT_FLOAT_EQ, which
// allows for the last bits.
constexpr float Degree = std::numbers::pi_v<float> / 180.0f;

// Keeps the content and the error between reads, so a test can read several files in turn and see
// whether anything from an earlier one is left over.
class ParticleFileReader : public LuaFixture
{
protected:
    bool read(const std::string& bytes)
    {
        m_error = utf8string();
        return readParticleFile(*m_state, bytes, "test.particles", m_content, m_error);
    }
    // at() throws for an emitter that is not there, so a wrong count fails the test instead of
    // reading past the end.
    const EmitterPrototype& emitter(std::size_t i) const { return m_content.emitters.at(i); }

    ParticleFileContent m_content;
    utf8string m_error;
};

std::string bundledFile()
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an
    // empty string, which the caller's first read then reports as a failure.
    std::ifstream in(OVRA_SOURCE_DIR "/data/particles/dot.particles", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Sets all fifteen fields to values other than the defaults, so a field that was skipped would
// show.
TEST_F(ParticleFileReader, ReadsEveryFieldOfAnEmitter)
{
    ASSERT_TRUE(
        read(particleFileText("{ name = 'sparks', rate = 12.5, burst = 7, duration = 0.75, life = {0.5, 2}, "
                              "speed = {10, 30}, direction = 270, spread = 90, gravity = {-3, 40}, "
                              "spin = {-90, 180}, angle = 45, blend = 'additive', "
                              "texture = {shape = 'ring', size = 16, tint = {1, 0.5, 0}}, "
                              "size = {{0, 4}, {0.5, 20}, {1, 0}}, "
                              "color = {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 0}} }")))
        << m_error.bytes();
    ASSERT_EQ(m_content.emitters.size(), 1u);
    const EmitterPrototype& e = emitter(0);
    EXPECT_EQ(e.name, "sparks");
    // Exact comparison works here because 12.5 and 0.75 have exact float forms and are not scaled.
    EXPECT_EQ(e.rate, 12.5f);
    EXPECT_EQ(e.burst, 7);
    EXPECT_EQ(e.duration, 0.75f);
    EXPECT_FALSE(e.isEndless());
    EXPECT_EQ(e.life.low, 0.5f);
    EXPECT_EQ(e.life.high, 2.0f);
    EXPECT_EQ(e.speed.high, 30.0f);
    EXPECT_FLOAT_EQ(e.direction, 270 * Degree);
    EXPECT_FLOAT_EQ(e.spread, 90 * Degree);
    EXPECT_EQ(e.gravityX, -3.0f);
    EXPECT_EQ(e.gravityY, 40.0f);
    EXPECT_FLOAT_EQ(e.spin.low, -90 * Degree);
    EXPECT_FLOAT_EQ(e.angle.low, 45 * Degree);
    EXPECT_FLOAT_EQ(e.angle.high, 45 * Degree);
    EXPECT_TRUE(e.rotates());
    EXPECT_EQ(e.blend, BlendMode::Additive);
    EXPECT_EQ(e.texture.shape, Shape::Ring);
    EXPECT_EQ(e.texture.size, 16);
    // Red sits in the lowest byte: 1 gives FF, 0.5 gives 80 and 0 gives 00, together 0x0080FF. The
    // mask leaves out the alpha, which is not part of a tint.
    EXPECT_EQ(e.texture.tint & 0xFFFFFF, 0x0080FFu);
    // Samples at the middle of their slice of life, between the key points.
    const int last = EmitterPrototype::LifeSamples - 1;
    // With n samples the first lies 0.5/n into life, where the size is already 4 + 16/n, and the
    // last still has 20/n. The tolerances allow for these offsets.
    EXPECT_NEAR(e.sizeOverLife[0], 4.0f, 0.2f);
    EXPECT_NEAR(e.sizeOverLife[last / 2], 20.0f, 0.2f);
    EXPECT_NEAR(e.sizeOverLife[last], 0.0f, 0.1f);
    // The end samples also hold a trace of the other key's colour, too small to change a channel
    // once it is packed into a byte, so exact equality holds.
    EXPECT_EQ(e.colourOverLife[0], kitColour(1, 0, 0, 1));
    EXPECT_EQ(e.colourOverLife[last], kitColour(0, 0, 1, 0));
}

TEST_F(ParticleFileReader, OptionalFieldsTakeTheirDefaults)
{
    // Only the three required fields are given, and the texture names just its shape.
    ASSERT_TRUE(read(particleFileText("{ name = 'plain', life = 1, texture = {shape = 'disc'} }")))
        << m_error.bytes();
    const EmitterPrototype& e = emitter(0);
    EXPECT_EQ(e.rate, 0.0f);
    EXPECT_EQ(e.burst, 0);
    EXPECT_TRUE(e.isEndless());
    EXPECT_EQ(e.speed.low, 0.0f);
    EXPECT_EQ(e.gravityY, 0.0f);
    EXPECT_FALSE(e.rotates());
    EXPECT_EQ(e.blend, BlendMode::Blend);
    // The texture's default size is also what the size samples below must show, as no size field
    // is given.
    EXPECT_EQ(e.texture.size, 32);
    EXPECT_EQ(e.texture.tint & 0xFFFFFF, 0xFFFFFFu);
    // ASSERT ends the test at the first wrong sample, so one fault does not print a line for each
    // of them.
    for (float size : e.sizeOverLife)
        ASSERT_EQ(size, 32.0f);
    for (uint32_t colour : e.colourOverLife)
        ASSERT_EQ(colour, 0xFFFFFFFFu);
}

TEST_F(ParticleFileReader, EmittersOfOneTextureShareItsSlot)
{
    // The first and third emitters differ in gravity but have equal textures: sharing depends on
    // the texture recipe alone. The star between them shows that the search looks further back
    // than the last entry.
    ASSERT_TRUE(
        read(particleFileText("{ name = 'a', life = 1, texture = {shape = 'disc', size = 8} },"
                              "{ name = 'b', life = 1, texture = {shape = 'star'} },"
                              "{ name = 'c', life = 1, gravity = 5, texture = {shape = 'disc', size = 8} }")))
        << m_error.bytes();
    EXPECT_EQ(m_content.textures.size(), 2u);
    EXPECT_EQ(emitter(0).textureSlot, 0);
    EXPECT_EQ(emitter(1).textureSlot, 1);
    EXPECT_EQ(emitter(2).textureSlot, 0);
    EXPECT_EQ(emitter(2).gravityY, 5.0f); // a plain number pulls down
}

TEST_F(ParticleFileReader, RefusedFilesSayWhy)
{
    const std::string bundled = bundledFile();
    // The whole file has to load first; otherwise the truncated case below could be refused for
    // some other reason than the cut.
    ASSERT_TRUE(read(bundled)) << m_error.bytes();
    const auto one = [](const std::string& fields) { return particleFileText("{ " + fields + " }"); };
    // Valid by itself, so in the cases that append one field to it that field is what gets
    // refused.
    const std::string good = "name = 'a', life = 1, texture = {shape = 'disc'}";
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* reason; // part of the error text
    };
    // Each case is meant to have one fault, and its reason is a distinctive part of the expected
    // text. The bytecode string is built with an explicit length of 6, since it contains a zero
    // byte that would otherwise end it early. 0/0 is worked out by the chunk and arrives as NaN.
    const Case cases[] = {
        {"bad syntax", "particles = { version = 1,, }", "does not load"},
        {"bytecode", std::string("\033Lua\x51\x00", 6) + "rest", "precompiled"},
        {"an endless loop", "while true do end", "instruction limit"},
        {"a truncated file", bundled.substr(0, bundled.size() / 2), "does not load"},
        {"an empty file", "", "no table \"particles\""},
        {"no particles table", "effects = {}", "no table \"particles\""},
        {"a missing version", "particles = { emitters = {} }", "\"version\" is missing"},
        {"an unknown version", "particles = { version = 2, emitters = {} }", "unknown version 2"},
        {"a version as text", "particles = { version = '1', emitters = {} }", "unknown version 1"},
        {"no emitters", "particles = { version = 1, emitters = {} }", "\"emitters\" must be a list"},
        {"an unknown top field", "particles = { version = 1, emitters = {}, extra = 1 }",
         "unknown field \"extra\""},
        {"a missing name", one("life = 1, texture = {shape = 'disc'}"), "emitter 1: \"name\" must be"},
        {"a missing life", one("name = 'a', texture = {shape = 'disc'}"),
         "emitter 1 (\"a\"): \"life\" is missing"},
        {"a missing texture", one("name = 'a', life = 1"), "\"texture\" is missing"},
        {"an unknown field", one(good + ", sped = 4"), "unknown field \"sped\""},
        {"a zero life", one("name = 'a', life = 0, texture = {shape = 'disc'}"), "\"life\" must be"},
        {"a life of NaN", one("name = 'a', life = 0/0, texture = {shape = 'disc'}"), "\"life\" must be"},
        {"a negative rate", one(good + ", rate = -1"), "\"rate\" must be"},
        {"a huge rate", one(good + ", rate = 1e9"), "\"rate\" must be"},
        {"half a burst", one(good + ", burst = 2.5"), "whole number"},
        {"a range of one", one(good + ", speed = {1}"), "\"speed\" must be"},
        {"an unknown blend", one(good + ", blend = 'screen'"), "\"blend\" must be"},
        {"an unknown shape", one("name = 'a', life = 1, texture = {shape = 'heart'}"), "\"texture\" must be"},
        {"a huge texture", one("name = 'a', life = 1, texture = {shape = 'disc', size = 4096}"), "\"size\""},
        {"key points going back", one(good + ", size = {{0.5, 1}, {0.2, 3}}"), "\"size\" must be"},
        {"a colour out of range", one(good + ", color = {2, 0, 0}"), "\"color\" must be"},
        {"a colour key point short", one(good + ", color = {{0, 1, 1, 1}}"), "\"color\" must be"},
        {"two emitters of one name", particleFileText("{ " + good + " }, { " + good + " }"),
         "emitter 2: the name \"a\" is taken by emitter 1"},
        {"an emitter that is a number", particleFileText("5"), "emitter 1 is not a table"},
    };
    // EXPECT is used throughout so that one failing case does not hide the rest; c.what tells
    // which one it was.
    for (const Case& c : cases) {
        EXPECT_FALSE(read(c.bytes)) << c.what;
        EXPECT_NE(m_error.bytes().find(c.reason), std::string::npos) << c.what << ": " << m_error.bytes();
        // rfind with position 0 can match only at the very start, so this tests that the error
        // begins with the file's name.
        EXPECT_EQ(m_error.bytes().rfind("test.particles: ", 0), 0u) << c.what << ": " << m_error.bytes();
        // The bundled file filled m_content before the loop, so this also shows that a refused
        // read clears older content.
        EXPECT_TRUE(m_content.emitters.empty()) << c.what;
    }
}
