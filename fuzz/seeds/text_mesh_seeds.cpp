// Seeds of the text readers. "imtxt": the header values, every per-vertex list (normals
// and uv; more uv sets and the colour lists in a mesh refused for them), face normals, a
// material with every colour, flag, properties and textures, two skinned chunks with a bone
// chain and a chunk without triangles. "lm.txt": levels whose parts are the binary ".im" files the
// mesh_lm_text target keeps beside its text parts ("c.im" and "d.im" with a bone and an attachment,
// "e.im" with neither), mixed with text parts, key-named levels, every tuning value, and
// parts that do not agree.
#include "mesh_seeds.h"

namespace meshseeds {

namespace {

constexpr const char* kFullChunk = R"(version 1
position 0 0 1
orientation 0 0 0 1
chunk {
  material {
    name body.m.onetex
    flag 1
    opacity 0.5
    colour1 1 0 0 1
    colour2 0 1 0 1
    colour3 0 0 1 1
    colour4 1 1 1 0.5
    power 12
    property {
      key shine
      value 0.5
    }
    property {
      key tint
      value red
    }
    texture {
      slot 0
      file body.tga
      amount 1
    }
    texture {
      slot 1
      file sub/detail.bmp
      amount 0.5
    }
  }
  vertex 0 0 0
  vertex 1 0 0
  vertex 0 1 0
  vertex 1 1 0
  normal 0 0 1
  normal 0 0 1
  normal 0 0 1
  normal 0 0 1
  uv 0 0
  uv 1 0
  uv 0 1
  uv 1 1
  triangle 0 1 2
  triangle 1 3 2
  faceNormal 0 0 1
  faceNormal 0 0 1
}
)";

// Second and third uv sets and both colour lists, which the plain material's chunks have no
// streams for: read, then refused.
constexpr const char* kStreamsTheMaterialLacks = R"(version 1
chunk {
  vertex 0 0 0
  vertex 1 0 0
  vertex 0 1 0
  uv 0 0
  uv 1 0
  uv 0 1
  uv1 0 0
  uv1 2 0
  uv1 0 2
  uv2 0 0
  uv2 1 0
  uv2 0 1
  colour 0xFF0000FF
  colour 0xFF00FF00
  colour 0xFFFF0000
  colour2 1
  colour2 2
  colour2 3
  triangle 0 1 2
}
)";

constexpr const char* kSkinnedChunks = R"(version 1
maxWeightsPerVertex 2
maxBonesPerChunk 3
chunk {
  material {
    name body
  }
  weightMode 2
  vertex 0 0 0
  vertex 1 0 0
  vertex 0 1 0
  triangle 0 1 2
}
chunk {
  material {
    name skin.m.tbumptex
  }
  weightMode 2
  vertex 0 0 0
  vertex 1 0 0
  vertex 0 1 0
  vertex 1 1 0
  triangle 0 1 2
  triangle 1 3 2
}
chunk {
  material {
    name body
  }
  vertex 0 0 0
}
influence {
  name root
  group {
    chunk 0
    entry 0 1 0 0 0
    entry 1 0.5 0 0 0
  }
  group {
    chunk 2
    entry 0 1 0 0 0
  }
}
influence {
  name arm
  parent root
  position 0 1 0
  rotation 0 0 0.7071 0.7071
  group {
    chunk 1
    entry 3 1 0 0 0
    entry 1 0.5 0 1 0
  }
}
influence {
  name hand
  parent arm
  position 0 2 0
}
attachment {
  name a.hand
  rotation 0 0 0 1
  position 0 2 0
}
attachment {
  name a.lamp:Cull
}
)";

constexpr const char* kBinaryPart = "version 1\nmesh 0 {\n  name c.im\n}\n";

constexpr const char* kBinaryAndTextLevels = R"(version 1.00
calcPoint near
offset 1
multiplier 2
animationCutOff 300
renderCutOff 900
attachmentCutOff 200
mesh 0 {
  name c.im
}
mesh 20 {
  name a.imtxt
}
mesh 50 {
  name d.im
}
mesh collision {
  name d.im
  animated yes
}
mesh shadow {
  name b.imtxt
}
)";

constexpr const char* kStaticBinaryLevels = R"(version 1
calcPoint far
mesh 0 {
  name e.im
}
mesh 100 {
  name e.im
}
)";

// A first part with a bone and an attachment, then one with neither.
constexpr const char* kPartsThatDisagree = R"(version 1
mesh 0 {
  name a.imtxt
}
mesh 10 {
  name e.im
}
)";

} // namespace

std::vector<Seed> TextMeshSeeds() {
    return {
        {"mesh_imtxt", "full_chunk_and_material.imtxt", kFullChunk},
        {"mesh_imtxt", "streams_the_material_lacks.imtxt", kStreamsTheMaterialLacks},
        {"mesh_imtxt", "skinned_chunks.imtxt", kSkinnedChunks},
        {"mesh_lm_text", "binary_part.lm.txt", kBinaryPart},
        {"mesh_lm_text", "binary_and_text_levels.lm.txt", kBinaryAndTextLevels},
        {"mesh_lm_text", "static_binary_levels.lm.txt", kStaticBinaryLevels},
        {"mesh_lm_text", "parts_that_disagree.lm.txt", kPartsThatDisagree},
    };
}

} // namespace meshseeds
