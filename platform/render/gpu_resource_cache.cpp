#include "platform/render/gpu_resource_cache.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/draw_list.h"
#include "platform/render/mesh.h"
#include "platform/render/render_texture.h"
#include "platform/render/texture_2d.h"

namespace engine {

namespace {

GLint MinFilter(FilterMode mode, bool mips) {
    switch (mode) {
        case FilterMode::Point:
            return mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        case FilterMode::Bilinear:
            return mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
        case FilterMode::Trilinear:
            return mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    }
    return GL_LINEAR;
}

GLint Wrap(TextureWrapMode mode) {
    switch (mode) {
        case TextureWrapMode::Repeat:
            return GL_REPEAT;
        case TextureWrapMode::Clamp:
            return GL_CLAMP_TO_EDGE;
        case TextureWrapMode::Mirror:
            return GL_MIRRORED_REPEAT;
    }
    return GL_REPEAT;
}

}  // namespace

void ApplySampling(const Texture& t, bool mips) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(t.filterMode(), mips));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    t.filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(t.WrapMode()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(t.WrapMode()));
}

GpuResourceCache::~GpuResourceCache() {
    for (auto& [id, m] : meshes)
        FreeMesh(m);
    for (auto& [id, t] : textures) {
        glDeleteTextures(1, &t.storage.id);
        glDeleteTextures(1, &t.upload.storage.id);
    }
    for (const Storage& spare : spares)
        glDeleteTextures(1, &spare.id);
    for (auto& [id, t] : targets)
        FreeTarget(t);
}

void GpuResourceCache::FreeMesh(const GpuMesh& m) {
    FreeVertexArray(m.vao, m.vbo, m.ibo);
}

size_t GpuResourceCache::Storage::bytes() const {
    return static_cast<size_t>(width) * height * (format == GL_RGBA8 ? 4 : 3);
}

void GpuResourceCache::Release(Storage storage) {
    if (!storage.id)
        return;
    if (storage.bytes() <= kBandedBytes) {
        glDeleteTextures(1, &storage.id);
        return;
    }
    storage.frame = frame;
    spares.push_back(storage);
    if (spares.size() > kSpareCount) {
        glDeleteTextures(1, &spares.front().id);
        spares.erase(spares.begin());
    }
}

GLuint GpuResourceCache::TakeSpare(const Storage& like) {
    auto found = std::find(spares.begin(), spares.end(), like);
    if (found == spares.end())
        return 0;
    const GLuint id = found->id;
    spares.erase(found);
    return id;
}

void GpuResourceCache::FreeTarget(const GpuTarget& t) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    glDeleteRenderbuffers(1, &t.depth);
}

void GpuResourceCache::BeginFrame() {
    ++frame;
    Sweep();
    band_budget = kBandBytes;
}

void GpuResourceCache::Sweep() {
    std::erase_if(meshes, [](auto& e) {
        if (e.second.life->alive)
            return false;
        FreeMesh(e.second);
        return true;
    });
    std::erase_if(textures, [this](auto& e) {
        if (e.second.life->alive)
            return false;
        Release(e.second.storage);
        Release(e.second.upload.storage);
        return true;
    });
    std::erase_if(spares, [this](const Storage& spare) {
        if (frame - spare.frame < kSpareFrames)
            return false;
        glDeleteTextures(1, &spare.id);
        return true;
    });
    std::erase_if(targets, [](auto& e) {
        if (e.second.life->alive)
            return false;
        FreeTarget(e.second);
        return true;
    });
}

