// The shader program every batch draw goes through, and the vertex layout it reads: the
// renderer draws with it, and the hardware check proves the driver can build and run it.
#pragma once

namespace Ovra {

struct BatchProgramGL
{
    unsigned program = 0; // 0 when the driver could not compile or link it
    int projectionLocation = -1;
    int texturedLocation = -1;
};

// Compiles and links the program, samples texture unit 0 and leaves the program in use.
BatchProgramGL createBatchProgramGL();

// The program kept in the current context (by the hardware check) when there is one, so that
// the driver does not compile it a second time; otherwise a new one. In use either way.
BatchProgramGL acquireBatchProgramGL();
// Keeps the program of the current context for acquireBatchProgramGL.
void keepBatchProgramGL(const BatchProgramGL& program);
// Forgets a kept program whose context is going (without deleting it: that is the context's).
void forgetKeptBatchProgramGL();

// Points attributes 0 to 2 of the bound vertex array at BatchVertex records in the bound
// array buffer: position, packed 0xAARRGGBB colour, texture coordinates.
void setBatchVertexLayoutGL();

} // namespace Ovra
