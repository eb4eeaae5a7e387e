/* The event blocks as a C plugin sees them, written from the shared layout (not from the
   program's headers). Reached through the exported accessors. */
#ifndef EVENT_BLOCKS_H
#define EVENT_BLOCKS_H
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

typedef struct
{
    void* pre_dispatch;
    void* post_dispatch;
    void* pre_post;
    void* listeners;
    void (*dispatch)(void* payload, void* descriptor);
    void (*destroy)(void* descriptor);
} ev_descriptor;

typedef struct
{
    uint8_t* data;
    uint32_t capacity;
    uint32_t size;
} ev_buffer;

/* The 16 bytes in front of a record. size covers the whole record, so adding it to the record's
   offset gives the next one. */
typedef struct
{
    uint32_t size, type, sequence, zero;
} ev_record_header;

typedef struct
{
    uint32_t id;
    uint32_t instance;
    uint32_t current_sequence;
    void* current_key;
    ev_buffer buffers[2];
    /* Bit 0 of flags is the index of the buffer being written. */
    uint32_t flags, largest, sequence_counter, published_up_to;
    uint8_t ordering;
    pthread_mutex_t lock;
    ev_descriptor descriptors[256];
    _Alignas(64) uint32_t publish_lock;
} ev_gamecore_block;

typedef struct
{
    uint32_t used;
    /* Fills up to 128 bytes together with used, so area starts at 0x80 and a half takes 0x200080
       bytes. */
    uint32_t padding[31];
    uint8_t area[0x200000];
} ev_lockfree_half;

typedef struct
{
    uint32_t id;
    uint32_t instance;
    uint64_t walk_slot;
    ev_lockfree_half halves[2];
    uint32_t selector;
    uint32_t largest;
    ev_descriptor descriptors[256];
    _Alignas(64) uint32_t publish_lock;
} ev_localmachine_block;

/* With 8-byte pointers the two 16-byte buffers end at 56 and the four counters at 72; ordering is
   padded to 80, and a 40-byte mutex puts the descriptors at 120. A field added or resized on this
   side stops the build here. */
_Static_assert(offsetof(ev_gamecore_block, buffers) == 24, "queue after the current-event pair");
_Static_assert(offsetof(ev_gamecore_block, lock) == 80, "queue lock");
_Static_assert(offsetof(ev_gamecore_block, descriptors) == 120, "descriptor table");
_Static_assert(offsetof(ev_localmachine_block, selector) == 16 + 2 * 0x200080, "selector after the halves");

ev_gamecore_block* EXP_GetEventSystemGameCore(void);
ev_localmachine_block* EXP_GetEventSystemLocalMachine(void);

#endif
