// The container rules: unique child and tag names, a texture file the asset names, and the
// shadow and visible mesh of the root's mesh table.
#include "validation/darodi/asset_files.h"
#include "validation/darodi/container.h"
#include "validation/darodi/data_manager.h"
#include "validation/darodi/keywords.h"
#include "validation/darodi/report.h"
#include "validation/darodi/rules.h"

namespace DAROdi::Rules {

namespace {

// For every pair of items sharing a name, report(the later item); true when none.
template <typename Items, typename Report>
bool EachRepeatedName(const Items& items, Report report) {
    // Compares each item with every earlier one, so a name seen three times is reported more than
    // once: for names a, b, a, a, item 2 is reported once (it matches item 0) and item 3 twice (it
    // matches items 0 and 2). The first occurrence is never reported.
    bool unique = true;
    for (size_t later = 1; later < items.size(); ++later)
        for (size_t earlier = 0; earlier < later; ++earlier)
            if (items[earlier]->name == items[later]->name) {
                report(*items[later]);
                unique = false;
            }
    return unique;
}

// Builds the asset path from the value and tries the extension "texture", then "texture.txt". The
// first one that exists on disk passes.
bool TextureFileExists(const Kiv::PString& value) {
    for (const char* extension : {"texture", "texture.txt"}) {
        Kiv::File::Path file = AssetFilePath(value.c_str());
        file.SetExt(extension);
        if (AssetFileExists(file)) return true;
    }
    return false;
}

// Only the first tag in container order named either texture or asset-filename is returned. Any
// later tag of those names is never checked.
Tag* FirstTextureTag(const Container& container) {
    for (const std::unique_ptr<Tag>& tag : container.Tags())
        if (tag->name == Words().texture || tag->name == Words().assetFilename) return tag.get();
    return nullptr;
}

} // namespace

// Both scans always run, so repeated child names and repeated tag names are all reported in one
// pass. The rule fails if either scan finds a repeat.
bool UniqueNames(Container& container, const ACSChunkRef&) {
    const bool children = EachRepeatedName(container.Children(), [&](Container& child) {
        Report::ErrorInContainer(
            &child, FormatFinding("$tet_val_duplicatecontainername", child.name, container.name));
    });
    const bool tags = EachRepeatedName(container.Tags(), [&](Tag& tag) {
        Report::ErrorInTag(&tag,
                           FormatFinding("$tet_val_duplicatetagname", tag.name, container.name));
    });
    return children && tags;
}

// In a packed location no file is looked for and the rule passes. When no tag names a texture, the
// error is raised without a tag, since there is none to point at.
bool HasValidTextureFile(Container& container, const ACSChunkRef&) {
    if (IsPackedLocation(DataManager::Instance().GetAssetLocation())) return true;
    Tag* tag = FirstTextureTag(container);
    if (!tag) {
        Report::Error(FormatFinding("$tet_val_texturefilenotspecified"));
        return false;
    }
    if (TextureFileExists(tag->value)) return true;
    Report::ErrorInTag(tag, FormatFinding("$tet_val_texturefiledne", tag->value));
    return false;
}

// Only the root container is checked, and a root without a mesh table passes. A table lacking a
// shadow child is a warning on the root, not an error.
bool MeshTableHasShadow(Container& container, const ACSChunkRef&) {
    if (!container.isRoot) return true;
    const Container* table = container.FindChild(Words().meshTable);
    if (!table || table->FindChild(Words().shadow)) return true;
    Report::WarningInContainer(&container, FormatFinding("$tet_val_shadow_missing"));
    return false;
}

// An entry counts as visible only if it has an auto-create tag whose value is anything other than
// exactly "0". An entry without the tag does not count. A table with no entries gets the warning.
bool MeshTableHasVisibleMesh(Container& container, const ACSChunkRef&) {
    if (!container.isRoot) return true;
    const Container* table = container.FindChild(Words().meshTable);
    if (!table) return true;
    for (const std::unique_ptr<Container>& entry : table->Children()) {
        const Tag* autoCreate = entry->FindTag(Words().autoCreate);
        if (autoCreate && autoCreate->value.View() != "0") return true;
    }
    Report::WarningInContainer(&container, FormatFinding("$tet_val_no_visible_mesh"));
    return false;
}

} // namespace DAROdi::Rules
