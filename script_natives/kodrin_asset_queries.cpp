// The asset queries of "KodrinScriptBase": one filter group per native, sent to the asset
// database (request 2), the KUIDs it answers turned into a script array of Asset or KUID
// objects. Conditions are named by their key names; a negated condition is a negated
// subgroup holding it.
#include <memory>

#include "foundation/categories/kind_category.h"
#include "foundation/console/log_message.h"
#include "foundation/kuid/kuid_list.h"
#include "link/kav/kav_filter_bool.h"
#include "link/kav/kav_filter_group.h"
#include "link/kav/kav_filter_key_names.h"
#include "link/kav/kav_filter_string.h"
#include "link/kav/kav_requests_asset.h"
#include "script_natives/gso_asset.h"
#include "script_natives/gso_kuid.h"
#include "script_natives/kodrin_script_context.h"
#include "script_natives/native_arguments.h"
#include "script_natives/script_class_slots.h"
#include "script_runtime/gs_array.h"
#include "script_runtime/gs_stack.h"
#include "validation/darodi/category_tokens.h"

namespace {

// The type number passed for the category text condition.
constexpr int32_t kCategoryList = 1; // the "category-list" text condition

// The type number of the truth-value condition with this key name.
int32_t ConditionType(std::string_view name) {
    // Scans the key-name table for truth-value rows. An unknown name gives -1, which is passed to
    // the element unchanged.
    const int32_t boolTag = KAVFilterElementBool().GetTag();
    for (const KAVFilterKeyNameRow& row : KAVFilterKeyNames())
        if (row.tag == boolTag && name == row.name) return row.type;
    return -1;
}

class Filter {
  public:
    Filter& Is(const char* name) {
        // Conditions go into the group in the order they are chained.
        group_->Append(std::make_unique<KAVFilterElementBool>(ConditionType(name)));
        return *this;
    }
    Filter& IsNot(const char* name) {
        KAVFilterElementGroup::OpenSubgroup(
            *group_, std::make_unique<KAVFilterElementBool>(ConditionType(name)));
        return *this;
    }
    Filter& InCategories(const Kiv::String& text) {
        group_->Append(
            std::make_unique<KAVFilterElementString>(kCategoryList, Kiv::PString(text.c_str())));
        return *this;
    }
    const KAVFilterElementGroup* Group() const { return group_.get(); }

  private:
    // Each Filter owns its group, so Group()'s pointer is valid only while the Filter lives. The
    // callers keep the filter alive across the query.
    std::unique_ptr<KAVFilterElementGroup> group_ = std::make_unique<KAVFilterElementGroup>();
};

// The filter of both asset lists: local, listed and compatible assets of the categories.
Filter AssetListFilter(const Kiv::String& categories, bool withoutFaulty) {
    Filter filter;
    filter.Is("local")
        .Is("locally-available")
        .Is("locally-enabled")
        .Is("listing-privilege")
        .IsNot("obsolete")
        .Is("compatible");
    // Only GetAssetList passes true, so the token variant may also list faulty assets.
    if (withoutFaulty) filter.IsNot("faulty");
    filter.InCategories(categories);
    return filter;
}

KUIDList Query(const KAVFilterElementGroup* filter) {
    KUIDList kuids;
    // A null filter returns an empty list without querying the database. This is how a kind with
    // no category yields an empty array.
    if (filter) KAVAssetRequests::QueryAssets(filter, kuids);
    return kuids;
}

} // namespace

void KodrinScriptContext::PushAssetArray(GSStack* stack, const KAVFilterElementGroup* filter,
                                         const char* warnKind) {
    const KUIDList kuids = Query(filter);
    // The warning needs a kind name. FindUpdatedAssets passes null and so never logs it.
    if (warnKind && kuids.Count() == 0)
        LogMessage("World.GetAssetList> warning: found zero assets of type '%s'", warnKind);
    auto* array = new GSArray(this, GSArray::kReferences);
    int32_t index = 0;
    for (const KUID& kuid : kuids) {
        GSOAsset* asset = GSOAsset::Create(this, kuid);
        // The index advances only for assets that were created, so the array has no gaps. KUIDs
        // whose asset cannot be made are skipped.
        if (asset && asset->GetInstance())
            array->SetObject(index++, asset->GetInstance(), false, ScriptClasses().asset);
    }
    stack->PushReference(array->GetReference(), nullptr);
}

void KodrinScriptContext::GetAssetList(GSStack* stack) {
    Kiv::PString kind;
    if (!CheckStringArgument(stack, 1, false, kind)) return;
    kind = kind.ToLower();
    // An unknown kind gives empty categories, so the filter is dropped and the array is empty.
    const Kiv::String categories = LookupKindCategory(kind, Kiv::PString());
    const Filter filter = AssetListFilter(categories, true);
    PushAssetArray(stack, categories.IsEmpty() ? nullptr : filter.Group(), kind.c_str());
}

void KodrinScriptContext::GetAssetListWithTokens(GSStack* stack) {
    Kiv::PString kind, tokens;
    if (!CheckStringArgument(stack, 1, false, kind) ||
        !CheckStringArgument(stack, 2, false, tokens))
        return;
    kind = kind.ToLower();
    const Kiv::String base = LookupKindCategory(kind, Kiv::PString());
    const Kiv::String categories =
        DAROdi::BuildCategoryTokenList(base.c_str(), tokens.ToUpper().c_str());
    const Filter filter = AssetListFilter(categories, false);
    PushAssetArray(stack, categories.IsEmpty() ? nullptr : filter.Group(), kind.c_str());
}

void KodrinScriptContext::SearchAssets(GSStack* stack) {
    Kiv::PString text;
    if (!CheckStringArgument(stack, 1, false, text)) return;
    // The script's bool arrives as an int; any non-zero value means local only.
    const bool localOnly = ArgumentValue(stack, 2).i != 0;
    Filter filter;
    if (localOnly) filter.Is("local").Is("locally-available").Is("locally-enabled");
    // The local conditions apply only when asked for. The listing, obsolete and compatibility
    // conditions always apply, and the upper-cased search text becomes the category list.
    filter.Is("listing-privilege")
        .IsNot("obsolete")
        .Is("compatible")
        .InCategories(Kiv::String(text.ToUpper()));
    // Holds KUID objects rather than Asset objects, with the same gap-free filling as
    // PushAssetArray.
    auto* array = new GSArray(this, GSArray::kReferences);
    int32_t index = 0;
    for (const KUID& kuid : Query(filter.Group())) {
        GSOKUID* object = GSOKUID::Create(kuid, this);
        if (object && object->GetInstance())
            array->SetObject(index++, object->GetInstance(), false, ScriptClasses().kuid);
    }
    stack->PushReference(array->GetReference(), nullptr);
}

void KodrinScriptContext::FindUpdatedAssets(GSStack* stack) {
    Filter filter;
    // There is no category condition, so local assets of every kind that are neither obsolete nor
    // up to date are listed.
    filter.Is("local").IsNot("obsolete").IsNot("up-to-date");
    PushAssetArray(stack, filter.Group(), nullptr);
}
