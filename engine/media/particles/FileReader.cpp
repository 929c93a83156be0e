// Reading and checking a particle file's table into emitter prototypes.
#include "media/particles/FileReader.h"

#include "lua/data/DataChunk.h"
#include "lua/LuaVar.h"
#include "media/particles/Shapes.h"
#include "media/particles/iDevice.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>

namespace Ovra::Particles {

namespace {

// The limits from here to MaxSize are compared as doubles, in the file's own units, before a value
// is narrowed to float or scaled, so a refused number does not reach the prototype.
constexpr int MaxEmitters = 256;
constexpr int MaxKeyPoints = 32;
constexpr std::size_t MaxNameBytes = 100;
constexpr double MaxLife = 600.0;
constexpr double MaxRate = 100000.0;
constexpr double MaxDuration = 86400.0;
constexpr double MaxSpeed = 100000.0;
constexpr double MaxGravity = 1000000.0;
constexpr double MaxSpin = 36000.0; // degrees per second
constexpr double MaxSize = 4096.0;
constexpr double DegreesToRadians = std::numbers::pi / 180.0;

// A file is a few tables: far below these, and a hostile one stops early.
DataChunkLimits fileLimits()
{
    DataChunkLimits limits;
    limits.maxInstructions = 1'000'000;
    limits.maxMemory = 16u << 20;
    limits.maxDepth = 16;
    return limits;
}

std::string quoted(const char* key)
{
    return std::string("\"") + key + "\"";
}

std::string between(double low, double high)
{
    // %g keeps six significant digits, so MaxSpeed prints as 100000 but MaxGravity as 1e+06. Two
    // such numbers and the words fit well within 96 characters.
    char text[96];
    std::snprintf(text, sizeof(text), " between %g and %g", low, high);
    return text;
}

// Both bounds are inclusive. out is written only on success, so a caller's default survives a
// refused value.
bool numberIn(const LuaVar& value, double low, double high, double& out)
{
    if (!value.isNumber())
        return false;
    const double number = value.toNumber();
    if (!(number >= low && number <= high)) // NaN fails too
        return false;
    out = number;
    return true;
}

// A key point: a life fraction and up to four values.
struct KeyPoint
{
    float t = 0.0f;
    // The ones matter as defaults: a colour given without alpha stays opaque, and a missing colour
    // is opaque white. Sizes use values[0] alone.
    float values[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// Linear between the key points at the middle of each sample; the first and last values
// hold before and after them.
template <typename Store> void sampleKeyPoints(const std::vector<KeyPoint>& keys, Store&& store)
{
    // keys must hold at least one point and be sorted by t. readSize and readColour ensure both,
    // by pushing one constant point or by calling readKeyPoints, which refuses empty and unordered
    // lists.
    constexpr int n = EmitterPrototype::LifeSamples;
    for (int i = 0; i < n; ++i) {
        // With n samples the first lies at 0.5/n and the last at 1 - 0.5/n, so a key point at
        // exactly 0 or 1 is approached but not hit.
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        std::size_t next = 0;
        // Stops at the first key at or after t. Of two keys with the same fraction both are passed
        // or neither, so such a pair makes a sudden step instead of a blend.
        while (next < keys.size() && keys[next].t < t)
            ++next;
        KeyPoint point;
        if (next == 0) {
            point = keys.front();
        } else if (next == keys.size()) {
            point = keys.back();
        } else {
            const KeyPoint& a = keys[next - 1];
            const KeyPoint& b = keys[next];
            // Here a.t < t <= b.t, so f is above 0 and at most 1. With keys {0, 4} and {0.5, 20},
            // t = 0.25 gives f = 0.5 and the value 12.
            const float f = b.t > a.t ? (t - a.t) / (b.t - a.t) : 1.0f;
            for (int c = 0; c < 4; ++c)
                point.values[c] = a.values[c] + (b.values[c] - a.values[c]) * f;
        }
        // Only the values of point count here: on the interpolated path its t is left at 0.
        store(i, point);
    }
}

// Reads one emitter table; every failure leaves a reason naming the field.
class EmitterReader
{
public:
    // Both arguments are kept as references, so the table and the prototype must outlive the
    // reader. readContent makes a new reader for each emitter.
    EmitterReader(const LuaVar& table, EmitterPrototype& out) : m_table(table), m_out(out) {}

    // Stops at the first field at fault, which may leave the prototype half filled;
    // readParticleFile throws the whole content away in that case. The name is read early so that
    // readContent can put it into later reasons.
    bool read()
    {
        if (!checkKeys())
            return false;
        // The length is counted in bytes, not characters, so a name with multi-byte characters
        // reaches the limit sooner.
        if (!m_table.readString("name", m_out.name) || m_out.name.empty() ||
            m_out.name.bytes().size() > MaxNameBytes)
            return fail(quoted("name") + " must be a text of 1 to 100 bytes");
        // These two need a check of their own for absence: readRange takes a missing field as fine
        // and would leave life at its default, and readTexture would give the less exact reason
        // about shapes.
        for (const char* key : {"life", "texture"})
            if (field(key).isNil())
                return fail(quoted(key) + " is missing");

        double rate = 0.0;
        double burst = 0.0;
        // The accepted range starts at 0, so a file cannot write -1 itself: the value stands for a
        // missing duration, which makes the emitter endless.
        double duration = -1.0;
        double direction = 0.0;
        double spread = 0.0;
        // The chain ends at the first failure, so the reason in m_error belongs to the first wrong
        // field in this order.
        if (!optionalNumber("rate", 0.0, MaxRate, rate) ||
            !optionalNumber("burst", 0.0, MaxParticlesPerEmitter, burst) ||
            !optionalNumber("duration", 0.0, MaxDuration, duration) ||
            !optionalNumber("direction", -360.0, 360.0, direction) ||
            !optionalNumber("spread", 0.0, 360.0, spread))
            return false;
        // The range check has already run, so the value is finite and at most
        // MaxParticlesPerEmitter, and the cast to int below is exact. 2.5 has the floor 2 and is
        // refused.
        if (burst != std::floor(burst))
            return fail(quoted("burst") + " must be a whole number");
        m_out.rate = static_cast<float>(rate);
        m_out.burst = static_cast<int>(burst);
        m_out.duration = static_cast<float>(duration);
        // Angles are written in degrees and kept in radians: 270 becomes about 4.712. The product
        // is formed in double and rounded to float once.
        m_out.direction = static_cast<float>(direction * DegreesToRadians);
        m_out.spread = static_cast<float>(spread * DegreesToRadians);

        // The limits are in the file's units and the scale is applied afterwards, so spin and
        // angle are checked in degrees. The low limit of 0.001 keeps a life of zero out.
        if (!readRange("life", 0.001, MaxLife, 1.0, m_out.life) ||
            !readRange("speed", -MaxSpeed, MaxSpeed, 1.0, m_out.speed) ||
            !readRange("spin", -MaxSpin, MaxSpin, DegreesToRadians, m_out.spin) ||
            !readRange("angle", -360.0, 360.0, DegreesToRadians, m_out.angle))
            return false;
        if (!readGravity())
            return false;

        utf8string blend;
        // A missing blend is accepted and leaves the prototype's own mode. A value that is present
        // must be both a text and a known name.
        if (!field("blend").isNil() &&
            (!m_table.readString("blend", blend) || !blendModeFromName(blend.bytes(), m_out.blend)))
            return fail(
                quoted("blend") +
                " must be one of \"blend\", \"additive\", \"additive_ignorealpha\", \"copy\", \"multiply\"");
        // The order matters: readSize falls back on the texture's size, so readTexture has to have
        // run before it.
        return readTexture() && readSize() && readColour();
    }

    const std::string& error() const { return m_error; }

private:
    // Returns false so that a check can report and leave in one statement. Callers return at once,
    // which keeps a later reason from replacing this one.
    bool fail(std::string reason)
    {
        m_error = std::move(reason);
        return false;
    }

    LuaVar field(const char* key) const { return LuaVar(m_table[key]); }

    // A typing mistake would otherwise go unnoticed as a default.
    bool checkKeys()
    {
        // A new emitter field has to be added here as well as to its reading code, or checkKeys
        // refuses the file before that code runs.
        static const char* const known[] = {"name",  "rate",      "burst",  "duration", "life",
                                            "speed", "direction", "spread", "gravity",  "size",
                                            "color", "spin",      "angle",  "blend",    "texture"};
        for (const auto& entry : m_table) {
            // Entries written without a name get number keys in Lua: { 'sparks', life = 1 } holds
            // 'sparks' under the key 1 and is refused here.
            if (!entry.key().isString())
                return fail("a field without a name");
            const utf8string key = entry.key().toString();
            if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return key == k; }))
                return fail("unknown field \"" + key.bytes() + "\"");
        }
        return true;
    }

