/*
 * Fuzz target for the reader of board-call records: reads its input as a
 * record, cut into pieces of sizes the input's first byte chooses, and, where
 * the record is taken, plays every call several times over its end. A taken
 * record must hold answers that fit their functions; a refused one must say
 * its line and give no answer. Built with libFuzzer (make fuzz), seeded with
 * records the recorder wrote.
 */
#include "replay.h"

#include <stdlib.h>
#include <string.h>

static struct replay replay;

static void check(int condition)
{
    if (!condition)
        abort();
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    replay_begin(&replay);
    replay.loop = size > 1 && (data[1] & 1);
    const size_t piece = size > 0 ? (size_t)data[0] + 1 : 1;
    for (size_t at = 0; at < size; at += piece)
        replay_feed(&replay, (const char *)data + at, size - at < piece ? size - at : piece);
    const int taken = replay_finish(&replay);
    check(taken == !replay.refused);
    check(!replay.refused || (replay.refused_line >= 1 && replay.reason[0] != '\0'));
    check(taken == (replay.count > 0));
    for (int round = 0; round < 3; ++round) {
        for (int function = 0; function < REPLAY_FUNCTION_COUNT; ++function) {
            for (int32_t argument = 0; argument < 2; ++argument) {
                int ended = 0;
                const struct replay_answer *answer
                    = replay_next(&replay, (enum replay_function)function, argument, &ended);
                check(taken || !answer);
                if (answer) {
                    check(answer >= replay.answers && answer < replay.answers + replay.count);
                    check(answer->line >= 1 && answer->line <= replay.last_line);
                    check(!answer->writes || replay_output_size((enum replay_function)function) > 0);
                } else {
                    replay_untold(&replay, (enum replay_function)function, argument);
                }
            }
        }
    }
    replay_free(&replay);
    return 0;
}
