/* A plain C plugin that reaches the event blocks only through the exported accessors, as
   the gameplay library does. */
#include "EventBlocks.h"

#include <string.h>

/* Reads the last record of the GameCore write buffer under the queue lock. Returns 1 when
   one was found. out: type, sequence, first payload word, hold count, order flags. */
__attribute__((visibility("default"))) int plugin_read_last_gamecore(uint32_t out[5])
{
    ev_gamecore_block* block = EXP_GetEventSystemGameCore();
    int found = 0;
    if (pthread_mutex_lock(&block->lock) != 0)
        return -1;
    ev_buffer* write = &block->buffers[block->flags & 1u];
    uint32_t offset = 0;
    while (offset + 80 <= write->size)
    {
        ev_record_header header;
        memcpy(&header, write->data + offset, sizeof header);
        if (header.size < 80 || header.size > write->size - offset)
            break;
        out[0] = header.type;
        out[1] = header.sequence;
        memcpy(&out[2], write->data + offset + 80, 4);
        memcpy(&out[3], write->data + offset + 68, 4);
        memcpy(&out[4], write->data + offset + 72, 4);
        found = 1;
        offset += header.size;
    }
    pthread_mutex_unlock(&block->lock);
    return found;
}

/* Writes a raw LocalMachine record of any type and size into the write half, as a library
   that knows only the layout would. Returns 1 when written. */
__attribute__((visibility("default"))) int plugin_write_localmachine(uint32_t type, uint32_t size, uint32_t reserve)
{
    ev_localmachine_block* block = EXP_GetEventSystemLocalMachine();
    ev_lockfree_half* half = &block->halves[__atomic_load_n(&block->selector, __ATOMIC_SEQ_CST) & 1u];
    uint32_t used = __atomic_load_n(&half->used, __ATOMIC_RELAXED);
    do
    {
        if (used + reserve > 0x200000u)
            return 0;
    } while (!__atomic_compare_exchange_n(&half->used, &used, used + reserve, 0, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED));
    ev_record_header header = {size, type, 0, 0};
    memcpy(half->area + used, &header, sizeof header);
    return 1;
}
