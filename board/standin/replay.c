/*
 * Reads a recorder's tab-separated record into answer lists and hands the answers back one call at
 * a time. replay_feed takes input in pieces, gathers bytes into replay->line, and read_line checks
 * each complete line's eight columns before append stores the answer and links it onto the chain
 * of its key, one function with one argument. Each key keeps the indices of its first and last
 * answer, the cursor of the next to give and the one given last; replay_next_slow, and the inline
 * replay_next, move the cursor on. The first failure refuses the whole record once, dropping all
 * answers and keys but keeping the line number and reason. Calls go replay_begin, replay_feed as
 * often as needed, replay_finish, then the next-answer calls, and replay_free at the end.
 */
#include "replay.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The kind tells parse_wrote how the written column is spelled and laid out in bytes; KIND_NONE is
   for a function that writes nothing. */
enum output_kind { KIND_NONE, KIND_U8, KIND_U16, KIND_U32, KIND_INPUT, KIND_VERSION };

/* NOLINTBEGIN(bugprone-macro-parentheses): output is a type. */
#define REPLAY_KIND(output)                                                                                  \
  _Generic((output *)0, uint8_t *                                                                            \
           : KIND_U8, uint16_t *                                                                             \
           : KIND_U16, uint32_t *                                                                            \
           : KIND_U32, bctrl_input_voltage *                                                                 \
           : KIND_INPUT, bctrl_version_info *                                                                \
           : KIND_VERSION, default                                                                           \
           : KIND_NONE)
/* One table row per function, its fields in the struct's order: the name as a string, then the
   shape's handle flag, argument flag and output size, then the kind. */
