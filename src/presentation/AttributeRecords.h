// The linked lists that describe a stream's tracks to the host, which frees every node. A list is null when it has no
// node, and ends early when memory runs out.
#pragma once

#include "dashengine/DashApi.h"
#include "presentation/CDashStream.h"

namespace dashengine {

// A node for each Representation that the stream may switch to.
_StreamAttributes* ListRepresentations(const CDashStream& stream, StreamType type);

// A node for each of the Period's sets of the type; subtitle files count as text here.
_StreamAttributes* ListTracks(const Period* period, const CDashStream& stream, StreamType type);

// A node for each of the Period's sets of the type, with its roles and all its Representations.
_StreamInfos* ListTracksInFull(const Period* period, const CDashStream& stream, StreamType type);

}  // namespace dashengine
