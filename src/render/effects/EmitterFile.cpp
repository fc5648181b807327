// Emitter definition files: sectioned "key = value" text (IniFile) with the
// sections General, EditorPosition, PosRange, Velocity, VelocityEnd, Color,
// SizeLife and SparkEmitter. Every key is optional.
#include "core/IniFile.h"
#include "core/LogFile.h"
#include "render/effects/ParticleSystem.h"

#include <cmath>
#include <cstdlib>

namespace {

// The decimal number at the start of the value; 0 when it starts otherwise
// (no "inf", "nan" or hexadecimal forms).
float DecimalReal(const char* v)
{
    // Only a digit or a dot, after blanks and an optional sign, reaches strtof, so "inf", "nan"
    // and "abc" give 0, while " -.5" gives -0.5 and "1e3" gives 1000. strtof gets the original
    // pointer and skips the blanks itself.
    const char* p = v;
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p == '+' || *p == '-')
        p++;
    if (!((*p >= '0' && *p <= '9') || *p == '.'))
        return 0.0f;
    // strtof would read a leading 0x as hexadecimal, so it is stopped here; "-0x1" is caught too
    // because p is already past the sign.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        return 0.0f;
    return strtof(v, nullptr);
}

// Reads keys of one section, leaving a field alone when its key is missing.
class SectionValues {
public:
    // Keeps the IniFile by reference and the section name as a raw pointer, so both must outlive
    // this object, as the file and the literals in ReadEmitter do.
    SectionValues(IniFile& file, const char* section) : ini(file), name(section) {}

    bool Has(const char* key) { return ini.GetValue(name, key) != nullptr; }
    // strtol in base 10 stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0.
    void Int(const char* key, int32_t& out)
    {
        if (const char* v = ini.GetValue(name, key))
            out = int32_t(strtol(v, nullptr, 10));
    }
    void Real(const char* key, float& out)
    {
        if (const char* v = ini.GetValue(name, key))
            out = DecimalReal(v);
    }
    // Only the lowest bit of the integer counts.
    void Flag(const char* key, EmitterDefinition& record, uint8_t bit)
    {
        // For example, "3" sets the bit, "2" clears it, and "yes" clears it because strtol gives
        // 0.
        if (const char* v = ini.GetValue(name, key))
            record.SetFlag(bit, (strtol(v, nullptr, 10) & 1) != 0);
    }
    void Text(const char* key, String& out)
    {
        if (const char* v = ini.GetValue(name, key))
            out = v;
    }
    // The three components are separate keys, so a section may set only some of them and keep the
    // rest.
    void Vector(const char* prefix, Vector3& out)
    {
        Real(Format("%s.X", prefix).c_str(), out.x);
        Real(Format("%s.Y", prefix).c_str(), out.y);
        Real(Format("%s.Z", prefix).c_str(), out.z);
    }
    void Range(VectorRange& out)
    {
        Vector("Min", out.min);
        Vector("Max", out.max);
    }

private:
    IniFile& ini;
    const char* name;
};

// Maps the file's blend codes to the renderer's; unknown codes pass through, so 1, 2, 4 and 5 stay
// as they are.
int32_t RemapBlendMode(int32_t mode)
{
    switch (mode) {
    case 128: return 2;  // add
    case 64: return 4;   // filter
    case 256: return 5;  // translucent
    case 512: return 1;  // alpha
    default: return mode;
    }
}

// Writes keys of one section in order, reals as "%.2f".
class SectionWriter {
public:
    SectionWriter(IniFile& file, const char* section) : ini(file), name(section) {}

    void Text(const char* key, const char* value) { ini.SetValue(name, key, value); }
    void Int(const char* key, int value) { Text(key, Format("%d", value).c_str()); }
    void Real(const char* key, float value) { Text(key, Format("%.2f", double(value)).c_str()); }
    void Vector(const char* prefix, const Vector3& v)
    {
        Real(Format("%s.X", prefix).c_str(), v.x);
        Real(Format("%s.Y", prefix).c_str(), v.y);
        Real(Format("%s.Z", prefix).c_str(), v.z);
    }
    void Range(const VectorRange& r)
    {
        Vector("Min", r.min);
        Vector("Max", r.max);
    }

private:
    IniFile& ini;
    const char* name;
};

}  // namespace

