#include "records/DbReply.h"

DbReply::DbReply(std::int32_t type, std::size_t payloadBytes) : ByteBlock(kPayload + payloadBytes + 4) {
    Write<std::uint32_t>(kLength, static_cast<std::uint32_t>(Size() - 24));
    Write<std::int32_t>(kType, type);
}
