// The engine's material plug-ins: the table of names and the kind each makes.
#include "engine/engine_material_plugins.h"

#include "engine/material.h"
#include "engine/material_plugin.h"

namespace Kiv {

namespace {

// Takes the one-texture plug-in's constructors and changes only the kind of material it makes.
class ReflectiveMaterialPlugin final : public OneTextureMaterialPlugin {
  public:
    using OneTextureMaterialPlugin::OneTextureMaterialPlugin;
    Material* CreateMaterial(MaterialManager* manager, RenderKernel* kernel) override {
        // Called before GetChunkCache and GetBlendCache, whose results the reflective material is
        // built from.
        CreatePluginResources(kernel);
        auto* material =
            new ReflectiveMaterial(manager, GetChunkCache(), GetBlendCache(), 0, nullptr);
        material->Assign(this);
        return material;
    }
};

class NullMaterialPlugin final : public MaterialPlugin {
  public:
    NullMaterialPlugin() : MaterialPlugin(PString(NullMaterial::kPluginName)) {}
    // The render kernel is unused: this plug-in makes no resources before its material.
    Material* CreateMaterial(MaterialManager* manager, RenderKernel*) override {
        auto* material = new NullMaterial(manager);
        material->Assign(this);
        return material;
    }
};

// One plug-in is made for each name in these tables.
constexpr const char* kOneTextureKinds[] = {OneTextureMaterial::kPluginName, "tbumpcoltex",
                                            "tbumpglosscol", "tgroundonetex", "tgroundonetexvs"};
constexpr const char* kReflectiveKinds[] = {"gloss", "reflect"};

} // namespace

std::vector<PluginBase*> MakeEngineMaterialPlugins() {
    // The null plug-in comes first, then the five one-texture kinds and the two reflective ones,
    // eight in all. Each pointer is a new object handed to the caller.
    std::vector<PluginBase*> plugins{new NullMaterialPlugin};
    for (const char* name : kOneTextureKinds) {
        plugins.push_back(new OneTextureMaterialPlugin(PString(name)));
    }
    for (const char* name : kReflectiveKinds) {
        plugins.push_back(new ReflectiveMaterialPlugin(PString(name)));
    }
    return plugins;
}

} // namespace Kiv