// Fills the record over its current values, and only the keys present overwrite fields. The names,
// end velocity, alphaMiddle, fade times, velocity blend and rotation speed are reset before their
// keys are read. A file that fails to load leaves the record untouched and returns false.
bool ParticleSystem::ReadEmitter(EmitterDefinition& record, const String& path)
{
    IniFile ini;
    if (!ini.Load(path))
        return false;
    // Cleared first, so a reloaded record drops names its file no longer sets.
    record.textureName = "";
    record.materialName = "";
    record.warpTextureName = "";

    SectionValues general(ini, "General");
    general.Text("Texture", record.textureName);
    general.Text("Material", record.materialName);
    general.Text("WarpTex", record.warpTextureName);
    int32_t rate = 0;
    // Read as an integer, so TexAnimFPS "12.5" gives 12.
    if (general.Has("TexAnimFPS")) {
        general.Int("TexAnimFPS", rate);
        record.textureAnimationRate = float(rate);
    }
    general.Int("Type", record.type);
    general.Int("BlendMode", record.blendMode);
    general.Flag("UseColorRange", record, EmitterDefinition::kColorOverLife);
    general.Flag("UseRandomNormal", record, EmitterDefinition::kRandomNormal);
    general.Flag("DepthTest", record, EmitterDefinition::kDepthTest);
    general.Flag("Evolve", record, EmitterDefinition::kEvolve);
    general.Flag("Warp", record, EmitterDefinition::kWarp);
    general.Int("MaxParticles", record.maxParticles);
    // The file holds a rate per second and the record an interval, so SpawnRate 50 gives 0.02 s; a
    // rate of 0 divides to an infinite interval.
    if (general.Has("SpawnRate")) {
        float spawnRate = 0.0f;
        general.Real("SpawnRate", spawnRate);
        record.spawnInterval = 1.0f / spawnRate;
    }
    // Stored squared so later checks avoid a square root; KillDist 10 becomes 100.
    general.Real("KillDist", record.killDistanceSquared);
    record.killDistanceSquared *= record.killDistanceSquared;

    SectionValues(ini, "EditorPosition").Vector("Pos", record.position);
    SectionValues(ini, "PosRange").Range(record.positionRange);

    SectionValues velocity(ini, "Velocity");
    velocity.Range(record.startVelocity);
    // Acceleration.<axis> sets both ends of that axis, and AccelMax.<axis>, read afterwards, can
    // change the max alone. For example, Acceleration.Y -9 with AccelMax.Y -4 gives min -9 and max
    // -4.
    const char* axes[3] = {"X", "Y", "Z"};
    float* accelMin[3] = {&record.acceleration.min.x, &record.acceleration.min.y, &record.acceleration.min.z};
    float* accelMax[3] = {&record.acceleration.max.x, &record.acceleration.max.y, &record.acceleration.max.z};
    for (int i = 0; i < 3; i++) {
        const String key = Format("Acceleration.%s", axes[i]);
        if (velocity.Has(key.c_str())) {
            velocity.Real(key.c_str(), *accelMin[i]);
            *accelMax[i] = *accelMin[i];
        }
    }
    for (int i = 0; i < 3; i++)
        velocity.Real(Format("AccelMax.%s", axes[i]).c_str(), *accelMax[i]);

    // A missing end-velocity key takes the start velocity just read.
    record.endVelocity = record.startVelocity;
    SectionValues(ini, "VelocityEnd").Range(record.endVelocity);

    SectionValues color(ini, "Color");
    color.Range(record.color);
    color.Real("AlphaMin", record.alphaStart);
    color.Real("AlphaMax", record.alphaEnd);
    // A file without AlphaMid gets a middle alpha equal to the end alpha just read.
    record.alphaMiddle = record.alphaEnd;
    color.Real("AlphaMid", record.alphaMiddle);
    // Reset before reading, so keys missing from a reloaded file fall back to 100, 100 here;
    // rotation speed, unlike its initial range, falls back to 0, 0.
    record.fadeTimes = FloatRange{100.0f, 100.0f};
    color.Real("FadeTimeMin", record.fadeTimes.min);
    color.Real("FadeTimeMax", record.fadeTimes.max);
    record.velocityBlend = FloatRange{100.0f, 100.0f};
    color.Real("VelBlendMin", record.velocityBlend.min);
    color.Real("VelBlendMax", record.velocityBlend.max);
    record.rotationSpeed = FloatRange{0.0f, 0.0f};
    color.Real("RotationMin", record.rotationSpeed.min);
    color.Real("RotationMax", record.rotationSpeed.max);

    SectionValues sizeLife(ini, "SizeLife");
    sizeLife.Real("StartSizeMin", record.startSize.min);
    sizeLife.Real("StartSizeMax", record.startSize.max);
    sizeLife.Real("EndSizeMin", record.endSize.min);
    sizeLife.Real("EndSizeMax", record.endSize.max);
    sizeLife.Real("LifeTimeMin", record.lifetime.min);
    sizeLife.Real("LifeTimeMax", record.lifetime.max);
    sizeLife.Int("Immortal", record.immortal);

    SectionValues spark(ini, "SparkEmitter");
    spark.Real("ThicknessMin", record.thickness.min);
    spark.Real("ThicknessMax", record.thickness.max);
    spark.Real("LengthMin", record.length.min);
    spark.Real("LengthMax", record.length.max);

    // The name must match exactly; a particle_warp material with no WarpTex uses the texture named
    // warp.
    if (record.materialName == String("particle_warp") && record.warpTextureName.Length() == 0)
        record.warpTextureName = "warp";
    // Runs after every key is read, so a file without BlendMode remaps the value the record
    // already held: the initial 512 becomes 1, and 1 then stays 1.
    record.blendMode = RemapBlendMode(record.blendMode);
    return true;
}

