// The grammar's actions: nodes in the current arena stamped with the scanner's current
// line, list linking, literal conversion, and the parser's token source and messages.
#include "script_compiler/gs_parser_actions.h"

#include <cctype>
#include <string>

#include "gs_parser.hpp"
#include "script_compiler/compile_arena.h"
#include "script_compiler/gs_compiler.h"
#include "script_compiler/gs_literals.h"
#include "script_compiler/gs_scanner.h"

namespace {

// Shared by GSParserLex and GSTakeScannerError: the last scanner failure's message, pending until
// taken, even across parses.
std::string scannerError;
bool scannerFailed = false;

CompileArena& Arena() {
    return *GSCompiler::CurrentArena();
}

int Line() {
    const GSScanner* scanner = GSCompiler::CurrentScanner();
    return scanner ? scanner->lineno() : 0;
}

// The text belongs to the scanner and changes with the next token, so the nodes below copy it into
// the arena; a current scanner is required.
const char* TokenText() {
    return GSCompiler::CurrentScanner()->YYText();
}

// Every node is stamped with the scanner's line at the moment the grammar action runs.
GSCNode* Node(int32_t category, int32_t kind, int32_t sub) {
    return GSCompiler::NewNode(Arena(), category, kind, Line(), sub);
}

// All four child slots are written, so the unspecified ones become null.
GSCNode* WithChildren(GSCNode* node, GSCNode* child0, GSCNode* child1, GSCNode* child2 = nullptr,
                      GSCNode* child3 = nullptr) {
    node->child[0] = child0;
    node->child[1] = child1;
    node->child[2] = child2;
    node->child[3] = child3;
    return node;
}

GSCNode* Constant(int32_t type) {
    return Node(GS_EXPRESSION, GS_EXPR_CONSTANT, type);
}

} // namespace

// The scanner's exception becomes the error token so it never unwinds through the generated
// parser; its message waits for GSTakeScannerError.
int GSParserLex() {
    try {
        return GSCompiler::CurrentScanner()->yylex();
    } catch (const GSScannerError& error) {
        scannerError = error.what();
        scannerFailed = true;
        return GS_error;
    }
}

void GSParserError(const char* message) {
    const std::string text(message);
    // Only the parser's stack-exhaustion message is told apart; every other message is reported as
    // a plain parse error.
    const char* reported = text == "memory exhausted" ? "parser stack overflow" : "parse error";
    // With a scanner the error is counted together with its line; without one only a message is
    // logged.
    if (GSCompiler::CurrentScanner())
        GSCompiler::ReportError(Arena(), false, false, Line(), "%s, line %d", reported, Line());
    else
        GSCompiler::Message(Arena(), "%s", reported);
}

bool GSTakeScannerError(CompileArena& arena) {
    if (!scannerFailed) return false;
    // The flag is cleared before reporting, so each scanner failure is counted once.
    scannerFailed = false;
    GSCompiler::ReportError(arena, true, false, Line(), "%s", scannerError.c_str());
    return true;
}

GSCNode* GSDecl(int32_t kind, int32_t sub, GSCNode* child0, GSCNode* child1) {
    return WithChildren(Node(GS_DECLARATION, kind, sub), child0, child1);
}

GSCNode* GSStmt(int32_t kind, GSCNode* child0, GSCNode* child1, GSCNode* child2) {
    return WithChildren(Node(GS_STATEMENT, kind, -1), child0, child1, child2);
}

GSCNode* GSExpr(int32_t kind, GSCNode* child0, GSCNode* child1) {
    return WithChildren(Node(GS_EXPRESSION, kind, -1), child0, child1);
}

GSCNode* GSOp(int32_t code, GSCNode* child0, GSCNode* child1, GSCNode* child2) {
    return WithChildren(Node(GS_EXPRESSION, GS_EXPR_OPERATOR, code), child0, child1, child2);
}

GSNodeList GSListOf(GSCNode* node) {
    return {node, GSLastOf(node)};
}

// A null node leaves the list as it is, and an empty list simply takes the node's chain; otherwise
// the chain is linked after tail and tail moves to the chain's own end, so later appends stay at
// the end.
GSNodeList GSAppend(GSNodeList list, GSCNode* node) {
    if (!node) return list;
    if (!list.head) return GSListOf(node);
    list.tail->next = node;
    list.tail = GSLastOf(node);
    return list;
}

// For (a, b, c) the elements a and b get the discard flag and c keeps its value as the result; the
// list must not be empty, since its tail is written.
GSNodeList GSAppendDiscarding(GSNodeList list, GSCNode* node) {
    list.tail->flags |= GS_FLAG_DISCARD;
    return GSAppend(list, node);
}