GpuResourceCache::GpuMesh* GpuResourceCache::MeshFor(const Mesh& m) {
    GpuMesh& g = meshes[m.InstanceId()];
    if (g.vao && g.version == m.version())
        return &g;
    if (!g.vao) {
        g.life = m.life();
        MakeVertexArray(&g.vao, &g.vbo, &g.ibo, VertexLayout);
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    g.version = m.version();
    g.valid = m.IsValid();
    g.submeshes.clear();
    const size_t n = m.VertexCount();
    std::vector<DrawVertex> vertices(n);
    const bool normals = m.normals().size() == n, uvs = m.uv().size() == n,
               colors = m.colors32().size() == n;
    for (size_t i = 0; i < n; ++i) {
        vertices[i].position = m.vertices()[i];
        vertices[i].normal = normals ? m.normals()[i] : Vector3(0, 1, 0);
        vertices[i].uv = uvs ? m.uv()[i] : Vector2(0);
        vertices[i].color = colors ? m.colors32()[i] : Color32{255, 255, 255, 255};
    }
    std::vector<uint32_t> indices;
    for (int s = 0; s < m.SubMeshCount(); ++s) {
        const auto& part = m.GetTriangles(s);
        g.submeshes.emplace_back(static_cast<uint32_t>(indices.size()),
                                 static_cast<uint32_t>(part.size()));
        indices.insert(indices.end(), part.begin(), part.end());
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(DrawVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    ++stats.mesh_uploads;
    return &g;
}

GLuint GpuResourceCache::TextureFor(Texture2D& t, bool whole) {
    GpuTexture& g = textures[t.InstanceId()];
    if (!g.life)
        g.life = t.life();
    const std::vector<uint8_t>& pixels = t.DevicePixels();
    const size_t row_bytes = static_cast<size_t>(t.width()) * t.channels();
    const bool rgba = t.format() == TextureFormat::RGBA32;
    const Storage wanted{0, t.width(), t.height(), rgba ? GL_RGBA8 : GL_RGB8, 0};
    const GLenum format = rgba ? GL_RGBA : GL_RGB;
    // The bound texture holds the whole content: its mips, its levels and the count.
    auto complete = [&] {
        const bool mips = t.MipmapCount() > 1;
        if (mips)
            glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mips ? 1000 : 0);
        g.content = t.ContentVersion();
        g.mips = mips;
        g.sampler = 0;
        ++stats.texture_uploads;
        t.DevicePixelsTaken();
    };
    if (g.content != t.ContentVersion() && pixels.size() == row_bytes * t.height()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        BandedUpload& u = g.upload;
        if (whole || pixels.size() <= kBandedBytes) {
            Release(u.storage);
            u = {};
            if (!g.storage.id)
                glGenTextures(1, &g.storage.id);
            glBindTexture(GL_TEXTURE_2D, g.storage.id);
            glTexImage2D(GL_TEXTURE_2D, 0, wanted.format, t.width(), t.height(), 0, format,
                         GL_UNSIGNED_BYTE, pixels.data());
            g.storage = Storage{g.storage.id, wanted.width, wanted.height, wanted.format, 0};
            complete();
        } else {
            // Changed again mid-upload: the newest content starts over.
            if (u.content && u.content != t.ContentVersion()) {
                Release(u.storage);
                u = {};
            }
            if (!u.content)
                u = BandedUpload{t.ContentVersion(), frame, {}, 0};
            // A picture of this size let go of in the frame this began in (one replaced by
            // this) is a spare by the next.
            if (!u.storage.id) {
                u.storage = wanted;
                u.storage.id = TakeSpare(wanted);
                if (!u.storage.id && frame != u.since) {
                    glGenTextures(1, &u.storage.id);
                    glBindTexture(GL_TEXTURE_2D, u.storage.id);
                    glTexImage2D(GL_TEXTURE_2D, 0, wanted.format, t.width(), t.height(), 0, format,
                                 GL_UNSIGNED_BYTE, nullptr);
                }
            }
            if (u.storage.id && band_budget > 0) {
                const int rows = std::clamp(static_cast<int>(band_budget / row_bytes), 1,
                                            t.height() - u.rows_done);
                glBindTexture(GL_TEXTURE_2D, u.storage.id);
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, u.rows_done, t.width(), rows, format,
                                GL_UNSIGNED_BYTE, pixels.data() + row_bytes * u.rows_done);
                u.rows_done += rows;
                band_budget -= std::min(band_budget, row_bytes * rows);
            }
            if (u.storage.id && u.rows_done == t.height()) {
                Release(g.storage);
                g.storage = u.storage;
                u = {};
                glBindTexture(GL_TEXTURE_2D, g.storage.id);
                complete();
            }
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    // The first content of a large texture is not up yet: nothing of it to show.
    if (!g.storage.id)
        return TextureFor(*Texture2D::WhiteTexture());
    glBindTexture(GL_TEXTURE_2D, g.storage.id);
    if (g.sampler != t.SamplerVersion()) {
        ApplySampling(t, g.mips);
        g.sampler = t.SamplerVersion();
    }
    return g.storage.id;
}

GpuResourceCache::GpuTarget* GpuResourceCache::TargetFor(RenderTexture& rt) {
    GpuTarget& g = targets[rt.InstanceId()];
    if (g.fbo && g.storage == rt.StorageVersion())
        return &g;
    if (g.fbo)
        FreeTarget(g);
    g = GpuTarget{};
    // Made in the middle of other drawing: leave the bindings as they were.
    GLint draw_fbo = 0, read_fbo = 0, viewport[4], scissor[4], texture = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    const GLboolean scissor_on = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean depth_mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    g.life = rt.life();
    g.storage = rt.StorageVersion();
    glGenTextures(1, &g.color);
    glBindTexture(GL_TEXTURE_2D, g.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.width(), rt.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &g.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.color, 0);
    if (rt.depth() > 0) {
        glGenRenderbuffers(1, &g.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
        glRenderbufferStorage(GL_RENDERBUFFER,
                              rt.depth() <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                              rt.width(), rt.height());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("[Render] The render target '" + rt.name() + "' is incomplete");
    // A new target starts transparent black.
    glViewport(0, 0, rt.width(), rt.height());
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_fbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (scissor_on)
        glEnable(GL_SCISSOR_TEST);
    glDepthMask(depth_mask);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    rt.Create();
    return &g;
}

GLuint GpuResourceCache::Sampled(Texture* t, bool whole) {
    if (auto* t2 = dynamic_cast<Texture2D*>(t))
        return TextureFor(*t2, whole);
    if (auto* rt = dynamic_cast<RenderTexture*>(t)) {
        GpuTarget* g = TargetFor(*rt);
        glBindTexture(GL_TEXTURE_2D, g->color);
        if (g->sampler != rt->SamplerVersion()) {
            ApplySampling(*rt, false);
            g->sampler = rt->SamplerVersion();
        }
        return g->color;
    }
    return TextureFor(*Texture2D::WhiteTexture());
}

}  // namespace engine