#define REPLAY_FUNCTION(name, shape, output)                                                                 \
  {#name, BCTRL_SHAPE_HAS_HANDLE_##shape, BCTRL_SHAPE_HAS_ARGUMENT_##shape,                                  \
      BCTRL_SHAPE_OUTPUT_SIZE_##shape(output), REPLAY_KIND(output)},
/* NOLINTEND(bugprone-macro-parentheses) */

static const struct function
{
    /* Rows come from the same BCTRL_FOR_EACH_FUNCTION list as enum replay_function, in the same
       order, so the enum value indexes this table. */
    const char *name;
    uint8_t has_handle; /* bctrl_init has none, and returns the handle */
    uint8_t has_argument;
    /* Bytes the function writes to its output, 0 for none; replay_next_slow treats a function with
       a size above 0 as a reading. */
    uint8_t size;
    uint8_t kind;
} functions[REPLAY_FUNCTION_COUNT] = {BCTRL_FOR_EACH_FUNCTION(REPLAY_FUNCTION)};

/* Column 0, the time, column 2, the handle, and column 6, the recorder's text, are counted but
   never read. */
enum {
    COLUMNS = 8,
    COLUMN_FUNCTION = 1,
    COLUMN_ARGUMENT = 3,
    COLUMN_RESULT = 4,
    COLUMN_WROTE = 5,
    COLUMN_DURATION = 7,
    QUOTED_MAX = 40,
    FIRST_CAPACITY = 4096
};

static const char utf8_bom[] = "\xef\xbb\xbf";

size_t replay_output_size(enum replay_function function)
{
    /* The function must be below REPLAY_FUNCTION_COUNT: the table is indexed without a check. */
    return functions[function].size;
}

int replay_has_argument(enum replay_function function)
{
    return functions[function].has_argument;
}

const char *replay_function_name(enum replay_function function)
{
    return functions[function].name;
}

void replay_begin(struct replay *replay)
{
    /* Zeroing leaves no answers, no keys, line_number 0 (replay_feed starts it at 1), no refusal
       and no looping. */
    memset(replay, 0, sizeof *replay);
}

void replay_free(struct replay *replay)
{
    free(replay->answers);
    /* Freeing and then zeroing lets the same struct read a new record; loop is cleared too. */
    replay_begin(replay);
}

void replay_refuse(struct replay *replay, uint32_t line, const char *reason)
{
    /* Only the first refusal counts, so the reason and line point to the first line that failed. */
    if (replay->refused)
        return;
    replay->refused = 1;
    replay->refused_line = line;
    snprintf(replay->reason, sizeof replay->reason, "%s", reason);
    free(replay->answers);
    replay->answers = NULL;
    /* With key_count 0 every lookup fails, so a refused record answers no call and replay_untold
       adds no key. */
    replay->count = replay->capacity = replay->key_count = 0;
}

/* A piece of the record in a message: printable ASCII only, and not too long. */
static void quote(char *text, size_t size, const char *field, size_t length)
{
    size_t n = 0;
    for (size_t i = 0; i < length && i < QUOTED_MAX && n + 1 < size; ++i)
        text[n++] = field[i] >= 0x20 && field[i] < 0x7f ? field[i] : '?';
    text[n] = '\0';
}

/* A span of the line buffer, not NUL-terminated: every comparison uses the length. */
struct field
{
    const char *text;
    size_t length;
};

/* A whole number of up to max in the given base, digits only. */
static int parse_unsigned(struct field field, int base, uint64_t max, uint64_t *value)
{
    /* Twenty characters is the most a 64-bit number takes in decimal; there is no sign, prefix or
       blank. */
    if (field.length == 0 || field.length > 20)
        return 0;
    uint64_t number = 0;
    for (size_t i = 0; i < field.length; ++i) {
        const char c = field.text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        /* number * base + digit stays within max exactly when number <= (max - digit) / base. With
           max 255: 25 then digit 6 gives (255 - 6) / 10 = 24, so 256 is refused; digit 5 gives 25,
           so 255 is kept. */
        if (number > (max - (uint64_t)digit) / (uint64_t)base)
            return 0;
        number = number * (uint64_t)base + (uint64_t)digit;
    }
    *value = number;
    return 1;
}

static int parse_int32(struct field field, int32_t *value)
{
    /* A lone "-" is left empty and refused by parse_unsigned; a '+' is refused as a non-digit. */
    const int negative = field.length > 0 && field.text[0] == '-';
    if (negative) {
        ++field.text;
        --field.length;
    }
    uint64_t magnitude;
    /* The negative bound is one larger, so -2147483648 is read; the negation goes through int64_t
       so that its magnitude fits. */
    if (!parse_unsigned(field, 10, negative ? 2147483648u : 2147483647u, &magnitude))
        return 0;
    *value = negative ? (int32_t)(-(int64_t)magnitude) : (int32_t)magnitude;
    return 1;
}

/* "name=value" as the next blank-separated word of *rest. */
static int take_named(struct field *rest, const char *name, int base, uint64_t max, uint64_t *value)
{
    /* The name must begin the rest exactly; the value then runs to the next blank or the end. */
    const size_t name_length = strlen(name);
    if (rest->length < name_length || memcmp(rest->text, name, name_length) != 0)
        return 0;
    size_t end = name_length;
    while (end < rest->length && rest->text[end] != ' ')
        ++end;
    struct field number = {rest->text + name_length, end - name_length};
    if (base == 16) {
        /* Hexadecimal values need a lowercase "0x" prefix, as in protocol_version=0x0105, which
           reads as 0x105. */
        if (number.length < 2 || number.text[0] != '0' || number.text[1] != 'x')
            return 0;
        number.text += 2;
        number.length -= 2;
    }
    if (!parse_unsigned(number, base, max, value))
        return 0;
    /* One blank after the value is consumed with it, so "vin_raw=368 iin_raw=32" leaves
       "iin_raw=32"; a second blank makes the next name fail. On failure *rest is left unchanged. */
    const size_t taken = end < rest->length ? end + 1 : end;
    rest->text += taken;
    rest->length -= taken;
    return 1;
}

/* The four blank-separated "name=value" words of a record, and nothing else. */
struct word
{
    const char *name;
    int base;
    uint64_t max;
};

static int take_words(struct field field, const struct word words[4], uint64_t values[4])
{
    for (int i = 0; i < 4; ++i) {
        if (!take_named(&field, words[i].name, words[i].base, words[i].max, &values[i]))
            return 0;
    }
    /* The four names must come in this order, with nothing after the last word but a single blank. */
    return field.length == 0;
}

/* The caller's variable as the recorder wrote it, into its bytes. */
static int parse_wrote(struct field field, enum output_kind kind, struct replay_answer *answer)
{
    static const char null_output[] = "(null)";
    answer->writes = 0;
    /* "-" fits only a function that writes nothing, and a writing function must have something
       else here. */
    if (field.length == 1 && field.text[0] == '-')
        return kind == KIND_NONE;
    /* "(null)" means the recorded caller passed no variable: accepted for any writing function,
       with writes left at 0. */
    if (kind != KIND_NONE && field.length == sizeof null_output - 1
        && memcmp(field.text, null_output, field.length) == 0)
        return 1;
    uint64_t v[4];
    switch (kind) {
    case KIND_NONE:
        return 0;
    case KIND_U8:
    case KIND_U16:
    case KIND_U32: {
        /* Written values are decimal and bounded by the kind, so 256 is refused for a uint8_t. */
        const uint64_t max = kind == KIND_U8 ? UINT8_MAX : kind == KIND_U16 ? UINT16_MAX : UINT32_MAX;
        if (!parse_unsigned(field, 10, max, &v[0]))
            return 0;
        const uint8_t u8 = (uint8_t)v[0];
        const uint16_t u16 = (uint16_t)v[0];
        const uint32_t u32 = (uint32_t)v[0];
        /* Copies only the kind's own bytes, in host byte order; the rest of wrote keeps the zeros
           set in read_line. */
        if (kind == KIND_U8)
            memcpy(answer->wrote, &u8, sizeof u8);
        else if (kind == KIND_U16)
            memcpy(answer->wrote, &u16, sizeof u16);
        else
            memcpy(answer->wrote, &u32, sizeof u32);
        break;
    }
    case KIND_INPUT: {
        static const struct word input_words[] = {{"vin_raw=", 10, UINT16_MAX}, {"iin_raw=", 10, UINT16_MAX},
            {"vcan_raw=", 10, UINT16_MAX}, {"ican_raw=", 10, UINT16_MAX}};
        if (!take_words(field, input_words, v))
            return 0;
        /* The four raw values fill the struct's members in declaration order. */
        const bctrl_input_voltage input = {(uint16_t)v[0], (uint16_t)v[1], (uint16_t)v[2], (uint16_t)v[3]};
        memcpy(answer->wrote, &input, sizeof input);
        break;
    }
    case KIND_VERSION: {
        static const struct word version_words[]
            = {{"device_type=", 10, UINT8_MAX}, {"protocol_version=", 16, UINT16_MAX},
                {"firmware_version=", 16, UINT16_MAX}, {"hardware_version=", 16, UINT16_MAX}};
        if (!take_words(field, version_words, v))
            return 0;
        /* The reserved byte is not recorded: it is replayed as 0. */
        const bctrl_version_info info = {(uint8_t)v[0], 0, (uint16_t)v[1], (uint16_t)v[2], (uint16_t)v[3]};
        memcpy(answer->wrote, &info, sizeof info);
        break;
    }
    }
    /* writes is set only once a value has been parsed and stored. */
    answer->writes = 1;
    return 1;
}

static struct replay_key *find_key(struct replay *replay, enum replay_function function, int32_t argument)
{
    /* A poll asks each function with the same argument: look there first. */
    const uint32_t recent = replay->recent[function];
    /* recent starts at 0 and may name a key that does not exist yet, so the index is checked
       against key_count before use. */
    if (recent < replay->key_count && replay->keys[recent].function == function
        && replay->keys[recent].argument == argument)
        return &replay->keys[recent];
    for (uint32_t i = 0; i < replay->key_count; ++i) {
        struct replay_key *key = &replay->keys[i];
        if (key->function == function && key->argument == argument) {
            /* A hit in the scan becomes the function's recent key, so the next call with the same
               argument is found at once. */
            replay->recent[function] = i;
            return key;
        }
    }
    return NULL;
}

static struct replay_key *add_key(struct replay *replay, enum replay_function function, int32_t argument)
{
    /* At 256 keys no more are added; the caller refuses the record or declines to remember the
       call. */
    if (replay->key_count == REPLAY_KEYS_MAX)
        return NULL;
    struct replay_key *key = &replay->keys[replay->key_count++];
    key->function = (uint8_t)function;
    key->told = 0;
    key->argument = argument;
    /* REPLAY_NONE in first and last marks a key with no answers; append sets first and cursor when
       the first answer arrives. */
    key->first = key->last = key->cursor = key->given = REPLAY_NONE;
    return key;
}

static int append(struct replay *replay, enum replay_function function, int32_t argument,
    const struct replay_answer *answer)
{
    char reason[REPLAY_REASON_SIZE];
    /* The count limit is checked before a key is added, so a record over the limit never creates
       one. */
    if (replay->count == REPLAY_CALLS_MAX) {
        snprintf(reason, sizeof reason, "more than %d calls; replay a part of the record", REPLAY_CALLS_MAX);
        replay_refuse(replay, replay->line_number, reason);
        return 0;
    }
    struct replay_key *key = find_key(replay, function, argument);
    if (!key && !(key = add_key(replay, function, argument))) {
        snprintf(reason, sizeof reason, "more than %d different calls (a function with an argument)",
            REPLAY_KEYS_MAX);
        replay_refuse(replay, replay->line_number, reason);
        return 0;
    }
    if (replay->count == replay->capacity) {
        /* Capacity starts at 4096 and doubles up to 2097152, then is capped at 3000000, the call
           limit. */
        uint32_t capacity = replay->capacity ? replay->capacity * 2 : FIRST_CAPACITY;
        if (capacity > REPLAY_CALLS_MAX)
            capacity = REPLAY_CALLS_MAX;
        struct replay_answer *grown = realloc(replay->answers, capacity * sizeof *grown);
        /* A failed realloc leaves the old block in replay->answers, and replay_refuse frees it. */
        if (!grown) {
            replay_refuse(replay, replay->line_number, "not enough memory to hold the record");
            return 0;
        }
        replay->answers = grown;
        replay->capacity = capacity;
    }
    const uint32_t index = replay->count++;
    replay->answers[index] = *answer;
    replay->answers[index].next = REPLAY_NONE;
    /* The first answer of a key also becomes its cursor; later ones are chained from the previous
       last, keeping the record's order per key. */
    if (key->last == REPLAY_NONE)
        key->first = key->cursor = index;
    else
        replay->answers[key->last].next = index;
    key->last = index;
    replay->last_line = answer->line;
    return 1;
}

static void refuse_field(struct replay *replay, const char *what, struct field field)
{
    char quoted[QUOTED_MAX + 1];
    char reason[REPLAY_REASON_SIZE];
    quote(quoted, sizeof quoted, field.text, field.length);
    /* An example reason: an unknown function 'bctrl_foo', with "..." added when the field is
       longer than 40 bytes. */
    snprintf(reason, sizeof reason, "%s '%s%s'", what, quoted, field.length > QUOTED_MAX ? "..." : "");
    replay_refuse(replay, replay->line_number, reason);
}

static void read_line(struct replay *replay, const char *text, size_t length)
{
    /* A CR before the newline is dropped so that CRLF records read alike; empty and '#' lines hold
       no call. */
    if (length > 0 && text[length - 1] == '\r')
        --length;
    if (length == 0 || text[0] == '#')
        return;
    struct field fields[COLUMNS];
    size_t count = 0, start = 0;
    /* The loop runs to i == length so that the last field ends at the end of the line: "a\tb"
       gives two fields. */
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != '\t')
            continue;
        /* Refused as soon as a ninth field would begin, so fields never overflows. */
        if (count == COLUMNS) {
            replay_refuse(replay, replay->line_number, "more than 8 tab-separated columns");
            return;
        }
        fields[count].text = text + start;
        fields[count].length = i - start;
        ++count;
        start = i + 1;
    }
    if (count < COLUMNS) {
        char reason[REPLAY_REASON_SIZE];
        snprintf(reason, sizeof reason, "%u tab-separated columns, not 8", (unsigned)count);
        replay_refuse(replay, replay->line_number, reason);
        return;
    }

    const struct field name = fields[COLUMN_FUNCTION];
    int function = -1;
    /* Exact name match over the table, the first match winning. */
    for (int i = 0; i < REPLAY_FUNCTION_COUNT && function < 0; ++i) {
        if (strlen(functions[i].name) == name.length
            && memcmp(functions[i].name, name.text, name.length) == 0)
            function = i;
    }
    if (function < 0) {
        refuse_field(replay, "an unknown function", name);
        return;
    }
    const struct function *f = &functions[function];

    int32_t argument = 0;
    const struct field argument_field = fields[COLUMN_ARGUMENT];
    /* A function without an argument must show "-"; one with an argument needs a decimal 32-bit
       number. */
    if (f->has_argument ? !parse_int32(argument_field, &argument)
                        : !(argument_field.length == 1 && argument_field.text[0] == '-')) {
        refuse_field(replay,
            f->has_argument ? "an argument that is not a 32-bit whole number"
                            : "an argument where the function takes none",
            argument_field);
        return;
    }

    struct replay_answer answer;
    memset(&answer, 0, sizeof answer);
    answer.line = replay->line_number;
    uint64_t number;
    const struct field result = fields[COLUMN_RESULT];
    /* bctrl_init has no handle and returns one, written in hexadecimal: 4f390001 becomes
       0x4f390001, kept through uint32_t as the int32_t result. */
    if (!f->has_handle) {
        if (!parse_unsigned(result, 16, UINT32_MAX, &number)) {
            refuse_field(replay, "a handle that is not 1 to 8 hexadecimal digits", result);
            return;
        }
        answer.result = (int32_t)(uint32_t)number;
    } else if (!parse_int32(result, &answer.result)) {
        refuse_field(replay, "a result that is not a 32-bit whole number", result);
        return;
    }
    if (!parse_wrote(fields[COLUMN_WROTE], (enum output_kind)f->kind, &answer)) {
        refuse_field(replay, "a written value unlike what this function writes", fields[COLUMN_WROTE]);
        return;
    }
    /* The duration is decimal microseconds; the recorder's 31 for bctrl_init reads as 31. */
    if (!parse_unsigned(fields[COLUMN_DURATION], 10, UINT32_MAX, &number)) {
        refuse_field(replay, "a duration that is not a whole number of microseconds up to 4294967295",
            fields[COLUMN_DURATION]);
        return;
    }
    answer.duration_us = (uint32_t)number;
    /* append refuses the record itself on failure, so its return is not needed here. */
    append(replay, (enum replay_function)function, argument, &answer);
}