GSCNode* GSSequence(GSNodeList list) {
    // A list of one node needs no wrapper; a sequence node takes the line of its first element
    // rather than the scanner's current one.
    if (list.head == list.tail) return list.head;
    GSCNode* sequence = GSExpr(GS_EXPR_SEQUENCE, list.head);
    sequence->line = list.head->line;
    return sequence;
}

GSCNode* GSDiscardAll(GSCNode* chain) {
    for (GSCNode* node = chain; node; node = node->next)
        node->flags |= GS_FLAG_DISCARD;
    return chain;
}

GSCNode* GSClass(uint32_t flags, GSCNode* name, GSCNode* parents, GSCNode* members) {
    GSCNode* node = GSDecl(GS_DECL_CLASS, -1, GSName(name), parents);
    node->child[2] = members;
    node->flags = flags;
    return node;
}

GSCNode* GSFunction(int32_t kind, GSCNode* type, GSCNode* name, GSCNode* parameters,
                    GSCNode* body) {
    // A prototype passes a null body and nothing is flagged.
    if (body) body->flags |= GS_FLAG_BODY;
    return WithChildren(Node(GS_DECLARATION, kind, -1), type, GSName(name), parameters, body);
}

GSCNode* GSFor(GSCNode* initial, GSCNode* condition, GSCNode* body, GSCNode* step) {
    // The condition's last element gives the loop test, so any discard flag on it is cleared; none
    // of the step's values are used, so each is discarded. Children are initial, condition, body,
    // step.
    if (GSCNode* last = GSLastOf(condition)) last->flags &= ~GS_FLAG_DISCARD;
    return WithChildren(Node(GS_STATEMENT, GS_STMT_FOR, -1), initial, condition, body,
                        GSDiscardAll(step));
}

GSCNode* GSLabel(GSCNode* label, GSCNode* statement) {
    // The label's own next link is overwritten, so label must be a single node.
    label->next = statement;
    return label;
}

GSCNode* GSAddFlags(GSCNode* node, uint32_t flags) {
    node->flags |= flags;
    return node;
}

GSCNode* GSArrayOf(GSCNode* type) {
    // The type node is changed in place, not copied.
    type->sub += GS_TYPE_ARRAY;
    return type;
}

// The identifier node itself is reused and keeps its text and line.
GSCNode* GSName(GSCNode* identifier) {
    identifier->category = GS_DECLARATION;
    identifier->kind = GS_DECL_NAME;
    return identifier;
}

GSCNode* GSMemberName(GSCNode* identifier) {
    identifier->kind = GS_EXPR_MEMBER;
    return identifier;
}

GSCNode* GSIdentifier() {
    GSCNode* node = Node(GS_EXPRESSION, GS_EXPR_IDENTIFIER, -1);
    node->value.text = Arena().CopyText(TokenText());
    return node;
}

// Hex, decimal and character tokens all become int constants and float tokens real ones; every
// other token is treated as a string literal, unquoted into a fixed buffer and then copied to the
// arena.
GSCNode* GSConstant(int token) {
    const char* text = TokenText();
    GSCNode* node;
    switch (token) {
    case CONSTANT_HEX:
        node = Constant(GS_CONST_INT);
        node->value.integer = GSHexValue(text);
        break;
    case CONSTANT_INT:
        node = Constant(GS_CONST_INT);
        node->value.integer = GSDecimalValue(text);
        break;
    case CONSTANT_CHAR:
        node = Constant(GS_CONST_INT);
        node->value.integer = GSCharValue(text);
        break;
    case CONSTANT_FLOAT:
        node = Constant(GS_CONST_FLOAT);
        node->value.real = GSFloatValue(text);
        break;
    default: {
        char content[GSCompiler::kLiteralChars];
        GSCompiler::UnquoteLiteral(content, text, true);
        node = Constant(GS_CONST_STRING);
        node->value.text = Arena().CopyText(content);
    }
    }
    return node;
}

GSCNode* GSBoolConstant(int32_t value) {
    GSCNode* node = Constant(GS_CONST_BOOL);
    node->value.integer = value;
    return node;
}

GSCNode* GSIncludeName() {
    char content[GSCompiler::kLiteralChars];
    GSCompiler::UnquoteLiteral(content, TokenText(), false);
    // Each byte is lowercased, so include names that differ only in case give the same text.
    for (char* p = content; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    GSCNode* node = Node(GS_DECLARATION, GS_DECL_NAME, -1);
    node->value.text = Arena().CopyText(content);
    return node;
}

void GSSetRoot(GSCNode* root) {
    // The tree is stored in the current arena, which must be set.
    Arena().root = root;
}
