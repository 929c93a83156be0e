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

// Points attributes 0 to 2 of the bound vertex array at BatchVertex records in the bound
// array buffer: position, packed 0xAARRGGBB colour, texture coordinates.
void setBatchVertexLayoutGL();

} // namespace Ovra
