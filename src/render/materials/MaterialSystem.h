#pragma once

#include "core/Array.h"
#include "core/HashMap.h"
#include "core/String.h"
#include "render/materials/FXTechnique.h"

#include <cstdint>

class FXEffect;
class Material;
class RenderDevice;
class Texture;
struct StreamDef;

// An effect loaded from an ".fxo" file while Init runs, with its techniques.
struct FXEntry {
    FXEffect* effect = nullptr;
    Array<FXTechnique> techniques;
};

// One element of a vertex declaration; type 0 ends a list.
struct VertexElement {
    uint8_t stream;
    uint8_t offset;
    uint8_t type;
    uint8_t usage;
};

// The renderer's materials, textures, shader programs and effects. Init
// reads the programs, the special textures, the effects and every shader
// script; Update advances the material time that animates texture
// coordinates and time-animated textures. Names reach the tables lower-cased.
// Every table keeps older entries of a key: a look-up finds the newest.
class MaterialSystem {
public:
    static constexpr uint32_t kNoProgram = 0xFFFFFFFF;
    static constexpr int kMaxSkinBones = 4;
    static constexpr int kMaxSkinLights = 4;
    static constexpr const char* kSkinProgramFormat = "palskin.bones%d.lights%d.vso";
    static constexpr const char* kTextureRoot = "../data/textures/";
    static constexpr const char* kShaderRoot = "../Data/Shaders/";
    static constexpr const char* kScriptDirectory = "../Data/Shaders/Scripts/";
    static constexpr const char* kEffectDirectory = "../Data/Shaders/Effects/";

    using TextureTable = HashMap<String, Texture*, 16>;
    using MaterialTable = HashMap<String, Material*, 16>;
    using FXTable = HashMap<String, int, 16>;  // technique name -> index into fxEntries

    // The device stays the caller's (the Renderer's); Init needs it.
    explicit MaterialSystem(RenderDevice* device);
    ~MaterialSystem();
    MaterialSystem(const MaterialSystem&) = delete;
    MaterialSystem& operator=(const MaterialSystem&) = delete;

    // The material system passes draw with: the newest one alive.
    static MaterialSystem* Current();
    RenderDevice* GetDevice() const { return device; }

    // Start-up; always true.
    bool Init();
    // Advances the material time by dt seconds, the stage transforms of every
    // material and the time-animated textures.
    void Update(float dt);

    // Materials.
    Material* GetOrCreateMaterial(const String& name);
    Material* FindMaterial(const String& name);
    void ReleaseMaterial(Material* material);
    // The table's slot of the name, without a reference; null when absent.
    Material** FindRegisteredMaterial(const String& name) { return materials.Find(name); }
    // Adds a material under the (lower-case) name; it wins over older ones.
    void RegisterMaterial(const String& name, Material* material);
    // The effect entry holding the technique, while Init runs; null else.
    FXEntry* FindFX(const String& techniqueName);

    // The programs Init makes, by number.
    enum ProgramSlot : int {
        kProgramFixedPos, kProgramFixedSimple, kProgramFixedTU2, kProgramFixedNTU, kProgramNTU, kProgramTU2,
    };
    uint32_t GetProgram(int which) const;
    // Programs: a handle, or kNoProgram when the file is missing.
    uint32_t LoadShaderProgram(const String& name, int kind, const StreamDef* streams);
    uint32_t LoadShaderProgramByName(const String& name, int kind);
    // Hardware class of an effect annotation's name ("NV20" to "NV40",
    // any case); 1 for anything else.
    static int ParseHWClass(const String& name);
    // The palette-skinning vertex program for bones 1-4 and lights 0-4.
    uint32_t GetSkinningProgram(int bones, int lights) const { return skinningPrograms[bones - 1][lights]; }

    // Textures. LoadTexture never returns null: a missing file gives the
    // "notex" texture, without a reference.
    Texture* LoadTexture(const String& name, uint32_t flags, uint32_t extra);
    Texture* LoadSingleTexture(const String& name, uint32_t flags, uint32_t extra);
    Texture* CreateTexture(const String& name, int width, int height, int bits, uint32_t flags);
    Texture* FindTexture(const String& name);
    bool FindTextureFile(const String& name, String& out);
    bool TextureFileExists(const String& name);
    Texture* ReplaceTexture(const String& name, const String& newName);
    void ReleaseTexture(Texture* texture, bool force);
    void UnloadTexture(Texture* texture);
    void PurgeUnreferencedTextures();
    void AnimateTexture(const String& name, float rate);
    Texture* StopTextureAnimation(const String& name);
    void PreloadTextures();
    void SetTexturesQuality();
    void ReloadTextures();
    void ListTextures(Array<String>& lines);
    void CreateWarpTexture();
    void SetTextureFiltering();

    // What meshes and models fall back to: the texture of a missing file,
    // and the texture of no glow.
    Texture* GetDefaultTexture() const { return notex; }
    Texture* GetDefaultGlowTexture() const { return black; }

    float GetMaterialTime() const { return materialTime; }
    MaterialTable& GetMaterials() { return materials; }
    TextureTable& GetTextures() { return textures; }

    // Steps of Init.
    void LoadFXMaterials();
    void LoadShaderScripts();
    void ReleaseFX();

    // Programs made by Init.
    uint32_t fixedPos = kNoProgram;
    uint32_t fixedSimple = kNoProgram;
    uint32_t fixedTU2 = kNoProgram;
    uint32_t fixedNTU = kNoProgram;
    uint32_t ntu = kNoProgram;
    uint32_t tu2 = kNoProgram;
    uint32_t skinningPrograms[kMaxSkinBones][kMaxSkinLights + 1];

    // Special textures.
    Texture* notex = nullptr;
    Texture* white = nullptr;
    Texture* gray = nullptr;
    Texture* black = nullptr;
    Texture* atten = nullptr;
    Texture* illum = nullptr;
    Texture* normcube = nullptr;
    Texture* flashlight = nullptr;
    Texture* flashfalloff = nullptr;
    Texture* shadowfalloff = nullptr;

    VertexElement declarationA[8];
    VertexElement declarationB[8];

    Material* nullMaterial = nullptr;
    // While on, releases leave unreferenced textures for
    // PurgeUnreferencedTextures. Nothing turns it on.
    bool deferredRelease = false;

private:
    // True (logged) when the technique's "HWClass" annotation rules out the
    // device.
    bool SkipsTechnique(FXEffect* effect, const FXTechnique& technique);
    // The automatic material of a technique with a "Material" annotation.
    void MakeFXMaterial(FXEffect* effect, const FXTechnique& technique);
    // Loads the first frames of a "_00" name; false when none was read.
    bool LoadFrameSequence(Texture* texture, const String& key, uint32_t extra);
    void ReleaseHandle(uint32_t handle);
    void LoadSpecialTexture(Texture*& member, const char* fileName, const char* key);
    bool TryTextureFile(const String& name, String& out);
    // The table's texture of the key as given; null when absent.
    Texture* TableEntry(const String& key);
    void AddAnimated(Texture* texture);
    // Shows the frame of the material time on every time-animated texture.
    void AnimateTextures();
    void RemoveAnimated(Texture* texture);

    RenderDevice* device;
    float materialTime = 0.0f;
    String textureRoot;
    TextureTable textures;
    MaterialTable materials;
    FXTable fxTable;
    Array<FXEntry> fxEntries;
    Array<Texture*> animatedTextures;
};