    // Leaves out as it is when the field is absent.
    bool optionalNumber(const char* key, double low, double high, double& out)
    {
        const LuaVar value = field(key);
        if (value.isNil())
            return true;
        if (!numberIn(value, low, high, out))
            return fail(quoted(key) + " must be a number" + between(low, high));
        return true;
    }

    // A number, or {low, high}; scale turns the file's unit into the kit's.
    bool readRange(const char* key, double low, double high, double scale, ValueRange& out)
    {
        const LuaVar value = field(key);
        if (value.isNil())
            return true;
        double a = 0.0;
        double b = 0.0;
        // A single number sets both ends, so angle = 45 gives a range with no width. A number
        // outside the limits falls through to the table test, fails it too and ends in the same
        // reason.
        if (value.isNumber() && numberIn(value, low, high, a)) {
            b = a;
        } else if (!(value.isTable() && value.length() == 2 && numberIn(value.getAt(1), low, high, a) &&
                     numberIn(value.getAt(2), low, high, b))) {
            return fail(quoted(key) + " must be a number or {low, high}" + between(low, high));
        }
        // Reached only when both ends passed, so out is not left half changed. spin = {-90, 180}
        // is stored as about -1.571 and 3.142.
        out.low = static_cast<float>(a * scale);
        out.high = static_cast<float>(b * scale);
        return true;
    }

