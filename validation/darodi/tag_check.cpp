// Classifying a new Tag by its definition's type: the type code, defaults from the
// personal details, list values that are not offered cleared, list-sourced tags registered
// with the data manager, the mesh check of file-path tags (a file outside the asset folder
// is a finding and is not read), and the findings for undefined, obsolete and non-boolean
// tags.
#include <algorithm>

#include "foundation/kuid/kuid.h"
#include "validation/darodi/asset_files.h"
#include "validation/darodi/build_stamp.h"
#include "validation/darodi/container.h"
#include "validation/darodi/data_manager.h"
#include "validation/darodi/keywords.h"
#include "validation/darodi/mesh_check.h"
#include "validation/darodi/report.h"
#include "validation/darodi/tag_types.h"
#include "validation/darodi/value_lists.h"

namespace DAROdi {

namespace {

// The comment tags (bang, rem, semicolon) go without a finding only when the build stamp is below
// 2.5. From 2.5 on they fall through to the undefined-tag checks.
constexpr float kCommentTagBuild = 2.5f;
// Compared against StampHundredths of the build stamp. Below it an obsolete tag is a warning; at
// or above it, an error.
constexpr int kObsoleteErrorBuild = 290;

// substr clamps to the text's length, so text shorter than the prefix simply fails to match.
bool StartsWith(const Kiv::PString& text, std::string_view prefix) {
    return text.View().substr(0, prefix.size()) == prefix;
}

// The personal detail a pending compulsory string tag of this name takes, or null.
const Kiv::PString* PersonalDetailFor(const Kiv::PString& tagName, const PersonalDetails& details) {
    // Returns a pointer into the data manager's personal details, which the caller copies into the
    // tag value. Contact-website and website both take the same detail.
    const Keywords& w = Words();
    if (tagName == w.license) return &details.license;
    if (tagName == w.author) return &details.author;
    if (tagName == w.contactEmail) return &details.email;
    if (tagName == w.contactWebsite || tagName == w.website) return &details.website;
    if (tagName == w.organisation) return &details.organisation;
    return nullptr;
}

// A key missing from the definition reads as 0 and so counts as unset. Any non-zero integer counts
// as set.
bool IsSet(const ACSChunkRef& definition, const Kiv::PString& key) {
    return definition.GetNamedTagAsInt(key, 0) != 0;
}

// Tags sourced from attachments or from the mesh-table, attached-track and queues lists are
// registered with the data manager and marked with their list source. Export then runs
// CheckListSource on them. Every other combo box is checked against the definition's own list: an
// unlisted value is cleared, and the early return leaves it unmarked.
void ClassifyComboBox(Tag& tag, const ACSChunkRef& definition) {
    const Keywords& w = Words();
    DataManager& manager = DataManager::Instance();
    const Kiv::PString source = definition.GetNamedTag(w.source).ToPString();
    if (source == w.attachment) {
        if (IsSet(definition, w.unique))
            manager.RegisterUniqueAttachmentTag(&tag);
        else
            manager.RegisterAttachmentTag(&tag);
    } else if (source == w.meshTable || source == w.attachedTrack || source == w.queues) {
        manager.RegisterListItemB(source, &tag);
    } else {
        if (!tag.value.IsEmpty() && !IsListedComboBoxValue(tag.value, definition))
            tag.value = Kiv::PString();
        return;
    }
    tag.listSource = source;
    tag.listSourceFlag = true;
}

// The datatype is recorded before any early return, so export's missing-extension check has it for
// script and mesh-asset tags too. A config with a mesh-asset tag only sets the alias flag, and no
// mesh is read. A value outside the asset folder is reported and never opened.
void ClassifyFilePath(Tag& tag, const ACSChunkRef& definition, const ACSChunkRef& config,
                      Container* owner) {
    const Keywords& w = Words();
    tag.datatype = definition.GetNamedTag(w.datatype).ToPString();
    tag.filePath = true;
    if (tag.name == w.script) return;
    DataManager& manager = DataManager::Instance();
    if (config.HasTag(w.meshAsset)) {
        manager.aliasFlag = true;
        return;
    }
    if (!tag.value.IsEmpty() && !LiesInAssetFolder(tag.value)) {
        Report::ErrorInTag(&tag, FormatFinding("$tet_container_fileoutsideasset", tag.name,
                                               owner->name, tag.value));
        return;
    }
    Kiv::File::Path file = manager.GetAssetPath();
    file.AddPath(tag.value.c_str());
    std::unique_ptr<MeshObject> mesh = CheckMeshPerformance(file, *owner);
    if (!mesh) return;
    // The raw pointer is taken before ownership moves to the manager. The object itself does not
    // move, so the container's pointer stays valid for as long as the manager keeps the mesh.
    owner->meshObject = mesh.get();
    manager.AddContainerMesh(owner, std::move(mesh));
}

// A tag counts as retired if it is in the container's obsolete list or is one of the numbered
// category-region-/category-era- tags that the old-config upgrade joins into single tags. Any
// other undefined tag is a "no definition" error.
void ClassifyUndefined(Tag& tag, Container* owner, const std::vector<Kiv::PString>& obsolete) {
    const Keywords& w = Words();
    const float stamp = DataManager::Instance().buildStamp;
    const bool comment = tag.name == w.bang || tag.name == w.rem || tag.name == w.semicolon;
    if (comment && stamp < kCommentTagBuild) return;
    const bool retired = std::find(obsolete.begin(), obsolete.end(), tag.name) != obsolete.end() ||
                         StartsWith(tag.name, "category-region-") ||
                         StartsWith(tag.name, "category-era-");
    if (!retired) {
        Report::ErrorInTag(&tag,
                           FormatFinding("$tet_container_nodefinition", tag.name, owner->name));
        return;
    }
    const Kiv::PString text = FormatFinding("$tet_container_obsoletetag", tag.name, owner->name);
    // For example, a stamp whose StampHundredths is 289 gets a warning, while 290 gets an error.
    if (StampHundredths(stamp) < kObsoleteErrorBuild)
        Report::WarningInTag(&tag, text);
    else
        Report::ErrorInTag(&tag, text);
}

} // namespace

// A null definition forces the unknown type whatever the type word reads. The method always
// returns true: its outcome is the findings raised and the edits made to the tag, such as a
// cleared value or a filled default.
bool Container::CheckTag(Tag& tag, const ACSChunkRef& definition, const ACSChunkRef& config,
                         Container* owner) {
    const Keywords& w = Words();
    tag.definition = definition;
    const Kiv::PString typeWord = definition.GetNamedTag(w.type).ToPString();
    tag.typeCode = definition.IsNull() ? TagType::kUnknown : TagTypeOf(typeWord);
    switch (tag.typeCode) {
    case TagType::kString:
        // Personal-detail defaults apply only when the config chunk is null. A tag read from an
        // existing config keeps its own value.
        if (config.IsNull())
            if (const Kiv::PString* detail =
                    PersonalDetailFor(tag.name, DataManager::Instance().personalDetails))
                tag.value = *detail;
        tag.disabled = IsSet(definition, w.disabled);
        if (definition.HasTag(w.filter)) tag.filter = definition.GetNamedTag(w.filter).ToPString();
        break;
    case TagType::kInt:
    case TagType::kFloat:
        tag.disabled = IsSet(definition, w.disabled);
        break;
    case TagType::kBool:
        // Only an empty value, "0" or "1" passes. Anything else is warned about but kept, and
        // ExportBool later writes it as 0, since only "1" exports as 1.
        if (!tag.value.IsEmpty() && tag.value.View() != "0" && tag.value.View() != "1")
            Report::WarningInTag(&tag,
                                 FormatFinding("$tet_container_notboolean", tag.name, owner->name));
        break;
    case TagType::kListBox:
        if (!tag.value.IsEmpty() && !IsListedListBoxValue(tag.value, definition))
            tag.value = Kiv::PString();
        break;
    case TagType::kComboBox:
        ClassifyComboBox(tag, definition);
        break;
    case TagType::kIntComboBox:
        if (!tag.value.IsEmpty() && !IsListedIntComboBoxValue(tag.value, definition))
            tag.value = Kiv::PString();
        break;
    case TagType::kKUID:
        // An empty KUID tag is given the null KUID's tag text, so export always has a value to
        // parse.
        if (tag.value.IsEmpty()) tag.value = KUID::Null().ToTag();
        break;
    case TagType::kFilePath:
    case TagType::kFilePathEdit:
        ClassifyFilePath(tag, definition, config, owner);
        break;
    case TagType::kKUIDBrowser:
        if (definition.HasTag(w.category))
            tag.categoryPattern = definition.GetNamedTag(w.category).ToPString();
        if (definition.HasTag(w.filter)) tag.filter = definition.GetNamedTag(w.filter).ToPString();
        break;
    case TagType::kUnknown:
        // obsoleteNames belongs to this container and feeds the retired-tag test.
        ClassifyUndefined(tag, owner, obsoleteNames);
        break;
    default:
        break;
    }
    return true;
}

} // namespace DAROdi
