// The batch shader program: its sources, compiling and linking, and its vertex layout.
#include "render/gl/BatchProgramGL.h"

#include "render/BatchBuffer.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstddef>

namespace Ovra {

namespace {

// The varyings are interpolated without perspective: every projection is orthographic (w is
// 1), and a software rasteriser saves a division per pixel. A perspective projection would
// need the qualifier gone.
const char* const VertexShaderSource = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_projection;
noperspective out vec4 v_color;
noperspective out vec2 v_uv;
void main()
{
    v_color = a_color;
    v_uv = a_uv;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

// Stage 0 either modulates texture and vertex colour or passes the vertex colour through.
const char* const FragmentShaderSource = R"(#version 330 core
noperspective in vec4 v_color;
noperspective in vec2 v_uv;
uniform sampler2D u_texture;
uniform int u_textured;
out vec4 o_color;
void main()
{
    o_color = u_textured != 0 ? texture(u_texture, v_uv) * v_color : v_color;
}
)";

// Returns a shader the caller must delete, or 0 after a failed compile, when the shader object is
// already deleted.
GLuint compileShader(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// A program name means something only in the context that made it, so the two are stored as a
// pair.
struct KeptProgram
{
    void* context = nullptr;
    BatchProgramGL program;
};

KeptProgram& keptProgram()
{
    static KeptProgram kept;
    return kept;
}

} // namespace

BatchProgramGL acquireBatchProgramGL()
{
    KeptProgram& kept = keptProgram();
    void* current = SDL_GL_GetCurrentContext();
    // The null test on current matters: a program kept with no context current is stored beside
    // null, and null would otherwise match null here.
    if (kept.program.program && current && kept.context == current) {
        const BatchProgramGL program = kept.program;
        // Emptying the slot passes ownership to the caller; a second acquire finds nothing and
        // builds its own program.
        kept = KeptProgram();
        // glUniform1i writes to the program in use, so this comes before it.
        glUseProgram(program.program);
        glUniform1i(glGetUniformLocation(program.program, "u_texture"), 0);
        return program;
    }
    return createBatchProgramGL();
}

// There is one slot: keeping a second program overwrites the first without deleting it.
void keepBatchProgramGL(const BatchProgramGL& program)
{
    keptProgram() = KeptProgram{SDL_GL_GetCurrentContext(), program};
}

// Makes no GL call, so it needs no current context. Contexts are matched by address alone, so call
// it before the context is destroyed: a later one could get the same address.
void forgetKeptBatchProgramGL()
{
    keptProgram() = KeptProgram();
}

BatchProgramGL createBatchProgramGL()
{
    BatchProgramGL result;
    GLuint vs = compileShader(GL_VERTEX_SHADER, VertexShaderSource);
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, FragmentShaderSource);
    if (!vs || !fs) {
        // Either may be 0 here, which glDeleteShader ignores.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return result;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion and go when the program does, so the failure
    // path below has just the program to delete.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return result;
    }
    glUseProgram(program);
    result.program = program;
    // Locations are settled by linking, so they are asked for only after the link check.
    result.projectionLocation = glGetUniformLocation(program, "u_projection");
    result.texturedLocation = glGetUniformLocation(program, "u_textured");
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    return result;
}

void setBatchVertexLayoutGL()
{
    constexpr GLsizei stride = sizeof(BatchVertex);
    glEnableVertexAttribArray(0);
    // Each pointer call records the array buffer bound at that moment, so the buffer must be bound
    // before this function runs. The indices match the locations in the vertex shader.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(BatchVertex, x)));
    // Packed 0xAARRGGBB lies in memory as B, G, R, A.
    glEnableVertexAttribArray(1);
    // GL_BGRA stands in for the component count and requires normalised unsigned bytes.
    // Normalising divides by 255: alpha 0xAA is 170 and reaches the shader as about 0.67.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(BatchVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(BatchVertex, u)));
}

} // namespace Ovra