    bool readGravity()
    {
        const LuaVar value = field("gravity");
        if (value.isNil())
            return true;
        double x = 0.0;
        double y = 0.0;
        // A plain number goes to y and leaves x at 0, so gravity = 5 means {0, 5}. The prototype
        // is written only after every part has passed.
        const bool ok = value.isNumber() ? numberIn(value, -MaxGravity, MaxGravity, y)
                                         : value.isTable() && value.length() == 2 &&
                                               numberIn(value.getAt(1), -MaxGravity, MaxGravity, x) &&
                                               numberIn(value.getAt(2), -MaxGravity, MaxGravity, y);
        if (!ok)
            return fail(quoted("gravity") + " must be a number (downwards) or {x, y}" +
                        between(-MaxGravity, MaxGravity));
        m_out.gravityX = static_cast<float>(x);
        m_out.gravityY = static_cast<float>(y);
        return true;
    }

    // first is a Lua index and counts from 1, while out is filled from 0. A failure can leave out
    // partly written, so callers must not use it then.
    bool readComponents(const LuaVar& list, int first, int count, float* out)
    {
        for (int i = 0; i < count; ++i) {
            double component = 0.0;
            if (!numberIn(list.getAt(first + i), 0.0, 1.0, component))
                return false;
            out[i] = static_cast<float>(component);
        }
        return true;
    }

    bool readTexture()
    {
        const LuaVar value = field("texture");
        TextureRecipe& recipe = m_out.texture;
        utf8string shape;
        // shapeFromName stores the shape in the recipe as part of the test. Size and tint below
        // are optional and keep the recipe's defaults when missing.
        if (!value.isTable() || !value.readString("shape", shape) ||
            !shapeFromName(shape.bytes(), recipe.shape))
            return fail(quoted("texture") +
                        " must be a table whose \"shape\" is one of \"soft_dot\", \"disc\", "
                        "\"star\", \"ring\"");
        const LuaVar size = LuaVar(value["size"]);
        if (!size.isNil()) {
            double number = 0.0;
            if (!numberIn(size, MinTextureSize, MaxTextureSize, number) || number != std::floor(number))
                return fail("the texture's \"size\" must be a whole number" +
                            between(MinTextureSize, MaxTextureSize));
            recipe.size = static_cast<int>(number);
        }
        const LuaVar tint = LuaVar(value["tint"]);
        if (!tint.isNil()) {
            // Left without values on purpose of the check below: it is read only after
            // readComponents has filled all three.
            float rgb[3];
            if (!tint.isTable() || tint.length() != 3 || !readComponents(tint, 1, 3, rgb))
                return fail("the texture's \"tint\" must be {red, green, blue}" + between(0, 1));
            // The tint carries no alpha of its own: that part of the packed colour is set from 0,
            // so comparisons of tints should look at the three colour channels.
            recipe.tint = kitColour(rgb[0], rgb[1], rgb[2], 0.0f);
        }
        return true;
    }

