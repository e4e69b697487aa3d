// Parsing and analysing test sources (see analyse_support.h).
#include "analyse_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "script_compiler/compile_arena.h"

namespace {

// Links the two both ways: the arena's owner is the table, and the table allocates from that
// arena. Both AnalyseMore and Analyse call it before AnalyseTree.
void Attach(AnalysedText& analysed, ParsedText& parsed) {
    parsed.arena->owner = &analysed.table;
    analysed.table.arena = parsed.arena.get();
}

} // namespace

std::unique_ptr<AnalysedText> Analyse(const std::string& text, bool include,
                                      const std::function<void(GSCNode*)>& prepare) {
    auto analysed = std::make_unique<AnalysedText>();
    analysed->parsed = ParseText(text);
    EXPECT_EQ(analysed->parsed->result, 0) << text;
    EXPECT_TRUE(analysed->parsed->messages.empty()) << text;
    Attach(*analysed, *analysed->parsed);
    // The table gets a dependency named "test.gs" as its current one before analysis, and prepare
    // may edit the tree beforehand.
    GSDependentSymbol* dependency = analysed->table.NewDependency("test.gs");
    analysed->table.Add(nullptr, dependency, false);
    analysed->table.currentDependency = dependency;
    if (prepare) prepare(analysed->Root());
    analysed->state.include = include;
    // Pass or fail and the log's messages are kept for the test, rather than asserted here.
    analysed->passed =
        GSCompiler::AnalyseTree(analysed->state, analysed->Root(), *analysed->parsed->arena);
    analysed->messages = TakeMessages(analysed->parsed->log);
    return analysed;
}

// Only the symbol table carries over: reference numbers and the analyse state start afresh, and
// keep holds the new parse. Unlike Analyse, parse errors are not checked.
bool AnalyseMore(AnalysedText& analysed, std::unique_ptr<ParsedText>& keep,
                 const std::string& text) {
    keep = ParseText(text);
    Attach(analysed, *keep);
    analysed.table.ResetReferenceNumbers();
    analysed.state = GSAnalyseState{};
    const bool passed = GSCompiler::AnalyseTree(analysed.state, keep->Root(), *keep->arena);
    analysed.messages = TakeMessages(keep->log);
    return passed;
}

GSCNode* ClassNode(GSCNode* root, const std::string& name) {
    // Walks the top-level chain through next and returns the first class whose child[0] text
    // matches, or null.
    for (GSCNode* item = root; item; item = item->next)
        if (item->kind == GS_DECL_CLASS && name == item->child[0]->value.text) return item;
    return nullptr;
}

GSCNode* Nth(GSCNode* chain, int index) {
    // Follows next index times; index 0 returns chain itself, and a chain shorter than index gives
    // null.
    while (chain && index-- > 0)
        chain = chain->next;
    return chain;
}

GSCNode* Member(GSCNode* classNode, int index) {
    // A class node's members are chained from child[2].
    return Nth(classNode->child[2], index);
}

GSCNode* FirstStatement(GSCNode* function) {
    // The statements hang from the function's child[3], whose child[0] is the first; neither is
    // checked for null.
    return function->child[3]->child[0];
}
