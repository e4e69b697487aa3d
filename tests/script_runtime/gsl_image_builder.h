// A ".gsl" image written by hand for the loader's tests, word by word after the library
// format: header, dependencies, string table, class and function references, and class
// chunks with their function list, members, method table and layout. Names are given as
// text and interned into the string table in the order they are first used; the strings
// are stored in reverse index order, so only the offsets find them. It never calls the
// compiler's writer. Each section's start is recorded, for tests that cut the image there.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace gsl {

// One function chunk (tag 9) as WriteFunction lays it out; arguments, locals, temporaries and
// depth are both written raw and combined into four derived words. The default, one code byte and
// a line table with no entries, gives a function of one argument.
struct Function {
    std::string name;
    uint32_t returnType = 0;
    int32_t returnClass = -1;
    uint32_t flags = 0x1;
    int32_t slot = 0;
    int32_t arguments = 1;   // P
    int32_t locals = 0;      // A
    int32_t temporaries = 0; // B
    int32_t depth = 0;       // D
    std::vector<uint32_t> objectSlots;
    // WriteFunction pads the code to a four-byte boundary with 0xFF bytes, so this single byte is
    // followed by three of them.
    std::vector<uint8_t> code{109}; // OP_Return
    // When true, the code is followed by the tag word 0x6462676C, the pair count and each offset
    // and line; the class initialiser is always written without it.
    bool lineTable = true;
    std::vector<std::pair<uint32_t, uint32_t>> lines;
};

// Written by WriteClass as three words in this order, after the ancestor count.
struct Ancestor {
    uint32_t classRef;
    int32_t offset;
    uint32_t direct;
};

// Five words in the members chunk (tag 10); the name is interned and its index written, and a
// classRef of -1 becomes 0xFFFFFFFF through the unsigned cast.
struct Member {
    std::string name;
    uint32_t type = 2;
    int32_t classRef = -1;
    uint32_t flags = 0;
    int32_t slot = 2;
};

// WriteClass nests its chunks in this order: function list (tag 8, these functions then a
// generated initialiser), members (10), methods (11), layout (12).
struct Class {
    std::string name;
    uint32_t flags = 0;
    std::vector<Ancestor> ancestors;
    std::vector<Function> functions;
    std::vector<uint8_t> initialiserCode; // empty: nothing to initialise
    int32_t initialiserTemporaries = 0;
    std::vector<Member> members;
    std::vector<std::pair<uint32_t, int32_t>> methods; // function-ref index, variable offset
    int32_t instanceSlots = 5;
    // Each triple is written as three words after their count in the layout chunk.
    std::vector<std::array<int32_t, 3>> triples{{1, 1, 0}};
    std::vector<uint32_t> objectSlots;
};

struct ClassRef {
    uint32_t dependency;
    std::string name;
};

// The slot goes out as a word after the class ref and the interned name index.
struct FunctionRef {
    uint32_t classRef;
    std::string name;
    int32_t slot;
};

class Image {
  public:
    uint32_t id1 = 0x1111;
    uint32_t id2 = 0x2222;
    std::string sourceName = "test.gs";
    uint32_t versionBits = 0x3F828F5C;                       // 1.02
    std::vector<std::pair<uint32_t, uint32_t>> dependencies; // empty: only itself
    std::vector<ClassRef> classRefs;
    std::vector<FunctionRef> functionRefs;
    std::vector<Class> classes;
    // Interning these before any other name gives them the indices 0, 1, … in their own order.
    std::vector<std::string> extraStrings; // interned first

    // Section starts, filled by Build: 2, 3, 4, 5, 6, then each class chunk.
    std::vector<size_t> boundaries;

    // The tail (tags 4, 5 and 6) is written into its own buffer first, so that every name it uses
    // is interned before the string table goes out between the dependencies and the tail. With the
    // defaults the header is six words plus "test.gs" and its zero, so the first boundary is 32.
    std::vector<uint8_t> Build() {
        // Clearing here lets Build be called again after the fields change, with indices starting
        // afresh.
        strings_.clear();
        boundaries.clear();
        tailBoundaries_.clear();
        for (const std::string& text : extraStrings)
            Intern(text);
        std::vector<uint8_t> tail;
        WriteClassRefs(tail);
        WriteFunctionRefs(tail);
        WriteClasses(tail);

        std::vector<uint8_t> out;
        Word(out, 0);
        Word(out, 0xF762575D);
        Word(out, versionBits);
        Word(out, id1);
        Word(out, id2);
        Word(out, static_cast<uint32_t>(sourceName.size() + 1));
        out.insert(out.end(), sourceName.begin(), sourceName.end());
        out.push_back(0);
        boundaries.push_back(out.size());
        WriteDependencies(out);
        boundaries.push_back(out.size());
        WriteStrings(out);
        // Tail boundaries were taken inside the tail buffer and are moved by where that buffer
        // lands in the image.
        const size_t tailStart = out.size();
        for (size_t& boundary : tailBoundaries_)
            boundaries.push_back(tailStart + boundary);
        out.insert(out.end(), tail.begin(), tail.end());
        // Word 0 becomes the total byte count, itself included.
        Patch(out, 0, static_cast<uint32_t>(out.size()));
        return out;
    }