// Builds a fresh IniFile from the record and saves it to path. Reals keep two decimals, and
// Texture is always written, while Material and WarpTex are written only when set.
bool ParticleSystem::WriteEmitter(const EmitterDefinition& record, const String& path)
{
    using E = EmitterDefinition;
    IniFile ini;
    SectionWriter general(ini, "General");
    general.Text("Texture", record.textureName.Text());
    if (record.materialName.Length() > 0)
        general.Text("Material", record.materialName.Text());
    if (record.warpTextureName.Length() > 0)
        general.Text("WarpTex", record.warpTextureName.Text());
    general.Int("TexAnimFPS", int(record.textureAnimationRate));
    general.Int("Type", record.type);
    // Written as stored, already remapped; reading it back keeps the value, since the remap passes
    // 1, 2, 4 and 5 through.
    general.Int("BlendMode", record.blendMode);
    general.Int("UseColorRange", record.HasFlag(E::kColorOverLife));
    general.Int("DepthTest", record.HasFlag(E::kDepthTest));
    general.Int("UseRandomNormal", record.HasFlag(E::kRandomNormal));
    general.Int("Evolve", record.HasFlag(E::kEvolve));
    general.Int("Warp", record.HasFlag(E::kWarp));
    general.Int("MaxParticles", record.maxParticles);
    // Undo the reader's conversions: an interval of 0.02 writes 50.00, and a squared distance of
    // 100 writes 10.00.
    general.Real("SpawnRate", 1.0f / record.spawnInterval);
    general.Real("KillDist", std::sqrt(record.killDistanceSquared));

    SectionWriter(ini, "EditorPosition").Vector("Pos", record.position);
    SectionWriter(ini, "PosRange").Range(record.positionRange);
    SectionWriter velocity(ini, "Velocity");
    velocity.Range(record.startVelocity);
    // The min goes under Acceleration and the max under AccelMax, the order the reader needs: it
    // sets both ends from Acceleration, then overrides the max.
    velocity.Vector("Acceleration", record.acceleration.min);
    velocity.Vector("AccelMax", record.acceleration.max);
    SectionWriter(ini, "VelocityEnd").Range(record.endVelocity);

    SectionWriter color(ini, "Color");
    color.Range(record.color);
    color.Real("AlphaMin", record.alphaStart);
    color.Real("AlphaMax", record.alphaEnd);
    color.Real("AlphaMid", record.alphaMiddle);
    color.Real("FadeTimeMin", record.fadeTimes.min);
    color.Real("FadeTimeMax", record.fadeTimes.max);
    color.Real("VelBlendMin", record.velocityBlend.min);
    color.Real("VelBlendMax", record.velocityBlend.max);
    color.Real("RotationMin", record.rotationSpeed.min);
    color.Real("RotationMax", record.rotationSpeed.max);

    SectionWriter sizeLife(ini, "SizeLife");
    sizeLife.Real("StartSizeMin", record.startSize.min);
    sizeLife.Real("StartSizeMax", record.startSize.max);
    sizeLife.Real("EndSizeMin", record.endSize.min);
    sizeLife.Real("EndSizeMax", record.endSize.max);
    sizeLife.Real("LifeTimeMin", record.lifetime.min);
    sizeLife.Real("LifeTimeMax", record.lifetime.max);
    sizeLife.Int("Immortal", record.immortal);

    SectionWriter spark(ini, "SparkEmitter");
    spark.Real("ThicknessMin", record.thickness.min);
    spark.Real("ThicknessMax", record.thickness.max);
    spark.Real("LengthMin", record.length.min);
    spark.Real("LengthMax", record.length.max);

    // On a failed save nothing is logged and the result is false.
    if (!ini.Save(path))
        return false;
    gLog.Printf("Saved emitter: %s\n", path.Text());
    return true;
}
