// Building a container's effective template: the definitions, tag array and element
// templates of its inheritance (depth first, an own entry replacing an inherited one) and
// its own, the required element templates, the pending compulsory tags, and the retired
// names of the asset's build. An inheritance chain that comes back to a template it is
// resolving is reported and stops the build.
#include <algorithm>

#include "validation/darodi/build_stamp.h"
#include "validation/darodi/container.h"
#include "validation/darodi/data_manager.h"
#include "validation/darodi/keywords.h"
#include "validation/darodi/report.h"
#include "validation/darodi/soup_walk.h"

namespace DAROdi {

namespace {

// Retirement version used for a retired entry that is not a container. It is passed as the
// fallback of the version lookup and compared after the same StampHundredthsRounded conversion as
// the build stamp.
constexpr float kDefaultObsoleteVersion = 2.6f;

// The merged parts of a template's inheritance and of the template itself. MergeParts fills them
// in merge order, so later templates override earlier ones.
struct Accumulators {
    ACSChunkRef definitions;
    ACSChunkRef tagArray;
    ACSChunkRef arrayElements;
};

// Definitions and the tag array go through MergeEntries. Array elements are copied one named tag
// at a time, so a name already set by an earlier template takes this template's value.
void MergeParts(Accumulators& into, const ACSChunkRef& tmpl) {
    const Keywords& w = Words();
    MergeEntries(into.definitions, tmpl.GetNamedSoup(w.subpossibilities));
    MergeEntries(into.tagArray, tmpl.GetNamedSoup(w.tagarray));
    ForEachChild(tmpl.GetNamedSoup(w.arrayElement),
                 [&](const Kiv::PString& name, const ACSChunkRef&) {
                     // The child chunk handed to the lambda is not used: the value is read again
                     // as a string tag under the same name.
                     const Kiv::String value = tmpl.GetNamedSoup(w.arrayElement).GetNamedTag(name);
                     into.arrayElements.SetNamedTagString(name, value.c_str());
                 });
}

// The chain holds the names of the templates whose ancestors are being resolved, outermost first.
bool IsResolving(const std::vector<Kiv::PString>& chain, const Kiv::PString& name) {
    return std::find(chain.begin(), chain.end(), name) != chain.end();
}

// Parents' parts before the parents' own, each name of inherit in order.
bool ResolveInheritance(Container& container, Accumulators& into, const ACSChunkRef& inherit,
                        std::vector<Kiv::PString>& chain) {
    // Once false, every remaining child of inherit is skipped (see the early return), so nothing
    // after a cycle is merged.
    bool resolved = true;
    ForEachChild(inherit, [&](const Kiv::PString& name, const ACSChunkRef&) {
        if (!resolved) return;
        // The name is recorded before the cycle check, so a name that closes a cycle is recorded
        // too. An ancestor shared by two parents is recorded once for each.
        container.inheritedTemplateNames.push_back(name);
        // Example: B inherits C and C inherits B. Resolving B gives chain [B], resolving C gives
        // [B, C], and C's inherit names B, which is found and reported. The template being built
        // is not in the chain itself.
        if (IsResolving(chain, name)) {
            Report::ErrorInContainer(&container,
                                     FormatFinding("$tet_container_cyclicinherit", name));
            resolved = false;
            return;
        }
        const ACSChunkRef parent = container.GetTemplate(name);
        const ACSChunkRef grandparents = parent.GetNamedSoup(Words().inherit);
        // Pushed before the recursion so descendants see this name, and popped after it. That way,
        // if B and C both inherit D, D is not taken for a cycle.
        chain.push_back(name);
        if (!grandparents.IsNull())
            resolved = ResolveInheritance(container, into, grandparents, chain);
        chain.pop_back();
        // Merged after its own ancestors, so their parts come first and this parent's entries
        // replace theirs. A parent is not merged when a cycle was found below it.
        if (resolved) MergeParts(into, parent);
    });
    return resolved;
}

// An element definition records its element template, which is also made required when compulsory.
// A compulsory value definition becomes a pending config tag carrying its rules. Every other kind
// is ignored.
void AddDefinition(Container& container, const Kiv::PString& name, const ACSChunkRef& definition) {
    const Keywords& w = Words();
    const Kiv::PString kind = definition.GetNamedTag(w.kindKey).ToPString();
    const bool compulsory = definition.GetNamedTagAsInt(w.compulsory, 0) != 0;
    if (kind == w.element) {
        const Kiv::PString elementType = definition.GetNamedTag(w.elementType).ToPString();
        if (compulsory)
            container.requiredElementTemplates.push_back(container.GetTemplate(elementType));
        container.RecordElementTemplate(elementType);
    } else if (kind == w.value && compulsory) {
        std::unique_ptr<Tag> tag =
            container.AddConfigTag(&container, name, definition, ACSChunkRef());
        // When AddConfigTag yields nothing, no rules are read and nothing is queued.
        if (!tag) return;
        tag->ReadTagRules(definition);
        // Ownership of the tag moves into the container's pending tags.
        container.AddPendingTag(std::move(tag));
    }
}

} // namespace

// An empty name returns a null chunk without looking in the templates.
ACSChunkRef Container::GetTemplate(const Kiv::PString& templateName) const {
    if (templateName.IsEmpty()) return ACSChunkRef();
    return GetTemplates().GetNamedSoup(templateName);
}

// Keeps elementTemplateNames and elementTemplates parallel: entry i of each belongs to the same
// template. A repeated name adds nothing.
void Container::RecordElementTemplate(const Kiv::PString& templateName) {
    if (std::find(elementTemplateNames.begin(), elementTemplateNames.end(), templateName) !=
        elementTemplateNames.end())
        return;
    elementTemplateNames.push_back(templateName);
    elementTemplates.push_back(GetTemplate(templateName));
}

// Inheritance is merged before the template's own parts, so its own entries win. The result is
// false only on a cycle. Then no definition, tag array or element template is applied, though
// inheritedTemplateNames may already hold names. The int parameter is unused.
bool Container::BuildTemplate(const ACSChunkRef& tmpl, int) {
    Accumulators parts;
    const ACSChunkRef inherit = tmpl.GetNamedSoup(Words().inherit);
    std::vector<Kiv::PString> chain;
    if (!inherit.IsNull() && !ResolveInheritance(*this, parts, inherit, chain)) return false;
    MergeParts(parts, tmpl);
    ForEachChild(parts.definitions, [&](const Kiv::PString& name, const ACSChunkRef& definition) {
        // Definitions with an empty name, or that are not containers, are skipped.
        if (name.IsEmpty() || !IsContainer(definition)) return;
        AddDefinition(*this, name, definition);
    });
    // The tag array is set only when the merged result is a container.
    if (IsContainer(parts.tagArray)) SetTagArray(parts.tagArray);
    ForEachChild(parts.arrayElements, [&](const Kiv::PString& name, const ACSChunkRef&) {
        // Each array element's tag value is taken as a template name and recorded, with duplicates
        // dropped.
        RecordElementTemplate(parts.arrayElements.GetNamedTag(name).ToPString());
    });
    return true;
}

// Reads only tmpl's own definitions, not inherited ones. It returns the compulsory definitions
// that are containers and not of the element kind.
std::vector<Kiv::PString> Container::CollectRequiredNames(const ACSChunkRef& tmpl) const {
    const Keywords& w = Words();
    std::vector<Kiv::PString> names;
    ForEachChild(tmpl.GetNamedSoup(w.subpossibilities),
                 [&](const Kiv::PString& name, const ACSChunkRef& definition) {
                     if (!IsContainer(definition)) return;
                     if (definition.GetNamedTagAsInt(w.compulsory, 0) == 0) return;
                     if (definition.GetNamedTag(w.kindKey).ToPString() == w.element) return;
                     names.push_back(name);
                 });
    return names;
}

void Container::CollectObsolete(const ACSChunkRef& tmpl) {
    const Keywords& w = Words();
    const ACSChunkRef retired = tmpl.GetNamedSoup(w.obsoleteTag);
    if (retired.IsNull()) return;
    // The build stamp is converted once. Each retirement version is converted the same way, and
    // the comparison uses >=, so a build equal to the version at that precision counts as retired.
    const int build = StampHundredthsRounded(DataManager::Instance().buildStamp);
    ACSChunkRef subpossibilities = tmpl.GetNamedSoup(w.subpossibilities);
    // When tmpl has no definitions soup, one is set under it through owner, a non-const copy of
    // the reference, because tmpl itself is const.
    if (subpossibilities.IsNull()) {
        ACSChunkRef owner = tmpl;
        owner.SetNamedSoup(w.subpossibilities, subpossibilities);
    }
    ForEachChild(retired, [&](const Kiv::PString& name, const ACSChunkRef& entry) {
        ACSChunkRef version;
        // For a non-container entry, version stays null and the default version applies.
        if (IsContainer(entry)) version = entry;
        const float retiredAt =
            version.GetNamedTagAsFloat(w.obsoleteVersion, kDefaultObsoleteVersion);
        if (build >= StampHundredthsRounded(retiredAt)) obsoleteNames.push_back(name);
        // Every retired entry replaces its definition whatever the build. Only the obsolete-name
        // list depends on the version.
        ReplaceEntry(subpossibilities, name, entry);
    });
}

} // namespace DAROdi