void replay_feed(struct replay *replay, const char *data, size_t size)
{
    if (replay->refused)
        return;
    if (replay->line_number == 0)
        replay->line_number = 1;
    /* The piece is measured as a whole before any byte is taken, and the subtraction form cannot
       overflow: a piece that would pass 512 MiB refuses the record without consuming any of it. */
    if (size > REPLAY_BYTES_MAX - replay->bytes) {
        char reason[REPLAY_REASON_SIZE];
        snprintf(reason, sizeof reason, "the record is longer than %u MiB; replay a part of it",
            (unsigned)(REPLAY_BYTES_MAX >> 20));
        replay_refuse(replay, replay->line_number, reason);
        return;
    }
    for (size_t i = 0; i < size && !replay->refused; ++i) {
        const char c = data[i];
        ++replay->bytes;
        if (c == '\0') {
            replay_refuse(replay, replay->line_number, "a NUL byte: this is not a text record");
            return;
        }
        if (c != '\n') {
            /* Bytes past REPLAY_LINE_MAX are dropped, but the line is still read to its newline so
               numbering stays right. */
            if (replay->length < sizeof replay->line)
                replay->line[replay->length++] = c;
            else
                replay->overlong = 1;
            continue;
        }
        const char *text = replay->line;
        size_t length = replay->length;
        /* A record saved by a Windows editor may begin with a byte-order mark. */
        if (replay->line_number == 1 && length >= 3 && memcmp(text, utf8_bom, 3) == 0) {
            text += 3;
            length -= 3;
        }
        /* An overlong comment line is allowed and then skipped by read_line; an overlong line of
           any other kind refuses the record. */
        if (replay->overlong && text[0] != '#') {
            char reason[REPLAY_REASON_SIZE];
            snprintf(reason, sizeof reason, "a line longer than %d bytes", REPLAY_LINE_MAX);
            replay_refuse(replay, replay->line_number, reason);
            return;
        }
        read_line(replay, text, length);
        /* The line number counts every line, comments and empty ones too, so a reason points to
           the line in an editor. */
        replay->length = 0;
        replay->overlong = 0;
        ++replay->line_number;
    }
}