    // A list of key points: tables of a life fraction and then `count` values; fractions
    // from 0 to 1, never going back.
    bool readKeyPoints(const LuaVar& list, int count, double low, double high, std::vector<KeyPoint>& keys)
    {
        const int n = list.length();
        // Comparing the entry count with the length refuses lists that also hold named fields,
        // such as {{0, 4}, x = 1} with length 1 and two entries.
        if (n < 1 || n > MaxKeyPoints || list.countEntries() != n)
            return false;
        for (int i = 1; i <= n; ++i) {
            const LuaVar point = list.getAt(i);
            KeyPoint key;
            double t = 0.0;
            // A point has one entry more than its values: 2 for a size, 5 for a colour. {0, 1, 1,
            // 1} is therefore one short as a colour point.
            if (!point.isTable() || point.length() != count + 1 || !numberIn(point.getAt(1), 0.0, 1.0, t))
                return false;
            key.t = static_cast<float>(t);
            // Equal fractions are allowed and give a step. keys must come in empty, or the first
            // point would be compared with a leftover one.
            if (!keys.empty() && key.t < keys.back().t)
                return false;
            for (int c = 0; c < count; ++c) {
                double component = 0.0;
                if (!numberIn(point.getAt(2 + c), low, high, component))
                    return false;
                key.values[c] = static_cast<float>(component);
            }
            keys.push_back(key);
        }
        return true;
    }

    bool readSize()
    {
        const LuaVar value = field("size");
        std::vector<KeyPoint> keys;
        KeyPoint constant;
        // Without a size field the particles are drawn at the texture's own size for their whole
        // life: a texture of 32 gives 32 in each sample.
        constant.values[0] = static_cast<float>(m_out.texture.size);
        double number = 0.0;
        if (value.isNil()) {
            keys.push_back(constant);
        } else if (value.isNumber() && numberIn(value, 0.0, MaxSize, number)) {
            constant.values[0] = static_cast<float>(number);
            keys.push_back(constant);
        } else if (!value.isTable() || !readKeyPoints(value, 1, 0.0, MaxSize, keys)) {
            return fail(quoted("size") +
                        " must be a number or a list of {life fraction, size} with fractions "
                        "from 0 to 1 in order and sizes" +
                        between(0, MaxSize));
        }
        sampleKeyPoints(keys, [this](int i, const KeyPoint& p) { m_out.sizeOverLife[i] = p.values[0]; });
        return true;
    }

    bool readColour()
    {
        const LuaVar value = field("color");
        std::vector<KeyPoint> keys;
        KeyPoint constant;
        if (value.isNil()) {
            // The first entry tells the two forms apart: a number means one flat colour, a table
            // means key points. An empty table has neither and is refused by readKeyPoints for its
            // length.
            keys.push_back(constant);
        } else if (value.isTable() && value.getAt(1).isNumber()) {
            // One colour for the whole life: {red, green, blue} or {red, green, blue, alpha}.
            const int n = value.length();
            // The test of n must come first, since readComponents writes n floats into an array of
            // four. With three components the alpha keeps its default of 1.
            if ((n != 3 && n != 4) || !readComponents(value, 1, n, constant.values))
                return fail(quoted("color") + " must be {red, green, blue[, alpha]}" + between(0, 1));
            keys.push_back(constant);
        } else if (!value.isTable() || !readKeyPoints(value, 4, 0.0, 1.0, keys)) {
            return fail(quoted("color") +
                        " must be {red, green, blue[, alpha]} or a list of {life fraction, red, "
                        "green, blue, alpha} with fractions from 0 to 1 in order" +
                        between(0, 1));
        }
        // The blend is made on the separate float channels and packed afterwards; blending packed
        // colours would carry bits from one channel into the next.
        sampleKeyPoints(keys, [this](int i, const KeyPoint& p) {
            m_out.colourOverLife[i] = kitColour(p.values[0], p.values[1], p.values[2], p.values[3]);
        });
        return true;
    }

