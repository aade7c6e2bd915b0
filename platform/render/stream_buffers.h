#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/render/gl_vertex_array.h"

namespace engine {

// Buffers for geometry made each frame, kept with their storage from frame to frame: uploads
// write into them in place. A frame takes them in turn, and the ones it takes were last drawn
// from three frames before, which the device has seen finished (it keeps at most one earlier
// frame in flight), so a write never waits for the driver.
class StreamBuffers {
  public:
    explicit StreamBuffers(void (*layout)()) : layout_(layout) {}
    StreamBuffers(const StreamBuffers&) = delete;
    StreamBuffers& operator=(const StreamBuffers&) = delete;
    ~StreamBuffers() {
        for (auto& frame : streams_)
            for (const Stream& s : frame)
                FreeVertexArray(s.vao, s.vbo, s.ibo);
    }

    void BeginFrame() {
        frame_ = (frame_ + 1) % kFrames;
        next_ = 0;
    }
    // Leaves bound a vertex array whose buffers hold the vertices and indices.
    GLuint Upload(const void* vertices, size_t vertex_bytes, const void* indices,
                  size_t index_bytes) {
        // Drawing without frames (a camera rendered by hand, again and again) goes round a
        // frame's buffers; the driver keeps that right, at the cost of a wait.
        if (next_ == kMaxPerFrame)
            next_ = 0;
        std::vector<Stream>& frame = streams_[frame_];
        if (next_ == frame.size()) {
            Stream& s = frame.emplace_back();
            MakeVertexArray(&s.vao, &s.vbo, &s.ibo, layout_);
        }
        Stream& s = frame[next_++];
        glBindVertexArray(s.vao);
        glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
        Write(GL_ARRAY_BUFFER, &s.vbo_bytes, vertices, vertex_bytes);
        Write(GL_ELEMENT_ARRAY_BUFFER, &s.ibo_bytes, indices, index_bytes);
        return s.vao;
    }

  private:
    struct Stream {
        GLuint vao = 0, vbo = 0, ibo = 0;
        size_t vbo_bytes = 0, ibo_bytes = 0;
    };
    static constexpr int kFrames = 3;
    static constexpr size_t kMaxPerFrame = 16;

    // Storage grows by halves again, so a growing frame settles after a few.
    static void Write(GLenum target, size_t* capacity, const void* data, size_t bytes) {
        if (*capacity < bytes) {
            *capacity = std::max(bytes, *capacity + *capacity / 2);
            glBufferData(target, static_cast<GLsizeiptr>(*capacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    }

    void (*layout_)();
    std::vector<Stream> streams_[kFrames];
    int frame_ = 0;
    size_t next_ = 0;
};

}  // namespace engine
