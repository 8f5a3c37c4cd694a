/*
 * Reads entry i of a packed array of ENTRY_SIZE-byte chunk-index offsets, after checking that len
 * is a whole number of entries and that i lies inside it.
 */
#include "ovrededup/index/file_chunk_record_wrapper.h"

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/record_field.h"

int FileChunkRecordWrapper::size(int len)
{
    if (len < 0 || len % ENTRY_SIZE != 0) {
        IMGERR(0, "Error: invalid buffer size %d", len);
        return -1;
    }
    return len / ENTRY_SIZE;
}

int FileChunkRecordWrapper::getChunkIndexOffset(const char* buf, int len, int i, long long& out)
{
    if (size(len) < 0) {
        return -1;
    }
    // With len 24, i may be 0 to 2; with len 0, (0 - 8) / 8 is -1, so every i fails.
    if (i < 0 || i > (len - ENTRY_SIZE) / ENTRY_SIZE) {
        IMGERR(0, "Error: invalid read position [%d + 8 not in %d]", i < 0 ? -1 : i * ENTRY_SIZE, len);
        return -1;
    }
    return get64_function(buf, len, len, ENTRY_SIZE * i, out);
}