    const LuaVar& m_table;
    EmitterPrototype& m_out;
    std::string m_error;
};

// Fills out step by step and stops at the first fault, leaving what was read so far. The caller
// clears it.
bool readContent(const LuaVar& particles, ParticleFileContent& out, std::string& error)
{
    if (!particles.isTable()) {
        error = "the file sets no table \"particles\"";
        return false;
    }
    for (const auto& entry : particles) {
        if (!(entry.key() == "version") && !(entry.key() == "emitters")) {
            error = "unknown field \"" + entry.key().convertToString().bytes() + "\" in \"particles\"";
            return false;
        }
    }
    const LuaVar version = LuaVar(particles["version"]);
    if (version.isNil()) {
        error = "\"version\" is missing";
        return false;
    }
    // A version written as text is refused even when it reads '1', because the type is tested
    // before the value.
    if (!version.isNumber() || version.toNumber() != FormatVersion) {
        error = "unknown version " + version.convertToString().bytes() + " (this program reads version " +
                std::to_string(FormatVersion) + ")";
        return false;
    }
    const LuaVar emitters = LuaVar(particles["emitters"]);
    // Anything but a table counts as 0 entries, so the test below ends before countEntries is
    // asked of it.
    const int count = emitters.isTable() ? emitters.length() : 0;
    if (count < 1 || count > MaxEmitters || emitters.countEntries() != count) {
        error = "\"emitters\" must be a list of 1 to " + std::to_string(MaxEmitters) + " emitters";
        return false;
    }
    // Sized once before the loop, so the prototype references taken below stay valid while the
    // emitters are read.
    out.emitters.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const LuaVar table = emitters.getAt(i + 1);
        EmitterPrototype& prototype = out.emitters[static_cast<std::size_t>(i)];
        const std::string where = "emitter " + std::to_string(i + 1);
        if (!table.isTable()) {
            error = where + " is not a table";
            return false;
        }
        EmitterReader reader(table, prototype);
        if (!reader.read()) {
            // A fault found before the name was read gives just "emitter 1: ...", a later one
            // "emitter 1 ("a"): ...".
            error = where + (prototype.name.empty() ? "" : " (\"" + prototype.name.bytes() + "\")") + ": " +
                    reader.error();
            return false;
        }
        // Only earlier emitters are compared, since later ones are not read yet. At the limit of
        // 256 emitters this is 32640 comparisons.
        for (int j = 0; j < i; ++j)
            if (out.emitters[static_cast<std::size_t>(j)].name == prototype.name) {
                error = where + ": the name \"" + prototype.name.bytes() + "\" is taken by emitter " +
                        std::to_string(j + 1);
                return false;
            }
        // The slot is worked out before push_back, which may invalidate the iterator. A texture
        // not found gives the present list size, just the index it gets when appended. Textures
        // disc, star, disc of equal settings give slots 0, 1, 0.
        auto slot = std::find(out.textures.begin(), out.textures.end(), prototype.texture);
        prototype.textureSlot = static_cast<int>(slot - out.textures.begin());
        if (slot == out.textures.end())
            out.textures.push_back(prototype.texture);
    }
    return true;
}

} // namespace

bool readParticleFile(LuaState& state, std::string_view bytes, const utf8string& name,
                      ParticleFileContent& out, utf8string& error)
{
    // Cleared first, so the early returns below also leave no content from an earlier read.
    out = ParticleFileContent();
    if (bytes.size() > MaxFileBytes) {
        error = name + ": larger than " + utf8string(std::to_string(MaxFileBytes)) + " bytes";
        return false;
    }
    LuaVar globals;
    utf8string loadError;
    if (!loadDataChunk(state, bytes, name, globals, loadError, fileLimits())) {
        error = name + ": does not load: " + loadError;
        return false;
    }
    std::string reason;
    // A chunk that sets no particles, such as an empty file, arrives here as nil and is refused by
    // readContent's first test.
    const bool ok = readContent(LuaVar(globals["particles"]), out, reason);
    if (!ok) {
        out = ParticleFileContent();
        error = name + ": " + utf8string(reason);
    }
    return ok;
}

} // namespace Ovra::Particles
