#pragma once

// Vertex arrays with buffers of their own, for meshes and for geometry made each frame.
#include <epoxy/gl.h>

namespace engine {

// The layout of DrawVertex in a bound array buffer.
void VertexLayout();
// The layout of OverlayDrawList::Vertex in a bound array buffer.
void OverlayLayout();
// A vertex array with a vertex and an index buffer of its own, laid out by layout; left bound.
void MakeVertexArray(GLuint* vao, GLuint* vbo, GLuint* ibo, void (*layout)());
void FreeVertexArray(GLuint vao, GLuint vbo, GLuint ibo);

}  // namespace engine
