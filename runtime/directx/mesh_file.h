// Mesh builders to and from .x files: the file's mesh as vertices, normals, faces, texture
// coordinates and materials of a mesh builder, and a mesh builder written as a file.
#pragma once
#include <string>

#include "mesh_builder.h"

namespace quarn {

// Replaces `mesh` by the position-th mesh of the .x file `name` (textures its materials name
// are looked for beside the file); false, with `mesh` unchanged, when the file does not hold
// a sound one.
bool LoadMeshFile(const std::string& name, int position, MeshBuilder& mesh);

// Writes `mesh` to the .x file `name` in `format` (0 binary, 2 text; 1 compressed writes
// nothing) with the parts `options` asks for; false when nothing was written.
bool SaveMeshFile(const MeshBuilder& mesh, const std::string& name, int format, int options);

}  // namespace quarn