int replay_finish(struct replay *replay)
{
    if (replay->line_number == 0)
        replay->line_number = 1;
    /* Bytes left in the line buffer mean the input ended without a final newline. */
    if (!replay->refused && replay->length > 0)
        replay_refuse(replay, replay->line_number, "the last line is cut off: it does not end in a newline");
    if (!replay->refused && replay->count == 0)
        replay_refuse(replay, replay->line_number, "no call is recorded");
    return !replay->refused;
}

static void rewind_all(struct replay *replay)
{
    /* Every key goes back to its first answer, so a looping replay restarts all calls together,
       not only the one that ran out. */
    for (uint32_t i = 0; i < replay->key_count; ++i)
        replay->keys[i].cursor = replay->keys[i].first;
}

const struct replay_answer *replay_next_slow(
    struct replay *replay, enum replay_function function, int32_t argument, int *ended)
{
    *ended = 0;
    if (replay->refused)
        return NULL;
    struct replay_key *key = find_key(replay, function, argument);
    /* A key added by replay_untold has no answers, and is treated like a call never recorded. */
    if (!key || key->first == REPLAY_NONE)
        return NULL;
    /* Only a reading that runs out ends the record; a function that writes nothing just gives its
       last answer again. */
    if (key->cursor == REPLAY_NONE && functions[function].size > 0) {
        /* A reading past the last: the record has ended. */
        *ended = !replay->ended;
        replay->ended = 1;
        if (replay->loop)
            rewind_all(replay);
    }
    /* Without a loop the cursor stays REPLAY_NONE here, so given keeps the last answer and that
       answer is given again. */
    if (key->cursor != REPLAY_NONE) {
        key->given = key->cursor;
        key->cursor = replay->answers[key->cursor].next;
    }
    return key->given == REPLAY_NONE ? NULL : &replay->answers[key->given];
}

struct replay_key *replay_untold(struct replay *replay, enum replay_function function, int32_t argument)
{
    struct replay_key *key = find_key(replay, function, argument);
    /* A new key is added so that the call is remembered, but never on a refused record. */
    if (!key && !replay->refused)
        key = add_key(replay, function, argument);
    /* told is set on the first request only, so each call is named once; this does not check
       whether the key has answers. */
    if (!key || key->told)
        return NULL;
    key->told = 1;
    return key;
}
