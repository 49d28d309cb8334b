#pragma once
#include <cstddef>

// One built-in picture as compiled in from resources/*.svg; the table ends with a null name.
struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};
extern const EmbeddedResource kEmbeddedResources[];

// The entry whose name equals `name` without regard to case, or null.
const EmbeddedResource* FindEmbeddedResource(const char* name);
