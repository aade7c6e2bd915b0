#include "platform/render/gl_vertex_array.h"

#include <cstddef>

#include "platform/render/draw_list.h"
#include "platform/render/overlay_draw_list.h"

namespace engine {

// The layout of DrawVertex in a bound array buffer.
void VertexLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(DrawVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(DrawVertex, color)));
}

// A vertex array with a vertex and an index buffer of its own, laid out by layout; left bound.
void MakeVertexArray(GLuint* vao, GLuint* vbo, GLuint* ibo, void (*layout)()) {
    glGenVertexArrays(1, vao);
    glGenBuffers(1, vbo);
    glGenBuffers(1, ibo);
    glBindVertexArray(*vao);
    glBindBuffer(GL_ARRAY_BUFFER, *vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *ibo);
    layout();
}

void FreeVertexArray(GLuint vao, GLuint vbo, GLuint ibo) {
    glDeleteVertexArrays(1, &vao);
    const GLuint buffers[] = {vbo, ibo};
    glDeleteBuffers(2, buffers);
}

// The layout of OverlayDrawList::Vertex in a bound array buffer.
void OverlayLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(OverlayDrawList::Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(OverlayDrawList::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(OverlayDrawList::Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(OverlayDrawList::Vertex, color)));
}

}  // namespace engine
