/*
 * Finds a compiled-in resource by scanning the table up to its null name.
 */
#include "resources/embedded.h"

#include <strings.h>

const EmbeddedResource* FindEmbeddedResource(const char* name)
{
    for (const EmbeddedResource* r = kEmbeddedResources; r->name; ++r)
        if (strcasecmp(r->name, name) == 0)
            return r;
    return nullptr;
}