    // Linear search, so a repeated text returns its first index: with extraStrings {"a"}, a class
    // ref "Thing" gets 1, and a later "Thing" gets 1 again.
    uint32_t Intern(const std::string& text) {
        for (size_t i = 0; i < strings_.size(); ++i)
            if (strings_[i] == text) return static_cast<uint32_t>(i);
        strings_.push_back(text);
        return static_cast<uint32_t>(strings_.size() - 1);
    }

    // Little-endian: 0x1111 goes out as the bytes 11 11 00 00.
    static void Word(std::vector<uint8_t>& out, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    static void Patch(std::vector<uint8_t>& out, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    // Reverses Word; the four bytes from at must lie inside bytes, as operator[] does no check.
    static uint32_t Read(const std::vector<uint8_t>& bytes, size_t at) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t{bytes[at + i]} << (8 * i);
        return value;
    }

  private:
    // Opens a chunk: reserves the size word and writes the tag; Close patches the size.
    static size_t Open(std::vector<uint8_t>& out, uint32_t tag) {
        // The size Close writes is counted from here, so it covers the size word and the tag: an
        // empty chunk closes at 8.
        const size_t start = out.size();
        Word(out, 0);
        Word(out, tag);
        return start;
    }
    static void Close(std::vector<uint8_t>& out, size_t start) {
        Patch(out, start, static_cast<uint32_t>(out.size() - start));
    }

    void WriteDependencies(std::vector<uint8_t>& out) {
        const size_t start = Open(out, 2);
        // One more than the listed pairs, because the image's own two ids are written first.
        Word(out, static_cast<uint32_t>(dependencies.size() + 1));
        Word(out, id1);
        Word(out, id2);
        for (const auto& [a, b] : dependencies) {
            Word(out, a);
            Word(out, b);
        }
        Close(out, start);
    }

    // A table of one offset word per string, then the texts from the last index down to the first,
    // each offset counted from the start of the text. For {"ab", "c"}: "c" gets 0, "ab" gets 2.
    // With no strings the chunk is just its count, 12 bytes.
    void WriteStrings(std::vector<uint8_t>& out) {
        const size_t start = Open(out, 3);
        Word(out, static_cast<uint32_t>(strings_.size()));
        if (!strings_.empty()) {
            const size_t table = out.size();
            for (size_t i = 0; i < strings_.size(); ++i)
                Word(out, 0);
            const size_t text = out.size();
            for (size_t i = strings_.size(); i-- > 0;) {
                Patch(out, table + 4 * i, static_cast<uint32_t>(out.size() - text));
                out.insert(out.end(), strings_[i].begin(), strings_[i].end());
                out.push_back(0);
            }
            // Zeros pad the texts to a multiple of four bytes of out.
            while (out.size() % 4)
                out.push_back(0);
        }
        Close(out, start);
    }

    void WriteClassRefs(std::vector<uint8_t>& out) {
        // The boundary is taken before Open, so cutting the image there drops the whole chunk,
        // size word included.
        tailBoundaries_.push_back(out.size());
        const size_t start = Open(out, 4);
        Word(out, static_cast<uint32_t>(classRefs.size()));
        for (const ClassRef& ref : classRefs) {
            Word(out, ref.dependency);
            Word(out, Intern(ref.name));
        }
        Close(out, start);
    }

    void WriteFunctionRefs(std::vector<uint8_t>& out) {
        tailBoundaries_.push_back(out.size());
        const size_t start = Open(out, 5);
        Word(out, static_cast<uint32_t>(functionRefs.size()));
        for (const FunctionRef& ref : functionRefs) {
            Word(out, ref.classRef);
            Word(out, Intern(ref.name));
            Word(out, static_cast<uint32_t>(ref.slot));
        }
        Close(out, start);
    }

    void WriteClasses(std::vector<uint8_t>& out) {
        tailBoundaries_.push_back(out.size());
        const size_t start = Open(out, 6);
        Word(out, static_cast<uint32_t>(classes.size()));
        for (const Class& c : classes) {
            // Each class chunk's start is kept as its own boundary, after the tag 6 chunk's own.
            tailBoundaries_.push_back(out.size());
            WriteClass(out, c);
        }
        Close(out, start);
    }

    void WriteClass(std::vector<uint8_t>& out, const Class& c) {
        const size_t start = Open(out, 7);
        Word(out, Intern(c.name));
        Word(out, c.flags);
        Word(out, static_cast<uint32_t>(c.ancestors.size()));
        for (const Ancestor& a : c.ancestors) {
            Word(out, a.classRef);
            Word(out, static_cast<uint32_t>(a.offset));
            Word(out, a.direct);
        }
        const size_t list = Open(out, 8);
        // The count includes the initialiser that is written after the listed functions.
        Word(out, static_cast<uint32_t>(c.functions.size() + 1));
        for (const Function& f : c.functions)
            WriteFunction(out, f);
        // Named "::" + class name + "()", with flags 0x20, slot -1 and no line table; the argument
        // count stays at its default of 1. Empty initialiserCode gives a code size of 0 and no
        // code bytes.
        Function initialiser;
        initialiser.name = "::" + c.name + "()";
        initialiser.flags = 0x20;
        initialiser.slot = -1;
        initialiser.temporaries = c.initialiserTemporaries;
        initialiser.code = c.initialiserCode;
        initialiser.lineTable = false;
        WriteFunction(out, initialiser);
        Close(out, list);

        const size_t members = Open(out, 10);
        Word(out, static_cast<uint32_t>(c.members.size()));
        for (const Member& m : c.members) {
            Word(out, Intern(m.name));
            Word(out, m.type);
            Word(out, static_cast<uint32_t>(m.classRef));
            Word(out, m.flags);
            Word(out, static_cast<uint32_t>(m.slot));
        }
        Close(out, members);

        const size_t methods = Open(out, 11);
        Word(out, static_cast<uint32_t>(c.methods.size()));
        for (const auto& [ref, offset] : c.methods) {
            Word(out, ref);
            Word(out, static_cast<uint32_t>(offset));
        }
        Close(out, methods);

        const size_t layout = Open(out, 12);
        Word(out, static_cast<uint32_t>(c.instanceSlots));
        Word(out, static_cast<uint32_t>(c.triples.size()));
        for (const auto& t : c.triples)
            for (int32_t v : t)
                Word(out, static_cast<uint32_t>(v));
        Word(out, static_cast<uint32_t>(c.objectSlots.size()));
        for (uint32_t s : c.objectSlots)
            Word(out, s);
        Close(out, layout);
        // The class chunk is closed last, so its size covers all five nested chunks.
        Close(out, start);
    }

    // The derived words take ab = locals + temporaries: ab + 4, 1 - arguments, ab + 1, depth + ab
    // + 4. With the defaults (1, 0, 0, 0) they are 4, 0, 1, 4.
    void WriteFunction(std::vector<uint8_t>& out, const Function& f) {
        const size_t start = Open(out, 9);
        Word(out, Intern(f.name));
        Word(out, f.returnType);
        Word(out, static_cast<uint32_t>(f.returnClass));
        Word(out, f.flags);
        Word(out, static_cast<uint32_t>(f.slot));
        const int32_t ab = f.locals + f.temporaries;
        Word(out, static_cast<uint32_t>(ab + 4));
        Word(out, static_cast<uint32_t>(1 - f.arguments));
        Word(out, static_cast<uint32_t>(ab + 1));
        Word(out, static_cast<uint32_t>(f.depth + ab + 4));
        Word(out, static_cast<uint32_t>(f.arguments));
        Word(out, static_cast<uint32_t>(f.locals));
        Word(out, static_cast<uint32_t>(f.temporaries));
        Word(out, static_cast<uint32_t>(f.objectSlots.size()));
        for (uint32_t s : f.objectSlots)
            Word(out, s);
        Word(out, static_cast<uint32_t>(f.code.size()));
        out.insert(out.end(), f.code.begin(), f.code.end());
        // Alignment is by the size of the buffer being written, which for classes is the tail
        // buffer and not the final image.
        while (out.size() % 4)
            out.push_back(0xFF);
        if (f.lineTable) {
            Word(out, 0x6462676C);
            Word(out, static_cast<uint32_t>(f.lines.size()));
            for (const auto& [offset, line] : f.lines) {
                Word(out, offset);
                Word(out, line);
            }
        }
        Close(out, start);
    }

    // The order of first interning since the last Build; the index is the string's number in the
    // table.
    std::vector<std::string> strings_;
    // Offsets inside the tail buffer, turned into image offsets at the end of Build.
    std::vector<size_t> tailBoundaries_;
};

} // namespace gsl
