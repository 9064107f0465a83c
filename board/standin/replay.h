/*
 * A board-call record (the recorder's tab-separated file) read back as the
 * answers of a board: each call gets the next recorded answer of the same
 * function with the same argument.
 *
 * The record is untrusted: it is read line by line within fixed bounds, and
 * the first line that cannot be read refuses the whole record, with its line
 * number and the reason. The reader takes its input in pieces of any size, so
 * that a file is read in blocks and the fuzz target can cut it anywhere.
 */
#ifndef REPLAY_H
#define REPLAY_H

#include "boardcontrol_api.h"
#include "boardcontrol_functions.h"

#include <stddef.h>
#include <stdint.h>

#define REPLAY_FUNCTION_ID(name, shape, output) REPLAY_##name,
enum replay_function { BCTRL_FOR_EACH_FUNCTION(REPLAY_FUNCTION_ID) REPLAY_FUNCTION_COUNT };
#undef REPLAY_FUNCTION_ID

/* Bounds of what a record may hold. A day of a monitor's calls is about
 * 864,000 lines and 60 MB; a notice line holds a path of up to 4096 bytes. */
#define REPLAY_BYTES_MAX ((uint64_t)512 << 20)
enum {
    REPLAY_CALLS_MAX = 3000000,
    REPLAY_LINE_MAX = 4096 + 512,
    REPLAY_KEYS_MAX = 256,
    REPLAY_REASON_SIZE = 192,
    REPLAY_WROTE_MAX = 8,
};

struct replay_answer
{
    int32_t result; /* bctrl_init: the handle */
    uint32_t duration_us;
    uint32_t next; /* the next answer of the same call, or REPLAY_NONE */
    uint32_t line;
    uint8_t writes; /* 0 where the recorded call wrote nothing */
    uint8_t wrote[REPLAY_WROTE_MAX];
};

/* One function with one argument, and where its answers stand. */
struct replay_key
{
    uint8_t function;
    uint8_t told; /* a call without answers has been named */
    int32_t argument;
    uint32_t first, last, cursor, given;
};

struct replay
{
    /* the answers, in the record's order */
    struct replay_answer *answers;
    uint32_t count, capacity;
    struct replay_key keys[REPLAY_KEYS_MAX];
    uint32_t key_count;
    uint32_t recent[REPLAY_FUNCTION_COUNT]; /* the key each function was last asked with */
    uint32_t last_line;                     /* of the last call */

    /* reading */
    char line[REPLAY_LINE_MAX];
    size_t length;
    int overlong;
    uint64_t bytes;
    uint32_t line_number;
    int refused;
    uint32_t refused_line;
    char reason[REPLAY_REASON_SIZE];

    /* playing */
    int loop;
    int ended;
};

#define REPLAY_NONE UINT32_MAX

void replay_begin(struct replay *replay);
void replay_feed(struct replay *replay, const char *data, size_t size);
/* The end of the input: refuses a record whose last line is cut off, or that
 * holds no call. Returns 1 when the record can be played. */
int replay_finish(struct replay *replay);
void replay_refuse(struct replay *replay, uint32_t line, const char *reason);
void replay_free(struct replay *replay);

/* The bytes a function writes, 0 for none. */
size_t replay_output_size(enum replay_function function);
int replay_has_argument(enum replay_function function);
const char *replay_function_name(enum replay_function function);

/* The next answer to a call, or NULL where the record has none (a call never
 * recorded, or a refused record). *ended is set to 1 on the call that first
 * runs past the record's last reading; a looping replay then starts again. */
const struct replay_answer *replay_next_slow(
    struct replay *replay, enum replay_function function, int32_t argument, int *ended);

/* The common case inline: the function asked with its last argument, and the
 * record not yet at its end. A replayed call should cost little more than a
 * simulated one. */
static inline const struct replay_answer *replay_next(
    struct replay *replay, enum replay_function function, int32_t argument, int *ended)
{
    struct replay_key *key = &replay->keys[replay->recent[function]];
    if (replay->recent[function] < replay->key_count && key->function == function && key->argument == argument
        && key->cursor != REPLAY_NONE) {
        *ended = 0;
        key->given = key->cursor;
        key->cursor = replay->answers[key->given].next;
        return &replay->answers[key->given];
    }
    return replay_next_slow(replay, function, argument, ended);
}

/* The key of a call without answers, to be named once: NULL when it was named
 * already or there is no room to remember it. */
struct replay_key *replay_untold(struct replay *replay, enum replay_function function, int32_t argument);

#endif
