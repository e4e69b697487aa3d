// The bump programs' texts as the engine reads them back: the six vertex programs with
// their layout and sections, each pixel program's registers in order, the sections of
// the shared body, the key lines of the normal-map lighting in their order, and the operand
// order of every blend.
#include "content3d/materials/bump_program_texts.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/texture_combiner.h"
#include "engine/vertex_program.h"

namespace {

using Lines = std::vector<std::string>;

// Each parsed entry is compared by index with the table below, so the parser must return the six
// programs in exactly this order, every one with the layout "PNTA" and its sections in the listed
// order.
TEST(BumpProgramTexts, TheVertexProgramList) {
    const struct {
        const char* name;
        Lines sections;
    } programs[] = {
        {"KodrinBump_ParallelLight", {"ParallelLight", "OneTex", "Fog"}},
        {"KodrinBump_SpotLight", {"SpotLight", "OneTex", "Fog"}},
        {"KodrinBumpGloss_ParallelLight", {"ParallelLight", "OneTex", "SphereMap", "Fog"}},
        {"KodrinBumpGloss_SpotLight", {"SpotLight", "OneTex", "SphereMap", "Fog"}},
        {"KodrinBumpEnv_ParallelLight", {"ParallelLight", "OneTex", "cubeMap", "Fog"}},
        {"KodrinBumpEnv_SpotLight", {"SpotLight", "OneTex", "cubeMap", "Fog"}},
    };
    const std::string text = Kiv::BumpVertexProgramText();
    const std::vector<Kiv::VertexProgramEntry> list =
        Kiv::VertexProgramManager::ParseProgramList(text);
    // This is an ASSERT rather than an EXPECT so that the loop never indexes programs[i] past the
    // table's six rows when the parser returns more entries.
    ASSERT_EQ(list.size(), std::size(programs));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].name, programs[i].name);
        EXPECT_EQ(list[i].layout, "PNTA") << programs[i].name;
        EXPECT_EQ(list[i].sections, programs[i].sections) << programs[i].name;
    }
    // The trailing newline makes each name match only a whole "%ifdef" line, so a longer section
    // name that merely begins with these letters would not satisfy the check.
    for (const char* section :
         {"ParallelLight", "SpotLight", "OneTex", "SphereMap", "cubeMap", "Fog"}) {
        EXPECT_NE(text.find(std::string("%ifdef ") + section + "\n"), std::string::npos) << section;
    }
    // Only the presence of these locals and attribute 4 somewhere in the text is checked, not
    // where or how often they are used.
    for (const char* local : {"program.local[5]", "program.local[6]", "program.local[7]",
                              "program.local[13]", "vertex.attrib[4]"}) {
        EXPECT_NE(text.find(local), std::string::npos) << local;
    }
}

TEST(BumpProgramTexts, PixelProgramRegistersAndKeyLines) {
    const struct {
        const char* name;
        Lines registers;
        // The reflection flag must agree with whether the program's text samples texture t3
        // anywhere (the "tex t3" search below).
        bool reflection;
    } programs[] = {
        {"KodrinBumpMat_ParallelLight", {"LightDiff", "LightAmb", "Specular"}, false},
        {"KodrinBumpEnvMat_ParallelLight", {"LightDiff", "LightAmb", "Specular"}, true},
        {"KodrinBumpEnvMat_SpotLight", {"LightDiff", "LightAmb", "Specular"}, false},
        {"KodrinBumpGlossMat_ParallelLight", {"LightDiff", "LightAmb", "Lerp", "Specular"}, true},
        {"KodrinBumpGlossMat_SpotLight", {"LightDiff", "LightAmb", "Lerp", "Specular"}, false},
        {"KodrinBumpRustMat_ParallelLight",
         {"LightDiff", "LightAmb", "RustColor", "Specular"},
         false},
    };
    // The first two registers, LightDiff and LightAmb, default to opaque black, and the last one,
    // Specular in every row, defaults to 0.9 grey with 0.75 alpha; the Lerp and RustColor defaults
    // are left unchecked.
    const Kiv::Color defaults[] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0.9f, 0.9f, 0.9f, 0.75f}};
    // These three lighting lines must appear in this order in every pixel program, and each must
    // be a whole line ending in a newline.
    const char* keyLines[] = {"dp3_sat r0.rgb, t1_bx2, v0_bx2",
                              "mad_sat r0.rgb, r0, c[^LightDiff], c[^LightAmb]",
                              "mul_x2 r0.rgb, r0,t0"};
    for (const auto& program : programs) {
        const std::string& text = Kiv::BumpPixelProgramText(program.name);
        std::vector<Kiv::CombinerRegister> registers;
        // The parse must succeed before the vector is indexed below; on failure the ASSERT leaves
        // this test before registers[0] is read.
        ASSERT_TRUE(Kiv::TextureCombinerManager::ParseRegisters(text, registers)) << program.name;
        Lines names;
        for (const auto& entry : registers)
            names.push_back(entry.name);
        EXPECT_EQ(names, program.registers) << program.name;
        EXPECT_EQ(registers[0].value, defaults[0]) << program.name;
        EXPECT_EQ(registers[1].value, defaults[1]) << program.name;
        EXPECT_EQ(registers.back().value, defaults[2]) << program.name;
        // Each search starts where the previous line was found, so the lines must occur in table
        // order; since no two key lines begin alike, none can match at the same spot.
        size_t at = 0;
        for (const char* line : keyLines) {
            const size_t found = text.find(std::string(line) + "\n", at);
            ASSERT_NE(found, std::string::npos) << program.name << ": " << line;
            at = found;
        }
        EXPECT_EQ(text.find("tex t3") != std::string::npos, program.reflection) << program.name;
    }
    // There is no spot-light variant of the plain bump material: asking for that name yields an
    // empty text.
    EXPECT_TRUE(Kiv::BumpPixelProgramText("KodrinBumpMat_SpotLight").empty());
}

// Every blend, lerp(f, a, b) = f x a + (1 - f) x b, is "lrp d, f, a, b" with the factor
// first: the gloss attenuation s = lerp(normal-map alpha, Specular.a, LightAmb.a), the rust
// base, the two reflections and the specular amount q = lerp(b, vertex term, p).
TEST(BumpProgramTexts, PixelProgramBlendsTakeTheirFactorFirst) {
    // The gloss attenuation s and the specular amount q are written once here because several
    // programs share these exact lines.
    const std::string s = "lrp r1.a, t1.a, c[^Specular].a, c[^LightAmb].a";
    const std::string q = "lrp r1.rgb, r2.a, v1.b, r1";
    const struct {
        const char* name;
        Lines blends;
    } programs[] = {
        {"KodrinBumpMat_ParallelLight", {q}},
        {"KodrinBumpEnvMat_ParallelLight", {s, "lrp r0.rgb, t0.a, t3, r0", q}},
        {"KodrinBumpEnvMat_SpotLight", {s, q}},
        {"KodrinBumpGlossMat_ParallelLight", {s, "lrp r0.rgb, c[^Lerp], t3, r0", q}},
        {"KodrinBumpGlossMat_SpotLight", {s, q}},
        {"KodrinBumpRustMat_ParallelLight", {s, "lrp t0.rgb, r3.a, c[^RustColor], t0", q}},
    };
    // For each program, every line that begins with "lrp " is collected in text order and compared
    // with the expected list as a whole, so an extra, missing or reordered blend fails the test.
    for (const auto& program : programs) {
        std::istringstream text(Kiv::BumpPixelProgramText(program.name));
        Lines blends;
        for (std::string line; std::getline(text, line);) {
            // rfind with position 0 is a prefix test: it only matches "lrp " at the very start of
            // the line.
            if (line.rfind("lrp ", 0) != 0) continue;
            // Anything from a ';' comment onward is cut off; when the line has no ';', find gives
            // npos and the whole line is kept.
            line = line.substr(0, line.find(';'));
            // Trailing spaces left before the comment are trimmed. The line always starts with
            // "lrp ", so find_last_not_of finds a character and the result is never empty.
            blends.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
        }
        EXPECT_EQ(blends, program.blends) << program.name;
    }
}

} // namespace
